/*
 * Describes block type 64 as fourteen discrete outputs and no inputs, packed into one output
 * register.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    // Channel n is bit n of register 0, so bits 0 to 13 are used.
    for (uint32_t n = 0; n < 14; ++n)
        rows.push_back({kChanOut, kValDiscrete, 0, uint16_t(1u << n), n, 0, "Выходной дискретный канал"});
    return rows;
}
} // namespace

const CardTable& cardTableKDV31()
{
    static const CardTable table(64, kRoleIo, "KDV-31",
        "Блок дискретного вывода, 14 каналов вывода дискретных сигналов 5-30 В, 500 мА", 0, 1, rows());
    return table;
}
