/*
 * Tests SettingsStore against files in a temporary folder set as the settings root: the user scope
 * writes under root/user and the machine scope reads from root/machine. It covers round trips of
 * every value kind, defaults for missing or mistyped values, listing and deleting sections, the
 * read-only machine scope and a file that cannot be written.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <limits>

using namespace platform;

namespace {

// Both scopes live in a folder of the test's own.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Set before each test body builds its stores, so all of them see this folder.
        setSettingsRoot(root.path());
    }
    // Clears the root before the fixture's QTemporaryDir removes the folder.
    void TearDown() override { setSettingsRoot({}); }

    QTemporaryDir root;
};

} // namespace

TEST_F(SettingsStoreTest, WritesAndReadsBackEveryKindOfValue)
{
    // Extremes such as 1e-300 and the largest double must come back exactly; EXPECT_EQ compares
    // doubles bit for bit.
    const double reals[] = {0.0, -1.5, 3.141592653589793, 1e-300, std::numeric_limits<double>::max()};
    {
        SettingsStore store;
        EXPECT_FALSE(store.isReadOnly());
        EXPECT_TRUE(store.writeInteger("Connection", "RtuAddr", 17));
        EXPECT_TRUE(store.writeInteger("Connection", "TmMb7", -80));
        EXPECT_TRUE(store.writeString("Connection", "IpAddr", "192.168.0.100"));
        // The empty section names the top level; the value is non-ASCII text.
        EXPECT_TRUE(store.writeString("", "Title", "Настройка блоков ZELK"));
        EXPECT_TRUE(store.writeInteger("", "SplitterPos", 241));
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(store.writeDouble("KAM-3\\Ranges", QString("Ref%1").arg(i), reals[i]));
        EXPECT_TRUE(store.flush());
    }
    EXPECT_TRUE(QFile::exists(root.path() + "/user/Morvane/ZELKSetup.conf"));

    SettingsStore store; // a fresh store reads the file
    EXPECT_EQ(store.readInteger("Connection", "RtuAddr", 1), 17);
    EXPECT_EQ(store.readInteger("Connection", "TmMb7", 0), -80);
    EXPECT_EQ(store.readString("Connection", "IpAddr"), "192.168.0.100");
    EXPECT_EQ(store.readString("", "Title"), "Настройка блоков ZELK");
    EXPECT_EQ(store.readInteger("", "SplitterPos", 0), 241);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.readDouble("KAM-3/Ranges", QString("Ref%1").arg(i), -7.0), reals[i]);

    // A real is its eight bytes, little-endian, as the registry keeps it.
    const QByteArray bytes = store.readBinary("KAM-3\\Ranges", "Ref2");
    ASSERT_EQ(bytes.size(), 8);
    EXPECT_EQ(bytes, QByteArray::fromHex("182d4454fb210940"));
}

TEST_F(SettingsStoreTest, MissingOrMistypedValuesGiveTheDefault)
{
    SettingsStore store;
    EXPECT_EQ(store.readInteger("Connection", "BaudRate", 9), 9);
    EXPECT_EQ(store.readString("Connection", "ComPort", "COM1"), "COM1");
    EXPECT_EQ(store.readDouble("KWT-7", "MaxDelta", 0.25), 0.25);
    // A missing value reads as empty binary data.
    EXPECT_TRUE(store.readBinary("KWT-7", "MaxDelta").isEmpty());

    // Each value keeps its kind: a string, real, two-byte binary or integer read as another kind
    // gives the default.
    store.writeString("Connection", "BaudRate", "fast");
    store.writeDouble("Connection", "Real", 2.5);
    store.writeBinary("Connection", "Short", QByteArray("\x01\x02", 2));
    store.writeInteger("Connection", "Number", 5);
    EXPECT_EQ(store.readInteger("Connection", "BaudRate", 9), 9);
    EXPECT_EQ(store.readInteger("Connection", "Real", 9), 9);
    EXPECT_EQ(store.readString("Connection", "Real", "none"), "none");
    EXPECT_EQ(store.readDouble("Connection", "Short", 1.0), 1.0);
    EXPECT_EQ(store.readDouble("Connection", "Number", 1.0), 1.0);
}

TEST_F(SettingsStoreTest, SectionsAreListedAndDeleted)
{
    SettingsStore store;
    store.writeInteger("KAM-3", "MaxDelta", 1);
    store.writeInteger("KAM-3\\Ranges", "Count", 4);
    store.writeString("RecentAddrs", "Addr0", "10.0.0.1");
    store.writeString("RecentAddrs", "Addr1", "10.0.0.2");
    store.writeInteger("", "WindowLeft", 10);

    EXPECT_TRUE(store.sectionExists("KAM-3"));
    EXPECT_FALSE(store.sectionExists("KHT-7"));
    // Only direct children are listed, so the nested Ranges section is absent; sorted because the
    // order is not fixed.
    QStringList sections = store.sectionNames("");
    sections.sort();
    EXPECT_EQ(sections, QStringList({"KAM-3", "RecentAddrs"}));
    EXPECT_EQ(store.sectionNames("KAM-3"), QStringList({"Ranges"}));
    // Values of nested sections are not listed at the top level.
    EXPECT_EQ(store.valueNames(""), QStringList({"WindowLeft"}));
    QStringList names = store.valueNames("RecentAddrs");
    names.sort();
    EXPECT_EQ(names, QStringList({"Addr0", "Addr1"}));

    EXPECT_TRUE(store.valueExists("RecentAddrs", "Addr1"));
    EXPECT_TRUE(store.deleteValue("RecentAddrs", "Addr1"));
    EXPECT_FALSE(store.valueExists("RecentAddrs", "Addr1"));
    // Deleting a value that is gone reports false.
    EXPECT_FALSE(store.deleteValue("RecentAddrs", "Addr1"));

    EXPECT_TRUE(store.deleteSection("KAM-3"));
    EXPECT_FALSE(store.sectionExists("KAM-3"));
    // Deleting a section removes its nested sections too.
    EXPECT_FALSE(store.sectionExists("KAM-3/Ranges"));
    EXPECT_EQ(store.readInteger("", "WindowLeft", 0), 10) << "other values stay";
}

TEST_F(SettingsStoreTest, MachineScopeIsReadOnly)
{
    // An administrator's file: the same key, machine-wide.
    ASSERT_TRUE(QDir().mkpath(root.path() + "/machine/Morvane"));
    {
        // QSettings writes this file when it is destroyed at the end of the block, before the
        // store reads it.
        QSettings admin(root.path() + "/machine/Morvane/ZELKSetup.conf", QSettings::IniFormat);
        admin.setValue("Software/Morvane/ZELKSetup/2.0/SupportUrl", "https://example.org/zelk");
    }
    SettingsStore machine(SettingsScope::LocalMachine);
    EXPECT_TRUE(machine.isReadOnly());
    EXPECT_EQ(machine.readString("", "SupportUrl"), "https://example.org/zelk");
    // Writes, deletes and flush are all refused in machine scope; a fresh store below confirms the
    // file is unchanged.
    EXPECT_FALSE(machine.writeString("", "SupportUrl", "https://elsewhere.example"));
    EXPECT_FALSE(machine.writeInteger("", "Other", 1));
    EXPECT_FALSE(machine.deleteValue("", "SupportUrl"));
    EXPECT_FALSE(machine.flush());
    EXPECT_EQ(SettingsStore(SettingsScope::LocalMachine).readString("", "SupportUrl"), "https://example.org/zelk");

    // The user's own key does not see it.
    EXPECT_FALSE(SettingsStore().valueExists("", "SupportUrl"));
}

TEST_F(SettingsStoreTest, MissingMachineKeyReadsAsEmpty)
{
    SettingsStore machine(SettingsScope::LocalMachine);
    EXPECT_EQ(machine.readString("", "SupportUrl"), "");
    // Reading a missing machine key does not create the file.
    EXPECT_FALSE(QFile::exists(root.path() + "/machine/Morvane/ZELKSetup.conf"));
}

TEST_F(SettingsStoreTest, UnwritableFileIsReported)
{
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(root.path() + "/user/Morvane/ZELKSetup.conf"));
    SettingsStore store;
    // The write's result is not checked; the failure shows at flush.
    store.writeInteger("", "WindowLeft", 1);
    EXPECT_FALSE(store.flush());
}
