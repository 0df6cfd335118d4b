#pragma once
// The one step every channel-service driver repeats against the link worker: place a
// request in the exchange record, then watch the worker's state every 100 ms until it
// reaches the awaited one or the step's deadline passes.
#include "app/link/mbsharedmemory.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TOwedLine;

namespace platform {
class NamedMutex;
class NamedSemaphore;
}

namespace service {

// Driver results.
constexpr int kChanDone = 1;          // confirmed and run to its end
constexpr int kChanStopped = 0;       // cancelled, or a step timed out
constexpr int kChanLockFailed = -1;   // a wait for MemorySemaphore failed
constexpr int kChanLinkFailed = -2;   // the link is unhealthy

// What the drivers need of the main window. The exchange record is the process-wide one
// (MbSharedMemory); the forced return to block polling reaches the running worker through
// ComThread and TcpThread.
struct TChanLink {
    platform::NamedSemaphore* Semaphore = nullptr;
    platform::NamedMutex* Mutex = nullptr;
    int32_t TimeUnit = 0;        // t, ms
    int32_t TimerInterval = 0;   // I, the link control timer's interval, ms
    // Status panel 0, repainted at once.
    std::function<void(const QString&)> ShowStatus;
    // An error box with the application title.
    std::function<void(const QString&)> ShowError;
    // The fixed waits of the drivers and frames (seconds long); the polls never go through it.
    std::function<void(int ms)> Sleep;
    // What the link owes the blocks of its line, kept with the program: an operation keeps its
    // block's leave there until the block has left (may be none).
    std::shared_ptr<TOwedLine> Owed;
};

// k·t + c in ms, in 64 bits and saturated, so that no time unit can wrap it.
int64_t TimeUnitSpan(int32_t timeUnit, int64_t k, int64_t c);
// A step's deadline without the timer interval: k·t + c and room for two failed exchanges over
// RTU. Each costs its reply wait (4t) and the quiet after it (4t, 8t right after a recovered
// exchange) besides its repetition, 20t for two; 4t more cover the requests' own time on the line
// and the worker's pauses around the repetitions, which at 38400 baud outweigh its time unit (a
// leave's 200 ms). A step's k counts its exchanges as they go when answered: without the room,
// two failures at 1200 baud outlast nearly every step (a leave of 9t + 200 ms by far), which then
// ended in a time-out on a line that works.
int64_t StepSpan(const TChanLink& link, int64_t k, int64_t c);
// D = I + StepSpan.
int64_t StepDeadline(const TChanLink& link, int64_t k, int64_t c);

// "Неизвестно! (0x..)" for a state the step does not expect.
QString UnknownStateText(int32_t state);

// How a block kind returns to working mode: the worker's state that writes the leave (the pair
// 0, CmdLeave or KAN-3's single CmdLeave), the state it shows once the leave was written, and the
// deadline of that leave.
struct TChanLeave {
    int32_t Target = 0;
    int32_t Left = 0;
    int64_t Deadline = 0;  // ms
    // Called, outside the lock, once the block has been seen to leave, by its own step or by a
    // time-out's forced leave (may be empty).
    std::function<void()> Gone;
};

struct TChanStep {
    // Writes what the step needs into the exchange record (payload, channel bits, Target);
    // called with MemorySemaphore held.
    std::function<void(TMbSharedMemory&)> Request;
    // ErrorCount above 3 or an exception reply ends the step with kChanLinkFailed before the request.
    bool LinkCheck = false;
    // A state the previous step ended in that the worker has to leave first (checked every
    // 5 ms, at most 200 times), or -1; the position-status poll taken there does not leave it.
    int32_t LeaveState = -1;
    int64_t Deadline = 0;  // ms
    int32_t Awaited = 0;
    int32_t AwaitedToo = -1;  // a second state that ends the step as well, or -1
    // Intermediate states that show the step's status text. So do the position-status poll and,
    // until the worker shows one of these, the states it waits for a new target in: the request
    // may find it busy with a cycle that a loaded machine stretches past the first poll.
    std::vector<int32_t> Expected;
    QString StatusText;
    QString TimeoutText;
    // Called with MemorySemaphore held when the awaited state has been seen (may be empty).
    std::function<void(const TMbSharedMemory&)> Done;
    // Called after Done, once the lock is released (may be empty).
    std::function<void()> After;
    // The block's leave, set on every step once the block may have been sent an entry command
    // (the leave itself excepted): a time-out writes it before the forced return to block
    // polling, so that neither command words in the block's outputs nor a block in its service
    // mode stay behind.
    std::optional<TChanLeave> BlockLeave;
    // The step sends the first entry command: until the worker has taken its target the block
    // was sent nothing, and its time-out writes no leave.
    bool Entry = false;
};

// The step that returns the block to working mode at the end of an operation; leave.Gone runs
// once the block has left.
TChanStep LeaveStep(const TChanLeave& leave);

// Runs one step; returns kChanDone, kChanStopped after a time-out (the block's leave written
// where the step has one and the worker sent back to block polling, then the message shown),
// kChanLockFailed or kChanLinkFailed.
int RunChanStep(const TChanLink& link, const TChanStep& step);

// ErrorCount above 3 or an exception reply: the link is not to be asked anything more.
bool LinkUnhealthy(const TMbSharedMemory& m);

// Puts one payload word as given: data words in wire order, the end and start indexes in host order.
void PutPayloadWord(TMbSharedMemory& m, int index, uint16_t word);

// Runs f on the exchange record under MemorySemaphore; false when the wait failed.
bool WithSharedMemory(const TChanLink& link, const std::function<void(TMbSharedMemory&)>& f);

// State and Target under MbMutex, and the running worker's active target, so that the worker
// runs the target's sequence from its next cycle on, whatever step it repeats now.
void ForceWorkerTarget(const TChanLink& link, int32_t target);
// After a time-out: the worker polls the block again (target 48).
void ForceBlockPolling(const TChanLink& link);

// A position that refused an exchange or did not answer it: the failures the worker counted for
// it are the position's, not the leading block's (a lost link keeps its count).
void ForgetPositionFailures(const TChanLink& link);

// The worker reads the selected block's input and output areas into the image afresh (block
// polling from its first read on); done runs under the lock once both are there. The image may
// hold what an earlier selection left, or miss a write the block has taken since.
int ReadBlockAreas(const TChanLink& link, const QString& statusText, const QString& timeoutText,
                   const std::function<void(const TMbSharedMemory&)>& done);

// Whether the selected block holds value in register reg under mask, read afresh once the failures
// a write to it met are forgotten: held is set when the result is kChanDone.
int BlockHolds(const TChanLink& link, uint16_t reg, uint16_t value, uint16_t mask, const QString& statusText,
               bool& held);

} // namespace service
