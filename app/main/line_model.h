#pragma once
// The line the main window works on, one record per position, and the register table
// derived from it: where each described block's input and output registers lie in the
// leading block's register map.
#include <cstdint>

#include <QString>

#include "iocard/ovkcard.h"

inline constexpr int kLinePositions = 16;

struct TLineSlot {
    int32_t Slot;       // position 0..15, fixed
    uint16_t Type;      // block type code; 0 empty or unknown to the program
    int32_t CardIndex;  // library index of the block's description plug-in, -1 none
};

// The main window's line model. A tree node of a position holding a block carries the
// address of its record.
extern TLineSlot LineSlots[kLinePositions];

// Every position empty: its own number, type 0, no description.
void ResetLineSlots(TLineSlot (&line)[kLinePositions]);

// One position of the register table.
struct __TConfigRegisters {
    int32_t Type = 0;                   // TCardParams.Type; 0 = no described block
    QString Name;                       // TCardParams.Name
    uint16_t InBase = 0;                // first input register in the map, 0-based
    uint16_t InCount = 0;               // TCardParams.InRegCount, low 16 bits
    uint16_t OutBase = 0;               // first output register in the map, 0-based
    uint16_t OutCount = 0;              // TCardParams.OutRegCount, low 16 bits
    int32_t ChanCount = 0;              // TCardParams.ChanCount
    const TChanParams* Chans = nullptr; // borrowed from the plug-in, never freed here
};

// Fills the table from the line: the inputs of every described block first, in position
// order from register 0, then their outputs in position order. A position whose CardIndex
// names no loaded description (below 0 or not below cardLibCount) takes no registers and
// stays zero. The map's register numbers are 16 bits: bases wrap as the registers do.
void BuildConfigRegisters(const TLineSlot (&line)[kLinePositions], const TCardParams* const* cardParams,
                          int32_t cardLibCount, __TConfigRegisters (&table)[kLinePositions]);

// The position's description, or null when its CardIndex names no loaded plug-in.
const TCardParams* SlotCardParams(const TLineSlot& slot, const TCardParams* const* cardParams,
                                  int32_t cardLibCount);
