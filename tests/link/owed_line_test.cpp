// What the program keeps for a line in its settings: a channel operation's record, the set-points
// a KAN-3 scan drove and what its inputs showed, what the user's own write drops, what a later
// operation may not replace, and the records of another line of the same configuration, which stay
// with that line until the user moves them.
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

TEST_F(OwedLineTest, AKan3RecordKeepsTheValueFromBeforeTheLastTwoSetPointsDrivenAndTheScan)
{
    TOwedLine line(QStringLiteral("COM1-1"));
    EXPECT_EQ(line.OweLeave(OwedLeave(5, kKan3, 1234)).SetPoint, 1234);
    const TScanView scan = {0xBFC0, 0, 0x3F80, 0, 0, 0, 0x3F80, 0};
    line.Scanned(5, scan);
    for (const uint16_t driven : {760, 760, 1141, 2000})
        line.Drove(5, driven);
    EXPECT_EQ(TOwedLine(QStringLiteral("COM1-1")).Leaves()[0].Scan, scan);
    // A later calibration reads what the first one left: the value owed from before stays; what it
    // scans is its own.
    const TOwedLeave later = line.OweLeave(OwedLeave(5, kKan3, 2000));
    EXPECT_EQ(later.SetPoint, 1234);
    EXPECT_EQ(later.Driven, (std::vector<uint16_t>{2000, 1141}));
    EXPECT_FALSE(later.Scan);
    line.Scanned(5, scan);
    EXPECT_EQ(TOwedLine(QStringLiteral("COM1-1")).Leaves()[0].Scan, scan);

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
    // Nothing is kept for a position without a record.
    line.Scanned(5, scan);
    EXPECT_TRUE(line.Leaves().empty());
}

// Every cabinet built to one drawing reports the same configuration: another line's records are
// listed, never taken, until the user moves them here.
TEST_F(OwedLineTest, RecordsStayWithTheirLineUntilTheUserMovesThem)
{
    TOwedLine tcp(QStringLiteral("TCP-10.77.0.1"));
    tcp.Read0881(0x1234, Configuration(0));
    tcp.OweLeave(OwedLeave(5, kKan3, 1234));
    TOwedLine other(QStringLiteral("TCP-10.77.0.2"));
    other.Read0881(0x4321, Configuration(kKht7));
    other.OweLeave(OwedLeave(2, kKht7));

    // Another configuration: nothing of the same, and what is kept elsewhere is told.
    TOwedLine com(QStringLiteral("COM1-1"));
    EXPECT_EQ(com.Read0881(kServiceValue0881, Configuration(34)), kServiceValue0881);
    EXPECT_TRUE(com.OwnValueUnknown());
    EXPECT_TRUE(com.SameConfiguration().empty());
    const std::vector<TOwedElsewhere> elsewhere = com.KeptElsewhere();
    ASSERT_EQ(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere[0].Line, QStringLiteral("TCP-10.77.0.1"));
    EXPECT_EQ(elsewhere[0].Reg0881, 0x1234);
    EXPECT_EQ(elsewhere[0].Leaves, tcp.Leaves());

    // The same configuration: listed, and the leave still writes back what the block holds.
    EXPECT_EQ(com.Read0881(kServiceValue0881, Configuration(0)), kServiceValue0881);
    EXPECT_TRUE(com.OwnValueUnknown());
    EXPECT_EQ(com.Leave0881(), kServiceValue0881);
    const std::vector<TOwedElsewhere> same = com.SameConfiguration();
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].Line, QStringLiteral("TCP-10.77.0.1"));
    EXPECT_TRUE(com.Leaves().empty());
    EXPECT_EQ(tcp.Owed0881(), 0x1234);
    EXPECT_EQ(tcp.Leaves().size(), 1u);

    // Moved on the user's word: the block's own value and its blocks' records are this line's now.
    com.MoveHere(same[0].Line);
    EXPECT_EQ(com.Leave0881(), 0x1234);
    EXPECT_FALSE(com.OwnValueUnknown());
    ASSERT_EQ(com.Leaves().size(), 1u);
    EXPECT_EQ(com.Leaves()[0].SetPoint, 1234);
    EXPECT_FALSE(tcp.Owed0881());
    EXPECT_TRUE(tcp.Leaves().empty());
    EXPECT_EQ(other.Owed0881(), 0x4321);
    EXPECT_TRUE(com.SameConfiguration().empty());

    // A value of the block's own read over a port replaces whatever was moved; moved records
    // never replace what a line keeps already.
    EXPECT_EQ(com.Read0881(0x5555, Configuration(0)), 0x5555);
    EXPECT_EQ(com.Owed0881(), 0x5555);
    TOwedLine fourth(QStringLiteral("COM2-1"));
    fourth.Read0881(0x7777, Configuration(0));
    fourth.OweLeave(OwedLeave(5, kKan3, 999));
    com.MoveHere(QStringLiteral("COM2-1"));
    EXPECT_EQ(com.Leave0881(), 0x5555);
    EXPECT_EQ(com.Leaves()[0].SetPoint, 1234);
    EXPECT_TRUE(fourth.Leaves().empty());
}

} // namespace
