/*
 * Keeps the line's position records in a table that is filled before any constructor runs, and
 * turns them into the register table of the leading block's map. BuildConfigRegisters looks up
 * each position's description through SlotCardParams. It makes two passes over the positions, so
 * that all input areas are laid out before any output area.
 */
#include "app/main/line_model.h"

#include "app/main/plugin_records.h"
#include "platform/text.h"

// Constant-initialised, so the line is empty before any constructor runs.
TLineSlot LineSlots[kLinePositions] = {
    {0, 0, -1},
    {1, 0, -1},
    {2, 0, -1},
    {3, 0, -1},
    {4, 0, -1},
    {5, 0, -1},
    {6, 0, -1},
    {7, 0, -1},
    {8, 0, -1},
    {9, 0, -1},
    {10, 0, -1},
    {11, 0, -1},
    {12, 0, -1},
    {13, 0, -1},
    {14, 0, -1},
    {15, 0, -1},
};

void ResetLineSlots(TLineSlot (&line)[kLinePositions])
{
    // Gives each record its own position number again, not only type 0 and no description.
    for (int i = 0; i < kLinePositions; ++i)
        line[i] = TLineSlot{i, 0, -1};
}

const TCardParams* SlotCardParams(const TLineSlot& slot, const TCardParams* const* cardParams,
                                  int32_t cardLibCount)
{
    // With cardLibCount 0 every position gets null and takes no registers.
    if (slot.CardIndex < 0 || slot.CardIndex >= cardLibCount)
        return nullptr;
    return cardParams[slot.CardIndex];
}

void BuildConfigRegisters(const TLineSlot (&line)[kLinePositions], const TCardParams* const* cardParams,
                          int32_t cardLibCount, __TConfigRegisters (&table)[kLinePositions])
{
    // Clears entries left from an earlier build, so a position that is no longer described reads
    // Type 0 with zero bases.
    for (__TConfigRegisters& entry : table)
        entry = __TConfigRegisters{};
    // One running register number is shared by both passes: the first output base is the sum of
    // all input counts. For example, position 0 (4 in, 2 out) and position 2 (3 in, 5 out) give
    // inputs at 0 and 4, then outputs at 7 and 9, with next ending at 14.
    uint16_t next = 0;
    for (int i = 0; i < kLinePositions; ++i) {
        const TCardParams* card = SlotCardParams(line[i], cardParams, cardLibCount);
        if (card == nullptr)
            continue;
        __TConfigRegisters& entry = table[i];
        entry.Type = card->Type;
        // The description's name is stored as CP1251 bytes and is converted here.
        entry.Name = platform::fromCp1251(QByteArrayView(RecordText(card->Name)));
        entry.ChanCount = card->ChanCount;
        entry.Chans = card->Chans;
        entry.InBase = next;
        entry.InCount = static_cast<uint16_t>(card->InRegCount);
        // The sum is truncated to 16 bits: next 65530 plus 10 inputs gives 4.
        next = static_cast<uint16_t>(next + entry.InCount);
    }
    for (int i = 0; i < kLinePositions; ++i) {
        const TCardParams* card = SlotCardParams(line[i], cardParams, cardLibCount);
        if (card == nullptr)
            continue;
        // Output bases continue from where the inputs ended.
        table[i].OutBase = next;
        table[i].OutCount = static_cast<uint16_t>(card->OutRegCount);
        next = static_cast<uint16_t>(next + table[i].OutCount);
    }
}
