#pragma once
// Products of a link's time unit t in ms (time-outs, the wait for an answer's first byte).
// The settings hand t over unchecked, so each product is taken in 64 bits and held to what a
// 32-bit count of milliseconds can say.
#include <algorithm>
#include <cstdint>
#include <limits>

// The time unit of a Modbus TCP link, ms: the main window's time-outs and the channel-service
// drivers' deadlines on such a link follow from it (a serial link takes its speed's unit from
// the settings).
inline constexpr int32_t kTcpTimeUnit = 214;

constexpr int32_t TimeUnitProduct(int64_t factor, int32_t t, int64_t add = 0)
{
    return static_cast<int32_t>(std::clamp<int64_t>(factor * t + add, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
