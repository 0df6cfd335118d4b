#include "tests/sim/blocks.h"

namespace zelksim {

std::unique_ptr<Block> makeBlock(uint16_t type)
{
    return std::make_unique<Block>(type);
}

} // namespace zelksim
