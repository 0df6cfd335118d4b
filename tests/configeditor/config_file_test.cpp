// Configuration files: what is taken from a file, what is refused and with which text, what a
// save writes, and that a failed save keeps the old file and the unsaved changes.
#include "tests/configeditor/editor_fixture.h"

#include "common/inifile.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace cfgtest {
namespace {

// Expected suffix after the open-failure prefix when a file is read but its content is refused; it
// begins with the period and line break that end the prefix sentence.
const QString kNotConfig = QStringLiteral(".\nФайл не является конфигурацией линейки блоков ZELK.");

// Converts a UTF-8 literal to the platform's CP1251 bytes and then turns each LF into CRLF, so
// "a\nb" becomes "a\r\nb"; test texts are written with \n but compared with the byte form the
// editor reads and writes.
QByteArray Cp1251Lines(const char* utf8)
{
    QByteArray bytes = platform::toCp1251(QString::fromUtf8(utf8));
    bytes.replace("\n", "\r\n");
    return bytes;
}

// A file that cannot be opened yields the "<missing>" bytes rather than an empty array, so a lost
// file fails a comparison with any expected content in these tests.
QByteArray ReadAll(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper returns only from this helper, so a failed open is reported but the
// calling test keeps running.
void WriteAll(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test gets its own temporary directory, which QTemporaryDir removes with the fixture; Path
// builds file names inside it so tests can also check which files a save left there.
class ConfigFile : public EditorTest {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

// One fixture runs every case: SetUp() is called by hand per case to clear the line, state, boxes
// and dialogs and refill the plug-ins' ExtParams with 0xEE, and in.zlk in the shared directory is
// overwritten each time.
TEST_F(ConfigFile, ReadsTheLineAndTheLeadingBlockSettings)
{
    // All 16 positions zero, the line expected whenever a file is refused and nothing is taken
    // from it.
    const std::vector<int> empty(16, 0);
    // Builds the 16 positions with only the listed ones set, e.g. line({{1, 64}}) gives 0, 64 and
    // fourteen zeros.
    auto line = [](std::initializer_list<std::pair<int, int>> blocks) {
        std::vector<int> types(16, 0);
        for (auto [position, type] : blocks) types[size_t(position)] = type;
        return types;
    };
    struct Case {
        const char* name;
        const char* text;
        int result;
        std::vector<int> types;
        QString box;  // the warning or error shown, empty for none
        bool ipSet;  // without ExtParam the plug-in's block keeps its bytes (0xEE, no zero address)
        bool rtuChanged;
        int newRtuAddr;
        int rs485;
        std::vector<uint8_t> extStart;  // the leading-block plug-in's block begins so
    };
    // In the first case Device5=99 is dropped, the quoted '64' and the hexadecimal 0x40 are both
    // read as 64, and Device3=42 is taken. The ExtParam case holds 25 digits: 12 bytes are taken,
    // the lone last digit is dropped and the 13th byte keeps the 0xEE fill. A refused ExtParam
    // leaves that fill in place, so none of the file's bytes reach the block. RtuAddr 17, 247 and
    // 255 are accepted, while 0, 248 and 257 refuse the file; 257 is not reduced to 257 mod 256 =
    // 1.
    const Case cases[] = {
        {"device codes, an unknown type dropped, quoted values",
         "[Main]\nType=\"ZELKConfig\"\n[Config]\nDevice0=4\nDevice1='64'\nDevice3=42\nDevice5=99\nDevice7=0x40\n",
         0, line({{0, 4}, {1, 64}, {3, 42}, {7, 64}}), {}, false, false, 1, 0, {}},
        {"an I/O block in position 0 is not taken", "[Main]\nType=ZELKConfig\n[Config]\nDevice0=64\nDevice1=64\n", 0,
         line({{1, 64}}), {}, false, false, 1, 0, {}},
        {"names without regard to case", "[MAIN]\ntype=ZELKConfig\n[config]\nDEVICE2=42\n", 0, line({{2, 42}}), {},
         false, false, 1, 0, {}},
        {"the Type value in another letter case", "[Main]\nType=zelkconfig\n[Config]\nDevice1=64\n", -1, empty,
         kNotConfig, false, false, 1, 0, {}},
        {"no Type", "[Config]\nDevice1=64\n", -1, empty, kNotConfig, false, false, 1, 0, {}},
        {"an ExtParam in either case, a lone last digit dropped",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\nExtParam=0a0B0c0D0e0F0001020304050\n", 0, line({{0, 6}}), {},
         true, true, 255, 0, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xEE}},
        {"an ExtParam with a character that is no hexadecimal digit",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\nExtParam=0A0G\n", -1, empty, kNotConfig, false, false, 1, 0,
         {0xEE}},
        {"an ExtParam with a blank inside", "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\nExtParam=0A 0B\n", -1,
         empty, kNotConfig, false, false, 1, 0, {0xEE}},
        {"complete addresses of one interface",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\nExtParam="
         "0A00000006000100FF00FF00FF00000000000000000000000000000000000000\n",
         0, line({{0, 6}}), {}, true, true, 255, 0, {0x0A, 0x00, 0x00, 0x00, 0x06, 0x00}},
        {"an address without its mask",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\nExtParam=0A00000006000100"
         "000000000000000000000000000000000000000000000000\n", 0, line({{0, 6}}), {}, false,
         true, 255, 0, {0x0A, 0x00}},
        {"a Modbus address and the slow speed",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=17\nRS485_Baudrate=1200\n"
         "RS232_Baudrate=9600\n",
         0, line({{0, 6}}), {}, true, true, 17, 1, {}},
        {"address 247", "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=247\n", 0,
         line({{0, 6}}), {}, true, true, 247, 0, {}},
        {"address 255 keeps the block's parameters",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=255\n", 0, line({{0, 6}}), {},
         true, true, 255, 0, {}},
        {"address 0 is a broadcast", "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=0\n",
         -1, empty, kNotConfig, false, false, 1, 0, {}},
        {"address 248 is out of reach",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=248\n", -1, empty, kNotConfig, false,
         false, 1, 0, {}},
        {"address 257 is not taken as 1",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=6\n[KSM8_RtuParam]\nRtuAddr=257\n", -1, empty, kNotConfig, false,
         false, 1, 0, {}},
        {"Modbus RTU parameters of a block that has none",
         "[Main]\nType=ZELKConfig\n[Config]\nDevice0=4\n[KSM8_RtuParam]\nRtuAddr=17\n", 0, line({{0, 4}}), {}, false,
         false, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting per case also refills every plug-in's ExtParams with 0xEE, so extStart sees
        // only what this case's file wrote.
        SetUp();
        const QString name = Path("in.zlk");
        WriteAll(name, Cp1251Lines(c.text));
        // The expected result is 0 when the file is taken and -1 when it is refused; the cases
        // always pass false as the second argument.
        EXPECT_EQ(editor_.ReadConfigFile(name, false), c.result);
        EXPECT_EQ(Types(), c.types);
        // On success no box is shown and FFileName becomes the file read; on refusal exactly one
        // Warning box appears and FFileName stays empty.
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(state_.FFileName, name);
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "Не удается открыть файл " + name + c.box);
            EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Warning);
            EXPECT_EQ(state_.FFileName, QString());
        }
        EXPECT_EQ(state_.FIpSet, c.ipSet);
        EXPECT_EQ(state_.FRtuChanged, c.rtuChanged);
        EXPECT_EQ(state_.FNewRtuAddr, c.newRtuAddr);
        EXPECT_EQ(state_.FRS485Baud, c.rs485);
        const TOSParams& ksm8 = OsParams(OsKsm8);
        // Only the first extStart.size() bytes are compared, so an empty extStart checks nothing
        // in the block.
        EXPECT_EQ(std::vector<uint8_t>(ksm8.ExtParams, ksm8.ExtParams + c.extStart.size()), c.extStart);
        boxes_.clear();
    }
}

// A file that cannot be opened gives an Error box with the bare prefix and name, whereas a refused
// content gives a Warning with the suffix.
TEST_F(ConfigFile, AFileThatCannotBeReadIsNamed)
{
    const QString name = Path("missing.zlk");
    EXPECT_EQ(editor_.ReadConfigFile(name, false), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Не удается открыть файл " + name);
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);

    // An empty name asks for one; Cancel reads nothing.
    boxes_.clear();
    // files_ is empty, so the dialog hook returns an empty name, which the editor takes as Cancel:
    // -1 and no box.
    EXPECT_EQ(editor_.ReadConfigFile(QString(), false), -1);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(dialogs_[0].filter, "Файлы конфигурации ZELK (*.zlk)|*.zlk|Все файлы (*.*)|*.*");
    EXPECT_TRUE(boxes_.empty());
}

// Expected output: the leading comment, the Note key and the [Extra] section all survive. Device9
// stays at its old place but is rewritten as 0, and the other Device keys follow in order 0..15,
// skipping 9. Device0=6 is the type LeadingCard gave Ksm8. ExtParam holds one byte per two
// uppercase digits, A0 through BF, which is 32 bytes.
TEST_F(ConfigFile, WritesTheKeysInOrderAndKeepsWhatElseTheFileHolds)
{
    const QString name = Path("out.zlk");
    WriteAll(name, Cp1251Lines("; заметка\n[Main]\nType=ZELKConfig\nNote=своё\n[Config]\nDevice9=64\n[Extra]\nk=v\n"));
    Put(0, Ksm8);
    Put(2, Kdv31);
    editor_.RebuildEditTree();
    const TOSParams& ksm8 = OsParams(OsKsm8);
    // Distinct bytes 0xA0+i make the written ExtParam show both the order and the count of the
    // block's bytes.
    for (int i = 0; i < ksm8.ExtSize; ++i) ksm8.ExtParams[i] = uint8_t(0xA0 + i);
    state_.FModified = true;

    // A successful write returns 1, clears FModified and makes the written file the current one.
    EXPECT_EQ(editor_.WriteConfigFile(name), 1);
    EXPECT_FALSE(state_.FModified);
    EXPECT_EQ(state_.FFileName, name);
    EXPECT_EQ(ReadAll(name), Cp1251Lines(
        "; заметка\n[Main]\nType=ZELKConfig\nNote=своё\nGenerator=ZELKSetup\nVersion=2.0.0\n"
        "DateTime=04.03.2026 05:06:07\nComputerName=PC\nUserName=user\n"
        "[Config]\nDevice9=0\nDevice0=6\nDevice1=0\nDevice2=64\nDevice3=0\nDevice4=0\nDevice5=0\nDevice6=0\n"
        "Device7=0\nDevice8=0\nDevice10=0\nDevice11=0\nDevice12=0\nDevice13=0\nDevice14=0\nDevice15=0\n"
        "ExtParam=A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\n"
        "[Extra]\nk=v\n"));
}

// The fixture's fixed clock keeps the DateTime line the same on every write, so a byte-for-byte
// comparison can hold.
TEST_F(ConfigFile, ProgramWrittenFilesSurviveARoundTripByteForByte)
{
    Put(0, Ksm3_6);
    Put(1, Kht7);
    Put(4, Kdv31);
    Put(15, Krs3_5);
    editor_.RebuildEditTree();
    const QString first = Path("first.zlk");
    ASSERT_EQ(editor_.WriteConfigFile(first), 1);
    const QByteArray written = ReadAll(first);

    // The line and state are cleared so the read starts from nothing; the plug-in bytes are not
    // refilled here.
    ResetLineSlots(line_);
    state_ = TConfigState{};
    ASSERT_EQ(editor_.ReadConfigFile(first, false), 0);
    // Read back as Ksm3_6=5, Kht7=42, Kdv31=64 and Krs3_5=68 at positions 0, 1, 4 and 15.
    EXPECT_EQ(Types(), (std::vector<int>{5, 42, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 68}));
    ASSERT_EQ(editor_.WriteConfigFile(first), 1);
    // Rewriting the same file and writing a new one must both give the first bytes; with nothing
    // changed, no KSM8_RtuParam section is written.
    EXPECT_EQ(ReadAll(first), written);
    const QString second = Path("second.zlk");
    ASSERT_EQ(editor_.WriteConfigFile(second), 1);
    EXPECT_EQ(ReadAll(second), written);
    EXPECT_FALSE(written.contains("KSM8_RtuParam"));
}

// For each of the four write steps in turn, the hook makes that step fail; each time the old bytes
// must stay, FModified must stay set, the current name must be kept, one Error box must appear,
// and the directory must hold no file but kept.zlk.
TEST_F(ConfigFile, AFailedSaveKeepsTheOldFileAndTheChanges)
{
    const QString name = Path("kept.zlk");
    const QByteArray old = Cp1251Lines("[Main]\nType=ZELKConfig\n[Config]\nDevice1=42\n");
    Put(1, Kdv31);
    editor_.RebuildEditTree();
    for (common::TIniWriteStep failing : {common::TIniWriteStep::Create, common::TIniWriteStep::Write,
                                          common::TIniWriteStep::Sync, common::TIniWriteStep::Rename}) {
        SCOPED_TRACE(int(failing));
        // kept.zlk is rewritten and the state reset on every pass, so each failing step starts
        // from the same old file and unsaved changes.
        WriteAll(name, old);
        state_.FModified = true;
        state_.FFileName = Path("before.zlk");
        boxes_.clear();
        common::SetIniWriteFailureHook([failing](common::TIniWriteStep step) { return step == failing; });
        EXPECT_EQ(editor_.WriteConfigFile(name), 0);
        // The hook is cleared before any check, so an ASSERT that ends the test below cannot leave
        // writes failing for later tests.
        common::SetIniWriteFailureHook({});
        EXPECT_EQ(ReadAll(name), old);
        EXPECT_TRUE(state_.FModified);
        EXPECT_EQ(state_.FFileName, Path("before.zlk"));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Не удается открыть файл " + name + ".");
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{"kept.zlk"});
    }

    boxes_.clear();
    // An empty name is refused with 0 and a message that has the word NULL where the name would
    // be.
    EXPECT_EQ(editor_.WriteConfigFile(QString()), 0);
    EXPECT_EQ(Texts(), std::vector<QString>{"Не удается открыть файл NULL."});
}

// The save dialogs add the extension to a name typed without one before they ask about
// replacing a file, so the name they answer is the file written. Saving an unnamed
// configuration (before a question's answer) also gives ".zlk" to a name that does not hold it
// anywhere.
TEST_F(ConfigFile, SaveDialogsCarryTheExtensionAndTheChosenNameIsWritten)
{
    // Each SaveFile lambda clears FFileName first, so both the saving call and the cancelled call
    // go through the dialog.
    Put(1, Kdv31);
    editor_.RebuildEditTree();
    struct Case {
        const char* chosen;
        const char* written;
        const char* requiredExt;
        std::function<bool()> save;
    };
    // SaveFile with requiredExt zlk turns unnamed.txt into unnamed.txt.zlk but keeps
    // unnamed.zlk.bak, which already holds ".zlk". SaveAs and the export write the chosen name as
    // it is.
    const Case cases[] = {
        {"unnamed.txt", "unnamed.txt.zlk", "zlk", [&] { state_.FFileName.clear(); return editor_.SaveFile(); }},
        {"unnamed.zlk.bak", "unnamed.zlk.bak", "zlk", [&] { state_.FFileName.clear(); return editor_.SaveFile(); }},
        {"as.txt", "as.txt", "", [&] { return editor_.SaveAs(); }},
        {"exported.txt", "exported.txt", "", [&] { return editor_.ExportConfig(0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs_.clear();
        // One name is queued, so the second call below finds files_ empty and the dialog returns
        // an empty name, i.e. Cancel.
        files_ = {Path(c.chosen)};
        EXPECT_TRUE(c.save());
        ASSERT_EQ(dialogs_.size(), 1u);
        EXPECT_EQ(dialogs_[0].kind, platform::FileDialogKind::Save);
        EXPECT_EQ(dialogs_[0].defaultExt, "zlk");
        EXPECT_EQ(dialogs_[0].requiredExt, c.requiredExt);
        EXPECT_TRUE(dialogs_[0].overwritePrompt);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{c.written});
        // The file is removed so the next case's directory check lists only its own file.
        QFile::remove(Path(c.written));
        // Cancel saves nothing.
        EXPECT_FALSE(c.save());
        EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    }
    // With files_ empty this read is cancelled; it runs only to check the Open dialog's default
    // extension.
    editor_.ReadConfigFile(QString(), false);
    EXPECT_EQ(dialogs_.back().kind, platform::FileDialogKind::Open);
    EXPECT_EQ(dialogs_.back().defaultExt, "zlk");
}

// The export writes its own file but must leave the current name, the unsaved flag and FMode
// untouched; the dialog gets no proposed name.
TEST_F(ConfigFile, ExportKeepsTheConfigurationAndItsUnsavedChanges)
{
    Put(1, Kdv31);
    editor_.RebuildEditTree();
    state_.FMode = 1;
    state_.FFileName = Path("current.zlk");
    state_.FModified = true;
    files_ = {Path("exported.zlk")};
    EXPECT_TRUE(editor_.ExportConfig(0, {}));
    EXPECT_TRUE(QFile::exists(Path("exported.zlk")));
    EXPECT_EQ(state_.FFileName, Path("current.zlk"));
    EXPECT_TRUE(state_.FModified);
    EXPECT_EQ(dialogs_.back().fileName, QString());
}

// Without a configuration open, the export writes the connected line as the tree of mode 0
// shows it (the editor's own nodes are those of modes 1 and 2). Of the leading block's settings
// the program has only the address a Modbus TCP link reached it at.
TEST_F(ConfigFile, ExportWithoutAConfigurationWritesTheConnectedLine)
{
    // Interface 1 as little-endian words: 172.16.5.7, the class mask 255.255.0.0, no gateway.
    const QString ksm8Address = "ExtParam=AC00100005000700" "FF00FF0000000000" + QString(32, QLatin1Char('0'));
    // Only a Ksm8 leader with link type 300 and an address expects that address in ExtParam. The
    // RTU link type and the Kno5 leader expect 64 zero digits, i.e. 32 zero bytes, and none of the
    // 0xEE fill.
    struct Case {
        const char* what;
        Card leader;
        int32_t linkType;
        QByteArray ipAddr;
        QString ext;  // the ExtParam line
    };
    const QString zeros32 = "ExtParam=" + QString(64, QLatin1Char('0'));
    const Case cases[] = {
        {"KSM-8 over Modbus TCP", Ksm8, 300, "172.16.5.7", ksm8Address},
        {"KSM-8 over Modbus RTU", Ksm8, 100, {}, zeros32},
        {"a leading block without TCP/IP settings", Kno5, 300, "172.16.5.7", zeros32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line as the link left it; the plug-ins' blocks hold what an earlier file left (0xEE).
        ResetLineSlots(line_);
        // Clearing the state leaves FMode 0 and no file name, so the export writes the connected
        // line rather than an open configuration.
        state_ = TConfigState{};
        Put(0, c.leader);
        Put(2, Kht7);
        Put(9, Kdv31);
        const QString name = Path("line.zlk");
        files_ = {name};
        boxes_.clear();
        ASSERT_TRUE(editor_.ExportConfig(c.linkType, c.ipAddr));
        EXPECT_TRUE(boxes_.empty());
        // The export neither opens a configuration nor names one.
        EXPECT_EQ(state_.FMode, 0);
        EXPECT_TRUE(state_.FFileName.isEmpty());

        // The written file is parsed with ReadIniFile and TakeConfig, and the leader's expected
        // code is taken from its host record, so one expectation serves both Ksm8 (6) and Kno5.
        common::TIniFile ini;
        ASSERT_TRUE(common::ReadIniFile(name, ini));
        TConfigFileData data;
        ASSERT_TRUE(TakeConfig(ini, data));
        std::vector<int> types(data.Device.begin(), data.Device.end());
        EXPECT_EQ(types, (std::vector<int>{host_.FCardParams[c.leader]->Type, 0, 42, 0, 0, 0, 0, 0, 0, 64, 0, 0,
                                            0, 0, 0, 0}));
        const QString text = platform::fromCp1251(ReadAll(name));
        // The trailing CRLF makes sure the ExtParam value ends exactly there and is not a prefix
        // of a longer one.
        EXPECT_TRUE(text.contains(c.ext + "\r\n")) << text.toStdString();
        QFile::remove(name);
    }
}

TEST_F(ConfigFile, ImportIntoTheConnectedLine)
{
    const QString name = Path("other.zlk");
    // The file's leader is 5 (Ksm3_6), with 42 at position 2, two ExtParam bytes and RtuAddr 9.
    WriteAll(name, Cp1251Lines("[Main]\nType=ZELKConfig\n[Config]\nDevice0=5\nDevice2=42\nExtParam=0102\n"
                               "[KSM8_RtuParam]\nRtuAddr=9\n"));
    struct Case {
        const char* name;
        Card leader;
        std::deque<int> answers;
        int result;
        std::vector<QString> questions;
        std::vector<int> types;
    };
    const QString otherLeader = QStringLiteral(
        "Тип ведущего блока из файла конфигурации не соответствует текущему ведущему блоку.\n"
        "Импортировать конфигурацию остальных блоков?");
    const QString takeIp = QStringLiteral("Заменить текущий IP-адрес ведущего блока на IP-адрес из файла?");
    // A Ksm8 leader differs from the file's, so the user is asked whether to import the other
    // blocks. Yes keeps 6 at position 0 and replaces position 1 with the file's layout; No returns
    // false and leaves the line as it was. The same leader instead asks about the IP address, and
    // Yes takes the whole file.
    const Case cases[] = {
        {"another leading block, answered Yes", Ksm8, {platform::IdYes}, 0, {otherLeader},
         {6, 0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"another leading block, answered No", Ksm8, {platform::IdNo}, -1, {otherLeader},
         {6, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the same leading block, its addresses taken", Ksm3_6, {platform::IdYes}, 0, {takeIp},
         {5, 0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // FMode 2 is the connected-line mode in which the import is done here.
        state_.FMode = 2;
        Put(0, c.leader);
        Put(1, Kdv31);
        editor_.RebuildEditTree();
        files_ = {name};
        answers_ = c.answers;
        boxes_.clear();
        EXPECT_EQ(editor_.ImportConfig(), c.result == 0);
        EXPECT_EQ(Texts(), c.questions);
        EXPECT_EQ(Types(), c.types);
        // An import never names the configuration, and it marks the configuration modified only
        // when it succeeds.
        EXPECT_EQ(state_.FFileName, QString());
        EXPECT_EQ(state_.FModified, c.result == 0);
    }
    // The taken block: the file's two bytes over the plug-in's own.
    const TOSParams& ksm3_6 = OsParams(OsKsm3_6);
    // Only as many bytes as the file holds are copied, so the third byte keeps the 0xEE fill;
    // these checks see the state left by the last case.
    EXPECT_EQ(ksm3_6.ExtParams[0], 0x01);
    EXPECT_EQ(ksm3_6.ExtParams[1], 0x02);
    EXPECT_EQ(ksm3_6.ExtParams[2], 0xEE);
    EXPECT_EQ(state_.FOSIndex, int(OsKsm3_6));
}

TEST_F(ConfigFile, TheUnsavedChangesQuestions)
{
    const QString saved = Path("asked.zlk");
    struct Case {
        const char* name;
        int mode;
        QString fileName;
        std::deque<int> answers;
        std::deque<QString> files;
        int upload;
        int answer;
        QString question;
    };
    const QString write = QStringLiteral("Записать изменения конфигурации в ведущий блок линейки?");
    // In mode 1 a configuration without a name is asked about under the unnamed word, and a named
    // one under its file name without the directory. Yes followed by a cancelled save answers
    // Cancel. In mode 2 the callback's result decides the answer: 1 gives Yes, 0 gives Cancel, and
    // -1 still gives Yes.
    const Case cases[] = {
        {"unnamed, Yes and saved", 1, {}, {platform::IdYes}, {saved}, 0, platform::IdYes,
         "Сохранить изменения в Безымянный?"},
        {"unnamed, Yes and the save cancelled", 1, {}, {platform::IdYes}, {}, 0, platform::IdCancel,
         "Сохранить изменения в Безымянный?"},
        {"named, No", 1, Path("named.zlk"), {platform::IdNo}, {}, 0, platform::IdNo, "Сохранить изменения в named.zlk?"},
        {"named, Cancel", 1, Path("named.zlk"), {platform::IdCancel}, {}, 0, platform::IdCancel,
         "Сохранить изменения в named.zlk?"},
        {"the line, written", 2, {}, {platform::IdYes}, {}, 1, platform::IdYes, write},
        {"the line, not written", 2, {}, {platform::IdYes}, {}, 0, platform::IdCancel, write},
        {"the line, no write possible", 2, {}, {platform::IdYes}, {}, -1, platform::IdYes, write},
        {"the line, No", 2, {}, {platform::IdNo}, {}, 1, platform::IdNo, write},
    };
    // SetUp is not called between these cases; each case reputs position 1 and sets the name,
    // answers and files it needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(1, Kdv31);
        editor_.RebuildEditTree();
        state_.FFileName = c.fileName;
        answers_ = c.answers;
        files_ = c.files;
        boxes_.clear();
        // Counts the callback's calls, which the last check expects only in mode 2 after a Yes.
        int uploads = 0;
        EXPECT_EQ(editor_.AskSaveChanges(c.mode, platform::MsgButtons::YesNoCancel, [&] { ++uploads; return c.upload; }),
                  c.answer);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.question);
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Question);
        EXPECT_EQ(uploads, c.mode == 2 && c.answers.front() == platform::IdYes ? 1 : 0);
    }
    boxes_.clear();
    // Mode 0 returns Cancel without a question and without calling the callback.
    EXPECT_EQ(editor_.AskSaveChanges(0, platform::MsgButtons::YesNoCancel, [] { return 1; }), platform::IdCancel);
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
} // namespace cfgtest
