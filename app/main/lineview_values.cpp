/*
 * Copies the selected block's two register areas out of the wire-order image into host order. Each
 * channel's value is then read from that copy, and ShowValue keeps a change mark that fades after
 * highlightTime.
 */
#include "app/main/lineview_values.h"

#include "app/main/maintexts.h"

#include <algorithm>

namespace lineview {

namespace {

int CopyArea(const uint16_t* image, uint16_t wireStart, uint16_t wireCount, uint16_t* area)
{
    // The masks keep every index inside the image. Start 2050 becomes 2. A count of 300 becomes
    // 44. Start 2040 with count 20 copies only 8.
    const int start = WireToHost(wireStart) & (kMbRegCount - 1);
    const int count = std::min(WireToHost(wireCount) & (kAreaSize - 1), kMbRegCount - start);
    for (int i = 0; i < count; ++i) area[i] = WireToHost(image[start + i]);
    return count;
}

} // namespace

void CopyRegisterImage(const uint16_t* image, const TMbSelection& selection, RegisterCopy& copy)
{
    // Anything that is not copied reads 0xFFFF.
    std::fill(std::begin(copy.Regs), std::end(copy.Regs), uint16_t(0xFFFF));
    copy.InCount = CopyArea(image, selection.InStart, selection.InCount, copy.Regs);
    // Outputs always begin at kAreaSize, whatever number of inputs was copied.
    copy.OutCount = CopyArea(image, selection.OutStart, selection.OutCount, copy.Regs + kAreaSize);
}

QString ChannelValueText(const TChanParams& chan, const RegisterCopy& copy)
{
    const bool input = chan.Dir == kChanIn;
    const uint16_t* area = input ? copy.Regs : copy.Regs + kAreaSize;
    const int count = input ? copy.InCount : copy.OutCount;
    // The last register the channel reads must have been copied, or the whole value is missing.
    const uint64_t last = uint64_t(chan.RegOffset) + (chan.ValType == kValLong ? 1 : 0);
    const bool present = last < uint64_t(count);
    // When the value is missing, both words of a long read 0xFFFF, which shows as -1.
    auto word = [&](uint32_t offset) -> uint16_t { return present ? area[offset] : 0xFFFF; };
    const uint16_t w = word(chan.RegOffset);
    switch (chan.ValType) {
    case kValDiscrete: return QLatin1String((w & chan.BitMask) != 0 ? "1" : "0");
    case kValWord:
    case kValInt:
        // A mask of 0 or 0xFFFF shows the whole word.
        if (chan.BitMask != 0 && chan.BitMask != 0xFFFF) return QString::number(w & chan.BitMask);
        return QString::number(w);
    // The first register is the high word, and the result is read as signed.
    case kValLong: return QString::number(int32_t((uint32_t(w) << 16) | word(chan.RegOffset + 1)));
    default: return MainTexts::ValueUnknown;
    }
}

void ShowValue(QString& value, uint32_t& changeTick, const QString& text, uint32_t now, uint32_t highlightTime)
{
    if (text != value) {
        value = text;
        changeTick = now;
        return;
    }
    // Takes the shorter distance in either direction, so the age survives the tick wrapping. For
    // example, a mark at 0xFFFFFF00 with now 0x100 is 0x200 ms old.
    const uint32_t age = std::min(now - changeTick, changeTick - now);
    if (age > highlightTime) changeTick = 0;
}

} // namespace lineview
