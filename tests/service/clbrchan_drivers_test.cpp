// The KHT-7 and KWT-7 calibration drivers against a stand-in worker that runs the block's
// side of the calibration sequences at the level of the exchange record.
#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <vector>

#include "app/link/mbsharedmemory.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbrchan_drivers.h"
#include "tests/qt_printers.h"
#include "tests/service/standin_block.h"

namespace {

using namespace service;

// The channel's input registers begin at this index of the record's registers: Prm points the
// driver's InRegs here and its OutRegs ten further on, and SetPair writes the block's answers
// relative to it.
constexpr int kInStart = 40;

uint32_t ReadC(int entry) { return 0xC0000000u | uint32_t(entry); }
uint32_t ReadB(int entry) { return 0xB0000000u | uint32_t(entry); }
constexpr uint32_t kBlockDate = 0x5A2B1C3Du;

// Joins four payload bytes, most significant first, into one word: bytes 12 34 56 78 give
// 0x12345678. A write's C, B and date are taken from bytes 2, 6 and 10.
uint32_t Payload32(const TMbSharedMemory& memory, int firstByte)
{
    const uint8_t* b = memory.Payload + firstByte;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// One write sequence the block went through.
struct Written {
    int index;      // channel bits above the channel number
    uint16_t start, end;
    uint32_t c, b, date;
};

// The block's side of the calibration sequences. What it went through is read by the driver's
// thread between the stand-in's turns.
class StandInBlock {
public:
    // indexMask_ keeps indexBits low bits, so 4 bits give 0xF. leaveAnswer is what a request to
    // leave calibration returns; the time-out test passes 0xAB so the block never reports leaving.
    // thread_ calls React for each request the driver posts.
    StandInBlock(TChanExchange& exchange, int indexBits, int32_t leaveAnswer = kClbrLeft)
        : indexMask_((1 << indexBits) - 1), leaveAnswer_(leaveAnswer),
          thread_(exchange, [this](TMbSharedMemory& m) { return React(m); })
    {
    }
    platform::NamedSemaphore* Lock() const { return thread_.Lock(); }
    const std::vector<Written>& Writes() const { return writes_; }
    const std::vector<int32_t>& Targets() const { return targets_; }

private:
    // Takes the entry index from the selection's channel bits above the low two, notes each
    // target, sets State to the step's intermediate value and returns the state the driver awaits.
    // Any other target is answered with -1. With Channel 0x42 and 4 index bits, the index is (0x42
    // >> 2) & 0xF = 0.
    int32_t React(TMbSharedMemory& m)
    {
        const int index = (m.Selection.Channel >> 2) & indexMask_;
        targets_.push_back(m.Target);
        switch (m.Target) {
        case kEnterClbr:
            m.State = 162;
            SetPair(m, 2, kBlockDate);
            return kClbrReady;
        case kReselectInput:
            m.State = 164;
            return kClbrReady;
        case kReadEntryA:
        case kReadEntryB:
            m.State = 168;
            SetPair(m, 2, ReadC(index));
            SetPair(m, 4, ReadB(index));
            return kEntryRead;
        case kWriteEntryA:
        case kWriteEntryB: {
            // end and start come from payload bytes 40 and 42 in host byte order, while the three
            // words are read most significant byte first.
            uint16_t end, start;
            std::memcpy(&end, m.Payload + 40, 2);
            std::memcpy(&start, m.Payload + 42, 2);
            writes_.push_back({index, start, end, Payload32(m, 2), Payload32(m, 6), Payload32(m, 10)});
            m.State = 104;
            return kEntryWritten;
        }
        case kLeaveClbr:
            m.State = kLeaveClbr;
            return leaveAnswer_;
        default:
            return -1;
        }
    }
    // The high half goes to register kInStart + k and the low half to the next one, each through
    // HostToWire. A k of 2 gives the C pair and a k of 4 gives the B pair.
    static void SetPair(TMbSharedMemory& m, int k, uint32_t value)
    {
        m.Regs[kInStart + k] = HostToWire(uint16_t(value >> 16));
        m.Regs[kInStart + k + 1] = HostToWire(uint16_t(value));
    }

    int indexMask_;
    int32_t leaveAnswer_;
    std::vector<Written> writes_;
    std::vector<int32_t> targets_;
    StandInThread thread_;  // last: it starts on the members above and is stopped first
};

class ClbrDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // memory is MbSharedMemory itself, so each test starts from a zeroed record.
        MbSharedMemory = {};
        exchange.Memory = &memory;
        exchange.Semaphore = platform::createSemaphore("clbr-driver-test", 1, 1);
        mutex = platform::createMutex("clbr-driver-test-bus", false);
        // Calibration starts from state and target 48, which the time-out test expects to find
        // again afterwards.
        memory.State = memory.Target = 48;
        // Bit 0x40 lies above the index bits, so a test can check that the driver's reselects
        // leave it alone.
        memory.Selection.Channel = 2 | 0x40;  // channel 2 and a bit above the index bits
    }
    // t and i become TimeUnit and TimerInterval; the time-out test passes zero for both. Status
    // texts and error boxes are collected for the tests to check.
    TChanLink Driver(platform::NamedSemaphore* lock, int t = 1, int i = 300)
    {
        TChanLink link;
        link.Semaphore = lock;
        link.Mutex = mutex.get();
        link.TimeUnit = t;
        link.TimerInterval = i;
        link.ShowStatus = [this](const QString& text) { statuses << text; };
        link.ShowError = [this](const QString& text) { errors << text; };
        link.Sleep = [](int) {};
        return link;
    }
    template <typename TPrm> TPrm Prm()
    {
        TPrm prm;
        prm.Caption = QStringLiteral("Блок 1, Вход 3");
        prm.Slot = 1;
        prm.InRegs = &memory.Regs[kInStart];
        prm.OutRegs = &memory.Regs[kInStart + 10];
        prm.ErrorCount = &memory.ErrorCount;
        prm.ExceptionReply = &memory.ExceptionReply;
        prm.SlotFault = &memory.SlotFault[1];
        return prm;
    }
    // Uses the same extraction as React, so a test sees the entry index the driver last selected.
    int Index(int bits) const { return (memory.Selection.Channel >> 2) & ((1 << bits) - 1); }

    // The drivers work on the process's exchange record.
    TMbSharedMemory& memory = MbSharedMemory;
    TChanExchange exchange;
    std::shared_ptr<platform::NamedMutex> mutex;
    QStringList statuses, errors;
};

TEST_F(ClbrDriver, KHT7ReadsTwelveEntriesAndWritesTheConfirmedOnes)
{
    StandInBlock block(exchange, kKHT7IndexBits);
    TChanLink driver = Driver(block.Lock());
    int logged = 0;
    // In the record, B of entry e is word e, C is word 12 + e and the date is word 49. The dialog
    // checks what was read, then replaces every word, so the writes show the new values.
    const int result = ClbrChanKHT7(
        driver, Prm<_TKHT7prm>(),
        [&](const _TKHT7prm& prm) {
            // The read loop leaves range index 12 behind.
            EXPECT_EQ(Index(kKHT7IndexBits), 12);
            // After the reselects the low channel bits (2) and bit 0x40 are still as SetUp left
            // them.
            EXPECT_EQ(memory.Selection.Channel & 0x43, 0x42);
            for (int e = 0; e < 12; ++e) {
                EXPECT_EQ(prm.Data->Word(12 + e), ReadC(e)) << e;
                EXPECT_EQ(prm.Data->Word(e), ReadB(e)) << e;
                prm.Data->SetWord(e, 0x100 + uint32_t(e));
                prm.Data->SetWord(12 + e, 0x200 + uint32_t(e));
            }
            EXPECT_EQ(prm.Data->Word(49), kBlockDate);
            prm.Data->SetWord(49, 0x11223344);
            return true;
        },
        [&](const TKHT7ChanRecord& old, const _TKHT7prm& prm) {
            ++logged;
            EXPECT_EQ(old.Word(3), ReadB(3));
            EXPECT_EQ(prm.Data->Word(3), 0x103u);
            EXPECT_EQ(prm.Caption, "Блок 1, Вход 3");
        });
    EXPECT_EQ(result, kChanDone);
    EXPECT_EQ(logged, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    const std::vector<Written> writes = block.Writes();
    // Each of the twelve entries is written once, in order, with start 1.
    ASSERT_EQ(writes.size(), 12u);
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(writes[size_t(e)].index, e);
        EXPECT_EQ(writes[size_t(e)].c, 0x200u + uint32_t(e));
        EXPECT_EQ(writes[size_t(e)].b, 0x100u + uint32_t(e));
        EXPECT_EQ(writes[size_t(e)].start, 1);
        // The calibration date goes with entry 3 only.
        EXPECT_EQ(writes[size_t(e)].end, e == 3 ? 7 : 5);
    }
    EXPECT_EQ(writes[3].date, 0x11223344u);
    EXPECT_EQ(memory.State, kClbrLeft);
    EXPECT_TRUE(statuses.contains("Чтение конфигурации и переход в режим калибровки"));
}

TEST_F(ClbrDriver, CancelLeavesCalibrationModeWithoutWritingOrLogging)
{
    StandInBlock block(exchange, kKHT7IndexBits);
    TChanLink driver = Driver(block.Lock());
    // A dialog that returns false stops the calibration: nothing is written, nothing is logged and
    // the last request is the one to leave calibration.
    const int result = ClbrChanKHT7(
        driver, Prm<_TKHT7prm>(), [](const _TKHT7prm&) { return false; },
        [](const TKHT7ChanRecord&, const _TKHT7prm&) { ADD_FAILURE() << "logged"; });
    EXPECT_EQ(result, kChanStopped);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString() << statuses.join("|").toStdString();
    EXPECT_TRUE(block.Writes().empty());
    EXPECT_EQ(block.Targets().back(), kLeaveClbr);
    EXPECT_EQ(memory.State, kClbrLeft);
}

// The dialog sees KWT-7 entry 0 in words 0 and 1 and entry 1 in words 4 and 5, B before C, with
// the date in word 9. Only entry 1 carries the date, and its end is 7.
TEST_F(ClbrDriver, KWT7ReselectsTheMainInputBeforeTheDialog)
{
    StandInBlock block(exchange, kKWT7IndexBits);
    TChanLink driver = Driver(block.Lock());
    int logged = 0;
    const int result = ClbrChanKWT7(
        driver, Prm<_TKWT7prm>(),
        [&](const _TKWT7prm& prm) {
            EXPECT_EQ(Index(kKWT7IndexBits), 0);
            EXPECT_EQ(memory.State, kClbrReady);
            EXPECT_EQ(block.Targets().back(), kReselectInput);
            EXPECT_EQ(prm.Data->Word(0), ReadB(0));
            EXPECT_EQ(prm.Data->Word(1), ReadC(0));
            EXPECT_EQ(prm.Data->Word(4), ReadB(1));
            EXPECT_EQ(prm.Data->Word(5), ReadC(1));
            EXPECT_EQ(prm.Data->Word(9), kBlockDate);
            prm.Data->SetWord(4, 0xAAAA);
            prm.Data->SetWord(9, 0x55667788);
            return true;
        },
        [&](const TKWT7ChanRecord& old, const _TKWT7prm&) {
            ++logged;
            EXPECT_EQ(old.Word(4), ReadB(1));
        });
    EXPECT_EQ(result, kChanDone);
    EXPECT_EQ(logged, 1);
    const std::vector<Written> writes = block.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].end, 5);
    EXPECT_EQ(writes[1].index, 1);
    EXPECT_EQ(writes[1].b, 0xAAAAu);
    EXPECT_EQ(writes[1].c, ReadC(1));
    EXPECT_EQ(writes[1].end, 7);
    EXPECT_EQ(writes[1].date, 0x55667788u);
}

// With 0xAB as the answer to leave, the driver runs out of time, shows the unknown code as a
// status and puts state and target back to 48.
TEST_F(ClbrDriver, TimeOutForcesBlockPolling)
{
    // The block never reports the working mode again.
    StandInBlock block(exchange, kKHT7IndexBits, 0xAB);
    TChanLink driver = Driver(block.Lock(), 0, 0);
    const int result = ClbrChanKHT7(
        driver, Prm<_TKHT7prm>(), [](const _TKHT7prm&) { return false; }, {});
    EXPECT_EQ(result, kChanStopped);
    EXPECT_EQ(errors, QStringList{"Таймаут выхода из режима калибровки блока. Возможно, режим блока не является рабочим."});
    EXPECT_TRUE(statuses.contains("Неизвестно! (0xAB)"));
    EXPECT_EQ(memory.State, 48);
    EXPECT_EQ(memory.Target, 48);
}

TEST_F(ClbrDriver, UnhealthyLinkAndLockFailure)
{
    TChanLink driver = Driver(exchange.Semaphore.get());
    const auto dialog = [](const _TKWT7prm&) { return true; };
    memory.ErrorCount = 4;
    EXPECT_EQ(ClbrChanKWT7(driver, Prm<_TKWT7prm>(), dialog, {}), kChanLinkFailed);
    memory.ErrorCount = 0;
    memory.ExceptionReply = 1;
    EXPECT_EQ(ClbrChanKWT7(driver, Prm<_TKWT7prm>(), dialog, {}), kChanLinkFailed);
    memory.ExceptionReply = 0;
    EXPECT_EQ(memory.Target, 48);  // nothing was asked of the worker
    platform::failNextWait();
    EXPECT_EQ(ClbrChanKWT7(driver, Prm<_TKWT7prm>(), dialog, {}), kChanLockFailed);
}

} // namespace
