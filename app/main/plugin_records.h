#pragma once
// What the host accepts of the records a plug-in hands it. A record that fails these
// checks is treated like a failed parameter call: handed back and its library unloaded.
// The checks only read the record (and a card's channel table), so they are safe on any
// bytes a plug-in may return.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "leadblock/ovkos.h"

// Counts and register offsets above this do not fit the 16-bit register numbers of the map.
inline constexpr int32_t kMaxRecordCount = 65535;
// The configuration file keeps at most this many bytes of a leading block's extended parameters.
inline constexpr int32_t kMaxExtSize = 149;
// Block type whose channel naming divides by its input channel count.
inline constexpr uint16_t kTypeByInChannels = 68;

// A block description the host can use: counts within 0..65535, a channel table behind a
// positive ChanCount, every channel's register offset within 16 bits, and at least one
// input channel for type 68. Any number of channels is allowed. Null is unusable.
bool CardParamsUsable(const TCardParams* params);

// A leading-block description the host can use: no negative count, an array behind every
// positive count, and ExtSize within 0..149. Null is unusable.
bool OSParamsUsable(const TOSParams* params);

// A fixed text field of a record, up to its first NUL or the end of the field, whichever
// comes first: a plug-in that fills the whole field is not read past it.
template <size_t N>
std::string_view RecordText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}
