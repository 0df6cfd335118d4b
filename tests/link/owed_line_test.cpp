// What the program keeps for a line in its settings: a channel operation's record, the set-points
// a KAN-3 scan drove, what the user's own write drops, what a later operation may not replace,
// and the records a port to the same configuration takes over from another.
#include "app/link/mbfunc.h"
#include "app/link/owed_line.h"
#include "platform/settings_store.h"
#include "tests/settings_root.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kKan3 = 38, kKht7 = 42;

TMbLineStatus Configuration(uint16_t typeAt15)
{
    TMbLineStatus status{};
    status.Types[15] = HostToWire(typeAt15);
    return status;
}

class OwedLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(settings.IsValid()); }
    TestSettingsRoot settings;
};

TEST_F(OwedLineTest, AKan3RecordKeepsTheValueFromBeforeAndTheLastTwoSetPointsDriven)
{
    TOwedLine line(QStringLiteral("COM1-1"));
    EXPECT_EQ(line.OweLeave(OwedLeave(5, kKan3, 1234)).SetPoint, 1234);
    for (const uint16_t driven : {760, 760, 1141, 2000})
        line.Drove(5, driven);
    // A later calibration reads what the first one left: the value owed from before stays.
    const TOwedLeave later = line.OweLeave(OwedLeave(5, kKan3, 2000));
    EXPECT_EQ(later.SetPoint, 1234);
    EXPECT_EQ(later.Driven, (std::vector<uint16_t>{2000, 1141}));
    EXPECT_EQ(TOwedLine(QStringLiteral("COM1-1")).Leaves(), std::vector<TOwedLeave>{later});

    // The user sets AOUT8: the leave alone is still owed.
    line.DropSetPoint(5);
    const std::vector<TOwedLeave> kept = line.Leaves();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].SetPoint);
    EXPECT_TRUE(kept[0].Driven.empty());
    // A block without a set-point record drives nothing into it.
    line.Drove(5, 300);
    EXPECT_TRUE(line.Leaves()[0].Driven.empty());

    // Given back: nothing of the line stays in the settings.
    line.Settle(5);
    EXPECT_TRUE(line.Leaves().empty());
    EXPECT_FALSE(platform::SettingsStore().sectionExists(QStringLiteral("Owed\\COM1-1")));
}

TEST_F(OwedLineTest, APortToTheSameConfigurationTakesTheOthersRecordsOver)
{
    TOwedLine tcp(QStringLiteral("TCP-10.77.0.1"));
    tcp.Read0881(0x1234, Configuration(0));
    tcp.OweLeave(OwedLeave(5, kKan3, 1234));
    TOwedLine other(QStringLiteral("TCP-10.77.0.2"));
    other.Read0881(0x4321, Configuration(kKht7));
    other.OweLeave(OwedLeave(2, kKht7));

    // Another configuration: nothing taken over, and what is kept elsewhere is told.
    TOwedLine com(QStringLiteral("COM1-1"));
    EXPECT_EQ(com.Read0881(kServiceValue0881, Configuration(34)), kServiceValue0881);
    EXPECT_TRUE(com.OwnValueUnknown());
    EXPECT_TRUE(com.Leaves().empty());
    const std::vector<TOwedElsewhere> elsewhere = com.KeptElsewhere();
    ASSERT_EQ(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere[0].Line, QStringLiteral("TCP-10.77.0.1"));
    EXPECT_TRUE(elsewhere[0].Reg0881);
    EXPECT_EQ(elsewhere[0].Slots, std::vector<int>{5});

    // The same configuration: the block's own value and its blocks' records are this port's now.
    EXPECT_EQ(com.Read0881(kServiceValue0881, Configuration(0)), 0x1234);
    EXPECT_FALSE(com.OwnValueUnknown());
    ASSERT_EQ(com.Leaves().size(), 1u);
    EXPECT_EQ(com.Leaves()[0].SetPoint, 1234);
    EXPECT_FALSE(tcp.Owed0881());
    EXPECT_TRUE(tcp.Leaves().empty());
    EXPECT_EQ(other.Owed0881(), 0x4321);

    // A value of the block's own read over a port replaces whatever was taken over.
    EXPECT_EQ(com.Read0881(0x5555, Configuration(0)), 0x5555);
    EXPECT_EQ(com.Owed0881(), 0x5555);
}

} // namespace
