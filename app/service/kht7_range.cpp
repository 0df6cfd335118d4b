#include "app/service/kht7_range.h"

#include "app/link/timeunit.h"
#include "app/service/clbr_texts.h"
#include "app/service/driver_poll.h"
#include "app/service/kht7clbr_rules.h"

#include <algorithm>

namespace service {

namespace {
constexpr int kLeaveWaitMs = 1000;
constexpr int kReportPolls = 8;  // every 100 ms, 800 ms in all
constexpr int kReportPollMs = 100;
constexpr int kSettleMs = 2000;

// The worker may take the new target only with its next request, and the new range takes a pair
// and its echo: two exchanges, each answered as late as its reply wait allows (4t) and ended by a
// time unit of quiet, with the worker's pauses. At 1200 baud, or where the time unit was raised
// for a line whose answers come late, that outlasts the fixed waits, and a working line failed
// the switch.
int TwoExchangesMs()
{
    return TimeUnitProduct(10, WorkerTimeUnit(), 200);
}
} // namespace

TRangeSwitch SwitchKHT7Range(const TChanExchange& exchange, int entry)
{
    if (entry < 0 || entry >= kKHT7Entries)
        return TRangeSwitch::Refused;
    TMbSharedMemory& memory = *exchange.Memory;
    int32_t state = 0;
    {
        TExchangeLock lock(exchange);
        if (!lock.Locked())
            return TRangeSwitch::LockFailed;
        state = memory.State;
        memory.Selection.Channel = WithChannelIndex(memory.Selection.Channel, entry, kKHT7IndexBits);
        memory.Target = ToggledTarget(memory.Target, kReadEntryA, kReadEntryB);
    }
    if (state != kEntryRead)
        return TRangeSwitch::BadState;
    const TDriverPoll polling;
    const int twoExchanges = TwoExchangesMs();
    switch (WaitStateLeaves(exchange, kEntryRead, std::max(kLeaveWaitMs, twoExchanges))) {
    case TStateWait::LockFailed:
        return TRangeSwitch::LockFailed;
    case TStateWait::TimedOut:
        return TRangeSwitch::Code1;
    case TStateWait::Done:
        break;
    }
    const int polls = std::max(kReportPolls, twoExchanges / kReportPollMs);
    for (int poll = 0; poll < polls; ++poll) {
        SleepMs(kReportPollMs);
        bool reported = false;
        {
            TExchangeLock lock(exchange);
            if (!lock.Locked())
                return TRangeSwitch::LockFailed;
            reported = memory.State == kEntryRead;
        }
        if (reported) {
            exchange.Wait(kSettleMs);
            return TRangeSwitch::Done;
        }
    }
    return TRangeSwitch::Code2;
}

QString RangeSwitchMessage(TRangeSwitch result)
{
    switch (result) {
    case TRangeSwitch::BadState:
        return ClbrTexts::RangeBadState;
    case TRangeSwitch::Code1:
        return ClbrTexts::RangeCode1;
    case TRangeSwitch::Code2:
        return ClbrTexts::RangeCode2;
    case TRangeSwitch::LockFailed:
        return ClbrTexts::RangeLockFailed;
    default:
        return {};
    }
}

} // namespace service
