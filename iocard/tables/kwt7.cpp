#include "iocard/card_tables.h"

namespace {
std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    for (uint32_t n = 0; n < 4; ++n)
        rows.push_back({kChanIn, kValLong, 2 * n, 0, n, 0, "Входной канал ТП"});
    // The output pair carries the block's command words during calibration.
    for (uint32_t n = 0; n < 2; ++n)
        rows.push_back({kChanOut, kValWord, n, 0, n, 1, "Служебный выходной канал"});
    return rows;
}
} // namespace

// Type 40: four thermocouple inputs, laid out like KHT-7. In calibration and parameter
// mode the input area holds the selected input's raw value (registers 0-1), the date,
// C and B or the filter and configuration words (2-5), the cold-junction value (6) and
// the command echo (7), so eight registers cover every mode.
const CardTable& cardTableKWT7()
{
    static const CardTable table(40, kRoleIo, "KWT-7",
        "Блок аналогового ввода, 4 канала ввода аналоговых сигналов от термопар", 8, 2, rows());
    return table;
}
