#pragma once
// Switching a KHT-7 channel to another of its twelve conversion entries while the block is
// in calibration mode: the entry goes into the channel bits and the read target is toggled.
#include <QString>

#include "app/service/chanservice_exchange.h"

namespace service {

enum class TRangeSwitch {
    Done,
    Refused,     // no such entry
    BadState,    // the block was not in the range-set state
    // The waits below are 1000 and 800 ms, or the time two exchanges may take at the link's
    // time unit where that is longer.
    Code1,       // it did not leave that state within its wait (checks every 5 ms)
    Code2,       // it did not report the new range within its wait (polls every 100 ms)
    LockFailed,
};

// The block reports the new entry, then gets 2000 ms (exchange.Wait) to settle.
TRangeSwitch SwitchKHT7Range(const TChanExchange& exchange, int entry);

// The error box of a failed switch; empty for Done and Refused.
QString RangeSwitchMessage(TRangeSwitch result);

} // namespace service
