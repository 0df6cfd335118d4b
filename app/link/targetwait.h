#pragma once
// Where a new Target finds the link worker: in the states whose answer step takes it (idle,
// block polling, the single write, the ready and end states of the channel-service
// sequences), or on its way to one of them without a take (20 to idle, 48 and 35 to block
// polling). Until the answer step that takes it, the worker stays in or moves among these
// states, with the position-status poll (240) inserted and the interrupted state resumed
// after it; on a slow machine that can take longer than a poll of the exchange record.
#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr std::array<int32_t, 17> kTargetWaitStates = {16, 20, 35, 48, 52, 54, 76, 78, 84,
                                                              94, 112, 132, 135, 136, 144, 165, 169};

constexpr bool WaitsForTarget(int32_t state)
{
    return std::find(kTargetWaitStates.begin(), kTargetWaitStates.end(), state) != kTargetWaitStates.end();
}
