#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    for (uint32_t n = 0; n < 8; ++n)
        rows.push_back({kChanIn, kValWord, n, 0, n, 0, "Входной канал АЦП"});
    // The output pair carries the block's command words during calibration.
    for (uint32_t n = 0; n < 2; ++n)
        rows.push_back({kChanOut, kValWord, n, 0, n, 1, "Служебный выходной канал"});
    return rows;
}
} // namespace

// Type 34: eight analog inputs. In calibration mode the input area holds the selected
// channel's raw code (register 0), its offset C (1-2) and slope B (3-4), and register 7
// echoes the command words, so eight registers cover both modes.
const CardTable& cardTableKAM3()
{
    static const CardTable table(34, kRoleIo, "KAM-3",
        "Блок аналогового ввода, 8 каналов ввода аналоговых сигналов", 8, 2, rows());
    return table;
}
