/*
 * Tests the named semaphore and mutex layer: objects reached by name, shared across handles and
 * threads, and a one-shot injected wait failure. Each test uses names no other test uses, and the
 * results are read through WaitResult and the boolean from release. Timed waits are checked only
 * from below.
 */
#include "platform/named_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// duration_cast truncates, so a wait of 99.9 ms reads as 99; that is why the bounds below sit a
// few milliseconds under the asked time-out (95 for 100, 75 for 80).
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(NamedObjects, NamesMeetTheSameObjectWhileAHandleLives)
{
    // One token, at most one: a single wait takes the count to zero.
    auto created = createSemaphore("test_sem_names", 1, 1);
    ASSERT_TRUE(created);
    auto opened = openSemaphore("test_sem_names");
    ASSERT_TRUE(opened);
    // Only the handle is compared, so the initial count 0 and maximum 5 passed here have no effect
    // on the existing object.
    EXPECT_EQ(createSemaphore("test_sem_names", 0, 5), created) << "creating an existing name opens it";
    // Taking through one handle is seen through the other.
    EXPECT_EQ(opened->wait(0), WaitResult::Signaled);
    // The count is already zero through the other handle, so a zero time-out gives Timeout at
    // once.
    EXPECT_EQ(created->wait(0), WaitResult::Timeout);
    EXPECT_TRUE(created->release());

    // Names are shared between kinds: a name held by a semaphore can be neither opened nor created
    // as a mutex.
    EXPECT_FALSE(openMutex("test_sem_names")) << "a semaphore's name is not a mutex";
    EXPECT_FALSE(createMutex("test_sem_names", false));
    EXPECT_FALSE(openSemaphore("test_sem_missing"));

    created.reset();
    opened.reset();
    EXPECT_FALSE(openSemaphore("test_sem_names")) << "the object ends with its last handle";
    // An initial count above the maximum (2 > 1) and a maximum of zero are both refused.
    EXPECT_FALSE(createSemaphore("test_sem_bad", 2, 1));
    EXPECT_FALSE(createSemaphore("test_sem_bad", 0, 0));
}

TEST(NamedObjects, SemaphoreTimesOutAndIsReleasedFromAnotherThread)
{
    auto sem = createSemaphore("test_sem_threads", 1, 1);
    ASSERT_EQ(sem->wait(kWaitInfinite), WaitResult::Signaled);
    // The temporary handle opened here ends with the statement, but sem keeps the object alive, so
    // the release lands on the same count.
    EXPECT_TRUE(openSemaphore("test_sem_threads")->release());
    EXPECT_FALSE(sem->release()) << "the count never exceeds its maximum";
    // The count is zero again, so the timed wait below has to run its full 100 ms.
    ASSERT_EQ(sem->wait(0), WaitResult::Signaled);

    // Only the lower bound of the wait is checked: a slow machine can only make it longer.
    auto start = Clock::now();
    EXPECT_EQ(sem->wait(100), WaitResult::Timeout);
    EXPECT_GE(msSince(start), 95);

    // A waiter without limit is released by another thread.
    std::atomic<bool> released{false};
    // released is set before the release, so seeing it true after the wait returns shows the wait
    // did not end before this thread's release.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        EXPECT_TRUE(openSemaphore("test_sem_threads")->release());
    });
    EXPECT_EQ(sem->wait(kWaitInfinite), WaitResult::Signaled);
    EXPECT_TRUE(released);
    other.join();
    EXPECT_TRUE(sem->release());
}

TEST(NamedObjects, SemaphoreKeepsThreadsApart)
{
    // A maximum of one turns the semaphore into a lock. inside, worst and total are plain ints
    // touched only between wait and release, so a second thread inside at once could raise worst
    // above 1 or lose an increment of total.
    auto sem = createSemaphore("test_sem_exclusion", 1, 1);
    int inside = 0;
    int worst = 0;
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto handle = openSemaphore("test_sem_exclusion");
            for (int i = 0; i < 2000; ++i) {
                ASSERT_EQ(handle->wait(), WaitResult::Signaled);
                worst = std::max(worst, ++inside);
                ++total;
                --inside;
                ASSERT_TRUE(handle->release());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(worst, 1);
    // Four threads of 2000 rounds each: 4 × 2000 = 8000.
    EXPECT_EQ(total, 8000);
}

TEST(NamedObjects, MutexIsRecursiveAndOwnedByItsThread)
{
    // Created unowned: the release below fails until some thread waits.
    auto mutex = createMutex("test_mutex_owner", false);
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(mutex->release()) << "nobody owns it yet";
    ASSERT_EQ(mutex->wait(), WaitResult::Signaled);
    // The owner's second wait succeeds at once; two releases are now needed.
    ASSERT_EQ(mutex->wait(0), WaitResult::Signaled) << "the owner enters again";

    std::thread([&] {
        auto handle = openMutex("test_mutex_owner");
        EXPECT_FALSE(handle->release()) << "only the owner releases";
        auto start = Clock::now();
        EXPECT_EQ(handle->wait(80), WaitResult::Timeout);
        EXPECT_GE(msSince(start), 75);
    }).join();

    // One release per wait: after the first the other thread is still kept out.
    EXPECT_TRUE(mutex->release());
    std::thread([&] { EXPECT_EQ(openMutex("test_mutex_owner")->wait(0), WaitResult::Timeout); }).join();
    EXPECT_TRUE(mutex->release());

    // Now a blocked waiter gets it, and holds it against this thread.
    std::atomic<bool> holding{false};
    std::atomic<bool> done{false};
    ASSERT_EQ(mutex->wait(), WaitResult::Signaled);
    std::thread waiter([&] {
        auto handle = openMutex("test_mutex_owner");
        EXPECT_EQ(handle->wait(kWaitInfinite), WaitResult::Signaled);
        holding = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(handle->release());
    });
    // 30 ms lets the waiter reach its blocking wait; it must still be kept out while this thread
    // owns the mutex.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(holding);
    EXPECT_TRUE(mutex->release());
    // Spins until the waiter owns it, so the timed wait below meets a held mutex and not a race.
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mutex->wait(10), WaitResult::Timeout);
    done = true;
    waiter.join();
    // The waiter has released and ended, so the mutex is free again.
    EXPECT_EQ(mutex->wait(0), WaitResult::Signaled);
    EXPECT_TRUE(mutex->release());
}

TEST(NamedObjects, InitiallyOwnedMutexBelongsToItsCreator)
{
    // Created owned: the creating thread holds it without a wait, so another thread's zero
    // time-out wait fails until the creator releases.
    auto mutex = createMutex("test_mutex_initial", true);
    std::thread([] { EXPECT_EQ(openMutex("test_mutex_initial")->wait(0), WaitResult::Timeout); }).join();
    EXPECT_TRUE(mutex->release());
    std::thread([] {
        auto handle = openMutex("test_mutex_initial");
        EXPECT_EQ(handle->wait(0), WaitResult::Signaled);
        EXPECT_TRUE(handle->release());
    }).join();
}

TEST(NamedObjects, InjectedFailureHitsOnlyTheNextWait)
{
    auto sem = createSemaphore("test_sem_fail", 1, 1);
    auto mutex = createMutex("test_mutex_fail", false);
    // Armed once: the next wait on any object fails, and the one after it behaves normally.
    failNextWait();
    EXPECT_EQ(sem->wait(), WaitResult::Failed);
    EXPECT_EQ(sem->wait(0), WaitResult::Signaled) << "a failed wait takes nothing";
    EXPECT_TRUE(sem->release());

    failNextWait();
    EXPECT_EQ(mutex->wait(), WaitResult::Failed);
    EXPECT_FALSE(mutex->release()) << "a failed wait owns nothing";
    EXPECT_EQ(mutex->wait(), WaitResult::Signaled);
    EXPECT_TRUE(mutex->release());
}

TEST(NamedObjects, UnnamedObjectsAreNeverShared)
{
    // An empty name gives a new object on each create, and open finds nothing under it.
    auto a = createSemaphore("", 1, 1);
    auto b = createSemaphore("", 1, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(openSemaphore(""));
}
