// Range switches of a KHT-7 channel against a stand-in block that answers the read target.
#include <gtest/gtest.h>

#include <vector>

#include "app/service/kht7_range.h"
#include "tests/service/standin_block.h"

namespace {

using namespace service;

// The fixture points the exchange at fresh shared memory and records requested waits instead of
// sleeping, so the 2000 ms pause after a switch costs nothing.
class KHT7Range : public testing::Test {
protected:
    void SetUp() override
    {
        exchange.Memory = &memory;
        // The count of 1 out of 1 lets the switch take its lock at once, unless a test makes the
        // next wait fail.
        exchange.Semaphore = platform::createSemaphore("kht7-range-test", 1, 1);
        waits.clear();
        exchange.Wait = [this](int ms) { waits.push_back(ms); };
        memory.State = kEntryRead;
        memory.Target = kReadEntryA;
        // After the switch to entry 5 every case expects 0x42 | 0x14 = 0x56: bits 1 and 6 survive,
        // and bits 2 to 5 go from 12 to 5.
        memory.Selection.Channel = 0x42 | (12 << 2);  // channel 2, range bits 12, a bit above
    }

    TMbSharedMemory memory{};
    TChanExchange exchange;
    std::vector<int> waits;
};

TEST_F(KHT7Range, Outcomes)
{
    struct Case {
        const char* name;
        Block block;
        int32_t state;  // before the switch
        TRangeSwitch result;
        const char* message;
    };
    const Case cases[] = {
        {"answers", Block::Answers, kEntryRead, TRangeSwitch::Done, ""},
        {"wrong state", Block::Answers, kClbrReady, TRangeSwitch::BadState,
         "Ошибка текущего режима канала карты. Невозможно переключить диапазон."},
        {"stays", Block::StaysInRangeSet, kEntryRead, TRangeSwitch::Code1,
         " Невозможно переключить диапазон. Код ошибки 1."},
        {"never reports", Block::NeverReports, kEntryRead, TRangeSwitch::Code2,
         " Невозможно переключить диапазон. Код ошибки 2."},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, giving fresh memory, a new semaphore and an empty wait
        // list; the framework has already run it once before the loop.
        SetUp();
        memory.State = c.state;
        StandInWorker worker(exchange, c.block);
        EXPECT_EQ(SwitchKHT7Range(worker.Exchange(), 5), c.result) << c.name;
        EXPECT_EQ(RangeSwitchMessage(c.result), c.message) << c.name;
        // The entry goes into bits 2 to 5, the rest of the channel word is kept; the target toggles.
        EXPECT_EQ(memory.Selection.Channel, 0x42 | (5 << 2)) << c.name;
        EXPECT_EQ(memory.Target, kReadEntryB) << c.name;
        // Only Done records a wait. The channel word and target checks above hold for every case,
        // BadState included.
        EXPECT_EQ(waits, c.result == TRangeSwitch::Done ? std::vector<int>{2000} : std::vector<int>{}) << c.name;
    }
}

TEST_F(KHT7Range, RefusalsAndLockFailure)
{
    // Entries 12 and -1 fall outside 0 to 11 and are refused with the target left as it was.
    EXPECT_EQ(SwitchKHT7Range(exchange, 12), TRangeSwitch::Refused);
    EXPECT_EQ(SwitchKHT7Range(exchange, -1), TRangeSwitch::Refused);
    EXPECT_EQ(memory.Target, kReadEntryA);
    platform::failNextWait();
    EXPECT_EQ(SwitchKHT7Range(exchange, 1), TRangeSwitch::LockFailed);
    EXPECT_EQ(RangeSwitchMessage(TRangeSwitch::LockFailed), "Semaphoe TimeOut Невозможно переключить диапазон.");
    EXPECT_EQ(memory.Target, kReadEntryA);
}

TEST(ChannelBits, IndexBitsAndTargetToggle)
{
    // 12 << 2 is 0x30; with the KHT-7 mask, bits 0 and 1 of the old word stay.
    EXPECT_EQ(WithChannelIndex(0x3, 12, kKHT7IndexBits), 0x3 | 0x30);
    EXPECT_EQ(WithChannelIndex(0x3F, 0, kKHT7IndexBits), 0x3);
    // 17 masked to 4 bits is 1, giving 0x04, and bit 8 of 0x103 is untouched.
    EXPECT_EQ(WithChannelIndex(0x103, 17, kKHT7IndexBits), 0x103 | 0x04);  // masked to 4 bits
    // Here 0x3F keeps 0x23, so the KWT-7 mask spans only bits 2 to 4.
    EXPECT_EQ(WithChannelIndex(0x3F, 1, kKWT7IndexBits), 0x23 | 0x04);    // bit 5 kept
    EXPECT_EQ(ToggledTarget(166, 166, 167), 167);
    EXPECT_EQ(ToggledTarget(167, 166, 167), 166);
    // A value outside the pair, 48 here, goes to the first of the pair.
    EXPECT_EQ(ToggledTarget(48, 166, 167), 166);
}

} // namespace
