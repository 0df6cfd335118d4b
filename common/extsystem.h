#pragma once
// Filling memory with 32-bit values (pixel and pattern buffers).
#include <cstddef>
#include <cstdint>

namespace common {

// Stores value count times from destination on.
void FillDWord(void* destination, size_t count, uint32_t value);

} // namespace common
