/*
 * Names a channel row in one of two ways. For KRS-3, KFA-2 and KRS-3-5 blocks the row number alone
 * decides the name. Every other block is named from the channel's record.
 */
#include "app/main/lineview_names.h"

#include "app/main/lineview_images.h"

namespace lineview {

namespace {

QString Numbered(const char* prefix, qint64 n)
{
    return QLatin1String(prefix) + QString::number(n);
}

QString ByRecord(const TChanParams& chan)
{
    static const char* const letters[] = {"D", "A", "F", "I", "B", "L"};
    // A ValType outside 1..6 is shown as "?".
    const char* letter = chan.ValType >= 1 && chan.ValType <= 6 ? letters[chan.ValType - 1] : "?";
    // Numbers are shown 1-based, so an input with Number 0 of ValType 2 reads AIN1.
    return QLatin1String(letter) + QLatin1String(chan.Dir == kChanIn ? "IN" : "OUT") +
           QString::number(qint64(chan.Number) + 1);
}

// Analog inputs first, then per output group: command, mode and pulse-width pairs.
QString Krs3_5Name(int32_t inputs, int row)
{
    // With 14 inputs: row 14 gives b 0 and CMD, row 15 MODE, row 16 PWM1-T1, row 17 PWM1-T0, and
    // row 28 starts the next group with CMD.
    const int b = row % inputs;
    if (row < inputs) return Numbered("AIN", b + 1);
    if (b == 0) return QStringLiteral("CMD");
    if (b == 1) return QStringLiteral("MODE");
    return Numbered("PWM", b / 2) + QLatin1String(b % 2 == 0 ? "-T1" : "-T0");
}

} // namespace

QString ChannelName(uint16_t type, int32_t inChanCount, int row, const TChanParams& chan)
{
    switch (type) {
    case kTypeKrs3:
        if (row == 0) return QStringLiteral("CHC");
        // Row 0 is CHC, rows 1 to 6 are PWM1 to PWM6, and row 7 is DOUT1.
        return row <= 6 ? Numbered("PWM", row) : Numbered("DOUT", row - 6);
    case kTypeKfa2: return Numbered("COUNT", row + 1);
    case kTypeKrs3_5:
        // A description without inputs has no groups to count by.
        if (inChanCount > 0) return Krs3_5Name(inChanCount, row);
        break;
    default: break;
    }
    return ByRecord(chan);
}

} // namespace lineview
