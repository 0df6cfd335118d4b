/*
 * Describes block type 65 as four word inputs and no outputs; channel n reads register n, so the
 * input area is four registers.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kChanIn, kValWord, n, 0, n, 0, "Входной канал счетчика импульсов"});
    return rows;
}
} // namespace

// Built as ovkCard_KFA25.
const CardTable& cardTableKFA2()
{
    static const CardTable table(65, kRoleIo, "KFA-2",
        "Блок счетчиков импульсов, 4 канала ввода импульсных сигналов, 16 бит, 0-30 В, 5 кГц", 4, 0, rows());
    return table;
}
