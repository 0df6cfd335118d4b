/*
 * Writes value count times as consecutive 4-byte copies; memcpy allows any alignment of
 * destination.
 */
#include "common/extsystem.h"

#include <cstring>

namespace common {

void FillDWord(void* destination, size_t count, uint32_t value)
{
    auto* bytes = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(bytes + i * sizeof value, &value, sizeof value);
}

} // namespace common
