/*
 * Describes block type 42 as four two-register inputs plus a service output pair, giving eight
 * input and two output registers.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    // Each kValLong input takes two registers from 2n, high word first: channel 3 uses registers 6
    // and 7, the last of the eight.
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kChanIn, kValLong, 2 * n, 0, n, 0, "Входной канал ТС"});
    // The output pair carries the block's command words during calibration.
    for (uint32_t n = 0; n < 2; ++n)
        rows.push_back({kChanOut, kValWord, n, 0, n, 1, "Служебный выходной канал"});
    return rows;
}
} // namespace

const CardTable& cardTableKHT7()
{
    static const CardTable table(42, kRoleIo, "KHT-7",
        "Блок аналогового ввода, 4 канала ввода аналоговых сигналов от термопреобразователей сопротивления",
        8, 2, rows());
    return table;
}
