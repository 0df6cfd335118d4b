/*
 * Describes block type 38 as eighteen word channels: inputs 0 to 8 and outputs 0 to 8, each at the
 * register equal to its number, so nine registers per area cover every row.
 */
#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    for (uint32_t n = 0; n < 8; ++n)
        rows.push_back({kChanIn, kValWord, n, 0, n, 0, "Входной канал АЦП"});
    rows.push_back({kChanIn, kValWord, 8, 0, 8, 0, "Служебный входной канал"});
    for (uint32_t n = 0; n < 8; ++n)
        rows.push_back({kChanOut, kValWord, n, 0, n, 0, "Выходной канал ЦАП"});
    // This register-8 output keeps Service 0, so the user may write it.
    rows.push_back({kChanOut, kValWord, 8, 0, 8, 0, "Служебный выходной канал"});
    return rows;
}
} // namespace

// Built as ovkCard_KAM3 (the deliverable's historical name), it describes the KAN-3 block.
const CardTable& cardTableKAN3()
{
    static const CardTable table(38, kRoleIo, "KAN-3",
        "Блок аналогового вывода, 8 каналов вывода аналоговых сигналов 4-20 mA (поддержка дублирования)",
        9, 9, rows());
    return table;
}
