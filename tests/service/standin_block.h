#pragma once
// Stand-ins for the link worker and the block behind it, at the level of the exchange record,
// taking a turn on the record after each look of the code under test (ReaderLock). A state the
// block passes through on its way to the next one stays for a fixed count of the reader's looks,
// so what the reader sees does not depend on how the two threads happen to be scheduled.
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "app/service/chanservice_exchange.h"
#include "tests/service/reader_lock.h"

namespace {

using namespace service;

// How many of the reader's looks a state the block passes through stays for: one is enough for
// every check for a state being left to see it.
constexpr int kLooksAtPassingState = 1;

// The worker thread of a stand-in. On a changed Target, react shows what the block shows at once
// and returns the state it reports after it (-1: none), which replaces the one shown once the
// reader has looked kLooksAtPassingState times. Target changes meanwhile wait, as a block busy
// with a sequence would make them.
class StandInThread {
public:
    using React = std::function<int32_t(TMbSharedMemory& m)>;

    StandInThread(TChanExchange& exchange, React react)
        : exchange_(exchange), react_(std::move(react)), readerLock_(std::make_shared<ReaderLock>(exchange.Semaphore)),
          seenTarget_(exchange.Memory->Target)
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~StandInThread()
    {
        readerLock_->Stop();
        thread_.join();
    }

    // The semaphore and the exchange as the code under test is to hold them.
    platform::NamedSemaphore* Lock() const { return readerLock_.get(); }
    TChanExchange Exchange() const
    {
        TChanExchange exchange = exchange_;
        exchange.Semaphore = readerLock_;
        return exchange;
    }

private:
    void Run()
    {
        while (readerLock_->AwaitLook()) {
            {
                TExchangeLock lock(exchange_);
                if (lock.Locked())
                    Turn(*exchange_.Memory);
            }
            readerLock_->TurnTaken();
        }
    }
    void Turn(TMbSharedMemory& m)
    {
        if (next_ >= 0) {
            if (++looks_ >= kLooksAtPassingState) {
                m.State = next_;
                next_ = -1;
            }
            return;
        }
        if (m.Target == seenTarget_)
            return;
        seenTarget_ = m.Target;
        next_ = react_(m);
        looks_ = 0;
    }

    TChanExchange& exchange_;
    React react_;
    std::shared_ptr<ReaderLock> readerLock_;
    int32_t seenTarget_;  // taken before the thread starts, so no change is missed
    int32_t next_ = -1;
    int looks_ = 0;
    std::thread thread_;
};

// A channel in calibration mode: a changed read target makes the block leave state 169 and,
// unless told otherwise, report the new entry.
enum class Block { Answers, StaysInRangeSet, NeverReports };

class StandInWorker {
public:
    StandInWorker(TChanExchange& exchange, Block behaviour)
        : thread_(exchange, [behaviour](TMbSharedMemory& m) {
              if (behaviour == Block::StaysInRangeSet)
                  return -1;
              m.State = 168;
              return behaviour == Block::Answers ? kEntryRead : -1;
          })
    {
    }
    TChanExchange Exchange() const { return thread_.Exchange(); }

private:
    StandInThread thread_;
};

} // namespace
