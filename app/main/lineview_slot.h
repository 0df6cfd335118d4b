#pragma once
// What a position of the line shows: its node's text and picture from the block type the
// leading block reports and the position's status byte, and the pictures of its channels.
#include "iocard/ovkcard.h"

#include <QString>

#include <cstdint>
#include <span>

namespace lineview {

// Which register areas a block has, for judging its status byte.
constexpr unsigned kSlotHasInputs = 1u << 1;
constexpr unsigned kSlotHasOutputs = 1u << 2;

// A block without registers is always healthy. Otherwise a status above 15 is a fault, and so
// are both bits of an area the block has (bits 0 and 1 inputs, bits 2 and 3 outputs).
bool SlotHealthy(unsigned registerFlags, uint8_t status);

struct SlotDescription {
    int CardIndex = -1;  // among the loaded block descriptions, -1 when none describes it
    uint16_t Type = 0;   // host order; 0 unless a description was found
    QString Text;        // the node's text
    int Image = 0;       // the node's picture
};

// cards: the loaded block descriptions in load order (the first that matches wins).
// lineKnown: a link is open or a configuration is being edited, so an empty position is
// known to be empty rather than not yet read.
SlotDescription DescribeSlot(int position, uint16_t wireType, uint8_t status,
                             std::span<const TCardParams* const> cards, bool lineKnown);

// The picture of channel row `row` of a block of the given type whose node shows nodeImage.
int ChannelImage(uint16_t type, int nodeImage, int row, const TChanParams& chan);

// What the channel commands may do with a channel row of a watched block.
struct ChannelActions {
    bool Calibrate = false;
    bool Configure = false;
    bool Write = false;
};
// rowImage: the row's picture (a faulty block's channels allow nothing).
ChannelActions ChannelActionsFor(uint16_t type, int rowImage, const TChanParams& chan);

} // namespace lineview
