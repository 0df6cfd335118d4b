#include "app/service/setvalue.h"

#include "app/service/chanservice_owed.h"
#include "app/service/chanservice_texts.h"
#include "app/service/driver_poll.h"
#include "platform/text.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

namespace service {

namespace {

constexpr int kCheckMs = 100;
constexpr int kCheckTimeUnits = 16;

QString ChannelName(const TChanParams& chan)
{
    return platform::fromCp1251(QByteArrayView(chan.Name, qsizetype(strnlen(chan.Name, sizeof chan.Name))));
}

// Looks at the worker's state every kCheckMs until it is in the write state (inWrite) or has left
// it, for at most 16t after the fixed wait, with the room a step has for two failed exchanges.
// False: a wait for the semaphore failed.
bool AwaitWriteState(const TChanLink& link, bool inWrite, bool& reached)
{
    const TDriverPoll polling;
    const int64_t limit = StepSpan(link, kCheckTimeUnits, kSetValueWait);
    for (int64_t checked = 0;; checked += kCheckMs) {
        bool in = false;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) { in = m.State == kMbWriteRegister; }))
            return false;
        reached = in == inWrite;
        if (reached || checked >= limit)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
    }
}

// At a slow speed one polling cycle can outlast the fixed wait, and restoring the target before
// the worker took it would lose the write. Once the target is restored, the worker takes it on an
// answer to the write; until then the write may still be on its way, and a leave asked meanwhile
// (a close that waited for this dialog) would put it aside unsent. Both waits are bounded, so
// that a worker that never gets there does not hold the window: it goes back to the state before,
// the failures it met being the position's, and the user hears that the block has not confirmed
// the value. An answer may be a refusal: the block is read back, and the write counts only where
// the channel holds the value. kChanDone then.
int WriteRegister(const TChanLink& link, uint16_t reg, uint16_t value, uint16_t mask)
{
    int32_t previous = 0;
    const bool requested = WithSharedMemory(link, [&](TMbSharedMemory& m) {
        m.WriteReg = reg;
        m.WriteValue = HostToWire(value);
        previous = m.State;
        m.Target = kMbWriteRegister;
    });
    if (requested)
        link.Sleep(kSetValueWait);
    bool taken = false, answered = false;
    if (!requested || !AwaitWriteState(link, true, taken) ||
        !WithSharedMemory(link, [&](TMbSharedMemory& m) { m.Target = previous; }) ||
        (taken && !AwaitWriteState(link, false, answered))) {
        link.ShowError(chantext::kSemaphoreTimeout);
        return kChanLockFailed;
    }
    if (!answered) {
        ForceWorkerTarget(link, previous);
        ForgetPositionFailures(link);
        link.ShowError(chantext::kValueNotConfirmed);
        return kChanStopped;
    }
    TChanLink quiet = link;
    quiet.ShowError = {};
    bool held = false;
    const int read = BlockHolds(quiet, reg, value, mask, chantext::kReadBackStatus, held);
    // The block is polled as before the action.
    if (read == kChanDone && !WithSharedMemory(link, [&](TMbSharedMemory& m) { m.Target = previous; })) {
        link.ShowError(chantext::kSemaphoreTimeout);
        return kChanLockFailed;
    }
    if (read == kChanDone && held)
        return kChanDone;
    link.ShowError(read == kChanLockFailed ? chantext::kSemaphoreTimeout
                   : read == kChanDone     ? chantext::kValueRefused
                                           : chantext::kValueNotConfirmed);
    return read == kChanLockFailed ? read : kChanStopped;
}

} // namespace

const TChanParams* SetValueChannel(int position, int32_t cardIndex, std::span<TCardParams* const> cards,
                                   int32_t channelIndex)
{
    if (position == 0 || cardIndex < 0 || size_t(cardIndex) >= cards.size() || !cards[size_t(cardIndex)])
        return nullptr;
    const TCardParams& card = *cards[size_t(cardIndex)];
    if (channelIndex < 0 || channelIndex >= card.ChanCount || !card.Chans)
        return nullptr;
    const TChanParams& chan = card.Chans[channelIndex];
    return chan.Dir == kChanOut ? &chan : nullptr;
}

void SetValueExecute(TChanFrameHost& host, const TChanLink& link, const TSetValueInput& input,
                     const TSetValDialog& dialog)
{
    const int position = input.Selection.Slot;
    const int32_t row = input.Selection.Channel;
    const TChanParams* chan = SetValueChannel(position, input.CardIndex, input.Cards, row);
    if (!chan)
        return;
    // A register past the image could be neither read nor written back: no effect.
    const uint32_t reg = uint32_t(WireToHost(input.Selection.OutStart)) + chan->RegOffset;
    if (reg >= uint32_t(kMbRegCount))
        return;
    const QString caption = ChanCaption(position, input.RowName(row)) + QStringLiteral(" - ") + ChannelName(*chan);

    uint16_t current = 0;
    if (!WithSharedMemory(link, [&](TMbSharedMemory& m) { current = WireToHost(m.Regs[reg]); })) {
        link.ShowError(chantext::kSemaphoreTimeout);
        return;
    }
    host.StopTimer();
    uint16_t value = current;
    try {
        value = dialog(current, caption, chan->BitMask, int32_t(chan->ValType));
    } catch (const std::exception& error) {
        link.ShowError(QString::fromUtf8(error.what()));
        host.StartTimer();
        return;
    }
    // The user has set a KAN-3 set-point output: what a cut calibration owed it is not given back
    // over the user's value, once the block holds it.
    const uint16_t mask = chan->BitMask ? chan->BitMask : 0xFFFF;
    if (value != current && WriteRegister(link, uint16_t(reg), value, mask) == kChanDone && link.Owed
        && chan->RegOffset == kKan3SetPointOffset)
        link.Owed->DropSetPoint(position);
    host.StartTimer();
}

} // namespace service
