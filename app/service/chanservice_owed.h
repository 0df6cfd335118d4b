#pragma once
// What a channel operation owes the block it switches into its service state, and how it is given
// back: the block's leave and, for KAN-3, its set-point output O+7 as it held it before. The
// program keeps the record with the line (TChanLink::Owed) from before the block's first entry
// command until all of it has been given back, so that an operation cut by a lost line leaves it
// to the next link on that line, which gives it back as soon as it is in service mode: only what
// the block still shows of the cut operation, since anyone may have put it right meanwhile.
#include "app/link/owed_line.h"
#include "app/service/chanservice_step.h"

#include <cstdint>
#include <functional>
#include <span>

namespace service {

// Worker states of KAN-3's leave: the single CmdLeave at the service output, and the end state.
inline constexpr int32_t kKan3Leave = 143;
inline constexpr int32_t kKan3Left = 144;
// The set-point output and the service output of a KAN-3 block, from its first output register.
inline constexpr int kKan3SetPointOffset = 7;
inline constexpr int kKan3ServiceOffset = 8;

class TOwedBlock {
public:
    // Keeps the record with the line at once, for the channel selected; an earlier record of the
    // position keeps its set-point, still owed. outStart: the block's first output register, host
    // order.
    TOwedBlock(const TChanLink& link, const TOwedLeave& owed, uint16_t outStart);
    TOwedBlock(const TOwedBlock&) = delete;
    TOwedBlock& operator=(const TOwedBlock&) = delete;

    // The block's leave for its kind (KAN-3's single, any other kind's pair), with the deadline of
    // the longest of the drivers' leaves; Gone bound to this record.
    TChanLeave Leave();
    // The block has been seen to leave: a KAN-3 output is given its value back, then the record
    // is settled. Once; nothing more after that. An output that cannot be given its value is said
    // at once, and its record stays for the next link.
    void Gone();
    bool Settled() const { return settled_; }
    // False when the exchange record could not be locked to read the channel: nothing is kept,
    // and the operation is not to begin.
    bool Locked() const { return locked_; }

private:
    const TChanLink& link_;
    TOwedLeave owed_;
    uint16_t outStart_;
    bool locked_ = false;
    bool settled_ = false;
    bool told_ = false;
};

// What the block at a position still shows of the operation a record was kept for, by its output
// area and its input area (host order) as read now.
struct TOwedSight {
    // The block may still be in the operation's service state, and takes the leave.
    bool Leave = false;
    // KAN-3: the set-point output holds a set-point the operation wrote, and the block shows the
    // operation still: it is given its value back.
    bool SetPoint = false;
    // KAN-3: nothing the block shows tells whether the scan of its first channel is still on. The
    // leave goes all the same (what every finished calibration leaves in the service output), and
    // the user is told.
    bool Guessed = false;
    // KAN-3: the set-point output holds a set-point the operation wrote, but the block does not
    // show the operation: anyone may have written that value since (the 4 mA code is one), so it
    // is given its value only on the user's word.
    bool Ask = false;
    bool operator==(const TOwedSight&) const = default;
};
TOwedSight StillOwed(const TOwedLeave& owed, std::span<const uint16_t> outputs, std::span<const uint16_t> inputs);

// Writes one register of the selected block's outputs through the worker (target 94), without a
// message of its own: kChanDone once the block has been read holding the value. The worker is
// left polling the block; when the write fails, it idles, and the failures it met are the
// position's.
int WriteOneRegister(const TChanLink& link, uint16_t reg, uint16_t value);

// A question to the user; true for Yes. Its default is No.
using TOwedQuestion = std::function<bool(const QString&)>;

// What channel operations of earlier links on the link's line left owed to its blocks is given
// back, each block selected in turn and read first: its leave and a KAN-3 output its value, each
// only while the block still shows what the operation left there (an output that holds a value
// the operation drove while the block does not show the operation is given its value only when
// the user says so). A record the block no longer needs (another kind of block stands there, or
// the block shows nothing of the operation any more) goes without a write. What could not be
// given back, and a leave sent where nothing told, is said in one box; what could not be given
// back stays for a later link. At the end nothing is selected and the worker idles, whatever step
// a position left it repeating.
void GiveOwedBack(const TChanLink& link, const TOwedQuestion& ask);

} // namespace service
