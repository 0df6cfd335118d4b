/*
 * Builds a six-block line of card records and their channel rows, places them in line slots 0 to
 * 5, and runs BuildConfigRegisters once so tests can read the resulting registers. The constructor
 * adds every card before it takes any address, because push_back on cards and chans can reallocate
 * and would leave earlier pointers dangling. cards, chans and params run in parallel by index, and
 * params points into cards, so a copied SampleLine would still point at the original's records.
 */
#pragma once
// A line for the register map's tests: a leading block without channels in position 0, a
// discrete and analog block, a pulse counter (type 65), a PWM block (type 67), a type 68
// block, and a block with an unknown value type; positions 6 to 15 empty.
#include <vector>

#include "app/main/line_model.h"
#include "platform/cp1251.h"

struct SampleLine {
    std::vector<TCardParams> cards;
    std::vector<std::vector<TChanParams>> chans;
    std::vector<const TCardParams*> params;
    __TConfigRegisters registers[kLinePositions];

    SampleLine()
    {
        // Position 0 gets no registers and no channel rows.
        add(6, "KSM-8", 0, 0, {});
        add(30, "КДВ-31", 3, 2,
            {{kChanIn, kValDiscrete, 0, 0x0001, 0, 0, {}}, {kChanIn, kValDiscrete, 0, 0x8000, 1, 0, {}},
             {kChanIn, kValDiscrete, 1, 0x0006, 2, 0, {}}, {kChanIn, kValWord, 2, 0, 0, 0, {}},
             {kChanOut, kValDiscrete, 0, 0x0004, 2, 0, {}}, {kChanOut, kValWord, 1, 0, 0, 0, {}}});
        add(65, "KCC-4", 4, 0,
            {{kChanIn, kValLong, 0, 0, 7, 0, {}}, {kChanIn, kValLong, 1, 0, 7, 0, {}},
             {kChanIn, kValLong, 2, 0, 7, 0, {}}, {kChanIn, kValLong, 3, 0, 7, 0, {}}});
        add(67, "KPWM", 1, 3,
            {{kChanOut, kValWord, 0, 0, 0, 0, {}}, {kChanOut, kValWord, 1, 0, 1, 0, {}},
             {kChanOut, kValWord, 2, 0, 6, 0, {}}, {kChanOut, kValDiscrete, 2, 0x0001, 7, 0, {}},
             {kChanOut, kValDiscrete, 2, 0x0004, 9, 0, {}}});
        add(68, "KAN-3", 1, 1, {{kChanIn, kValWord, 0, 0, 0, 0, {}}, {kChanOut, kValWord, 0, 0, 0, 0, {}}});
        add(5, "X", 2, 0, {{kChanIn, 9, 0, 0, 0, 0, {}}, {kChanIn, kValLong, 1, 0, 1, 0, {}}});
        TLineSlot line[kLinePositions];
        // Resetting first keeps positions 6 to 15 empty, since the loop fills only as many slots
        // as there are cards.
        ResetLineSlots(line);
        for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
            // Every add has finished by now, so these pointers stay valid.
            cards[i].Chans = chans[i].data();
            params.push_back(&cards[i]);
            line[i].Type = cards[i].Type;
            // CardIndex i ties slot i to params[i].
            line[i].CardIndex = i;
        }
        BuildConfigRegisters(line, params.data(), static_cast<int32_t>(params.size()), registers);
    }

private:
    // The name is copied by copyCp1251 and bounded by sizeof card.Name. Chans is left null here
    // and set in the constructor.
    void add(uint16_t type, const char* name, int32_t in, int32_t out, std::vector<TChanParams> channels)
    {
        TCardParams card{};
        card.Type = type;
        platform::copyCp1251(card.Name, sizeof card.Name, name);
        card.InRegCount = in;
        card.OutRegCount = out;
        card.ChanCount = static_cast<int32_t>(channels.size());
        cards.push_back(card);
        chans.push_back(std::move(channels));
    }
};
