#include "app/service/chanservice_owed.h"

#include "app/service/chanservice_exchange.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_texts.h"

namespace service {

namespace {

constexpr int32_t kIdleTarget = 20;  // one heartbeat, then idle in 16
constexpr int32_t kIdleState = 16;

// Sends the worker to idle from the state its last target ended in, without a message of its own:
// a failing link is reported by whatever sees it next.
int BackToIdle(const TChanLink& channelLink, int32_t from)
{
    TChanLink link = channelLink;
    link.ShowError = {};
    TChanStep idle;
    idle.Request = [](TMbSharedMemory& m) { m.Target = kIdleTarget; };
    idle.Deadline = StepDeadline(link, 14, 1500);
    idle.Awaited = kIdleTarget;
    idle.AwaitedToo = kIdleState;
    idle.Expected = {from};
    idle.StatusText = chantext::kRestoreStatus;
    return RunChanStep(link, idle);
}

} // namespace

TOwedBlock::TOwedBlock(const TChanLink& link, const TOwedLeave& owed, uint16_t outStart)
    : link_(link), owed_(owed), outStart_(outStart)
{
    if (link_.Owed)
        link_.Owed->OweLeave(owed_);
}

TChanLeave TOwedBlock::Leave()
{
    const auto gone = [this] { Gone(); };
    if (owed_.Type == kTypeKAN3)
        // A pause of 500 ms after the leave.
        return {kKan3Leave, kKan3Left, TimeUnitSpan(link_.TimeUnit, 4, 2500), gone};
    return {kLeaveClbr, kClbrLeft, StepDeadline(link_, 14, 200), gone};
}

void TOwedBlock::Gone()
{
    if (settled_)
        return;
    // When the output cannot be given back, the record stays for the next link.
    const uint16_t setPointReg = static_cast<uint16_t>(outStart_ + kKan3SetPointOffset);
    if (owed_.SetPoint && WriteOneRegister(link_, setPointReg, *owed_.SetPoint) != kChanDone)
        return;
    settled_ = true;
    if (link_.Owed)
        link_.Owed->Settle(owed_.Slot);
}

int WriteOneRegister(const TChanLink& channelLink, uint16_t reg, uint16_t value)
{
    // A failing link is reported by whatever sees it next.
    TChanLink link = channelLink;
    link.ShowError = {};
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
        return result;
    return BackToIdle(link, kMbWriteRegister);
}

bool GiveOwedBack(const TChanLink& link)
{
    if (!link.Owed)
        return true;
    bool given = true;
    for (const TOwedLeave& owed : link.Owed->Leaves()) {
        bool same = false;
        uint16_t outStart = 0;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
                const TMbSlotRegs& regs = m.LineStatus.Slots[owed.Slot];
                same = WireToHost(m.LineStatus.Types[owed.Slot]) == owed.Type;
                outStart = WireToHost(regs.OutStart);
                if (same)
                    m.Selection = {owed.Slot, 0, regs.InStart, regs.OutStart, regs.InCount, regs.OutCount};
            })) {
            given = false;
            break;
        }
        if (!same) {
            // Another block, or none, stands there now: what the one before was owed is no
            // longer this position's.
            link.Owed->Settle(owed.Slot);
            continue;
        }
        TOwedBlock block(link, owed, outStart);
        const TChanLeave leave = block.Leave();
        RunChanStep(link, LeaveStep(leave));
        // The worker stays where the leave ended, its target taken: the next block's leave of
        // the same kind would ask for that target again, and be taken for done unwritten.
        if (!block.Settled() || BackToIdle(link, leave.Left) != kChanDone) {
            given = false;
            break;
        }
    }
    // The window selects what it shows from here on.
    WithSharedMemory(link, [](TMbSharedMemory& m) {
        m.Selection = {};
        m.Target = kIdleTarget;
    });
    return given;
}

} // namespace service
