#pragma once
// The names of a block's channels in both channel grids.
#include "iocard/ovkcard.h"

#include <QString>

#include <cstdint>

namespace lineview {

// The configuration views name KRS-3-5 outputs as if the block had its usual inputs.
constexpr int32_t kKrs3_5InputChannels = 14;

// The name of channel row `row` of a block of the given type (host order) with
// inChanCount input channels. The KRS-3, KFA-2 and KRS-3-5 blocks name their rows by
// position; every other block by the channel's value type, direction and number.
QString ChannelName(uint16_t type, int32_t inChanCount, int row, const TChanParams& chan);

} // namespace lineview
