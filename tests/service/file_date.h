#pragma once
// The packed file date-time the blocks keep for their last calibration: date word high, time
// word low, seconds in two-second steps.
#include <cstdint>

constexpr uint32_t packed(int year, int month, int day, int hour, int minute, int twoSeconds)
{
    return uint32_t(((year - 1980) << 9) | (month << 5) | day) << 16 | uint32_t((hour << 11) | (minute << 5) | twoSeconds);
}
