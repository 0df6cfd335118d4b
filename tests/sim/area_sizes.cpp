#include "tests/sim/area_sizes.h"

#include "iocard/card_tables.h"

namespace zelksim {

// The block description tables are the one source of the sizes.
AreaSizes areaSizesOf(uint16_t type)
{
    const CardTable* table = cardTableByType(type);
    if (!table)
        return {};
    return {static_cast<uint16_t>(table->params.InRegCount), static_cast<uint16_t>(table->params.OutRegCount)};
}

} // namespace zelksim
