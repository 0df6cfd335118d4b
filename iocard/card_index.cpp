/*
 * Collects the block tables in one static array built on first call; cardTableByType walks it and
 * returns the first table whose Type equals the code.
 */
#include <array>

#include "iocard/card_tables.h"

std::span<const CardTable* const> allCardTables()
{
    static const std::array<const CardTable*, 14> tables = {
        &cardTableKNO5(),  &cardTableKSM3_6(), &cardTableKSM8(), &cardTableKLR27(), &cardTableKLRN6(),
        &cardTableKDV31(), &cardTableKHT7(),   &cardTableKDV9(), &cardTableKFA2(),  &cardTableKAN3(),
        &cardTableKRS3(),  &cardTableKRS3_5(), &cardTableKAM3(), &cardTableKWT7(),
    };
    return tables;
}

const CardTable* cardTableByType(uint16_t typeCode)
{
    for (const CardTable* table : allCardTables())
        if (table->params.Type == typeCode)
            return table;
    return nullptr;
}
