#pragma once
// The steps every channel-service driver runs against the link worker: a target written under
// the lock, then polls every 100 ms for the awaited state with a deadline, status texts while
// waiting, and on a time-out the forced return of the worker to block polling.
#include <QString>
#include <functional>
#include <vector>

#include "app/service/chanservice_exchange.h"

namespace service {

// Driver results.
inline constexpr int kDriverDone = 1;
inline constexpr int kDriverStopped = 0;  // cancelled, or a step timed out
inline constexpr int kDriverLockFailed = -1;
inline constexpr int kDriverLinkLost = -2;

struct TChanStep {
    bool LinkCheck = false;          // refuse a link with errors before writing
    int Deadline = 0;                // D, ms
    int32_t Awaited = 0;
    std::vector<int32_t> Expected;   // intermediate states that show the status text
    int32_t LeaveFirst = -1;         // a state the worker must leave before the polls, or -1
    QString Status;
    QString Timeout;
};

// What a poll saw the awaited state do next: the step is done, or it goes on polling with its
// count restarted, or a driver result ends the driver.
inline constexpr int kStepAgain = 2;

class TChanDriver {
public:
    // t = TForm1.FTimeUnit and I = the interval of LinkControlTimer, ms.
    TChanDriver(TChanExchange exchange, int timeUnit, int linkInterval, std::function<void(const QString&)> status,
                std::function<void(const QString&)> errorBox);

    int t() const { return timeUnit_; }
    int I() const { return linkInterval_; }
    const TChanExchange& Exchange() const { return exchange_; }
    TMbSharedMemory& Memory() const { return *exchange_.Memory; }

    // Writes under the lock (after the link check when the step asks for it), then polls.
    // onAwaited runs each time the awaited state is seen (kDriverDone when it is absent).
    int Run(const TChanStep& step, const std::function<void(TMbSharedMemory&)>& write,
            const std::function<int()>& onAwaited = {});
    // Something under the lock; kDriverDone or kDriverLockFailed.
    int Locked(const std::function<void(TMbSharedMemory&)>& action) const;
    // 5 ms checks until State leaves or reaches state; a time-out ends like a step's.
    int WaitLeaves(int32_t state, const QString& timeout);
    int WaitReaches(int32_t state, const QString& timeout);
    void ShowStatus(const QString& text) const { status_(text); }

private:
    int Poll(const TChanStep& step, const std::function<int()>& onAwaited);
    int TimedOut(const QString& timeout);
    int FromWait(TStateWait wait, const QString& timeout);

    TChanExchange exchange_;
    int timeUnit_;
    int linkInterval_;
    std::function<void(const QString&)> status_;
    std::function<void(const QString&)> errorBox_;
};

// The status text of a state that is neither awaited nor expected: "Неизвестно! (0x..)".
QString UnknownStateText(int32_t state);

// Payload words as the write sequences read them: data words big-endian from word 1 on,
// the end and start word (20 and 21) in host order.
void PutPayload32(TMbSharedMemory& memory, int firstByte, uint32_t value);
void PutPayloadRange(TMbSharedMemory& memory, uint16_t end, uint16_t start);
// Two input registers from k as one big-endian 32-bit value.
uint32_t InputPair(const uint16_t* inRegs, int k);

} // namespace service
