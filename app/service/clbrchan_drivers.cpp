#include "app/service/clbrchan_drivers.h"

#include <cstring>

#include "app/service/chanservice_exchange.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_owed.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"

namespace service {

namespace T = ClbrTexts;

namespace {

// What the two block kinds' calibration sequences differ in.
struct TClbrKind {
    uint16_t Type;   // the block's type code
    int Entries;     // conversions read and written
    int IndexBits;   // width of the index in the channel bits
    int DateSlot;
    int DateEntry;   // the write that carries the calibration date
    bool Reselect;   // select the main input again before the dialog
    int (*SlotB)(int entry);
    int (*SlotC)(int entry);
};

const TClbrKind kKHT7 = {kTypeKHT7, 12, kKHT7IndexBits, 49, 3, false, [](int e) { return e; }, [](int e) { return 12 + e; }};
const TClbrKind kKWT7 = {kTypeKWT7, 2, kKWT7IndexBits, 9, 1, true, [](int e) { return 4 * e; }, [](int e) { return 4 * e + 1; }};

const std::vector<int32_t> kEnterStates = {160, 161, 162, 163, 164};
const std::vector<int32_t> kReadStates = {kReadEntryA, kReadEntryB, 168};
const std::vector<int32_t> kWriteStates = {96, 97, 98, 100, 102, 104, 106, 108, 110};
constexpr uint16_t kFirstDataWord = 1;
constexpr uint16_t kDataEnd = 5;
constexpr uint16_t kDataEndWithDate = 7;
constexpr int kPayloadEndByte = 40;
constexpr int kPayloadStartByte = 42;

// Data words go out big-endian from word 1 on; the end and start words (20 and 21) are host order.
void PutPayload32(TMbSharedMemory& memory, int firstByte, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(memory.Payload + firstByte, bytes, sizeof bytes);
}

void PutPayloadRange(TMbSharedMemory& memory, uint16_t end, uint16_t start)
{
    std::memcpy(memory.Payload + kPayloadEndByte, &end, sizeof end);
    std::memcpy(memory.Payload + kPayloadStartByte, &start, sizeof start);
}

// The entry into calibration mode and the re-selection of the main input wait
// I + 18t + 4201 ms: the worker's own pauses in this sequence outlast a shorter deadline.
TChanStep EnterStep(const TChanLink& link, const TChanLeave& leave)
{
    TChanStep step;
    step.BlockLeave = leave;
    step.LinkCheck = true;
    step.Deadline = StepDeadline(link, 18, 4201);
    step.Awaited = kClbrReady;
    step.Expected = kEnterStates;
    step.StatusText = chantext::kEnterStatus;
    step.TimeoutText = T::EnterTimeout;
    return step;
}

template <int N>
int RunClbrDriver(const TChanLink& link, TChanSlots<N>& record, const TClbrKind& kind, int slot,
                  const uint16_t* inRegs, const std::function<bool()>& dialog,
                  const std::function<void(const TChanSlots<N>& old)>& log)
{
    const auto channelBits = [&kind](TMbSharedMemory& memory, int index) {
        memory.Selection.Channel = WithChannelIndex(memory.Selection.Channel, index, kind.IndexBits);
    };

    // Every step from the entry on ends, when it times out, by the leave this driver ends with;
    // the block is owed it from the entry on.
    TOwedBlock owed(link, OwedLeave(slot, kind.Type), 0);
    if (!owed.Locked())
        return kChanLockFailed;
    const TChanLeave leave{kLeaveClbr, kClbrLeft, StepDeadline(link, 9, 200), [&owed] { owed.Gone(); }};

    // Enter calibration mode; the block reports the date of its last calibration.
    TChanStep enter = EnterStep(link, leave);
    enter.Entry = true;
    enter.Request = [](TMbSharedMemory& memory) { memory.Target = kEnterClbr; };
    enter.Done = [&](const TMbSharedMemory&) {
        link.ShowStatus(chantext::kEnterStatus);
        record.SetWord(kind.DateSlot, InputPair(inRegs, 2));
    };
    int result = RunChanStep(link, enter);
    if (result != kChanDone)
        return result;

    // Read the conversions: each report of state 169 brings the one asked for before, and the
    // next is asked for; the last request leaves the index one past the last entry.
    for (int n = 0; n <= kind.Entries; ++n) {
        TChanStep read;
        read.BlockLeave = leave;
        read.LinkCheck = n == 0;
        read.LeaveState = n == 0 ? -1 : kEntryRead;
        read.Deadline = StepDeadline(link, 9, 200);
        read.Awaited = kEntryRead;
        read.Expected = kReadStates;
        read.StatusText = chantext::kEnterStatus;
        read.TimeoutText = T::EnterTimeout;
        read.Request = [&](TMbSharedMemory& memory) {
            channelBits(memory, n);
            memory.Target = n == 0 ? kReadEntryA : ToggledTarget(memory.Target, kReadEntryA, kReadEntryB);
        };
        if (n < kind.Entries) {
            read.Done = [&](const TMbSharedMemory&) {
                link.ShowStatus(chantext::kEnterStatus);
                record.SetWord(kind.SlotC(n), InputPair(inRegs, 2));
                record.SetWord(kind.SlotB(n), InputPair(inRegs, 4));
            };
        }
        result = RunChanStep(link, read);
        if (result != kChanDone)
            return result;
    }
    const TChanSlots<N> old = record;

    if (kind.Reselect) {
        TChanStep reselect = EnterStep(link, leave);
        reselect.Request = [&](TMbSharedMemory& memory) {
            channelBits(memory, 0);
            memory.Target = kReselectInput;
        };
        result = RunChanStep(link, reselect);
        if (result != kChanDone)
            return result;
    }

    const bool confirmed = dialog();
    for (int i = 0; confirmed && i < kind.Entries; ++i) {
        const uint16_t end = i == kind.DateEntry ? kDataEndWithDate : kDataEnd;
        TChanStep write;
        write.BlockLeave = leave;
        write.LeaveState = kEntryWritten;
        write.Deadline = StepDeadline(link, 3 * (4 * (end - kFirstDataWord) + 5), 200);
        write.Awaited = kEntryWritten;
        write.Expected = kWriteStates;
        write.StatusText = T::WriteStatus;
        write.TimeoutText = chantext::kWriteTimeout;
        write.Request = [&](TMbSharedMemory& memory) {
            PutPayloadRange(memory, end, kFirstDataWord);
            PutPayload32(memory, 2, record.Word(kind.SlotC(i)));
            PutPayload32(memory, 6, record.Word(kind.SlotB(i)));
            if (i == kind.DateEntry)
                PutPayload32(memory, 10, record.Word(kind.DateSlot));
            channelBits(memory, i);
            memory.Target = memory.Target == kWriteEntryA ? kWriteEntryB : kWriteEntryA;
        };
        result = RunChanStep(link, write);
        if (result != kChanDone)
            return result;
    }

    result = RunChanStep(link, LeaveStep(leave));
    if (result != kChanDone)
        return result;
    if (!confirmed)
        return kChanStopped;
    log(old);
    return kChanDone;
}

} // namespace

int ClbrChanKHT7(const TChanLink& link, _TKHT7prm prm, const TKHT7Dialog& dialog, const TKHT7Log& log)
{
    TKHT7ChanRecord record;
    prm.Data = &record;
    return RunClbrDriver<TKHT7ChanRecord::Count>(
        link, record, kKHT7, prm.Slot, prm.InRegs, [&] { return dialog(prm); },
        [&](const TKHT7ChanRecord& old) { log(old, prm); });
}

int ClbrChanKWT7(const TChanLink& link, _TKWT7prm prm, const TKWT7Dialog& dialog, const TKWT7Log& log)
{
    TKWT7ChanRecord record;
    prm.Data = &record;
    return RunClbrDriver<TKWT7ChanRecord::Count>(
        link, record, kKWT7, prm.Slot, prm.InRegs, [&] { return dialog(prm); },
        [&](const TKWT7ChanRecord& old) { log(old, prm); });
}

} // namespace service
