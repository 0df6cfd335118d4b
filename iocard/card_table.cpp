/*
 * Builds a block's parameter record from its rows. Names are converted to Windows-1251 into
 * fixed-size fields, each row gives one TChanParams, and the channel counts are tallied from the
 * rows.
 */
#include "iocard/card_tables.h"

#include "platform/cp1251.h"

CardTable::CardTable(uint16_t type, uint16_t role, std::string_view name, std::string_view description,
                     int32_t inRegCount, int32_t outRegCount, const std::vector<CardRow>& rows)
{
    params.Type = type;
    params.Role = role;
    platform::copyCp1251(params.Name, sizeof params.Name, name);
    platform::copyCp1251(params.Description, sizeof params.Description, description);
    params.InRegCount = inRegCount;
    params.OutRegCount = outRegCount;
    chans.reserve(rows.size());
    for (const CardRow& row : rows) {
        TChanParams chan{};
        chan.Dir = row.dir;
        chan.ValType = row.valType;
        chan.RegOffset = row.regOffset;
        chan.BitMask = row.bitMask;
        chan.Number = row.number;
        chan.Service = row.service;
        platform::copyCp1251(chan.Name, sizeof chan.Name, row.name);
        chans.push_back(chan);
        // Any direction other than kChanIn counts as an output channel; both counts start at zero
        // from params{}.
        ++(row.dir == kChanIn ? params.InChanCount : params.OutChanCount);
    }
    params.ChanCount = static_cast<int32_t>(chans.size());
    // Taken last, after every push_back, so the pointer refers to the vector's final storage.
    params.Chans = chans.data();
}
