#pragma once
// Register area sizes of each block type as the leading block lays out the line.
#include <cstdint>

namespace zelksim {

struct AreaSizes {
    uint16_t in = 0;
    uint16_t out = 0;
};

// Sizes of a block type; an unknown type has no registers.
AreaSizes areaSizesOf(uint16_t type);

} // namespace zelksim
