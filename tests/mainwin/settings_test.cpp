// The main window's settings: each registry value as the window reads it, each member as
// it is written back, and the window placement rules.
#include "app/main/mainsettings.h"
#include "platform/settings_store.h"

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Each case gets its own temporary directory as the settings root, so no value from another case
// or from the machine is read; TearDown takes the root away again before dir_ is destroyed along
// with the fixture.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a directory the case stops here, before any store is opened.
        ASSERT_TRUE(dir_.isValid());
        platform::setSettingsRoot(dir_.path());
    }
    void TearDown() override { platform::setSettingsRoot(QString()); }

    QTemporaryDir dir_;
};

// One stored value and the link member it should land in; the member is rendered as text so that
// strings and numbers compare through one EXPECT_EQ.
struct ReadCase {
    const char* name;    // value in the section Connection
    const char* stored;  // nullptr: missing
    std::function<std::string(const TLinkSettings&)> member;
    std::string expected;
};

std::string ComName(const TLinkSettings& s) { return s.ComName; }
std::string RtuAddr(const TLinkSettings& s) { return std::to_string(s.RtuAddr); }
std::string IpAddr(const TLinkSettings& s) { return s.IpAddr; }
std::string BaudCode(const TLinkSettings& s) { return std::to_string(s.BaudCode); }
std::string LinkType(const TLinkSettings& s) { return std::to_string(s.LinkType); }
// Index 3 of TmMb is kept under the name "TmMb3", so one name addresses one array slot.
std::string TmMb3(const TLinkSettings& s) { return std::to_string(s.TmMb[3]); }

using SettingsRead = SettingsFixture;

TEST_F(SettingsRead, ConnectionValuesFollowTheirRangeRules)
{
    // Worked ranges: RtuAddr 300 keeps its low 8 bits, 300 - 256 = 44; ComPort is kept for 1 to
    // 255 and falls back to COM1 outside; IpAddr keeps 19 characters and is emptied at 20;
    // BaudRate keeps 1 and 3 but turns 0, 10 and text into 9; LinkType and TmMb3 are taken as
    // stored, negatives too.
    const ReadCase cases[] = {
        {"RtuAddr", nullptr, RtuAddr, "1"},
        {"RtuAddr", "7", RtuAddr, "7"},
        {"RtuAddr", "300", RtuAddr, "44"},  // the low 8 bits
        {"RtuAddr", "abc", RtuAddr, "1"},
        {"IpAddr", nullptr, IpAddr, kDefaultIpAddr},
        {"IpAddr", "10.0.0.1", IpAddr, "10.0.0.1"},
        {"IpAddr", "1234567890123456789", IpAddr, "1234567890123456789"},  // 19 characters
        {"IpAddr", "12345678901234567890", IpAddr, ""},                    // 20 characters
        {"ComPort", nullptr, ComName, "COM1"},
        {"ComPort", "12", ComName, "COM12"},
        {"ComPort", "255", ComName, "COM255"},
        {"ComPort", "256", ComName, "COM1"},
        {"ComPort", "300", ComName, "COM1"},
        {"ComPort", "0", ComName, "COM1"},
        {"ComPort", "-3", ComName, "COM1"},
        {"BaudRate", nullptr, BaudCode, "9"},
        {"BaudRate", "0", BaudCode, "9"},
        {"BaudRate", "1", BaudCode, "1"},
        {"BaudRate", "3", BaudCode, "3"},
        {"BaudRate", "10", BaudCode, "9"},
        {"BaudRate", "fast", BaudCode, "9"},
        {"LinkType", nullptr, LinkType, "300"},
        {"LinkType", "100", LinkType, "100"},
        {"LinkType", "-5", LinkType, "-5"},  // taken as stored
        {"TmMb3", nullptr, TmMb3, "200"},
        {"TmMb3", "17", TmMb3, "17"},
        {"TmMb3", "-1", TmMb3, "-1"},
    };
    // The writing store lives only in the inner scope, so each read goes through a second store
    // opened after it is gone.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.stored ? c.stored : "(missing)"));
        {
            platform::SettingsStore store;
            // Deleting the whole section first keeps the previous case's value out, so a nullptr
            // case really reads a missing value.
            store.deleteSection(QStringLiteral("Connection"));
            if (c.stored) store.writeString(QStringLiteral("Connection"), QString::fromLatin1(c.name),
                                            QString::fromLatin1(c.stored));
        }
        const platform::SettingsStore store;
        EXPECT_EQ(c.member(ReadMainSettings(store).Link), c.expected);
    }
}

// Nothing is written in the fresh directory, so every member reads as its default; a Width and
// Monitor of -1 mark a placement that was never saved.
TEST_F(SettingsRead, EmptyKeyGivesEveryDefault)
{
    const platform::SettingsStore store;
    const TMainSettings s = ReadMainSettings(store);
    EXPECT_EQ(s.Link.TmMb, kDefaultTmMb);
    EXPECT_EQ(s.Layout.Placement.Width, -1);
    EXPECT_EQ(s.Layout.Placement.Monitor, -1);
    EXPECT_EQ(s.Layout.SplitterPos, 241);
    EXPECT_EQ(s.Layout.HighlightTime, 1000);
    EXPECT_TRUE(s.Layout.GridLayouts[2].isEmpty());
}

// One change to a default TLinkSettings and the text expected under its value name after writing.
struct WriteCase {
    std::function<void(TLinkSettings&)> member;
    const char* name;
    const char* written;
};

using SettingsWrite = SettingsFixture;

TEST_F(SettingsWrite, ConnectionIsWrittenAsDecimalText)
{
    // A ComName is written as its number only when it is COM followed by 1 to 255; COM0, COM256,
    // COMx and a bare COM all write 1. A BaudCode of 0 is written as held, although reading turns
    // a stored 0 into 9.
    const WriteCase cases[] = {
        {[](TLinkSettings& s) { s.ComName = "COM12"; }, "ComPort", "12"},
        {[](TLinkSettings& s) { s.ComName = "COM255"; }, "ComPort", "255"},
        {[](TLinkSettings& s) { s.ComName = "COM0"; }, "ComPort", "1"},
        {[](TLinkSettings& s) { s.ComName = "COM256"; }, "ComPort", "1"},
        {[](TLinkSettings& s) { s.ComName = "COMx"; }, "ComPort", "1"},
        {[](TLinkSettings& s) { s.ComName = "COM"; }, "ComPort", "1"},
        {[](TLinkSettings& s) { s.RtuAddr = 247; }, "RtuAddr", "247"},
        {[](TLinkSettings& s) { s.IpAddr = "10.1.2.3"; }, "IpAddr", "10.1.2.3"},
        {[](TLinkSettings& s) { s.IpAddr = ""; }, "IpAddr", ""},
        {[](TLinkSettings& s) { s.BaudCode = 0; }, "BaudRate", "0"},  // written as held
        {[](TLinkSettings& s) { s.LinkType = 100; }, "LinkType", "100"},
        {[](TLinkSettings& s) { s.TmMb[9] = 45; }, "TmMb9", "45"},
        {[](TLinkSettings& s) { s.TmMb[0] = -2; }, "TmMb0", "-2"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default per case, so the case's member is the only one it sets.
        TLinkSettings link;
        c.member(link);
        {
            platform::SettingsStore store;
            WriteLinkSettings(store, link);
        }
        const platform::SettingsStore store;
        EXPECT_EQ(store.readString(QStringLiteral("Connection"), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.written));
    }
}

// Layout values sit at the key itself, with no section, not under Connection; writing and reading
// back must give each field unchanged.
TEST_F(SettingsWrite, LayoutRoundTripsThroughTheKeyItself)
{
    TLayoutSettings layout;
    // The order is Left, Top, Width, Height, Monitor, State, as the checks below read them back.
    layout.Placement = {10, 20, 700, 500, 1, 2};
    layout.SplitterPos = 300;
    // The empty third layout is kept through the round trip too.
    layout.GridLayouts = {QStringLiteral("120,400"), QStringLiteral("120,-200,100"), QString()};
    layout.HighlightTime = 2500;
    {
        platform::SettingsStore store;
        WriteLayoutSettings(store, layout);
    }
    const platform::SettingsStore store;
    EXPECT_EQ(store.readString(QString(), QStringLiteral("WindowWidth")), QStringLiteral("700"));
    EXPECT_FALSE(store.valueExists(QStringLiteral("Connection"), QStringLiteral("WindowWidth")));
    const TLayoutSettings read = ReadMainSettings(store).Layout;
    EXPECT_EQ(read.Placement.Left, 10);
    EXPECT_EQ(read.Placement.Top, 20);
    EXPECT_EQ(read.Placement.Height, 500);
    EXPECT_EQ(read.Placement.Monitor, 1);
    EXPECT_EQ(read.Placement.State, 2);
    EXPECT_EQ(read.SplitterPos, 300);
    EXPECT_EQ(read.GridLayouts, layout.GridLayouts);
    EXPECT_EQ(read.HighlightTime, 2500);
}

TEST(SpeedCodes, EachCodeHasItsBaudRate)
{
    // Codes 0 to 9 map one to one, for example 6 to 9600; every code above 9, such as 10 or 255,
    // also gives 38400.
    const std::pair<uint8_t, int32_t> cases[] = {{0, 110}, {3, 1200}, {6, 9600}, {7, 14400}, {9, 38400}, {10, 38400},
                                                  {255, 38400}};
    for (const auto& [code, baud] : cases) EXPECT_EQ(BaudOfSpeedCode(code), baud) << int(code);
}

TEST(WindowPlacement, SavedValuesPlaceTheWindow)
{
    // The second monitor's origin (1920, 100) is what a saved rectangle on monitor 1 is shifted
    // by.
    const std::vector<QRect> monitors = {QRect(0, 0, 1920, 1080), QRect(1920, 100, 1280, 1024)};
    struct Case {
        const char* what;
        TWindowPlacementValues values;
        bool apply;
        QRect rect;
        int state;
    };
    // Worked cases: monitor 1 moves (5, 6) to (1925, 106); monitors 2 and -1 leave it unshifted;
    // state 2 is kept, 1 and 7 become 0. 2147483647 + 10 and 2147483640 + 200 leave the int range,
    // and so does 2147483000 + 1920, so none applies; -2147483647 + 1920 = -2147481727 stays in
    // range and applies.
    const Case cases[] = {
        {"never saved", {}, false, {}, 0},
        {"width missing", {5, 5, -1, 300, 0, 0}, false, {}, 0},
        {"height missing", {5, 5, 300, -1, 0, 0}, false, {}, 0},
        {"first monitor", {5, 6, 300, 200, 0, 0}, true, QRect(5, 6, 300, 200), 0},
        {"second monitor", {5, 6, 300, 200, 1, 0}, true, QRect(1925, 106, 300, 200), 0},
        {"monitor gone", {5, 6, 300, 200, 2, 0}, true, QRect(5, 6, 300, 200), 0},
        {"no monitor", {5, 6, 300, 200, -1, 0}, true, QRect(5, 6, 300, 200), 0},
        {"maximised", {5, 6, 300, 200, 0, 2}, true, QRect(5, 6, 300, 200), 2},
        {"minimised comes up normal", {5, 6, 300, 200, 0, 1}, true, QRect(5, 6, 300, 200), 0},
        {"unknown state", {5, 6, 300, 200, 0, 7}, true, QRect(5, 6, 300, 200), 0},
        {"right edge beyond the range", {2147483647, 6, 10, 10, 0, 0}, false, {}, 0},
        {"bottom edge beyond the range", {5, 2147483640, 300, 200, 0, 0}, false, {}, 0},
        {"shift to its monitor beyond the range", {2147483000, 6, 300, 200, 1, 0}, false, {}, 0},
        {"left edge below the range", {-2147483647, 6, 300, 200, 1, 0}, true, QRect(-2147481727, 106, 300, 200), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rect and State are only compared when the placement applies.
        const TWindowPlacement p = PlacementFromSettings(c.values, monitors);
        EXPECT_EQ(p.Apply, c.apply);
        if (!c.apply) continue;
        EXPECT_EQ(p.Rect, c.rect);
        EXPECT_EQ(p.State, c.state);
    }
}

TEST(WindowPlacement, SavedRectangleIsRelativeToItsMonitor)
{
    // Saving subtracts the monitor origin, 1925 - 1920 = 5 and 106 - 100 = 6; reading back with
    // the same monitors adds it again, giving the screen rectangle unchanged.
    const TWindowPlacementValues v = PlacementForSave(QRect(1925, 106, 300, 200), 2, 1, QRect(1920, 100, 1280, 1024));
    EXPECT_EQ(v.Left, 5);
    EXPECT_EQ(v.Top, 6);
    EXPECT_EQ(v.Width, 300);
    EXPECT_EQ(v.Height, 200);
    EXPECT_EQ(v.Monitor, 1);
    EXPECT_EQ(v.State, 2);
    const TWindowPlacement back =
        PlacementFromSettings(v, {QRect(0, 0, 1920, 1080), QRect(1920, 100, 1280, 1024)});
    EXPECT_EQ(back.Rect, QRect(1925, 106, 300, 200));
}

} // namespace
