#include "app/service/clbrchan_drivers.h"

#include "app/service/clbr_texts.h"

namespace service {

namespace T = ClbrTexts;

namespace {

// What the two block kinds' calibration sequences differ in.
struct TClbrKind {
    int Entries;     // conversions read and written
    int IndexBits;   // width of the index in the channel bits
    int DateSlot;
    int DateEntry;   // the write that carries the calibration date
    bool Reselect;   // select the main input again before the dialog
    int (*SlotB)(int entry);
    int (*SlotC)(int entry);
};

const TClbrKind kKHT7 = {12, kKHT7IndexBits, 49, 3, false, [](int e) { return e; }, [](int e) { return 12 + e; }};
const TClbrKind kKWT7 = {2, kKWT7IndexBits, 9, 1, true, [](int e) { return 4 * e; }, [](int e) { return 4 * e + 1; }};

const std::vector<int32_t> kEnterStates = {160, 161, 162, 163, 164};
const std::vector<int32_t> kReadStates = {kReadEntryA, kReadEntryB, 168};
const std::vector<int32_t> kWriteStates = {96, 97, 98, 100, 102, 104, 106, 108, 110};
constexpr uint16_t kFirstDataWord = 1;
constexpr uint16_t kDataEnd = 5;
constexpr uint16_t kDataEndWithDate = 7;

// Both enter steps (and the re-selection of the input) wait I + 18t + 4201 ms: the worker's
// own pauses in this sequence alone outlast a shorter deadline.
TChanStep EnterStep(const TChanDriver& driver)
{
    return {true, driver.I() + 18 * driver.t() + 4201, kClbrReady, kEnterStates, -1, T::EnterStatus, T::EnterTimeout};
}

template <int N>
int RunClbrDriver(TChanDriver& driver, TChanSlots<N>& record, const TClbrKind& kind, const uint16_t* inRegs,
                  const std::function<bool()>& dialog, const std::function<void(const TChanSlots<N>& old)>& log)
{
    const auto channelBits = [&kind](TMbSharedMemory& memory, int index) {
        memory.Selection.Channel = WithChannelIndex(memory.Selection.Channel, index, kind.IndexBits);
    };

    // Enter calibration mode; the block reports the date of its last calibration.
    int result = driver.Run(EnterStep(driver), [](TMbSharedMemory& memory) { memory.Target = kEnterClbr; }, [&] {
        driver.ShowStatus(T::EnterStatus);
        return driver.Locked([&](TMbSharedMemory&) { record.SetWord(kind.DateSlot, InputPair(inRegs, 2)); });
    });
    if (result != kDriverDone)
        return result;

    // Read the conversions one by one: each report of state 169 brings the one asked for before.
    int n = 0;
    const TChanStep read{true, driver.I() + 9 * driver.t() + 200, kEntryRead, kReadStates, -1, T::EnterStatus,
                         T::EnterTimeout};
    result = driver.Run(
        read,
        [&](TMbSharedMemory& memory) {
            channelBits(memory, 0);
            memory.Target = kReadEntryA;
        },
        [&] {
            if (n == kind.Entries)
                return kDriverDone;
            driver.ShowStatus(T::EnterStatus);
            ++n;
            const int locked = driver.Locked([&](TMbSharedMemory& memory) {
                record.SetWord(kind.SlotC(n - 1), InputPair(inRegs, 2));
                record.SetWord(kind.SlotB(n - 1), InputPair(inRegs, 4));
                channelBits(memory, n);
                memory.Target = ToggledTarget(memory.Target, kReadEntryA, kReadEntryB);
            });
            if (locked != kDriverDone)
                return locked;
            const int left = driver.WaitLeaves(kEntryRead, T::EnterTimeout);
            return left == kDriverDone ? kStepAgain : left;
        });
    if (result != kDriverDone)
        return result;
    result = driver.WaitReaches(kEntryRead, T::EnterTimeout);
    if (result != kDriverDone)
        return result;
    const TChanSlots<N> old = record;

    if (kind.Reselect) {
        result = driver.Run(EnterStep(driver), [&](TMbSharedMemory& memory) {
            channelBits(memory, 0);
            memory.Target = kReselectInput;
        });
        if (result != kDriverDone)
            return result;
    }

    const bool confirmed = dialog();
    if (confirmed) {
        for (int i = 0; i < kind.Entries; ++i) {
            const uint16_t end = i == kind.DateEntry ? kDataEndWithDate : kDataEnd;
            const TChanStep write{false,
                                  driver.I() + 3 * driver.t() * (4 * (end - kFirstDataWord) + 5) + 200,
                                  kEntryWritten,
                                  kWriteStates,
                                  kEntryWritten,
                                  T::WriteStatus,
                                  T::WriteTimeout};
            result = driver.Run(write, [&](TMbSharedMemory& memory) {
                PutPayloadRange(memory, end, kFirstDataWord);
                PutPayload32(memory, 2, record.Word(kind.SlotC(i)));
                PutPayload32(memory, 6, record.Word(kind.SlotB(i)));
                if (i == kind.DateEntry)
                    PutPayload32(memory, 10, record.Word(kind.DateSlot));
                channelBits(memory, i);
                memory.Target = memory.Target == kWriteEntryA ? kWriteEntryB : kWriteEntryA;
            });
            if (result != kDriverDone)
                return result;
        }
    }

    const TChanStep leave{false, driver.I() + 9 * driver.t() + 200, kClbrLeft, {kLeaveClbr}, -1, T::LeaveStatus,
                          T::LeaveTimeout};
    result = driver.Run(leave, [](TMbSharedMemory& memory) { memory.Target = kLeaveClbr; });
    if (result != kDriverDone)
        return result;
    if (!confirmed)
        return kDriverStopped;
    log(old);
    return kDriverDone;
}

} // namespace

int ClbrChanKHT7(TChanDriver& driver, _TKHT7prm prm, const TKHT7Dialog& dialog, const TKHT7Log& log)
{
    TKHT7ChanRecord record;
    prm.Data = &record;
    return RunClbrDriver<TKHT7ChanRecord::Count>(
        driver, record, kKHT7, prm.InRegs, [&] { return dialog(prm); },
        [&](const TKHT7ChanRecord& old) { log(old, prm); });
}

int ClbrChanKWT7(TChanDriver& driver, _TKWT7prm prm, const TKWT7Dialog& dialog, const TKWT7Log& log)
{
    TKWT7ChanRecord record;
    prm.Data = &record;
    return RunClbrDriver<TKWT7ChanRecord::Count>(
        driver, record, kKWT7, prm.InRegs, [&] { return dialog(prm); },
        [&](const TKWT7ChanRecord& old) { log(old, prm); });
}

} // namespace service
