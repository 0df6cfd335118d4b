#include "app/service/analog_clbr_drivers.h"

#include <bit>
#include <cmath>

#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_owed.h"
#include "app/service/chanservice_texts.h"

namespace service {

namespace {

constexpr int32_t kIdle = 20;

// KAM-3.
constexpr int32_t kKam3Enter = 64;
constexpr int32_t kKam3Ready = 76;
constexpr int32_t kKam3Hold = 78;
constexpr int32_t kKam3Write = 96;
constexpr int32_t kKam3Written = 112;
constexpr uint16_t kKam3FirstWord = 1;  // payload words 1 to 6: C, B, time, date
constexpr uint16_t kKam3EndWord = 7;

// KAN-3.
constexpr int32_t kKan3Handshake = 126;
constexpr int32_t kKan3Direct = 128;
constexpr int32_t kKan3Ready = 132;
constexpr int32_t kKan3Scan = 133;
constexpr int32_t kKan3Scanning = 135;
constexpr int32_t kKan3Write = 137;
constexpr uint16_t kDirectEntryBit = 0x8000;  // input I+8

const QString kEnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки. Возможно, режим ведущего блока не является рабочим.");
const QString kWriteStatus = QStringLiteral("Запись коэффициентов");

// A request outside the polling steps: the target set under the lock.
int SetTarget(const TChanLink& link, int32_t target, bool linkCheck)
{
    bool unhealthy = false;
    if (!WithSharedMemory(link, [&](TMbSharedMemory& m) {
            unhealthy = linkCheck && LinkUnhealthy(m);
            if (!unhealthy)
                m.Target = target;
        }))
        return kChanLockFailed;
    return unhealthy ? kChanLinkFailed : kChanDone;
}

uint32_t InWords(const uint16_t* in, int k)
{
    return uint32_t(WireToHost(in[k])) << 16 | WireToHost(in[k + 1]);
}

// KAN-3's set-point output as the block holds it now, and the block's first output register.
int ReadSetPoint(const TChanLink& link, uint16_t& outStart, uint16_t& setPoint)
{
    return ReadBlockAreas(link, chantext::kEnterStatus, kEnterTimeout, [&](const TMbSharedMemory& m) {
        outStart = WireToHost(m.Selection.OutStart);
        if (outStart + kKan3SetPointOffset < kMbRegCount)
            setPoint = WireToHost(m.Regs[outStart + kKan3SetPointOffset]);
    });
}

} // namespace

int ClbrChanKAM3(const TChanLink& link, TClbrLog& log, TClbrLogRecord& record, const QString& caption, int reg,
                 int slot, const TKAM3ClbrDialog& dialog)
{
    // The entry and the write end, when they time out, by the leave this driver ends with; the
    // block is owed it from the entry on.
    TOwedBlock owed(link, OwedLeave(slot, kTypeKAM3), 0);
    if (!owed.Locked())
        return kChanLockFailed;
    const TChanLeave leave = owed.Leave();

    TChanStep enter;
    enter.BlockLeave = leave;
    enter.Entry = true;
    enter.LinkCheck = true;
    enter.Request = [](TMbSharedMemory& m) { m.Target = kKam3Enter; };
    enter.Deadline = StepSpan(link, 63, 3000);
    enter.Awaited = kKam3Ready;
    enter.Expected = {64, 66, 68, 70, 72, 74, 146, 148};
    enter.StatusText = chantext::kEnterStatus;
    enter.TimeoutText = kEnterTimeout;
    // The block stays in calibration mode, its input area kept current, under another target.
    enter.Done = [](const TMbSharedMemory&) { MbSharedMemory.Target = kKam3Hold; };
    if (const int result = RunChanStep(link, enter); result != kChanDone)
        return result;

    // A dialog that could not be made leaves the block as a cancelled one does.
    const bool ok = dialog(caption, reg, &record, slot).value_or(false);

    TChanStep restore = LeaveStep(leave);
    restore.LinkCheck = true;
    if (ok) {
        // The restore after a write times out as the write does.
        restore.TimeoutText = chantext::kWriteTimeout;
        TChanStep write;
        write.BlockLeave = leave;
        write.LinkCheck = true;
        write.Request = [](TMbSharedMemory& m) {
            PutPayloadWord(m, 21, kKam3FirstWord);
            PutPayloadWord(m, 20, kKam3EndWord);
            m.Target = kKam3Write;
        };
        write.Deadline = StepDeadline(link, 252, 800);
        write.Awaited = kKam3Written;
        write.Expected = {96, 98, 100, 102, 104, 106, 108, 110};
        write.StatusText = kWriteStatus;
        write.TimeoutText = chantext::kWriteTimeout;
        if (const int result = RunChanStep(link, write); result != kChanDone)
            return result;
    }
    if (const int result = RunChanStep(link, restore); result != kChanDone)
        return result;
    if (const int result = SetTarget(link, kIdle, true); result != kChanDone)
        return result;
    if (!ok)
        return kChanStopped;
    log.LogClbrKAM3(caption, record);
    return kChanDone;
}

int ClbrChanKAN3(const TChanLink& link, TClbrLog& log, _TKAN3prm prm, const TKAN3ClbrDialog& dialog)
{
    TKAN3ChanRecord record;
    prm.Data = &record;
    const uint16_t* in = prm.InRegs;

    // Every end gives the set-point output back what it held before: the calibration drives it.
    uint16_t outStart = 0, setPoint = 0;
    if (const int result = ReadSetPoint(link, outStart, setPoint); result != kChanDone)
        return result;
    // Every step from the entry on ends, when it times out, by KAN-3's leave; the block is owed
    // it, and its output, from the entry on.
    TOwedBlock owed(link, OwedLeave(prm.Slot, kTypeKAN3, setPoint), outStart);
    if (!owed.Locked())
        return kChanLockFailed;
    const TChanLeave leave = owed.Leave();

    // Entry, through the handshake unless the block already allows it. Each deadline covers the
    // worker's own pauses in its step (700 ms after each command, 2800 ms through the handshake,
    // 2100 ms without it) and leaves the exchanges room on a loaded line.
    TChanStep enter;
    enter.BlockLeave = leave;
    enter.Entry = true;
    enter.LinkCheck = true;
    enter.Request = [&link, &enter, in](TMbSharedMemory& m) {
        const bool direct = WireToHost(in[8]) & kDirectEntryBit;
        m.Target = direct ? kKan3Direct : kKan3Handshake;
        enter.Deadline = direct ? StepDeadline(link, 18, 3500) : StepDeadline(link, 14, 4500);
    };
    enter.Awaited = kKan3Ready;
    enter.Expected = {126, 127, 128, 129, 130, 131};
    enter.StatusText = chantext::kEnterStatus;
    enter.TimeoutText = kEnterTimeout;
    enter.Done = [&record, in](const TMbSharedMemory&) {
        record.SetWord(15, InWords(in, 1));
        record.SetWord(4, InWords(in, 3));
    };
    if (const int result = RunChanStep(link, enter); result != kChanDone)
        return result;

    TChanStep scan;
    scan.BlockLeave = leave;
    scan.Request = [](TMbSharedMemory& m) { m.Target = kKan3Scan; };
    scan.Deadline = StepDeadline(link, 14, 1500);  // one pause of 700 ms
    // The scan loop alternates 135 and 136, and either of them has the inputs read: a loop that
    // spends nearly all its time in one of them must not be mistaken for one that never started.
    scan.Awaited = kKan3Scanning;
    scan.AwaitedToo = kKan3Scanning + 1;
    scan.Expected = {133, 134};
    scan.StatusText = chantext::kEnterStatus;
    scan.TimeoutText = kEnterTimeout;
    scan.Done = [&record, in](const TMbSharedMemory&) {
        const float adcC = std::bit_cast<float>(InWords(in, 1));
        const float adcB = std::bit_cast<float>(InWords(in, 3));
        const float dacC = std::bit_cast<float>(InWords(in, 5));
        const float dacB = std::bit_cast<float>(InWords(in, 7));
        const bool finite = std::isfinite(adcC) && std::isfinite(adcB) && std::isfinite(dacC) && std::isfinite(dacB);
        record.SetSingle(1, finite ? adcC : 0.0f);
        record.SetSingle(0, finite ? adcB : 1.0f);
        record.SetSingle(3, finite ? dacC : 0.0f);
        record.SetSingle(2, finite ? dacB : 1.0f);
    };
    if (const int result = RunChanStep(link, scan); result != kChanDone)
        return result;

    const TKAN3ChanRecord before = record;
    // A dialog that could not be made leaves the block as a cancelled one does.
    const bool ok = dialog(prm).value_or(false);

    TChanStep finish;
    finish.LinkCheck = true;
    finish.Request = [ok, &record](TMbSharedMemory& m) {
        if (ok) {
            const uint32_t words[5] = {record.Word(3), record.Word(2), record.Word(1), record.Word(0), record.Word(kKAN3SlotDate)};
            for (int i = 0; i < 5; ++i) {
                PutPayloadWord(m, 2 * i, HostToWire(uint16_t(words[i] >> 16)));
                PutPayloadWord(m, 2 * i + 1, HostToWire(uint16_t(words[i])));
            }
        }
        m.Target = ok ? kKan3Write : kKan3Leave;
    };
    // Pauses of 3800 ms through the write, 500 ms in the leave.
    finish.Deadline = ok ? StepSpan(link, 16, 7500) : leave.Deadline;
    finish.Awaited = kKan3Left;
    finish.Expected = {137, 138, 139, 140, 141, 142};
    finish.StatusText = ok ? kWriteStatus : chantext::kRestoreStatus;
    finish.TimeoutText = ok ? chantext::kWriteTimeout : chantext::kLeaveTimeout;
    // 143 is the leave itself, written or not.
    TChanLink finishLink = link;
    finishLink.ShowStatus = [&link](const QString& text) {
        link.ShowStatus(text == UnknownStateText(kKan3Leave) ? chantext::kRestoreStatus : text);
    };
    // A write that times out may not have come to its leave.
    if (ok)
        finish.BlockLeave = leave;
    else
        finish.Expected = {kKan3Leave};
    finish.After = leave.Gone;
    if (const int result = RunChanStep(finishLink, finish); result != kChanDone)
        return result;
    if (const int result = SetTarget(link, kIdle, false); result != kChanDone)
        return result;
    if (!ok)
        return kChanStopped;
    log.LogClbrKAN3(before, prm);
    return kChanDone;
}

} // namespace service
