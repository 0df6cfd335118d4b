// The plug-in host over folders of plug-in copies: what it loads, in which order, what it
// refuses, where it stops, what it finds for a line and how it lets go.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "app/main/plugin_host.h"
#include "tests/host/plugin_folder.h"
#include "tests/plugin_exports.h"

namespace {

// Type codes for the leading-block setups of most tests.
const uint16_t leadTypes[] = {6, 7};

// Every kind table empty and no calibration library: nothing usable was found.
void expectNothingLoaded(const TPluginHost& host)
{
    EXPECT_EQ(host.FCardLibCount, 0);
    EXPECT_EQ(host.FOSLibCount, 0);
    EXPECT_EQ(host.FUploaders.Count, 0);
    EXPECT_FALSE(host.FCalibrateFound);
    // With nothing loaded, the start cannot complete either.
    EXPECT_FALSE(host.StartupComplete());
}

// Makes the library's describing call return result, or hand back no record when nullRecord is
// set.
FakePluginSetup failingCall(FakePluginSetup setup, int32_t result, bool nullRecord)
{
    setup.Result = result;
    setup.NullRecord = nullRecord;
    return setup;
}

std::vector<std::string> menuCaptions(const TPluginHost& host)
{
    std::vector<std::string> captions;
    for (const TBlockMenuItem& item : host.BlockMenuItems())
        captions.push_back(item.Caption.toStdString() + (item.Visible ? "" : " (hidden)"));
    return captions;
}

} // namespace

TEST(PluginHost, LibrariesItCannotUseAreSkippedAndUnloaded)
{
    struct Case {
        const char* name;
        std::function<void(PluginFolder&)> fill;
        std::vector<std::string> events;
    };
    // The first two files never load the fake library, so they report no events. Every other case
    // loads it, finds it unusable and unloads it, which it reports as "x.so unload".
    const Case cases[] = {
        {"not a library", [](PluginFolder& f) { std::ofstream(f.path() + "/junk.so") << "text"; }, {}},
        {"no ovkLibId", [](PluginFolder& f) { f.add(testLibrary("ZelkTestLibrary"), "other.so"); }, {}},
        {"an unknown kind", [](PluginFolder& f) { f.addFake("x.so", FakePluginSetup{.Kind = 5}); }, {"x.so unload"}},
        {"a block description without ovkCard_FreeParams",
         [](PluginFolder& f) { f.addFake("x.so", fakeCard(5), true); }, {"x.so unload"}},
        {"a leading block without ovkOS_MBDataToExtData",
         [](PluginFolder& f) { f.addFake("x.so", fakeOS(leadTypes, 2), true); }, {"x.so unload"}},
        {"an uploader without ovkUpload_FreeForm", [](PluginFolder& f) { f.addFake("x.so", fakeUploader(1), true); },
         {"x.so unload"}},
        {"a failing block description call",
         [](PluginFolder& f) { f.addFake("x.so", failingCall(fakeCard(5), -1, false)); }, {"x.so unload"}},
        {"a block description call without a record",
         [](PluginFolder& f) { f.addFake("x.so", failingCall(fakeCard(5), 0, true)); }, {"x.so unload"}},
        {"a failing leading-block call",
         [](PluginFolder& f) { f.addFake("x.so", failingCall(fakeOS(leadTypes, 2), -2, false)); }, {"x.so unload"}},
        {"a leading-block call without a record",
         [](PluginFolder& f) { f.addFake("x.so", failingCall(fakeOS(leadTypes, 2), 0, true)); }, {"x.so unload"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh folder for each case; its constructor also clears the events.
        PluginFolder folder;
        test.fill(folder);
        TPluginHost host;
        host.LoadLibs(folder.path());
        expectNothingLoaded(host);
        EXPECT_EQ(takeFakeEvents(), test.events);
    }
}

TEST(PluginHost, TheCalibrationLibraryIsFoundInAnyLetterCaseAndNotKept)
{
    const struct {
        const char* file;
        bool found;
    } cases[] = {{"Calibrate.so", true}, {"CALIBRATE.SO", true}, {"calibrate.so", true}, {"Calibrate2.so", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        PluginFolder folder;
        // The built calibration plug-in, copied under each spelling of the name.
        const std::string copy = folder.add(pluginPath("Calibrate"), test.file);
        TPluginHost host;
        host.LoadLibs(folder.path());
        EXPECT_EQ(host.FCalibrateFound, test.found);
        // Found or not, the copy is out of memory once LoadLibs returns.
        EXPECT_FALSE(mapped(copy));
    }
}

TEST(PluginHost, ACalibrationLibraryThatDoesNotLoadIsNotFound)
{
    PluginFolder folder;
    // A text file with the right name; being found takes loading it.
    std::ofstream(folder.path() + "/Calibrate.so") << "text";
    TPluginHost host;
    host.LoadLibs(folder.path());
    EXPECT_FALSE(host.FCalibrateFound);
}

TEST(PluginHost, OnlyUploadersAndTheCalibrationLibraryRefuseTheStart)
{
    PluginFolder folder;
    folder.addFake("rtu.so", fakeUploader(kUploaderRtu));
    folder.addFake("tcp.so", fakeUploader(kUploaderTcp));
    folder.add(pluginPath("Calibrate"), "Calibrate.so");
    TPluginHost host;
    host.LoadLibs(folder.path());
    EXPECT_EQ(host.FUploaders.Count, 2);
    EXPECT_TRUE(host.FCalibrateFound);
    // Uploaders and the calibration library alone, with no block description or leading block, do
    // not complete the start.
    EXPECT_FALSE(host.StartupComplete());
}

TEST(PluginHost, EveryKindAndTheCalibrationLibraryLetTheProgramRun)
{
    PluginFolder folder;
    folder.addFake("card.so", fakeCard(30));
    folder.addFake("os.so", fakeOS(leadTypes, 2));
    folder.addFake("rtu.so", fakeUploader(kUploaderRtu));
    folder.add(pluginPath("Calibrate"), "Calibrate.so");
    TPluginHost host;
    host.LoadLibs(folder.path());
    // One library of each kind plus the calibration library complete it.
    EXPECT_TRUE(host.StartupComplete());
}

// Ten uploaders fill their table: the scan ends there, whatever follows.
TEST(PluginHost, TenUploadersFirstEndTheScan)
{
    PluginFolder folder;
    // Names 00-upload.so to 09-upload.so sort ahead of the rest, so byName hands the host the
    // uploaders first.
    for (int i = 0; i < kMaxUploaders; ++i)
        folder.addFake("0" + std::to_string(i) + "-upload.so", fakeUploader(kUploaderRtu));
    folder.addFake("10-card.so", fakeCard(30));
    folder.addFake("11-os.so", fakeOS(leadTypes, 2));
    folder.add(pluginPath("Calibrate"), "12-Calibrate.so");
    // Neither spelling is reached, because "Calibrate.so" sorts after the names that start with a
    // digit.
    folder.add(pluginPath("Calibrate"), "Calibrate.so");
    TPluginHost host;
    host.LoadLibs(folder.byName());
    EXPECT_EQ(host.FUploaders.Count, kMaxUploaders);
    EXPECT_EQ(host.FCardLibCount, 0);
    EXPECT_EQ(host.FOSLibCount, 0);
    EXPECT_FALSE(host.FCalibrateFound);
    EXPECT_FALSE(host.StartupComplete());
    // No events, since no library was unloaded during the load.
    EXPECT_EQ(takeFakeEvents(), std::vector<std::string>{});
}

// A full table of leading blocks or block descriptions ends the scan the same way.
TEST(PluginHost, AFullTableEndsTheScan)
{
    const struct {
        const char* kind;
        FakePluginSetup setup;
        int capacity;
        // The count member this kind fills, picked through a pointer to member.
        int32_t TPluginHost::*count;
    } cases[] = {
        {"leading blocks", fakeOS(leadTypes, 2), kMaxOSLibs, &TPluginHost::FOSLibCount},
        {"block descriptions", fakeCard(30), kMaxCardLibs, &TPluginHost::FCardLibCount},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        PluginFolder folder;
        char name[32];
        // capacity + 1 files, zero-padded so name order is number order (0000.so, 0001.so, and so
        // on). The uploader's name sorts after all of them.
        for (int i = 0; i <= test.capacity; ++i) {
            std::snprintf(name, sizeof name, "%04d.so", i);
            folder.addFake(name, test.setup);
        }
        folder.addFake("9999-upload.so", fakeUploader(kUploaderRtu));
        {
            TPluginHost host;
            host.LoadLibs(folder.byName());
            // The table stops at capacity; the extra library and the uploader after it are not
            // taken.
            EXPECT_EQ(host.*test.count, test.capacity);
            EXPECT_EQ(host.FUploaders.Count, 0);
            EXPECT_EQ(takeFakeEvents().size(), static_cast<size_t>(test.capacity));  // one "get" each
        }
        takeFakeEvents();
    }
}

// The block menus list every description in load order, also a second one of a type code
// already described and the hidden ones; the line uses the first description of a code.
TEST(PluginHost, BlockMenusAndTypeMatch)
{
    PluginFolder folder;
    folder.addFake("1.so", fakeCard(5, "KDV-31"));
    folder.addFake("2.so", fakeCard(12, "KSM-8"));
    folder.addFake("3.so", fakeCard(40, "KAM-3"));
    folder.addFake("4.so", fakeCard(40, "KAM-3 new"));
    FakePluginSetup longName = fakeCard(41);
    // The name fills its whole array with no terminating zero; the expected caption has 32
    // characters, cut at the array's end.
    std::fill(std::begin(longName.Card.Name), std::end(longName.Card.Name), 'N');
    folder.addFake("5.so", longName);
    TPluginHost host;
    host.LoadLibs(folder.byName());

    EXPECT_EQ(menuCaptions(host), (std::vector<std::string>{"KDV-31", "KSM-8 (hidden)", "KAM-3", "KAM-3 new",
                                                             std::string(32, 'N')}));
    const struct {
        int32_t type;
        int32_t index;
    } matches[] = {{5, 0}, {12, 1}, {40, 2}, {41, 4}, {99, -1}, {0, -1}};
    for (const auto& match : matches)
        EXPECT_EQ(host.CardLibIndex(match.type), match.index) << match.type;
    // Menu items follow FCardParams in order, compared on the first three characters of each name.
    for (int32_t i = 0; i < host.FCardLibCount; ++i)
        EXPECT_EQ(host.BlockMenuItems()[i].Caption.toStdString().substr(0, 3),
                  std::string(host.FCardParams[i]->Name, 3));
}

TEST(PluginHost, UnloadingHandsEachRecordBackLastLoadedFirstKindByKind)
{
    PluginFolder folder;
    folder.addFake("1-card.so", fakeCard(30));
    folder.addFake("2-os.so", fakeOS(leadTypes, 2));
    folder.addFake("3-upload.so", fakeUploader(kUploaderRtu));
    folder.addFake("4-card.so", fakeCard(31));
    folder.addFake("5-os.so", fakeOS(leadTypes, 2));
    folder.addFake("6-upload.so", fakeUploader(kUploaderTcp));
    TPluginHost host;
    host.LoadLibs(folder.byName());
    // Ids are kept in load order.
    EXPECT_EQ(host.FUploaders.Ids[0], kUploaderRtu);
    EXPECT_EQ(host.FUploaders.Ids[1], kUploaderTcp);
    // Discards the load's events so only the unloading is compared.
    takeFakeEvents();

    host.UnloadLibs();
    // Block descriptions go first, last loaded first, each record freed before its library
    // unloads; leading blocks follow the same way; uploaders come last and report no free.
    EXPECT_EQ(takeFakeEvents(),
              (std::vector<std::string>{"4-card.so free", "4-card.so unload", "1-card.so free", "1-card.so unload",
                                        "5-os.so free", "5-os.so unload", "2-os.so free", "2-os.so unload",
                                        "6-upload.so unload", "3-upload.so unload"}));
    EXPECT_EQ(host.FCardLibCount, 0);
    EXPECT_EQ(host.FOSLibCount, 0);
    EXPECT_EQ(host.FUploaders.Count, 0);
}

TEST(PluginHost, FindOSLibTakesTheFirstModelServingPositionZero)
{
    const uint16_t rtuTypes[] = {6, 7};
    const uint16_t tcpTypes[] = {6, 20};
    const uint16_t twoPortTypes[] = {20, 21};
    PluginFolder folder;
    folder.addFake("1.so", fakeCard(6));
    folder.addFake("2.so", fakeCard(20));
    folder.addFake("3.so", fakeCard(21));
    folder.addFake("4.so", fakeCard(30));
    folder.addFake("5.so", fakeOS(rtuTypes, 2, kMbTypeBase));
    folder.addFake("6.so", fakeOS(tcpTypes, 2, kMbTypeBase | kMbTypeTcpIp1));
    folder.addFake("7.so", fakeOS(twoPortTypes, 2, kMbTypeBase | kMbTypeTcpIp2));
    TPluginHost host;
    host.LoadLibs(folder.byName());
    ASSERT_EQ(host.FCardLibCount, 4);
    ASSERT_EQ(host.FOSLibCount, 3);

    // Descriptions 0 to 3 have types 6, 20, 21 and 30. Type 6 is served by both 5.so and 6.so, and
    // the first, index 0, is taken. Type 20 goes to 6.so at index 1, which reports IP only when
    // withIp is set. Type 21 is served only by 7.so. Index 4 is past the four descriptions.
    const struct {
        int32_t cardIndex;
        bool withIp;
        int32_t index;
        bool ip;
        bool rtu;
    } cases[] = {
        {-1, true, -1, false, false}, {4, true, -1, false, false},  // no described block in position 0
        {3, true, -1, false, false},                                // no model serves type 30
        {0, true, 0, false, true},                                  // type 6: the first of two models
        {1, true, 1, true, false},  {1, false, 1, false, false},    // one TCP/IP interface
        {2, true, 2, true, false},                                  // two
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.cardIndex << (test.withIp ? " with IP" : ""));
        // Position 0 of the line holds the description at cardIndex, and a leading block must
        // serve that description's type code.
        const TOSLibMatch match = host.FindOSLib(TLineSlot{0, 0, test.cardIndex}, test.withIp);
        EXPECT_EQ(match.Index, test.index);
        EXPECT_EQ(match.IpCapable, test.ip);
        EXPECT_EQ(match.RtuCapable, test.rtu);
    }
}

TEST(PluginHost, ModbusRtuParametersFromTheLink)
{
    const struct {
        int32_t linkType;
        uint8_t rtuAddr;
        uint8_t baudCode;
        uint8_t newAddr, rs485, rs232;
    } cases[] = {
        {300, 17, 3, 1, 0, 0},  {200, 17, 9, 1, 0, 0},  // Modbus TCP
        {100, 17, 3, 17, 1, 1},                         // 1200 baud
        {100, 17, 9, 17, 0, 0}, {199, 5, 4, 5, 0, 0},
    };
    for (const auto& test : cases) {
        // Link types 200 and 300 set the address to 1 whatever is passed, while 100 and 199 keep
        // it. Both baud fields are 1 only for link 100 with code 3; link 300 with code 3 gives 0
        // and 0.
        const TRtuParamsToWrite p = RtuParamsFromLink(test.linkType, test.rtuAddr, test.baudCode);
        EXPECT_EQ(p.NewRtuAddr, test.newAddr) << test.linkType << " " << int(test.baudCode);
        EXPECT_EQ(p.RS485Baud, test.rs485) << test.linkType << " " << int(test.baudCode);
        EXPECT_EQ(p.RS232Baud, test.rs232) << test.linkType << " " << int(test.baudCode);
    }
}

// The program's own plug-ins: all accepted in the folder's order; those that reach Qt stay
// in memory after unloading, the others go.
TEST(PluginHost, TheBuiltPluginsLoadInTheFoldersOrder)
{
    PluginFolder folder;
    std::vector<std::string> names;
    // Every library in the program's folder, copied under its own name.
    for (const std::string& path : platform::listLibraries(platform::programDirectory())) {
        const std::string file = path.substr(path.find_last_of('/') + 1);
        // Drops the three characters of ".so".
        names.push_back(file.substr(0, file.size() - 3));
        folder.add(path, file);
    }
    TPluginHost host;
    host.LoadLibs(folder.path());
    EXPECT_TRUE(host.StartupComplete());
    // Each library went into one kind's table, except the calibration library, which the + 1
    // counts.
    EXPECT_EQ(host.FCardLibCount + host.FOSLibCount + host.FUploaders.Count + 1, static_cast<int>(names.size()));

    std::vector<std::string> cardOrder;
    // Block descriptions are the files with ovkCard_ in their path, and they must be loaded in the
    // order the folder lists them.
    for (const std::string& path : platform::listLibraries(folder.path()))
        if (path.find("/ovkCard_") != std::string::npos)
            cardOrder.push_back(path);
    ASSERT_EQ(static_cast<int>(cardOrder.size()), host.FCardLibCount);
    for (int32_t i = 0; i < host.FCardLibCount; ++i)
        EXPECT_EQ(host.FCardLibs[i]->path(), cardOrder[i]);

    host.UnloadLibs();
    for (const std::string& name : names) {
        const auto needed = neededLibraries(name);
        // A library that needs any libQt6 library should still be mapped after UnloadLibs, and
        // every other one should be gone.
        const bool linksQt = std::any_of(needed.begin(), needed.end(),
                                         [](const std::string& library) { return library.starts_with("libQt6"); });
        EXPECT_EQ(mapped(folder.path() + "/" + name + ".so"), linksQt) << name;
    }
}
