#include "app/service/chanservice_step.h"

#include <algorithm>
#include <cstring>

#include "app/service/clbr_texts.h"

namespace service {

namespace {
constexpr int kPollMs = 100;
constexpr int kPayloadEndByte = 40;
constexpr int kPayloadStartByte = 42;

bool LinkUnhealthy(int32_t errorCount, uint8_t exceptionReply)
{
    return errorCount > 3 || exceptionReply != 0;
}
} // namespace

TChanDriver::TChanDriver(TChanExchange exchange, int timeUnit, int linkInterval,
                         std::function<void(const QString&)> status, std::function<void(const QString&)> errorBox)
    : exchange_(std::move(exchange)),
      timeUnit_(timeUnit),
      linkInterval_(linkInterval),
      status_(std::move(status)),
      errorBox_(std::move(errorBox))
{
}

int TChanDriver::Locked(const std::function<void(TMbSharedMemory&)>& action) const
{
    TExchangeLock lock(exchange_);
    if (!lock.Locked())
        return kDriverLockFailed;
    action(Memory());
    return kDriverDone;
}

int TChanDriver::Run(const TChanStep& step, const std::function<void(TMbSharedMemory&)>& write,
                     const std::function<int()>& onAwaited)
{
    {
        TExchangeLock lock(exchange_);
        if (!lock.Locked())
            return kDriverLockFailed;
        if (step.LinkCheck && LinkUnhealthy(Memory().ErrorCount, Memory().ExceptionReply))
            return kDriverLinkLost;
        write(Memory());
    }
    if (step.LeaveFirst >= 0) {
        const int left = WaitLeaves(step.LeaveFirst, step.Timeout);
        if (left != kDriverDone)
            return left;
    }
    return Poll(step, onAwaited);
}

int TChanDriver::Poll(const TChanStep& step, const std::function<int()>& onAwaited)
{
    int count = 0;
    for (;;) {
        SleepMs(kPollMs);
        int32_t state = 0, errorCount = 0;
        uint8_t exceptionReply = 0;
        const int locked = Locked([&](TMbSharedMemory& memory) {
            state = memory.State;
            errorCount = memory.ErrorCount;
            exceptionReply = memory.ExceptionReply;
        });
        if (locked != kDriverDone)
            return locked;
        if (LinkUnhealthy(errorCount, exceptionReply))
            return kDriverLinkLost;
        if (state == step.Awaited) {
            const int result = onAwaited ? onAwaited() : kDriverDone;
            if (result != kStepAgain)
                return result;
            count = 0;
            continue;
        }
        const bool expected = state == kStatePositionPoll ||
                              std::find(step.Expected.begin(), step.Expected.end(), state) != step.Expected.end();
        status_(expected ? step.Status : UnknownStateText(state));
        count += kPollMs;
        if (count > step.Deadline)
            return TimedOut(step.Timeout);
    }
}

int TChanDriver::TimedOut(const QString& timeout)
{
    errorBox_(timeout);
    // The worker holds its bus lock for a whole cycle: with it, the worker is between cycles
    // while its state and active target are rewritten.
    if (exchange_.Mutex && exchange_.Mutex->wait(platform::kWaitInfinite) == platform::WaitResult::Signaled) {
        Memory().State = kBlockPolling;
        Memory().Target = kBlockPolling;
        if (exchange_.SetActiveTarget)
            exchange_.SetActiveTarget(kBlockPolling);
        exchange_.Mutex->release();
    }
    return kDriverStopped;
}

int TChanDriver::FromWait(TStateWait wait, const QString& timeout)
{
    switch (wait) {
    case TStateWait::Done:
        return kDriverDone;
    case TStateWait::LockFailed:
        return kDriverLockFailed;
    case TStateWait::TimedOut:
        break;
    }
    return TimedOut(timeout);
}

int TChanDriver::WaitLeaves(int32_t state, const QString& timeout)
{
    return FromWait(WaitStateLeaves(exchange_, state), timeout);
}

int TChanDriver::WaitReaches(int32_t state, const QString& timeout)
{
    return FromWait(WaitStateReached(exchange_, state), timeout);
}

QString UnknownStateText(int32_t state)
{
    return QStringLiteral("Неизвестно! (0x%1)").arg(QString::number(uint32_t(state), 16).toUpper().rightJustified(2, '0'));
}

void PutPayload32(TMbSharedMemory& memory, int firstByte, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(memory.Payload + firstByte, bytes, sizeof bytes);
}

void PutPayloadRange(TMbSharedMemory& memory, uint16_t end, uint16_t start)
{
    std::memcpy(memory.Payload + kPayloadEndByte, &end, sizeof end);
    std::memcpy(memory.Payload + kPayloadStartByte, &start, sizeof start);
}

uint32_t InputPair(const uint16_t* inRegs, int k)
{
    return (uint32_t(WireToHost(inRegs[k])) << 16) | WireToHost(inRegs[k + 1]);
}

} // namespace service
