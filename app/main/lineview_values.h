#pragma once
// The live values of the selected block: the copy of its two register areas that the
// link-control timer takes from the register image, and each channel's value read from it.
#include "app/link/mbsharedmemory.h"
#include "iocard/ovkcard.h"

#include <QString>

#include <cstdint>

namespace lineview {

constexpr int kAreaSize = 256;  // registers kept per area; at most 255 are copied

// Inputs in the first half, outputs in the second, in host order; 0xFFFF where nothing was
// copied. The counts say how many registers of each area came from the image.
struct RegisterCopy {
    uint16_t Regs[2 * kAreaSize];
    int InCount = 0;
    int OutCount = 0;
};

// Takes the selection's areas from the register image (wire order, kMbRegCount words):
// each start taken modulo 2048 and each count modulo 256, nothing at or above register 2048.
void CopyRegisterImage(const uint16_t* image, const TMbSelection& selection, RegisterCopy& copy);

// A channel's value as the channel grid shows it. A register the copy does not hold reads
// 0xFFFF, also for a channel whose offset lies beyond its area.
QString ChannelValueText(const TChanParams& chan, const RegisterCopy& copy);

// A row's value and its change mark (a tick in ms, 0 = not marked): a new text is marked
// with now; a mark older than highlightTime ms is cleared. Ticks wrap at 32 bits.
void ShowValue(QString& value, uint32_t& changeTick, const QString& text, uint32_t now, uint32_t highlightTime);

} // namespace lineview
