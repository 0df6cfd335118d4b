/*
 * Describes block type 69 as seven discrete outputs and no inputs, held in one output register.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    // Channel n is bit n of register 0, so bits 0 to 6 are used.
    for (uint32_t n = 0; n < 7; ++n)
        rows.push_back({kChanOut, kValDiscrete, 0, uint16_t(1u << n), n, 0, "Выходной дискретный канал"});
    return rows;
}
} // namespace

const CardTable& cardTableKDV9()
{
    static const CardTable table(69, kRoleIo, "KDV-9",
        "Блок дискретного вывода, 7 каналов релейного вывода 250 В, 6 А", 0, 1, rows());
    return table;
}
