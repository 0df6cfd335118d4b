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

// After the fixed wait, until the worker has been seen in the write state: at a slow speed one
// polling cycle can outlast the wait, and restoring the target before the worker took it would
// lose the write. Bounded, so that a worker that never gets there does not hold the window.
bool WaitForWriteState(const TChanLink& link)
{
    const TDriverPoll polling;
    link.Sleep(kSetValueWait);
    const int64_t limit = TimeUnitSpan(link.TimeUnit, kCheckTimeUnits, kSetValueWait);
    for (int64_t checked = 0;; checked += kCheckMs) {
        bool written = false;
        if (!WithSharedMemory(link, [&](TMbSharedMemory& m) { written = m.State == kMbWriteRegister; }))
            return false;
        if (written || checked >= limit)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
    }
}

void WriteRegister(const TChanLink& link, uint16_t reg, uint16_t value)
{
    int32_t previous = 0;
    const bool requested = WithSharedMemory(link, [&](TMbSharedMemory& m) {
        m.WriteReg = reg;
        m.WriteValue = HostToWire(value);
        previous = m.State;
        m.Target = kMbWriteRegister;
    });
    if (!requested || !WaitForWriteState(link) ||
        !WithSharedMemory(link, [&](TMbSharedMemory& m) { m.Target = previous; }))
        link.ShowError(chantext::kSemaphoreTimeout);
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
    if (value != current) {
        WriteRegister(link, uint16_t(reg), value);
        // The user has set a KAN-3 set-point output: what a cut calibration owed it is not given
        // back over the user's value.
        if (link.Owed && chan->RegOffset == kKan3SetPointOffset)
            link.Owed->DropSetPoint(position);
    }
    host.StartTimer();
}

} // namespace service
