#include "leadblock/config_image.h"

#include <cstring>

namespace {
constexpr size_t kIfaceAddrBytes = 24;   // Ip, Mask, Router: 12 words
constexpr size_t kIfaceExtraBytes = 8;   // Reserved: 4 words
constexpr size_t kLineStatusBytes = 170;
constexpr size_t kZeroGapBytes = 86;
constexpr size_t kIfaceBytes = sizeof(TTcpIpExtParams);
constexpr int kPositions = 16;

// Word indexes inside the line status block.
constexpr size_t kWord0 = 0;
constexpr size_t kInTotal = 2;
constexpr size_t kOutBase = 3;
constexpr size_t kOutTotal = 4;
constexpr size_t kTypes = 5;
constexpr size_t kSlots = 21;  // four words per position: InStart, InCount, OutStart, OutCount

void putWord(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}

// Copies words [first, first + count) of each interface, stored little-endian in the
// extended-parameter block, high byte first into the image.
void copyIfaceWords(const uint8_t* ext, int interfaces, size_t first, size_t count, uint8_t* to)
{
    for (int i = 0; i < interfaces; ++i)
        for (size_t w = first; w < first + count; ++w) {
            const uint8_t* from = ext + i * kIfaceBytes + 2 * w;
            putWord(to, uint16_t(from[0] | from[1] << 8));
            to += 2;
        }
}
} // namespace

size_t configImageSize(int interfaces)
{
    return configImageLineStatusOffset(interfaces) + kLineStatusBytes + kZeroGapBytes
           + interfaces * kIfaceExtraBytes;
}

size_t configImageLineStatusOffset(int interfaces)
{
    return interfaces * kIfaceAddrBytes;
}

bool configCountsFit(const TCardParams* cards)
{
    constexpr int32_t kMax = 0xFFFF;
    int32_t inSum = 0;
    int32_t outSum = 0;
    for (int p = 0; p < kPositions; ++p) {
        const int32_t in = cards[p].InRegCount;
        const int32_t out = cards[p].OutRegCount;
        if (in < 0 || in > kMax || out < 0 || out > kMax)
            return false;
        inSum += in;
        outSum += out;
        if (inSum > kMax || outSum > kMax)
            return false;
    }
    // The output areas follow all input areas: a start past 16 bits would point the block at
    // the wrong registers.
    int32_t outStart = inSum;
    for (int p = 0; p < kPositions; ++p) {
        if (outStart > kMax)
            return false;
        outStart += cards[p].OutRegCount;
    }
    return true;
}

void buildConfigImage(const TLineConfig& line, int interfaces, uint8_t* image)
{
    std::memset(image, 0, configImageSize(interfaces));
    const size_t ifaces = size_t(interfaces);
    const int64_t extSize = line.ExtSize;

    if (extSize >= int64_t((ifaces - 1) * kIfaceBytes + kIfaceAddrBytes))
        copyIfaceWords(line.ExtParams, interfaces, 0, 12, image);

    uint8_t* status = image + configImageLineStatusOffset(interfaces);
    auto word = [status](size_t index) { return status + 2 * index; };
    const TCardParams* cards = line.Cards;
    uint16_t inTotal = 0;
    for (int p = 0; p < kPositions; ++p) {
        putWord(word(kTypes + p), cards[p].Type);
        putWord(word(kSlots + 4 * p), inTotal);
        putWord(word(kSlots + 4 * p + 1), uint16_t(cards[p].InRegCount));
        inTotal = uint16_t(inTotal + cards[p].InRegCount);
    }
    // All input areas come first; the output areas follow them.
    uint16_t outSum = 0;
    for (int p = 0; p < kPositions; ++p) {
        putWord(word(kSlots + 4 * p + 2), uint16_t(inTotal + outSum));
        putWord(word(kSlots + 4 * p + 3), uint16_t(cards[p].OutRegCount));
        outSum = uint16_t(outSum + cards[p].OutRegCount);
    }
    putWord(word(kInTotal), inTotal);
    putWord(word(kOutBase), inTotal);
    putWord(word(kOutTotal), outSum);
    putWord(word(kWord0), line.HeadWord != nullptr ? *line.HeadWord : 0);

    if (extSize >= int64_t(ifaces * kIfaceBytes))
        copyIfaceWords(line.ExtParams, interfaces, 12, 4,
                       status + kLineStatusBytes + kZeroGapBytes);
}
