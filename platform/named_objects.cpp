/*
 * Keeps a process-wide registry from names to weak handles of counting semaphores and recursive
 * thread-owned mutexes, each built on a std::mutex and a condition variable. createSemaphore and
 * createMutex go through createOrOpen, which, under g_registryMutex, either returns the live
 * object already filed under the name, cast to the requested kind, or makes and files a new one.
 * openSemaphore and openMutex only look up. The registry holds weak_ptr, so an object dies with
 * its last handle, and its entry is pruned at the next lookup of that name.
 */
#include "platform/named_objects.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Set by failNextWait; the exchange in takeInjectedFailure clears it, so one wait, on whichever
// object and thread gets there first, sees it per call.
std::atomic<bool> g_failNextWait{false};

bool takeInjectedFailure() { return g_failNextWait.exchange(false); }

// Waits on cv until ready() holds or the time-out passes; the caller holds lock.
template <typename Ready>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready)
{
    // kWaitInfinite is tested first, so it never becomes a timed wait; with 0, wait_for just
    // returns the predicate's current value.
    if (timeoutMs == kWaitInfinite) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

// One namespace for both kinds, as the system has: a name used by a semaphore
// cannot be opened as a mutex.
struct NamedObject {
    // Virtual, so the base is polymorphic; dynamic_pointer_cast relies on that to tell a semaphore
    // from a mutex filed under one name.
    virtual ~NamedObject() = default;
};

class SemaphoreImpl final : public NamedSemaphore, public NamedObject {
public:
    SemaphoreImpl(int initial, int maximum) : count_(initial), maximum_(maximum) {}

    WaitResult wait(uint32_t timeoutMs) override
    {
        if (takeInjectedFailure())
            return WaitResult::Failed;
        std::unique_lock lock(mutex_);
        // The predicate is rechecked after every wake-up, so a spurious wake, or a unit taken
        // first by another waiter, cannot drive count_ below zero.
        if (!waitFor(cv_, lock, timeoutMs, [this] { return count_ > 0; }))
            return WaitResult::Timeout;
        --count_;
        return WaitResult::Signaled;
    }

    bool release() override
    {
        {
            std::lock_guard lock(mutex_);
            // Example: with maximum 1 and count 1, a second release returns false and leaves the
            // count at 1.
            if (count_ >= maximum_)
                return false;
            ++count_;
        }
        // One notify per released unit, sent after the lock is dropped.
        cv_.notify_one();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_;
    const int maximum_;
};

class MutexImpl final : public NamedMutex, public NamedObject {
public:
    explicit MutexImpl(bool initiallyOwned)
    {
        // The constructing thread owns it at depth 1, so that thread needs one release more than
        // its waits.
        if (initiallyOwned) {
            owner_ = std::this_thread::get_id();
            depth_ = 1;
        }
    }

    WaitResult wait(uint32_t timeoutMs) override
    {
        if (takeInjectedFailure())
            return WaitResult::Failed;
        const auto self = std::this_thread::get_id();
        std::unique_lock lock(mutex_);
        // Re-entry by the owner never blocks. Example: two waits and one release leave depth 1,
        // still owned.
        if (depth_ > 0 && owner_ == self) {
            ++depth_;
            return WaitResult::Signaled;
        }
        if (!waitFor(cv_, lock, timeoutMs, [this] { return depth_ == 0; }))
            return WaitResult::Timeout;
        owner_ = self;
        depth_ = 1;
        return WaitResult::Signaled;
    }

    bool release() override
    {
        {
            std::lock_guard lock(mutex_);
            if (depth_ == 0 || owner_ != std::this_thread::get_id())
                return false;
            // Only the outermost release clears the owner and wakes a waiter.
            if (--depth_ > 0)
                return true;
            owner_ = {};
        }
        cv_.notify_one();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread::id owner_;
    int depth_ = 0;
};

std::mutex g_registryMutex;
std::map<std::string, std::weak_ptr<NamedObject>>& registry()
{
    // Used only under g_registryMutex, which every caller of findLocked holds.
    static std::map<std::string, std::weak_ptr<NamedObject>> objects;
    return objects;
}

// Finds a live object of that name; dead entries are dropped on the way.
std::shared_ptr<NamedObject> findLocked(const std::string& name)
{
    auto& objects = registry();
    auto it = objects.find(name);
    if (it == objects.end())
        return nullptr;
    // lock yields null once every handle is gone; erasing the entry lets the name be created anew.
    auto object = it->second.lock();
    if (!object)
        objects.erase(it);
    return object;
}

template <typename Interface, typename Impl, typename... Args>
std::shared_ptr<Interface> createOrOpen(const std::string& name, Args... args)
{
    if (name.empty()) // an unnamed object is never shared
        return std::make_shared<Impl>(args...);
    std::lock_guard lock(g_registryMutex);
    // A live object is returned as it stands; the count, maximum or ownership arguments are then
    // ignored.
    if (auto existing = findLocked(name))
        return std::dynamic_pointer_cast<Impl>(existing); // null when the name belongs to the other kind
    auto object = std::make_shared<Impl>(args...);
    registry()[name] = object;
    return object;
}

template <typename Impl>
std::shared_ptr<Impl> openExisting(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::lock_guard lock(g_registryMutex);
    return std::dynamic_pointer_cast<Impl>(findLocked(name));
}

} // namespace

std::shared_ptr<NamedSemaphore> createSemaphore(const std::string& name, int initialCount, int maximumCount)
{
    // Example: initial 3 with maximum 2 gives null, as does a maximum of 0.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount)
        return nullptr;
    return createOrOpen<NamedSemaphore, SemaphoreImpl>(name, initialCount, maximumCount);
}

std::shared_ptr<NamedMutex> createMutex(const std::string& name, bool initiallyOwned)
{
    return createOrOpen<NamedMutex, MutexImpl>(name, initiallyOwned);
}

std::shared_ptr<NamedSemaphore> openSemaphore(const std::string& name)
{
    return openExisting<SemaphoreImpl>(name);
}

std::shared_ptr<NamedMutex> openMutex(const std::string& name)
{
    return openExisting<MutexImpl>(name);
}

void failNextWait() { g_failNextWait = true; }

} // namespace platform
