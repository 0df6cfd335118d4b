#pragma once
// Stand-ins for the link worker and the block behind it, at the level of the exchange record.
// They move in step with the code under test, not with the clock: after each look that code takes
// at the record (one cycle of MemorySemaphore through ReaderLock), the stand-in takes one turn on
// the record, and the reader goes on once that turn is over. A state the block passes through on
// its way to the next one stays for a fixed count of the reader's looks, so what the reader sees
// does not depend on how the two threads happen to be scheduled.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/service/chanservice_exchange.h"

namespace {

using namespace service;

// How many of the reader's looks a state the block passes through stays for: one is enough for
// every check for a state being left to see it.
constexpr int kLooksAtPassingState = 1;

// The reader's handle on MemorySemaphore: the same semaphore, and a turn of the stand-in after
// each release. Semaphores are reached through this interface only, so the code under test
// needs no hook of its own to let the stand-in know it has looked.
class ReaderLock final : public platform::NamedSemaphore {
public:
    explicit ReaderLock(std::shared_ptr<platform::NamedSemaphore> semaphore) : semaphore_(std::move(semaphore)) {}

    platform::WaitResult wait(uint32_t timeoutMs = platform::kWaitInfinite) override
    {
        return semaphore_->wait(timeoutMs);
    }
    bool release() override
    {
        const bool released = semaphore_->release();
        std::unique_lock lock(turns_);
        ++looks_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return taken_ == looks_ || stopped_; });
        return released;
    }

    // The stand-in's side: waits for a look it has not yet taken its turn after; false once stopped.
    bool AwaitLook()
    {
        std::unique_lock lock(turns_);
        changed_.wait(lock, [this] { return taken_ < looks_ || stopped_; });
        return !stopped_;
    }
    void TurnTaken()
    {
        std::lock_guard lock(turns_);
        ++taken_;
        changed_.notify_all();
    }
    // From now on the reader goes on without waiting for turns.
    void Stop()
    {
        std::lock_guard lock(turns_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<platform::NamedSemaphore> semaphore_;
    std::mutex turns_;
    std::condition_variable changed_;
    uint64_t looks_ = 0;
    uint64_t taken_ = 0;
    bool stopped_ = false;
};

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
