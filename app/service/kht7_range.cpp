#include "app/service/kht7_range.h"

#include "app/service/clbr_texts.h"
#include "app/service/driver_poll.h"
#include "app/service/kht7clbr_rules.h"

namespace service {

namespace {
constexpr int kReportPolls = 8;  // every 100 ms, 800 ms in all
constexpr int kReportPollMs = 100;
constexpr int kSettleMs = 2000;
}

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
    switch (WaitStateLeaves(exchange, kEntryRead)) {
    case TStateWait::LockFailed:
        return TRangeSwitch::LockFailed;
    case TStateWait::TimedOut:
        return TRangeSwitch::Code1;
    case TStateWait::Done:
        break;
    }
    for (int poll = 0; poll < kReportPolls; ++poll) {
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
