/*
 * Builds the block for a type code: the two service types and both temperature types get their own
 * classes, any other stays plain.
 */
#include "tests/sim/blocks.h"

#include "tests/sim/service_blocks.h"

namespace zelksim {

std::unique_ptr<Block> makeBlock(uint16_t type)
{
    switch (type) {
    case kTypeKAM3: return std::make_unique<Kam3Block>();
    case kTypeKAN3: return std::make_unique<Kan3Block>();
    case kTypeKHT7:
    case kTypeKWT7: return std::make_unique<TempBlock>(type);
    default: return std::make_unique<Block>(type);
    }
}

} // namespace zelksim
