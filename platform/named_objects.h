#pragma once
// Named kernel objects of one process: a counting semaphore and a recursive,
// thread-owned mutex that any thread of the process can create or open by name.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, Timeout, Failed };

class NamedSemaphore {
public:
    virtual ~NamedSemaphore() = default;
    // Waits until the count is above zero and takes one; timeoutMs may be kWaitInfinite.
    virtual WaitResult wait(uint32_t timeoutMs = kWaitInfinite) = 0;
    // Gives one back; any thread may release. False when the maximum would be exceeded.
    virtual bool release() = 0;
};

class NamedMutex {
public:
    virtual ~NamedMutex() = default;
    // Recursive for the owning thread.
    virtual WaitResult wait(uint32_t timeoutMs = kWaitInfinite) = 0;
    // False when the calling thread does not own it.
    virtual bool release() = 0;
};

// Creates the object, or opens it when one of that name already exists.
// Handles are shared: the object lives while any handle does.
std::shared_ptr<NamedSemaphore> createSemaphore(const std::string& name, int initialCount, int maximumCount);
std::shared_ptr<NamedMutex> createMutex(const std::string& name, bool initiallyOwned);

// Opens an existing object; null when none of that name exists.
std::shared_ptr<NamedSemaphore> openSemaphore(const std::string& name);
std::shared_ptr<NamedMutex> openMutex(const std::string& name);

// Test hook: the next wait on any named object of this process returns Failed.
void failNextWait();

} // namespace platform
