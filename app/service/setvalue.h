#pragma once
// The write-value action: the current register value of an output channel, the new one from
// the write-value dialog, and the one-register write by the link worker (target 94).
#include "app/link/mbsharedmemory.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_step.h"
#include "iocard/ovkcard.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

namespace service {

// The output channel the action edits: a block outside position 0 whose description is
// known, a channel index inside it, a channel that is an output. Null otherwise.
const TChanParams* SetValueChannel(int position, int32_t cardIndex, std::span<TCardParams* const> cards,
                                   int32_t channelIndex);

// The dialog: the register value to write (the current one when cancelled). May throw when it
// cannot be made.
using TSetValDialog = std::function<uint16_t(uint16_t current, const QString& caption, uint16_t mask, int32_t valType)>;

struct TSetValueInput {
    TMbSelection Selection;  // the copy TForm1::SelectChannel returned
    int32_t CardIndex = -1;
    std::span<TCardParams* const> Cards;
    std::function<QString(int row)> RowName;  // the channel grid's row name
};

// The 400 ms the worker is given for the write before the target is restored.
constexpr int kSetValueWait = 400;

// Uses the host's timer only. The previous target comes back once the wait is over and the
// worker has been seen in 94, which means the write goes out in its next cycle at the latest; once
// the worker has left 94 on the write's answer, the block is read back, and the action ends. A
// write the block did not answer, or whose channel does not hold the value then, is said; only a
// value the block holds drops what a cut KAN-3 calibration owed its set-point output.
void SetValueExecute(TChanFrameHost& host, const TChanLink& link, const TSetValueInput& input,
                     const TSetValDialog& dialog);

} // namespace service
