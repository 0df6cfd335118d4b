#pragma once
// How the channel dialogs reach the link worker while their drivers wait: the exchange record
// under MemorySemaphore, the fixed wait after a KHT-7 range switch, and the window's notice of a
// line lost or answering again; also the states and channel bits the KHT-7 and KWT-7 sequences
// share with the drivers.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/link/mbsharedmemory.h"
#include "platform/named_objects.h"

namespace service {

// Worker states and targets the calibration sequences of KHT-7 and KWT-7 blocks meet.
inline constexpr int32_t kEnterClbr = 160;        // enter calibration mode ...
inline constexpr int32_t kReselectInput = 163;    // ... or select the input again
inline constexpr int32_t kClbrReady = 165;
inline constexpr int32_t kReadEntryA = 166;       // read a conversion; toggled with kReadEntryB
inline constexpr int32_t kReadEntryB = 167;
inline constexpr int32_t kEntryRead = 169;
inline constexpr int32_t kWriteEntryA = 96;       // write a conversion; toggled with kWriteEntryB
inline constexpr int32_t kWriteEntryB = 97;
inline constexpr int32_t kEntryWritten = 112;
inline constexpr int32_t kLeaveClbr = 80;
inline constexpr int32_t kClbrLeft = 84;

struct TChanExchange {
    TMbSharedMemory* Memory = &MbSharedMemory;
    std::shared_ptr<platform::NamedSemaphore> Semaphore;  // MemorySemaphore
    // The fixed wait of 2000 ms after a range switch; the checks every 5 ms and the polls every
    // 100 ms stay real, because their counts make the time-outs.
    std::function<void(int ms)> Wait;
    // The window shows in its status whether the line under an open dialog is lost or answers
    // again (may be empty).
    std::function<void(bool lost)> ShowLine;

    // The semaphore of the process opened by name (null when it is missing), wait and the notice.
    static TChanExchange Open(std::function<void(int ms)> wait, std::function<void(bool lost)> showLine);
};

// MemorySemaphore held for a scope; the wait has no time limit.
class TExchangeLock {
public:
    explicit TExchangeLock(const TChanExchange& exchange);
    ~TExchangeLock();
    TExchangeLock(const TExchangeLock&) = delete;
    TExchangeLock& operator=(const TExchangeLock&) = delete;
    bool Locked() const { return locked_; }

private:
    platform::NamedSemaphore* semaphore_;
    bool locked_;
};

// Bits 2 and up of the channel word: 4 bits of range index on KHT-7 blocks, 3 bits of input
// index on KWT-7 blocks; the channel number below and any bits above are kept.
inline constexpr int kKHT7IndexBits = 4;
inline constexpr int kKWT7IndexBits = 3;
constexpr int32_t WithChannelIndex(int32_t channel, int index, int bits)
{
    const int32_t mask = ((1 << bits) - 1) << 2;
    return (channel & ~mask) | ((index << 2) & mask);
}
// The read and write sequences restart when their target changes between two values.
constexpr int32_t ToggledTarget(int32_t target, int32_t a, int32_t b)
{
    return target == a ? b : a;
}

// Two input registers from k as one big-endian 32-bit value.
inline uint32_t InputPair(const uint16_t* inRegs, int k)
{
    return (uint32_t(WireToHost(inRegs[k])) << 16) | WireToHost(inRegs[k + 1]);
}

// Under the record's lock: the running worker has taken the record's Target (it keeps the last
// target it took). A worker that takes a new target and comes back to the state it left, all
// between two looks at the record, shows nothing else of having left it.
bool WorkerTookTarget(const TMbSharedMemory& memory);

// The time unit of the running worker's link in ms (a serial link's speed's, or the one of a Modbus
// TCP link), 0 without a worker.
int32_t WorkerTimeUnit();

enum class TStateWait { Done, TimedOut, LockFailed };
// Checks State under the lock every 5 ms, for at most limitMs, until it is no longer state or the
// worker has taken the record's Target.
TStateWait WaitStateLeaves(const TChanExchange& exchange, int32_t state, int limitMs);

// Sleeps of the polls.
void SleepMs(int ms);

} // namespace service
