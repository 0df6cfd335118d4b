/*
 * Decides how a position and its channels look and what can be done with them. DescribeSlot
 * matches the reported type against the loaded descriptions and picks a healthy or faulty node
 * picture with SlotHealthy. ChannelImage then derives each row's picture from that node picture.
 * ChannelActionsFor uses the row's picture to decide which commands the row allows.
 */
#include "app/main/lineview_slot.h"

#include "app/link/mbsharedmemory.h"
#include "app/main/lineview_images.h"
#include "app/main/maintexts.h"
#include "platform/text.h"

#include <cstring>

namespace lineview {

bool SlotHealthy(unsigned registerFlags, uint8_t status)
{
    // Status 0x03 on a block with inputs is a fault, while 0x01 or 0x02 is not. Status 0x0C counts
    // only when the block has outputs.
    if (registerFlags == 0) return true;
    if (status > 15) return false;
    if ((registerFlags & kSlotHasInputs) && (status & 0x03) == 0x03) return false;
    if ((registerFlags & kSlotHasOutputs) && (status & 0x0C) == 0x0C) return false;
    return true;
}

namespace {

int BlockImage(const TCardParams& card, uint8_t status)
{
    // The flags come from the description's register counts, not from the status byte.
    const unsigned flags = (card.InRegCount != 0 ? kSlotHasInputs : 0) | (card.OutRegCount != 0 ? kSlotHasOutputs : 0);
    const bool healthy = SlotHealthy(flags, status);
    switch (card.Type) {
    case kTypeKam3:
    case kTypeKht7:
    case kTypeKwt7: return healthy ? kImageAnalogHealthy : kImageAnalogFaulty;
    case kTypeKan3: return healthy ? kImageKan3Healthy : kImageKan3Faulty;
    default: return healthy ? kImageOtherHealthy : kImageOtherFaulty;
    }
}

} // namespace

SlotDescription DescribeSlot(int position, uint16_t wireType, uint8_t status,
                             std::span<const TCardParams* const> cards, bool lineKnown)
{
    // Every comparison below uses the host-order type.
    const uint16_t type = WireToHost(wireType);
    const QString number = QString::number(position) + QStringLiteral(": ");
    SlotDescription d;
    if (type == 0) {
        d.Text = number + (lineKnown ? MainTexts::NoBlockKnown : MainTexts::NoBlock);
        d.Image = kImageEmptySlot;
        return d;
    }
    for (size_t k = 0; k < cards.size(); ++k) {
        const TCardParams& card = *cards[k];
        if (card.Type != type) continue;
        d.CardIndex = static_cast<int>(k);
        d.Type = type;
        // strnlen stops at the end of the array, so a name that fills the whole field without a
        // terminator is still read within bounds.
        d.Text = number + platform::fromCp1251(QByteArrayView(card.Name, strnlen(card.Name, sizeof card.Name)));
        d.Image = BlockImage(card, status);
        return d;
    }
    // An undescribed type is shown as four uppercase hex digits, so type 0xab reads "0x00AB".
    d.Text = number + QStringLiteral("0x") + QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
    d.Image = kImageUnknownBlock;
    return d;
}

int ChannelImage(uint16_t type, int nodeImage, int row, const TChanParams& chan)
{
    switch (type) {
    case kTypeKam3:
        // Only a healthy node's rows get working pictures. KAM-3 rows 0 to 7 are calibratable
        // inputs.
        if (nodeImage == kImageAnalogHealthy) return row <= 7 ? kImageCalibratableInput : kImageChannel;
        break;
    case kTypeKan3:
        // On KAN-3, only rows 9 to 16 are marked as calibratable outputs.
        if (nodeImage == kImageKan3Healthy) return row >= 9 && row <= 16 ? kImageCalibratableOutput : kImageChannel;
        break;
    case kTypeKht7:
    case kTypeKwt7:
        if (nodeImage == kImageAnalogHealthy) return chan.Dir == kChanIn ? kImageCalibratableInput : kImageChannel;
        break;
    default:
        if (nodeImage == kImageOtherHealthy) return kImageChannel;
        break;
    }
    // A block whose node shows a faulty picture has only faulty channel rows.
    return kImageChannelFaulty;
}

ChannelActions ChannelActionsFor(uint16_t type, int rowImage, const TChanParams& chan)
{
    ChannelActions a;
    // All actions stay false.
    if (rowImage == kImageChannelFaulty) return a;
    const bool input = chan.Dir == kChanIn;
    switch (type) {
    case kTypeKam3: a.Calibrate = input; break;
    // On KAN-3, outputs at register offsets 0 to 7 may be calibrated.
    case kTypeKan3: a.Calibrate = chan.Dir == kChanOut && chan.RegOffset < 8; break;
    case kTypeKht7:
    case kTypeKwt7: a.Calibrate = a.Configure = input; break;
    default: break;
    }
    // Writing does not depend on the block type: any output that is not a service channel may be
    // written.
    a.Write = chan.Dir == kChanOut && chan.Service == 0;
    return a;
}

} // namespace lineview
