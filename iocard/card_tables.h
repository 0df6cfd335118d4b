#pragma once
// The static description of every block type: one table per type, the single source
// of the channel tables and register area sizes for the plug-ins and the simulator.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "iocard/ovkcard.h"

// One channel row as written in a table (texts in UTF-8).
struct CardRow {
    uint8_t dir;
    uint32_t valType;
    uint32_t regOffset;
    uint16_t bitMask;
    uint32_t number;
    uint8_t service;
    std::string_view name;
};

// A block table: params holds the record as a plug-in hands it out (texts in
// Windows-1251, channel counts taken from the rows, Chans pointing at chans).
// Tables live for the whole program and are never copied (Chans points into them).
struct CardTable {
    CardTable(uint16_t type, uint16_t role, std::string_view name, std::string_view description,
              int32_t inRegCount, int32_t outRegCount, const std::vector<CardRow>& rows);
    CardTable(const CardTable&) = delete;
    CardTable& operator=(const CardTable&) = delete;

    TCardParams params{};
    std::vector<TChanParams> chans;
};

// One function per block type; the plug-in of that type names its own.
// The leading blocks, one per leading-block model:
const CardTable& cardTableKNO5();
const CardTable& cardTableKSM3_6();
const CardTable& cardTableKSM8();
const CardTable& cardTableKLR27();
const CardTable& cardTableKLRN6();
// The I/O blocks:
const CardTable& cardTableKDV31();
const CardTable& cardTableKHT7();
const CardTable& cardTableKDV9();
const CardTable& cardTableKFA2();
const CardTable& cardTableKAN3();
const CardTable& cardTableKRS3();
const CardTable& cardTableKRS3_5();
const CardTable& cardTableKAM3();  // type 34, analog inputs
const CardTable& cardTableKWT7();  // type 40, thermocouple inputs

// Every table, in no particular order.
std::span<const CardTable* const> allCardTables();
// The table of a block type code, or nullptr for an unknown type.
const CardTable* cardTableByType(uint16_t typeCode);
