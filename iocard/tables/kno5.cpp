#include "iocard/card_tables.h"

// The leading block of a line; it has no channels of its own.
const CardTable& cardTableKNO5()
{
    static const CardTable table(4, kRoleLeading, "KNO-5",
        "Блок связи, ведущий блок линейки блоков ZELK, 2xRS-232, RS-485, V.23-1200 bps", 0, 0, {});
    return table;
}
