/*
 * Runs the parameter change of a KHT-7 or KWT-7 channel as a series of worker steps. An entry step
 * reads the filter code, configuration word and date from the block's input registers into a local
 * channel record. The kind's dialog runs on that record. If it is confirmed, a write step sends
 * the chosen slots back as payload words. A leave step always follows. A TOwedBlock records the
 * owed leave before any step runs and is settled through the leave's callback, and only a run that
 * is confirmed and completes every step is logged.
 */
#include "app/service/chanparams_driver.h"

#include "app/service/chancfg_rules.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_owed.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbrlog.h"


namespace service {

namespace {

constexpr int32_t kEnterParams = 176;
constexpr int32_t kReady = 165;
constexpr int32_t kWrite = 96;
constexpr int32_t kWriteAgain = 97;
constexpr int32_t kWritten = 112;
constexpr int32_t kLeave = 80;
constexpr int32_t kLeft = 84;

// Input registers of the block in parameter mode.
constexpr int kInDateHigh = 2;
constexpr int kInDateLow = 3;
constexpr int kInFilter = 4;
constexpr int kInWord = 5;

// The parameter write: payload words 7 to 10 (filter code, word, date high, date low).
constexpr int kFirstWord = 7;
constexpr int kEndWord = 11;
constexpr int kPayloadEndIndex = 20;
constexpr int kPayloadStartIndex = 21;

// Entry step: sets Target to kEnterParams and waits for kReady. On success, Done copies the
// block's registers into paramSlot and dateSlot, so the dialog starts from what the block holds.
template <typename TRecord>
TChanStep EnterStep(const TChanLink& link, const TChanServicePrm<TRecord>& prm, int paramSlot, int dateSlot)
{
    TChanStep step;
    step.Entry = true;
    step.LinkCheck = true;
    step.Request = [](TMbSharedMemory& m) { m.Target = kEnterParams; };
    step.Deadline = StepDeadline(link, 18, 4201);
    step.Awaited = kReady;
    step.Expected = {176, 177, 178, 179, 180};
    step.StatusText = chantext::kEnterStatus;
    step.TimeoutText = chantext::kParamEnterTimeout;
    step.Done = [&prm, paramSlot, dateSlot](const TMbSharedMemory&) {
        const TChanParamSlot params{WireToHost(prm.InRegs[kInFilter]), WireToHost(prm.InRegs[kInWord])};
        prm.Data->SetWord(paramSlot, params.ToSlot());
        // High register in the upper half: high 0x0001 and low 0x0002 give 0x00010002. WriteStep
        // splits the slot back the same way.
        prm.Data->SetWord(dateSlot,
                          uint32_t(WireToHost(prm.InRegs[kInDateHigh])) << 16 | WireToHost(prm.InRegs[kInDateLow]));
    };
    return step;
}

template <typename TRecord>
TChanStep WriteStep(const TChanLink& link, const TChanServicePrm<TRecord>& prm, int paramSlot, int dateSlot)
{
    TChanStep step;
    step.Request = [&prm, paramSlot, dateSlot](TMbSharedMemory& m) {
        const TChanParamSlot params = TChanParamSlot::FromSlot(prm.Data->Word(paramSlot));
        const uint32_t date = prm.Data->Word(dateSlot);
        PutPayloadWord(m, kFirstWord, HostToWire(params.FilterCode));
        PutPayloadWord(m, kFirstWord + 1, HostToWire(params.Word));
        PutPayloadWord(m, kFirstWord + 2, HostToWire(uint16_t(date >> 16)));
        PutPayloadWord(m, kFirstWord + 3, HostToWire(uint16_t(date)));
        PutPayloadWord(m, kPayloadEndIndex, kEndWord);
        PutPayloadWord(m, kPayloadStartIndex, kFirstWord);
        // Alternates the target: from 96 it becomes 97, from any other value 96. The target
        // therefore changes each time this request is made.
        m.Target = m.Target == kWrite ? kWriteAgain : kWrite;
    };
    step.Deadline = StepDeadline(link, 63, 200);
    step.Awaited = kWritten;
    step.Expected = {96, 97, 98, 100, 102, 104, 106, 108, 110};
    step.StatusText = chantext::kParamWriteStatus;
    step.TimeoutText = chantext::kWriteTimeout;
    return step;
}

// kind 0 KHT-7, 1 KWT-7: the two differ only in the slots, the dialog and the log entry.
template <typename TRecord>
int CfgChan(const TChanLink& link, TClbrLog& log, TChanServicePrm<TRecord> prm,
            const TChanCfgDialog<TChanServicePrm<TRecord>>& dialog, int kind, int paramSlot)
{
    // The date slot follows the parameter slot: 48 and 49 for KHT-7, 8 and 9 for KWT-7, matching
    // kKHT7SlotDate and kKWT7SlotDate.
    const int dateSlot = paramSlot + 1;
    TRecord record;
    // prm is this call's copy, so Data points at this call's record. The step lambdas capture prm
    // by reference, and all of them run before the return.
    prm.Data = &record;
    // The entry and the write end, when they time out, by the leave this driver ends with; the
    // block is owed it from the entry on.
    TOwedBlock owed(link, OwedLeave(prm.Slot, kind == 0 ? kTypeKHT7 : kTypeKWT7), 0);
    // No step has run yet, so nothing is owed on the line when the lock fails.
    if (!owed.Locked())
        return kChanLockFailed;
    const TChanLeave leave{kLeave, kLeft, StepDeadline(link, 6, 200), [&owed] { owed.Gone(); }};
    TChanStep enter = EnterStep(link, prm, paramSlot, dateSlot);
    enter.BlockLeave = leave;
    int result = RunChanStep(link, enter);
    if (result != kChanDone)
        return result;

    QString firstText, secondText;
    // The dialog gets firstText in every case. The leave below runs whether or not it is
    // confirmed, so Cancel still takes the block out of parameter mode.
    const bool confirmed = dialog(firstText, secondText, prm);
    if (confirmed) {
        TChanStep write = WriteStep(link, prm, paramSlot, dateSlot);
        write.BlockLeave = leave;
        result = RunChanStep(link, write);
        if (result != kChanDone)
            return result;
    }
    result = RunChanStep(link, LeaveStep(leave));
    if (result != kChanDone)
        return result;
    // A cancelled run returns kChanStopped only after a successful leave, and it writes no log
    // entry.
    if (!confirmed)
        return kChanStopped;
    log.LogCfgChan(kind, prm.Caption, firstText, secondText);
    return kChanDone;
}

} // namespace

// Kind 0 with the KHT-7 record's parameter slot 48.
int CfgChanKHT7(const TChanLink& link, TClbrLog& log, _TKHT7prm prm, const TChanCfgDialog<_TKHT7prm>& dialog)
{
    return CfgChan(link, log, std::move(prm), dialog, 0, 48);
}

int CfgChanKWT7(const TChanLink& link, TClbrLog& log, _TKWT7prm prm, const TChanCfgDialog<_TKWT7prm>& dialog)
{
    // Kind 1 with the KWT-7 record's parameter slot 8.
    return CfgChan(link, log, std::move(prm), dialog, 1, 8);
}

} // namespace service
