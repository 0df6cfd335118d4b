#include "app/service/chanservice_step.h"

#include "app/link/linkglobals.h"
#include "app/link/mbfunc.h"
#include "app/link/targetwait.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/chanservice_texts.h"
#include "app/service/driver_poll.h"
#include "platform/named_objects.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace service {

namespace {

// The deadlines count these polls, so they stay real even where the fixed waits are shortened:
// polls that returned at once would let every deadline pass before a real worker moves.
constexpr int kPollMs = 100;
constexpr int kLeavePollMs = 5;
constexpr int kLeaveChecks = 200;
constexpr int32_t kBlockPolling = 48;
constexpr int32_t kReadOutputs = 35;
constexpr int32_t kPollInputs = 52;
constexpr int32_t kPollOutputs = 54;
constexpr int32_t kStatusPoll = 240;
constexpr int32_t kErrorCountLimit = 3;
// Time units each step's deadline leaves for two failed exchanges over RTU (see StepSpan).
constexpr int64_t kFailedExchangesRoom = 24;
// What the polls return when the step's time is up; its message is shown once they are over.
constexpr int kStepTimedOut = -100;

void RealSleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t SaturatedAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

int64_t SaturatedMul(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// Under MbMutex: State and Target, and the running worker's own active target, so that the
// worker runs the state next whatever step it repeats now.
void SetWorkerTarget(int32_t target)
{
    MbSharedMemory.State = target;
    MbSharedMemory.Target = target;
    if (TcpThread)
        TcpThread->SetActiveTarget(target);
    if (ComThread)
        ComThread->SetActiveTarget(target);
}

// The leave goes to a worker that may be stuck repeating a step that takes no target, so it is
// forced the way the return to block polling is. Neither its own time-out nor a link that fails
// meanwhile is reported: the step's time-out has been, and the link control sees a lost link.
int ForceBlockLeave(const TChanLink& link, const TChanLeave& leave, bool entry)
{
    const TDriverPoll polling;
    if (link.Mutex->wait() != platform::WaitResult::Signaled)
        return kChanDone;
    const bool sent = !entry || WorkerTookTarget(MbSharedMemory);
    if (sent)
        SetWorkerTarget(leave.Target);
    link.Mutex->release();
    for (int64_t elapsed = 0; sent && elapsed <= leave.Deadline; elapsed += kPollMs) {
        RealSleep(kPollMs);
        bool gone = false, unhealthy = false;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
                gone = m.State == leave.Left;
                unhealthy = LinkUnhealthy(m);
            }))
            return kChanLockFailed;
        if (gone && leave.Gone)
            leave.Gone();
        if (gone || unhealthy)
            break;
        if (link.ShowStatus)
            link.ShowStatus(chantext::kRestoreStatus);
    }
    return kChanDone;
}

// The block is left and the worker polls it before the message comes up: the box is modal, and
// behind it the worker would go on repeating the stuck step on the line, with the step's command
// words in the block's outputs, for as long as the user takes to answer it.
int TimedOut(const TChanLink& link, const TChanStep& step)
{
    const bool locked = !step.BlockLeave || ForceBlockLeave(link, *step.BlockLeave, step.Entry) == kChanDone;
    if (locked)
        ForceBlockPolling(link);
    if (link.ShowError)
        link.ShowError(step.TimeoutText);
    return locked ? kChanStopped : kChanLockFailed;
}

bool StepState(const TChanStep& step, int32_t state)
{
    return std::find(step.Expected.begin(), step.Expected.end(), state) != step.Expected.end();
}

// taken: the worker has shown a state of this step, so it has left the one the request
// found it in; before that, the states it waits for a target in are the step's as well.
void ShowStatus(const TChanLink& link, const TChanStep& step, int32_t state, bool taken)
{
    if (!link.ShowStatus)
        return;
    const bool expected = state == kStatusPoll || StepState(step, state) || (!taken && WaitsForTarget(state));
    link.ShowStatus(expected ? step.StatusText : UnknownStateText(state));
}

// Waits until the worker has left the state the previous step ended in, or has taken the step's
// target (the next read or write may have brought it back to that state between two looks). The
// position-status poll it inserts there is no leaving: it resumes that state, the new target not
// yet taken, and the step would take the resumed state for the end of what it asked. The checks
// are 200, or as many as the step's own deadline has room for where that is longer: one cycle
// of the worker, with the position-status poll it may put first, can outlast 200 checks on a
// slow line or a loaded machine, and the step would end in a time-out on a line that works.
int LeaveState(const TChanLink& link, const TChanStep& step)
{
    const int64_t checks = std::max<int64_t>(kLeaveChecks, step.Deadline / kLeavePollMs);
    for (int64_t check = 1;; ++check) {
        RealSleep(kLeavePollMs);
        int32_t state = 0;
        bool took = false;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
                state = m.State;
                took = WorkerTookTarget(m);
            }))
            return kChanLockFailed;
        if ((state != step.LeaveState && state != kStatusPoll) || took)
            return kChanDone;
        if (check > checks)
            return kStepTimedOut;
    }
}

// The step's polls, from the request on: the leave of the previous state, then the awaited one.
int PollStep(const TChanLink& link, const TChanStep& step)
{
    const TDriverPoll polling;
    if (step.LeaveState >= 0) {
        const int left = LeaveState(link, step);
        if (left != kChanDone)
            return left;
    }

    const auto awaited = [&step](int32_t state) { return state == step.Awaited || state == step.AwaitedToo; };
    bool taken = false;
    for (int64_t elapsed = 0;;) {
        RealSleep(kPollMs);
        int32_t state = 0;
        bool unhealthy = false;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
                state = m.State;
                unhealthy = LinkUnhealthy(m);
                if (!unhealthy && awaited(state) && step.Done)
                    step.Done(m);
            }))
            return kChanLockFailed;
        if (unhealthy)
            return kChanLinkFailed;
        if (awaited(state))
            return kChanDone;
        taken = taken || StepState(step, state);
        ShowStatus(link, step, state, taken);
        elapsed += kPollMs;
        if (elapsed > step.Deadline)
            return kStepTimedOut;
    }
}

} // namespace

int64_t TimeUnitSpan(int32_t timeUnit, int64_t k, int64_t c)
{
    return SaturatedAdd(SaturatedMul(k, timeUnit), c);
}

int64_t StepSpan(const TChanLink& link, int64_t k, int64_t c)
{
    return TimeUnitSpan(link.TimeUnit, SaturatedAdd(k, kFailedExchangesRoom), c);
}

int64_t StepDeadline(const TChanLink& link, int64_t k, int64_t c)
{
    return SaturatedAdd(link.TimerInterval, StepSpan(link, k, c));
}

QString UnknownStateText(int32_t state)
{
    return QStringLiteral("Неизвестно! (0x%1)")
        .arg(QString::number(static_cast<uint32_t>(state), 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

bool LinkUnhealthy(const TMbSharedMemory& m)
{
    return m.ErrorCount > kErrorCountLimit || m.ExceptionReply != 0;
}

void PutPayloadWord(TMbSharedMemory& m, int index, uint16_t word)
{
    std::memcpy(m.Payload + 2 * index, &word, sizeof word);
}

bool WithSharedMemory(const TChanLink& link, const std::function<void(TMbSharedMemory&)>& f)
{
    if (link.Semaphore->wait() != platform::WaitResult::Signaled)
        return false;
    f(MbSharedMemory);
    link.Semaphore->release();
    return true;
}

void ForceWorkerTarget(const TChanLink& link, int32_t target)
{
    // The worker holds MbMutex for a whole cycle: holding it here means the worker is between
    // cycles, so the state and its own active target can be rewritten together. A cycle on a
    // silent line lasts as long as its time-outs, and the window waits for it as it polls.
    const TDriverPoll polling;
    if (link.Mutex->wait() != platform::WaitResult::Signaled)
        return;
    SetWorkerTarget(target);
    link.Mutex->release();
}

void ForceBlockPolling(const TChanLink& link)
{
    ForceWorkerTarget(link, kBlockPolling);
}

int ReadBlockAreas(const TChanLink& link, const QString& statusText, const QString& timeoutText,
                   const std::function<void(const TMbSharedMemory&)>& done)
{
    bool unhealthy = false;
    if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
            unhealthy = LinkUnhealthy(m);
            if (!unhealthy)
                m.Target = kBlockPolling;
        }))
        return kChanLockFailed;
    if (unhealthy)
        return kChanLinkFailed;
    // A worker polling the block already would not take the same target again.
    ForceBlockPolling(link);
    TChanStep read;
    read.Deadline = StepDeadline(link, 14, 1500);
    // Both areas are read once in 48 and 35; the alternating reads follow.
    read.Awaited = kPollInputs;
    read.AwaitedToo = kPollOutputs;
    read.Expected = {kBlockPolling, kReadOutputs};
    read.StatusText = statusText;
    read.TimeoutText = timeoutText;
    read.Done = done;
    return RunChanStep(link, read);
}

void ForgetPositionFailures(const TChanLink& link)
{
    WithSharedMemory(link, [](TMbSharedMemory& m) {
        if (m.ErrorCount < kErrorCountLost) {
            m.ErrorCount = 0;
            m.ExceptionReply = 0;
        }
    });
}

int BlockHolds(const TChanLink& link, uint16_t reg, uint16_t value, uint16_t mask, const QString& statusText,
               bool& held)
{
    ForgetPositionFailures(link);
    return ReadBlockAreas(link, statusText, {}, [&](const TMbSharedMemory& m) {
        held = reg < kMbRegCount && ((WireToHost(m.Regs[reg]) ^ value) & mask) == 0;
    });
}

TChanStep LeaveStep(const TChanLeave& leave)
{
    TChanStep step;
    step.Request = [target = leave.Target](TMbSharedMemory& m) { m.Target = target; };
    step.Deadline = leave.Deadline;
    step.Awaited = leave.Left;
    step.Expected = {leave.Target};
    step.StatusText = chantext::kRestoreStatus;
    step.TimeoutText = chantext::kLeaveTimeout;
    step.After = leave.Gone;
    return step;
}

int RunChanStep(const TChanLink& link, const TChanStep& step)
{
    bool unhealthy = false;
    if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
            unhealthy = step.LinkCheck && LinkUnhealthy(m);
            if (!unhealthy && step.Request)
                step.Request(m);
        }))
        return kChanLockFailed;
    if (unhealthy)
        return kChanLinkFailed;
    const int polled = PollStep(link, step);
    if (polled == kChanDone && step.After)
        step.After();
    return polled == kStepTimedOut ? TimedOut(link, step) : polled;
}

} // namespace service
