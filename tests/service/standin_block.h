#pragma once
// A stand-in for the worker and block side of a channel in calibration mode: a changed read
// target makes the block leave state 169 and, unless told otherwise, report the new entry.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/service/chanservice_exchange.h"

namespace {

using namespace service;

enum class Block { Answers, StaysInRangeSet, NeverReports };

class StandInWorker {
public:
    StandInWorker(TChanExchange& exchange, Block behaviour)
        : exchange_(exchange), behaviour_(behaviour), seenTarget_(exchange.Memory->Target)
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~StandInWorker()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void Run()
    {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int32_t target = Read([](TMbSharedMemory& m) { return m.Target; });
            if (target == seenTarget_ || behaviour_ == Block::StaysInRangeSet)
                continue;
            seenTarget_ = target;
            Read([](TMbSharedMemory& m) { return m.State = 168; });
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            if (behaviour_ == Block::Answers)
                Read([](TMbSharedMemory& m) { return m.State = kEntryRead; });
        }
    }
    template <typename F> int32_t Read(F f)
    {
        TExchangeLock lock(exchange_);
        return f(*exchange_.Memory);
    }

    TChanExchange& exchange_;
    Block behaviour_;
    int32_t seenTarget_;  // taken before the thread starts, so no change is missed
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace
