/*
 * Checks TIniFile parsing, reading and in-place writing, and the file helpers ReadIniFile and
 * WriteIniFile. The test texts are written as UTF-8 and cp1251 turns them into the single-byte
 * text the parser sees, so Cyrillic names also test case-insensitive matching. Most tests are
 * tables: each row parses a text and then either reads a value or writes one and compares ToBytes
 * with the exact expected bytes, so any change to an unrelated line fails. The IniFileOnDisk
 * fixture works in a fresh temporary folder and clears the write-failure hook before and after
 * each test, so a hook set by one test cannot reach another.
 */
#include "common/inifile.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>

namespace {

using common::TIniFile;

// The tests' texts are written in UTF-8; the files hold Windows-1251.
QByteArray cp1251(const char* utf8)
{
    return platform::toCp1251(QString::fromUtf8(utf8));
}

TEST(IniFile, ReadsAsTheProfileFunctions)
{
    // The rows cover case-insensitive section and key names, blanks and tabs trimmed around names
    // and values, the first of two equal keys winning, quotes removed only when both ends match,
    // LF-only or missing line ends, an unclosed or trailing-text header, comment lines, lines
    // without '=', and keys before any section.
    const struct {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;  // "<default>" when the key is not found
    } cases[] = {
        {"[Main]\r\nType=ZELKConfig\r\n", "Main", "Type", "ZELKConfig"},
        {"[main]\r\nTYPE=x\r\n", "MAIN", "type", "x"},
        {"[Раздел]\r\nКлюч=да\r\n", "РАЗДЕЛ", "ключ", "да"},
        {"[ A ]\r\n  k  =   v w  \r\n", "A", "k", "v w"},
        {"[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
        {"[A]\r\nk=\"  q \"\r\n", "A", "k", "  q "},
        {"[A]\r\nk='x'\r\n", "A", "k", "x"},
        {"[A]\r\nk=\"x'\r\n", "A", "k", "\"x'"},
        {"[A]\r\nk=\"\r\n", "A", "k", "\""},
        {"[A]\r\nk=\"\"\r\n", "A", "k", ""},
        {"[A]\r\nk=\r\n", "A", "k", ""},
        {"[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"[A]\nk=1\n", "A", "k", "1"},
        {"[A]\r\nk=1", "A", "k", "1"},
        {"[A\r\nk=1\r\n", "A", "k", "1"},
        {"[A] trailing\r\nk=1\r\n", "A", "k", "1"},
        {"[A]\r\n\tk\t=\t1\t\r\n", "A", "k", "1"},
        {"[A]\r\nk=1\r\n", "A", "K ", "1"},
        {"[A]\r\n;k=1\r\n", "A", "k", "<default>"},
        {"[A]\r\nk\r\n", "A", "k", "<default>"},
        {"k=1\r\n[A]\r\n", "A", "k", "<default>"},
        {"[A]\r\n[B]\r\nk=1\r\n", "A", "k", "<default>"},
        {"[A]\r\nj=1\r\n[A]\r\nk=2\r\n", "A", "k", "<default>"},  // the first section of a name counts
        {"[A]\r\nk=1\r\n", "B", "k", "<default>"},
        {"[A]\r\nk=1\r\n", "A", "", "<default>"},
        {"", "A", "k", "<default>"},
    };
    for (const auto& c : cases) {
        // Many rows share section A and key k, so the file text is added to each failure to show
        // which row failed.
        SCOPED_TRACE(c.file);
        const TIniFile ini = TIniFile::Parse(cp1251(c.file));
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("<default>")), QString::fromUtf8(c.expected));
        // ValueExists must agree with ReadString: a key counts as present exactly when the
        // "<default>" fallback was not returned, and no row stores that text itself.
        EXPECT_EQ(ini.ValueExists(section, key), std::string(c.expected) != "<default>");
    }
    EXPECT_TRUE(TIniFile::Parse(cp1251("[a]\r\n")).SectionExists(QStringLiteral("A")));
    // A bracketed value on a key line is not a section header.
    EXPECT_FALSE(TIniFile::Parse(cp1251("a=[b]\r\n")).SectionExists(QStringLiteral("b")));
}

TEST(IniFile, ReadsIntegersAsTheClassLibrary)
{
    // Decimal with blanks or quotes and the hex prefixes 0x, 0X and $ are accepted; hex keeps 32
    // bits, so 0xFFFFFFFF reads as -1. Values beyond 32 bits, trailing letters, a bare prefix,
    // empty text and a decimal point give the default -99.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12},           {"-7", -7},          {" 42 ", 42},         {"\"12\"", 12},
        {"0x1F", 31},         {"0X1f", 31},        {"$FF", 255},         {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", -99},  {"0x100000000", -99}, {"abc", -99},        {"12a", -99},
        {"0x", -99},          {"$", -99},          {"", -99},            {"1.5", -99},
    };
    for (const auto& c : cases) {
        // Raw bytes are used here because every value is ASCII.
        const TIniFile ini = TIniFile::Parse(QByteArray("[A]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), -99), c.expected) << c.value;
    }
}

TEST(IniFile, WritesInPlaceAndKeepsEverythingElse)
{
    // The expected texts show that the first matching key is overwritten with the key spelled as
    // passed. A new key goes after the section's last key line but before blank lines, and into
    // the first section of a repeated name. A missing section is added at the end, even after keys
    // that stand before any section. An LF-only file comes back with CRLF line ends. Each of CRLF,
    // LF and CR in a value becomes one blank, and an empty key changes nothing.
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"[Main]\r\n; note\r\nType=old\r\nOther=1\r\n", "main", "type", "new", "[Main]\r\n; note\r\ntype=new\r\nOther=1\r\n"},
        {"[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"},
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", "3", "[A]\r\nx=1\r\nk=3\r\n[A]\r\nk=2\r\n"},
        {"[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"", "Main", "Type", "ZELKConfig", "[Main]\r\nType=ZELKConfig\r\n"},
        {"k=0\r\n", "A", "k", "1", "k=0\r\n[A]\r\nk=1\r\n"},
        {"[A]\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\r\n", "A", "k", "a\r\nb\nc\rd", "[A]\r\nk=a b c d\r\n"},
        {"[Раздел]\r\n", "раздел", "Имя", "Значение", "[Раздел]\r\nИмя=Значение\r\n"},
        {"[A]\r\nx=1\r\n", "A", "", "v", "[A]\r\nx=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        TIniFile ini = TIniFile::Parse(cp1251(c.before));
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        // The whole output is compared as bytes, so a change to a comment, the order or the line
        // ends fails the row.
        EXPECT_EQ(ini.ToBytes(), cp1251(c.after));
    }
    // A default-constructed TIniFile is empty; the integer is written in decimal and reads back
    // with differently cased names.
    TIniFile ini;
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("n"), -5);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\nn=-5\r\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("a"), QStringLiteral("N"), 0), -5);
}

TEST(IniFile, UnchangedTextSavesByteIdentical)
{
    // A comment, a blank line, a quoted value with blanks around it, another section, a key made
    // of bytes outside ASCII and a line without '=' must all survive Parse and ToBytes unchanged.
    const QByteArray file("; generated\r\n\r\n[Main]\r\nType = \"ZELKConfig\"  \r\n[Unknown]\r\n\x98\xC0\x01=\xFF\r\n  odd line\r\n");
    EXPECT_EQ(TIniFile::Parse(file).ToBytes(), file);
}

class IniFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        common::SetIniWriteFailureHook({});
    }
    void TearDown() override { common::SetIniWriteFailureHook({}); }

    QString path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
    static QByteArray read(const QString& name)
    {
        QFile file(name);
        // A file that cannot be opened gives "<missing>", which tells it apart from an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static mode_t mode(const QString& name)
    {
        struct stat info {};
        // Keeps the permission bits including setuid, setgid and sticky (mask 07777); 0 when stat
        // fails.
        return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show
    // up.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

TEST_F(IniFileOnDisk, SaveReplacesTheFileAndKeepsItsPermissions)
{
    const QString name = path("line.zlk");
    write(name, "[Main]\r\nType=ZELKConfig\r\n[Other]\r\nx=1\r\n");
    // 0640 differs from the default a new file would get, so the check below shows the replacement
    // copied the old mode.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);
    TIniFile ini;
    ASSERT_TRUE(common::ReadIniFile(name, ini));
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("Device0"), QStringLiteral("3"));
    ASSERT_TRUE(common::WriteIniFile(name, ini));
    // The new section is added after the existing ones, which stay as they were.
    EXPECT_EQ(read(name), QByteArray("[Main]\r\nType=ZELKConfig\r\n[Other]\r\nx=1\r\n[Config]\r\nDevice0=3\r\n"));
    EXPECT_EQ(mode(name), mode_t(0640));
    // Only the target remains, with no temporary or backup file beside it.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("line.zlk")});
}

TEST_F(IniFileOnDisk, NewFileGetsTheDefaultPermissions)
{
    // With umask 022 a new file created with 0666 gets 0666 & ~022 = 0644.
    const mode_t saved = ::umask(022);
    TIniFile ini;
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Type"), QStringLiteral("ZELKConfig"));
    const bool saved_ok = common::WriteIniFile(path("new.zlk"), ini);
    ::umask(saved);
    ASSERT_TRUE(saved_ok);
    EXPECT_EQ(mode(path("new.zlk")), mode_t(0644));
    EXPECT_EQ(read(path("new.zlk")), QByteArray("[Main]\r\nType=ZELKConfig\r\n"));
}

TEST_F(IniFileOnDisk, SaveThroughALinkReplacesTheFileItNames)
{
    write(path("real.zlk"), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(QFile::link(path("real.zlk"), path("link.zlk")));
    TIniFile ini = TIniFile::Parse("[A]\r\nk=2\r\n");
    ASSERT_TRUE(common::WriteIniFile(path("link.zlk"), ini));
    // The link stays a link; the file it names receives the new text.
    EXPECT_TRUE(QFileInfo(path("link.zlk")).isSymLink());
    EXPECT_EQ(read(path("real.zlk")), QByteArray("[A]\r\nk=2\r\n"));
}

TEST_F(IniFileOnDisk, FailedSaveLeavesTheOldFileByteIdentical)
{
    const QByteArray old("[Main]\r\nType=ZELKConfig\r\nDevice0=3\r\n");
    const common::TIniWriteStep steps[] = {common::TIniWriteStep::Create, common::TIniWriteStep::Write,
                                           common::TIniWriteStep::Sync, common::TIniWriteStep::Rename};
    for (common::TIniWriteStep failing : steps) {
        SCOPED_TRACE(int(failing));
        const QString name = path("line.zlk");
        write(name, old);
        int calls = 0;
        // The hook is called before each step, and returning true makes that step fail.
        common::SetIniWriteFailureHook([&](common::TIniWriteStep step) {
            ++calls;
            return step == failing;
        });
        TIniFile ini = TIniFile::Parse(old);
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Device0"), QStringLiteral("42"));
        // errno is cleared first, so EIO must come from the failed save itself.
        errno = 0;
        EXPECT_FALSE(common::WriteIniFile(name, ini));
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(calls, int(failing) + 1);
        // Whichever step fails, the old file keeps its exact bytes.
        EXPECT_EQ(read(name), old);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("line.zlk")});  // no temporary file left
    }
}

TEST_F(IniFileOnDisk, FolderPipeInTheWayOrMissingFileFails)
{
    ASSERT_TRUE(QDir().mkpath(path("folder.zlk")));
    const TIniFile ini = TIniFile::Parse("[A]\r\nk=1\r\n");
    // A folder at the target name is neither replaced nor joined by a temporary file.
    EXPECT_FALSE(common::WriteIniFile(path("folder.zlk"), ini));
    EXPECT_TRUE(QFileInfo(path("folder.zlk")).isDir());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("folder.zlk")});

    TIniFile read;
    EXPECT_FALSE(common::ReadIniFile(path("missing.zlk"), read));
    // A missing file reports ENOENT through errno.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(common::ReadIniFile(path("folder.zlk"), read));
    // A pipe nobody writes to would hold the reader for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.zlk")).constData(), 0600), 0);
    EXPECT_FALSE(common::ReadIniFile(path("pipe.zlk"), read));
    // Missing parent folders are not created, so the save fails.
    EXPECT_FALSE(common::WriteIniFile(path("no/such/folder/a.zlk"), ini));
}

} // namespace
