#include "app/service/chanservice_frame.h"

#include "app/service/chanservice_texts.h"

namespace service {

namespace {

constexpr int kLastImageRegister = kMbRegCount - 1;
constexpr int kKam3LastOffset = 4;
constexpr int kLastInOffset = 8;
constexpr int kLastOutOffset = 7;
constexpr uint16_t kRegisterMask = 0x07FF;
constexpr int32_t kLinkDead = 60000;

bool WorkerEndedLink(const TChanLink& link)
{
    int32_t errorCount = 0;
    WithSharedMemory(link, [&](TMbSharedMemory& m) { errorCount = m.ErrorCount; });
    return errorCount == kLinkDead;
}

void Begin(TChanFrameHost& host)
{
    host.SetChannelBusy(true);
    host.StopTimer();
    host.SetBusyCursor(true);
}

void Finish(TChanFrameHost& host, const TChanLink& link, int result)
{
    if (result < 0) {
        // The box runs an event loop of its own: the worker ends before it, so that nothing
        // goes on the line once the operation has given the link up.
        host.EndWorker();
        // The worker shows its own message when it ends the link itself.
        if (result == kChanLockFailed)
            link.ShowError(chantext::kSemaphoreTimeout);
        else if (!WorkerEndedLink(link))
            link.ShowError(chantext::kLinkLost);
        host.StopLink();
    } else {
        host.StartTimer();
    }
    host.SetChannelBusy(false);
    host.SetBusyCursor(false);
    host.ChanGrid0Click();
}

template <typename TPrm>
TPrm ChannelRecord(const QString& caption, int slot, uint16_t inStart, uint16_t outStart)
{
    TPrm prm;
    prm.Caption = caption;
    prm.Slot = slot;
    prm.InRegs = &MbSharedMemory.Regs[inStart];
    prm.OutRegs = &MbSharedMemory.Regs[outStart];
    prm.ErrorCount = &MbSharedMemory.ErrorCount;
    prm.ExceptionReply = &MbSharedMemory.ExceptionReply;
    prm.SlotFault = &MbSharedMemory.SlotFault[slot & 0x0F];
    return prm;
}

// The path of the kinds that take a channel record. numberForChannel: the driver runs with the
// channel number of the row in the selection, and the row is put back afterwards.
template <typename TPrm>
void RunRecordDriver(TChanFrameHost& host, const TChanLink& link, const TChanRow& row,
                     const std::function<int(TPrm)>& driver, bool numberForChannel, bool settle)
{
    const TMbSelection selection = host.SelectChannel();
    const uint16_t inStart = WireToHost(selection.InStart);
    const uint16_t outStart = WireToHost(selection.OutStart);
    if (!ChanRegistersUsable(inStart, outStart))
        return;
    Begin(host);
    const QString caption = ChanCaption(row.Slot, row.Name);
    host.SetChanCaption(caption);
    const TPrm prm = ChannelRecord<TPrm>(caption, row.Slot, inStart, outStart);

    int result = kChanLockFailed;
    int32_t gridRow = 0;
    const bool selected = !numberForChannel || WithSharedMemory(link, [&](TMbSharedMemory& m) {
        gridRow = m.Selection.Channel;
        m.Selection.Channel = static_cast<int32_t>(row.Number);
    });
    if (selected) {
        result = driver(prm);
        if (settle)
            link.Sleep(kTempBlockSettle);
        if (numberForChannel && !WithSharedMemory(link, [&](TMbSharedMemory& m) { m.Selection.Channel = gridRow; }))
            result = kChanLockFailed;
    }
    Finish(host, link, result);
}

} // namespace

QString ChanCaption(int slot, const QString& rowName)
{
    return chantext::kCaptionBlock + QString::number(slot) + QStringLiteral(", ") + rowName;
}

bool Kam3RegistersUsable(uint16_t inStart)
{
    return inStart + kKam3LastOffset <= kLastImageRegister;
}

bool ChanRegistersUsable(uint16_t inStart, uint16_t outStart)
{
    return inStart + kLastInOffset <= kLastImageRegister && outStart + kLastOutOffset <= kLastImageRegister;
}

void ClbrChanExecute(TChanFrameHost& host, const TChanLink& link, const TChanDrivers& drivers, const TChanRow& row)
{
    host.ChanGrid0Click();
    switch (row.TypeCode) {
    case kTypeKAM3: {
        if (!drivers.ClbrChanKAM3)
            return;
        const uint16_t inStart = WireToHost(host.SelectChannel().InStart);
        // Checked before the mask, so that a register past the image is refused rather than
        // folded onto another block's registers.
        if (!Kam3RegistersUsable(inStart))
            return;
        Begin(host);
        const int result =
            drivers.ClbrChanKAM3(ChanCaption(row.Slot, row.Name), static_cast<uint16_t>(inStart & kRegisterMask), row.Slot);
        Finish(host, link, result);
        return;
    }
    case kTypeKAN3:
        if (drivers.ClbrChanKAN3)
            RunRecordDriver<_TKAN3prm>(host, link, row, drivers.ClbrChanKAN3, true, false);
        return;
    case kTypeKHT7:
        if (drivers.ClbrChanKHT7)
            RunRecordDriver<_TKHT7prm>(host, link, row, drivers.ClbrChanKHT7, true, true);
        return;
    default:
        if (drivers.ClbrChanKWT7)
            RunRecordDriver<_TKWT7prm>(host, link, row, drivers.ClbrChanKWT7, true, true);
        return;
    }
}

void CfgChanExecute(TChanFrameHost& host, const TChanLink& link, const TChanDrivers& drivers, const TChanRow& row)
{
    if (row.TypeCode == kTypeKHT7 && drivers.CfgChanKHT7)
        RunRecordDriver<_TKHT7prm>(host, link, row, drivers.CfgChanKHT7, false, true);
    else if (row.TypeCode == kTypeKWT7 && drivers.CfgChanKWT7)
        RunRecordDriver<_TKWT7prm>(host, link, row, drivers.CfgChanKWT7, false, true);
}

} // namespace service
