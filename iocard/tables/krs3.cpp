/*
 * Describes block type 67 as output only: seven word channels in registers 1 to 7 and fourteen
 * discrete ones in register 0, channel n at bit n - 7 (channel 20 at bit 13), so the output area
 * is eight registers.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    rows.push_back({kChanOut, kValInt, 1, 0, 0, 0, "Канал управления режимами ШИМ"});
    // Parameter channel n sits at register n + 1, after the control channel in register 1.
    for (uint32_t n = 1; n <= 6; ++n)
        rows.push_back({kChanOut, kValInt, n + 1, 0, n, 0, "Канал параметров ШИМ"});
    // The PWM outputs and the plain discrete outputs share register 0, bits 0 to 13.
    for (uint32_t n = 7; n <= 20; ++n)
        rows.push_back({kChanOut, kValDiscrete, 0, uint16_t(1u << (n - 7)), n, 0,
                        n <= 13 ? "Выходной канал ШИМ" : "Выходной дискретный канал"});
    return rows;
}
} // namespace

const CardTable& cardTableKRS3()
{
    static const CardTable table(67, kRoleIo, "KRS-3",
        "Блок вывода сигналов ШИМ, 6 программируемых каналов ШИМ, 14 каналов вывода дискретных сигналов "
        "5-30 В, 500 мА",
        0, 8, rows());
    return table;
}
