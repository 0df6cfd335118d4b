#include "app/service/chanservice_owed.h"

#include "app/link/cardcommands.h"
#include "app/link/mbfunc.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_texts.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace service {

namespace {

constexpr int32_t kIdleTarget = 20;  // one heartbeat, then idle in 16
constexpr int32_t kIdleState = 16;

// A word a KAN-3 calibration writes to the service output on the way in, while scanning and
// writing its coefficients; its leave is not among them.
bool Kan3OperationWord(uint16_t word, int channel)
{
    const int ch4 = channel & 0x0F;
    const uint16_t words[] = {CmdSelect, CmdEnter2, CmdEnter4, uint16_t(ch4), CodeWord(SelClbr, ch4),
                              CodeWord(CmdStore, ch4), CodeWord(CmdSwitch, ch4), CodeWord(CmdFinish, ch4)};
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// A pair the calibration and parameter sequences of KAM-3, KHT-7 and KWT-7 write at the command
// outputs, but their leave: the entry pairs, the channel selection, the channel confirmation, a
// range, and a data word with its store or index pair. The channel words carry the channel in
// their two lowest bits; the bits above may carry a range or input index.
bool PairOperationWords(uint16_t first, uint16_t second, int channel)
{
    const bool ofChannel = (second & 3) == (channel & 3);
    switch (first) {
    case CmdEnter1: return second == CmdEnter2;
    case CmdEnter3: return second == CmdEnter4;
    case CmdSelect: return (second >> 8 == SelClbr || second >> 8 == SelParam) && ofChannel;
    case CmdChannel: return second <= 0x0F && ofChannel;
    case CmdRange: return second <= 0xFF && ofChannel;
    default: break;
    }
    const int index = second >> 8;
    return second == CodeWord(CmdStore, 0) || (index >= 1 && index < 32 && (second & 0xC0) == 0 && ofChannel);
}

// The leave of a block of the type, with the deadline of the longest of the drivers' leaves.
TChanLeave BlockLeave(const TChanLink& link, uint16_t type, std::function<void()> gone)
{
    if (type == kTypeKAN3)
        // A pause of 500 ms after the leave.
        return {kKan3Leave, kKan3Left, StepSpan(link, 4, 2500), std::move(gone)};
    return {kLeaveClbr, kClbrLeft, StepDeadline(link, 14, 200), std::move(gone)};
}

// A position that refused or did not answer may have left the worker repeating its step, and its
// failed exchanges counted: they are the position's, not the leading block's. The worker idles.
void BackToIdle(const TChanLink& link)
{
    ForceWorkerTarget(link, kIdleTarget);
    ForgetPositionFailures(link);
}

// What a give-back tells the user besides what it could not give back.
struct TGiveBackNotes {
    QStringList NotGiven;
    QStringList Guessed;
};

// One position's record given back, or dropped where the block no longer needs it; false when the
// block could not be read or given its due (the record stays).
bool GiveBack(const TChanLink& link, const TOwedLeave& owed, const TOwedQuestion& ask, TGiveBackNotes& notes)
{
    bool same = false;
    uint16_t inStart = 0, inCount = 0, outStart = 0, outCount = 0;
    if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
            const TMbSlotRegs& regs = m.LineStatus.Slots[owed.Slot];
            same = WireToHost(m.LineStatus.Types[owed.Slot]) == owed.Type;
            inStart = WireToHost(regs.InStart);
            inCount = WireToHost(regs.InCount);
            outStart = WireToHost(regs.OutStart);
            outCount = WireToHost(regs.OutCount);
            if (same)
                m.Selection = {owed.Slot, owed.Channel, regs.InStart, regs.OutStart, regs.InCount, regs.OutCount};
        }))
        return false;
    if (!same) {
        // Another block, or none, stands there now: what the one before was owed is no
        // longer this position's.
        link.Owed->Settle(owed.Slot);
        return true;
    }
    std::vector<uint16_t> inputs, outputs;
    const auto area = [](const TMbSharedMemory& m, uint32_t start, uint32_t count, std::vector<uint16_t>& words) {
        for (uint32_t k = start; k < std::min<uint32_t>(start + count, kMbRegCount); ++k)
            words.push_back(WireToHost(m.Regs[k]));
    };
    if (ReadBlockAreas(link, chantext::kRestoreStatus, {}, [&](const TMbSharedMemory& m) {
            area(m, inStart, inCount, inputs);
            area(m, outStart, outCount, outputs);
        }) != kChanDone)
        return false;

    const TOwedSight sight = StillOwed(owed, outputs, inputs);
    if (sight.Leave && RunChanStep(link, LeaveStep(BlockLeave(link, owed.Type, {}))) != kChanDone)
        return false;
    const bool setPoint =
        sight.SetPoint
        || (sight.Ask && ask(chantext::SetPointQuestion(owed.Slot, outputs[kKan3SetPointOffset], *owed.SetPoint)));
    if (setPoint && WriteOneRegister(link, uint16_t(outStart + kKan3SetPointOffset), *owed.SetPoint) != kChanDone)
        return false;
    if (sight.Guessed)
        notes.Guessed.push_back(chantext::LeaveGuessed(owed.Slot, owed.Channel));
    link.Owed->Settle(owed.Slot);
    return true;
}

} // namespace

TOwedBlock::TOwedBlock(const TChanLink& link, const TOwedLeave& owed, uint16_t outStart)
    : link_(link), owed_(owed), outStart_(outStart)
{
    // The operation runs on the channel selected: its command words carry it.
    locked_ = WithSharedMemory(link_, [this](TMbSharedMemory& m) { owed_.Channel = m.Selection.Channel; });
    if (locked_ && link_.Owed)
        owed_ = link_.Owed->OweLeave(owed_);
}

TChanLeave TOwedBlock::Leave()
{
    return BlockLeave(link_, owed_.Type, [this] { Gone(); });
}

void TOwedBlock::Gone()
{
    if (settled_)
        return;
    const uint16_t setPointReg = static_cast<uint16_t>(outStart_ + kKan3SetPointOffset);
    if (owed_.SetPoint && WriteOneRegister(link_, setPointReg, *owed_.SetPoint) != kChanDone) {
        // The output goes on driving the calibration's set-point: the user hears it now, and the
        // record stays for the next link.
        if (!std::exchange(told_, true) && link_.ShowError)
            link_.ShowError(chantext::SetPointNotGiven(owed_.Slot, *owed_.SetPoint));
        return;
    }
    settled_ = true;
    if (link_.Owed)
        link_.Owed->Settle(owed_.Slot);
}

TOwedSight StillOwed(const TOwedLeave& owed, std::span<const uint16_t> outputs, std::span<const uint16_t> inputs)
{
    TOwedSight sight;
    if (owed.Type != kTypeKAN3) {
        sight.Leave = outputs.size() >= 2 && PairOperationWords(outputs[0], outputs[1], owed.Channel);
        return sight;
    }
    if (outputs.size() <= size_t(kKan3ServiceOffset))
        return sight;
    const uint16_t command = outputs[kKan3ServiceOffset];
    const uint16_t setPoint = outputs[kKan3SetPointOffset];
    bool shows = false;
    if (command != 0) {
        shows = Kan3OperationWord(command, owed.Channel);
    } else if ((owed.Channel & 0x0F) == 0) {
        // The scan word of channel 0 is also what a block switched off and on holds. Scanning, the
        // block shows the channel's coefficients in its inputs, as they were when the scan began.
        if (owed.Scan && inputs.size() > owed.Scan->size())
            shows = std::equal(owed.Scan->begin(), owed.Scan->end(), inputs.begin() + 1);
        else
            sight.Guessed = true;
    }
    const bool driven = owed.SetPoint && setPoint != *owed.SetPoint
                        && std::find(owed.Driven.begin(), owed.Driven.end(), setPoint) != owed.Driven.end();
    sight.Leave = shows || sight.Guessed;
    sight.SetPoint = driven && shows;
    sight.Ask = driven && !shows;
    return sight;
}

int WriteOneRegister(const TChanLink& channelLink, uint16_t reg, uint16_t value)
{
    // A failing link is reported by whatever sees it next.
    TChanLink link = channelLink;
    link.ShowError = {};
    const auto failed = [&link](int result) {
        if (result != kChanLockFailed)
            BackToIdle(link);
        return result == kChanLockFailed ? result : kChanStopped;
    };
    // The worker writes the register every cycle while the target stays; seen in 94, it has
    // taken it, and the write goes out in its next cycle, which takes the idle target once
    // answered.
    TChanStep write;
    write.LinkCheck = true;
    write.Request = [reg, value](TMbSharedMemory& m) {
        m.WriteReg = reg;
        m.WriteValue = HostToWire(value);
        m.Target = kMbWriteRegister;
    };
    write.Deadline = StepDeadline(link, 14, 1500);
    write.Awaited = kMbWriteRegister;
    write.StatusText = chantext::kRestoreStatus;
    if (const int result = RunChanStep(link, write); result != kChanDone)
        return failed(result);

    TChanStep idle;
    idle.Request = [](TMbSharedMemory& m) { m.Target = kIdleTarget; };
    idle.Deadline = write.Deadline;
    idle.Awaited = kIdleTarget;
    idle.AwaitedToo = kIdleState;
    idle.Expected = {kMbWriteRegister};
    idle.StatusText = chantext::kRestoreStatus;
    if (const int result = RunChanStep(link, idle); result != kChanDone)
        return failed(result);

    // The worker takes the next target on any answer to the write, a refusal too: the block is
    // read to see that it holds the value.
    bool held = false;
    if (const int result = BlockHolds(link, reg, value, 0xFFFF, chantext::kRestoreStatus, held); result != kChanDone)
        return failed(result);
    return held ? kChanDone : failed(kChanStopped);
}

void GiveOwedBack(const TChanLink& channelLink, const TOwedQuestion& ask)
{
    if (!channelLink.Owed)
        return;
    // One box at the end says what could not be given back; the steps say nothing themselves.
    TChanLink link = channelLink;
    link.ShowError = {};
    TGiveBackNotes notes;
    for (const TOwedLeave& owed : link.Owed->Leaves()) {
        if (GiveBack(link, owed, ask, notes))
            continue;
        notes.NotGiven.push_back(chantext::OwedPosition(owed.Slot, owed.Type, owed.SetPoint));
        BackToIdle(link);
    }
    // The window selects what it shows from here on.
    WithSharedMemory(link, [](TMbSharedMemory& m) { m.Selection = {}; });
    ForceWorkerTarget(link, kIdleTarget);
    if ((!notes.NotGiven.isEmpty() || !notes.Guessed.isEmpty()) && channelLink.ShowError)
        channelLink.ShowError(chantext::OwedReport(notes.NotGiven, notes.Guessed));
}

} // namespace service
