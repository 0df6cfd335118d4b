#pragma once
// What a channel operation owes the block it switches into its service state, and how it is given
// back: the block's leave and, for KAN-3, its set-point output O+7 as it held it before. The
// program keeps the record with the line (TChanLink::Owed) from before the block's first entry
// command until all of it has been given back, so that an operation cut by a lost line leaves it
// to the next link on that line, which gives it back as soon as it is in service mode.
#include "app/link/owed_line.h"
#include "app/service/chanservice_step.h"

#include <cstdint>

namespace service {

// Worker states of KAN-3's leave: the single CmdLeave at the service output, and the end state.
inline constexpr int32_t kKan3Leave = 143;
inline constexpr int32_t kKan3Left = 144;
// The set-point output of a KAN-3 block, from its first output register.
inline constexpr int kKan3SetPointOffset = 7;

class TOwedBlock {
public:
    // Keeps the record with the line at once (an earlier record of the position keeps its
    // set-point). outStart: the block's first output register, host order.
    TOwedBlock(const TChanLink& link, const TOwedLeave& owed, uint16_t outStart);
    TOwedBlock(const TOwedBlock&) = delete;
    TOwedBlock& operator=(const TOwedBlock&) = delete;

    // The block's leave for its kind (KAN-3's single, any other kind's pair), with the deadline of
    // the longest of the drivers' leaves; Gone bound to this record.
    TChanLeave Leave();
    // The block has been seen to leave: a KAN-3 output is given its value back, then the record
    // is settled. Once; nothing more after that.
    void Gone();
    bool Settled() const { return settled_; }

private:
    const TChanLink& link_;
    TOwedLeave owed_;
    uint16_t outStart_;
    bool settled_ = false;
};

// Writes one register of the line through the worker (target 94) and sends the worker back to
// idle (20), without a message of its own: kChanDone once the write was answered.
int WriteOneRegister(const TChanLink& link, uint16_t reg, uint16_t value);

// What channel operations of earlier links on the link's line left owed to its blocks is given
// back, each block selected in turn: its leave, and a KAN-3 output its value. A position that now
// holds another kind of block is given nothing, and its record goes. At the end nothing is
// selected and the worker idles. False when a block could not be given its due (its record stays).
bool GiveOwedBack(const TChanLink& link);

} // namespace service
