#pragma once
// The header that leads every Modbus TCP frame: the transaction id (2 bytes, which the block
// echoes in its answer), the protocol id (2 bytes), the length of what follows (2 bytes,
// big-endian), then the unit identifier.
#include <cstddef>
#include <cstdint>

// Bytes up to and including the length field.
constexpr size_t kMbapPrefix = 6;

// Size of the whole frame whose header starts at adu (kMbapPrefix bytes there at least).
inline size_t MbapFrameSize(const uint8_t* adu)
{
    return kMbapPrefix + static_cast<size_t>((adu[4] << 8) | adu[5]);
}

// Whether the answer carries the request's transaction id (2 bytes there at least).
inline bool MbapSameTransaction(const uint8_t* answer, const uint8_t* request)
{
    return answer[0] == request[0] && answer[1] == request[1];
}
