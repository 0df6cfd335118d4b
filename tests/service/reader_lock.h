#pragma once
// The reader's handle on MemorySemaphore in tests that play the link worker: the same semaphore,
// and after each release (one look of the code under test at the exchange record) a turn of the
// test's worker thread, which the reader waits for. The worker then moves in step with the looks,
// not with the clock. Semaphores are reached through this interface only, so the code under test
// needs no hook of its own to let the worker know it has looked.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/named_objects.h"

namespace {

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

    // The worker's side: waits for a look it has not yet taken its turn after; false once stopped.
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
    // A thread that runs turn under the semaphore after each look (the first is 1), until Stop;
    // the caller joins it.
    std::thread TurnEachLook(std::function<void(int look)> turn)
    {
        return std::thread([this, turn = std::move(turn)] {
            for (int look = 1; AwaitLook(); ++look, TurnTaken()) {
                if (semaphore_->wait() != platform::WaitResult::Signaled)
                    continue;
                turn(look);
                semaphore_->release();
            }
        });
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

} // namespace
