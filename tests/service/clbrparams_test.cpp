/*
 * Tests TClbrCommonParams loading and saving its two keys per section, both in the settings store
 * (empty path) and in parameter files. It also covers the file dialogs for those files, the
 * messages of SaveParamsToChosenFile, and the TParamClbrRules checks and TParamClbr dialog for
 * scan time and delta. The fixture points the settings root into a temporary folder and sets a
 * Russian locale, so reals are written and read with a comma. The fallback tables show how the two
 * stores differ. In the settings store, a real kept in another form drops both values to their
 * defaults; in a file, each bad value drops only itself.
 */
#include "app/service/clbrparams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/service/clbr_dialog_env.h"
#include "app/service/paramcalibr.h"
#include "app/service/paramcalibr_rules.h"
#include "platform/file_dialog.h"
#include "platform/settings_store.h"
#include "tests/dialog_test_helpers.h"
#include "tests/file_dialog_script.h"

using namespace service;

namespace {

// Settings and parameter files in a folder of the test's own, numbers in a comma locale.
class ClbrParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        platform::setSettingsRoot(root.filePath("settings"));
        // A comma locale, so the separator the tests expect comes from the locale and not from
        // fixed text.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override
    {
        QLocale::setDefault(locale);
        // An empty root puts the settings store back to its usual place for later tests.
        platform::setSettingsRoot({});
    }

    // Initialised with the default locale when the fixture is built, which happens before SetUp
    // changes it, so TearDown puts back what was there.
    const QLocale locale;

    // Returns the full path. The QFile closes the file when it goes out of scope at the return.
    QString writeFile(const QString& name, const QByteArray& text)
    {
        QFile file(root.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
};

} // namespace

namespace service {
// Lets gtest print both fields when an EXPECT_EQ on the params fails.
void PrintTo(const TClbrCommonParams& p, std::ostream* os)
{
    *os << "{" << p.MaxDelta << ", " << p.MaxScanTime << "}";
}
} // namespace service

TEST_F(ClbrParamsTest, EachSectionHasItsDefaults)
{
    // An empty path reads the settings store. KAN-3 has defaults of its own, and a file that does
    // not exist gives the section's defaults.
    EXPECT_EQ(TClbrCommonParams::Load({}, "KAM-3"), (TClbrCommonParams{0.1, 15000}));
    EXPECT_EQ(TClbrCommonParams::Load({}, "KAN-3"), (TClbrCommonParams{0.15, 5000}));
    EXPECT_EQ(TClbrCommonParams::Load({}, "KHT-7"), (TClbrCommonParams{0.1, 15000}));
    EXPECT_EQ(TClbrCommonParams::Load(root.filePath("none.cfg"), "KWT-7"), (TClbrCommonParams{0.1, 15000}));
}

TEST_F(ClbrParamsTest, SettingsKeepRealsAsEightBytesAndReadBackEqual)
{
    // 0.1 + 0.2 is not exactly 0.3, so an equal read-back shows the real is kept at full double
    // precision, here as eight binary bytes.
    const TClbrCommonParams saved{0.1 + 0.2, 12345};
    saved.Save({}, "KHT-7");
    EXPECT_EQ(TClbrCommonParams::Load({}, "KHT-7"), saved);
    platform::SettingsStore store;
    EXPECT_EQ(store.readBinary("KHT-7", "MaxDelta").size(), 8);
    EXPECT_EQ(store.readInteger("KHT-7", "MaxScanTime", 0), 12345);
}

TEST_F(ClbrParamsTest, SettingsLoadFallsBackWholeForARealStoredInAnotherForm)
{
    struct Case {
        const char* what;
        std::function<void(platform::SettingsStore&)> store;
        TClbrCommonParams loaded;
    };
    // A MaxDelta kept as text or as four bytes drops both values to their defaults, even beside a
    // good MaxScanTime of 7000. A bad or missing MaxScanTime drops only itself, and a missing
    // MaxDelta keeps the stored 7000.
    const Case cases[] = {
        {"real as text", [](platform::SettingsStore& s) {
             s.writeString("KAN-3", "MaxDelta", "0,5");
             s.writeInteger("KAN-3", "MaxScanTime", 7000);
         }, {0.15, 5000}},
        {"real of four bytes", [](platform::SettingsStore& s) {
             s.writeBinary("KAN-3", "MaxDelta", QByteArray(4, '\0'));
             s.writeInteger("KAN-3", "MaxScanTime", 7000);
         }, {0.15, 5000}},
        {"integer as text that is no number", [](platform::SettingsStore& s) {
             s.writeDouble("KAN-3", "MaxDelta", 0.5);
             s.writeString("KAN-3", "MaxScanTime", "много");
         }, {0.5, 5000}},
        {"integer missing", [](platform::SettingsStore& s) { s.writeDouble("KAN-3", "MaxDelta", 0.5); }, {0.5, 5000}},
        {"real missing", [](platform::SettingsStore& s) { s.writeInteger("KAN-3", "MaxScanTime", 7000); }, {0.15, 7000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            platform::SettingsStore store;
            // Clears what the previous case stored, so each case starts from an empty section.
            store.deleteSection("KAN-3");
            c.store(store);
        }
        EXPECT_EQ(TClbrCommonParams::Load({}, "KAN-3"), c.loaded);
    }
}

TEST_F(ClbrParamsTest, ParameterFileWrittenReadsBackEqualAndKeepsOtherKeys)
{
    // The section's other key and the second section must both survive Save.
    const QString path = writeFile("kht7.cfg", "[KHT-7]\r\nValue0=100\r\n[Другое]\r\nKey=1\r\n");
    const TClbrCommonParams saved{0.1 + 0.2, 12345};
    saved.Save(path, "KHT-7");
    EXPECT_EQ(TClbrCommonParams::Load(path, "KHT-7"), saved);
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains("Value0=100\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Key=1\r\n"));
    // Seventeen significant digits, so the double reads back exactly equal.
    EXPECT_TRUE(text.contains("MaxDelta=0,30000000000000004\r\n")) << text.toStdString(); // the locale's separator

    // A missing file is made.
    const QString fresh = root.filePath("fresh.cfg");
    // A file that does not exist is created holding only this section and its two keys, with CRLF
    // line ends.
    TClbrCommonParams{0.25, 3000}.Save(fresh, "KWT-7");
    EXPECT_EQ(readFile(fresh), "[KWT-7]\r\nMaxDelta=0,25\r\nMaxScanTime=3000\r\n");
}

TEST_F(ClbrParamsTest, ParameterFileValuesThatAreNoNumbersGiveTheirDefaultsAlone)
{
    struct Case {
        QByteArray text;
        TClbrCommonParams loaded;
    };
    // In a file, "0x10" is read as 16 and "1e-3" as 0.001. "7s", an empty value, "nan" and "abc"
    // each give only that key's default. Keys under another section, or an empty file, give the
    // KAN-3 defaults.
    const Case cases[] = {
        {"[KAN-3]\r\nMaxDelta=0,5\r\nMaxScanTime=0x10\r\n", {0.5, 16}},
        {"[KAN-3]\r\nMaxDelta=abc\r\nMaxScanTime=7000\r\n", {0.15, 7000}}, // a text real is read, not a failure
        {"[KAN-3]\r\nMaxDelta=0,5\r\nMaxScanTime=7s\r\n", {0.5, 5000}},
        {"[KAN-3]\r\nMaxDelta=nan\r\nMaxScanTime=\r\n", {0.15, 5000}},
        {"[KAN-3]\r\nMaxDelta=1e-3\r\n", {0.001, 5000}},
        {"[KAM-3]\r\nMaxDelta=0,5\r\n", {0.15, 5000}},                     // another section
        {"", {0.15, 5000}},
    };
    for (const Case& c : cases) {
        const QString path = writeFile("case.cfg", c.text);
        EXPECT_EQ(TClbrCommonParams::Load(path, "KAN-3"), c.loaded) << c.text.toStdString();
    }
}

TEST_F(ClbrParamsTest, FileDialogsAskForParameterFiles)
{
    QList<platform::FileDialogOptions> asked;
    // Records the options of each dialog asked for and answers with a fixed path instead of
    // showing a dialog.
    platform::setFileDialogHook([&](const platform::FileDialogOptions& options) {
        asked << options;
        return QStringLiteral("/data/kht7.cfg");
    });
    EXPECT_EQ(OpenClbrParamFile(nullptr), "/data/kht7.cfg");
    EXPECT_EQ(SaveClbrParamFile(nullptr), "/data/kht7.cfg");
    // Cleared before the assertions, so a failure cannot leave the hook set for later tests.
    platform::setFileDialogHook({});
    ASSERT_EQ(asked.size(), 2);
    for (const platform::FileDialogOptions& options : asked) {
        EXPECT_EQ(options.filter, "Файлы конфигурации (*.cfg)|*.cfg|Все файлы (*.*)|*.*");
        EXPECT_EQ(options.defaultExt, "cfg");
    }
    EXPECT_EQ(asked[0].kind, platform::FileDialogKind::Open);
    EXPECT_TRUE(asked[0].fileMustExist && asked[0].pathMustExist);
    EXPECT_FALSE(asked[0].overwritePrompt);
    EXPECT_EQ(asked[1].kind, platform::FileDialogKind::Save);
    EXPECT_TRUE(asked[1].overwritePrompt);
    EXPECT_FALSE(asked[1].fileMustExist);
}

namespace {

// A dialog's parameters of the two common keys alone.
struct CommonOnly {
    // Only MaxDelta and MaxScanTime under KHT-7, which is enough for ProgramClbrDialogEnv to write
    // a parameter file.
    TClbrCommonParams Common;
    void Read(TClbrParamStore& store) { Common.Read(store, "KHT-7"); }
    void Write(TClbrParamStore& store) const { Common.Write(store, "KHT-7"); }
};

} // namespace

// SaveParam writes into the file whose name the user types into the save dialog. One that cannot
// be written is named: the user chose it and would take silence for success. The dialogs' own
// saves into the settings stay silent.
TEST_F(ClbrParamsTest, SaveParamNamesAChosenFileThatCannotBeWritten)
{
    const TClbrDialogEnv<CommonOnly> env = ProgramClbrDialogEnv(CommonOnly{});
    const CommonOnly params{{0.5, 7000}};
    const QString saved = root.filePath("kht7.cfg");
    const QString missing = root.filePath("missing/kht7.cfg");
    const QByteArray written = "[KHT-7]\r\nMaxDelta=0,5\r\nMaxScanTime=7000\r\n";
    struct Case {
        const char* typed;
        int answer;           // to the question about replacing a file
        QStringList messages;
        bool stayedOpen;
        QByteArray file;      // what kht7.cfg holds afterwards
    };
    // A typed name without an extension becomes kht7.cfg. A name in a missing folder gives an
    // error naming the full path and leaves kht7.cfg as the first case wrote it. Answering No to
    // replacing gives a warning, keeps the dialog open and leaves "kept" in the file.
    const Case cases[] = {
        {"kht7", platform::IdYes, {}, false, written},
        {"missing/kht7", platform::IdYes, {"Не удается открыть файл " + missing + "."}, false, written},
        // The question concerns the file the typed name stands for; No keeps it.
        {"kht7", platform::IdNo, {"kht7.cfg уже существует.\nЗаменить?"}, true, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the last case writes the file beforehand, so the replace question comes up only
        // there.
        if (c.file == "kept")
            writeFile("kht7.cfg", "kept");
        MessageRecorder messages(c.answer);
        const auto dialog = typeIntoNextFileDialog(root.path(), QString::fromUtf8(c.typed));
        SaveParamsToChosenFile(nullptr, env, params);
        EXPECT_TRUE(dialog->Shown);
        EXPECT_EQ(dialog->StayedOpen, c.stayedOpen);
        EXPECT_EQ(messages.texts(), c.messages);
        for (const MessageRecorder::Message& message : messages.shown)
            EXPECT_EQ(message.icon, c.stayedOpen ? platform::MsgIcon::Warning : platform::MsgIcon::Error);
        EXPECT_EQ(readFile(saved), c.file);
    }
    // The failed save created no folder.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Settings that cannot be written: the save fails without a word.
    platform::setSettingsRoot(saved + "/settings");
    MessageRecorder messages;
    EXPECT_FALSE(env.Save(QString(), params));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// ---- the calibration parameters dialog ----

TEST_F(ClbrParamsTest, ParamClbrShowsSecondsAndTheLocalesSeparator)
{
    // Milliseconds show as whole seconds, rounded down: 15500 gives 15 and 999 gives 0. Deltas
    // show at least one and at most four decimals with the comma, rounded: 0.123456 gives 0,1235.
    EXPECT_EQ(TParamClbrRules::ScanTimeText(15500), "15");
    EXPECT_EQ(TParamClbrRules::ScanTimeText(999), "0");
    EXPECT_EQ(TParamClbrRules::DeltaText(0.15), "0,15");
    EXPECT_EQ(TParamClbrRules::DeltaText(0.1), "0,1");
    EXPECT_EQ(TParamClbrRules::DeltaText(2), "2,0");
    EXPECT_EQ(TParamClbrRules::DeltaText(0.123456), "0,1235");
}

TEST_F(ClbrParamsTest, ParamClbrChecksWhatOkTakes)
{
    using Rules = TParamClbrRules;
    using platform::MsgIcon;
    struct Case {
        QString scanTime;
        QString delta;
        Rules::Field refused;
        QString message;
        MsgIcon icon;
        int32_t maxScanTime;
        double maxDelta;
    };
    const QString badInteger = "Введено недопустимое значение.";
    const QString tooShort = "Время сканирования не можнт быть менее 1 секунды.";
    const QString badReal = "Введено недопустимое вещественное значение.";
    // Seconds are multiplied by 1000 into an int32. 2147483 gives 2147483000, under the maximum of
    // 2147483647, while 2147484 would pass it and is refused as a bad integer. Zero or negative
    // seconds give the warning and are checked before the delta, so "-3" with "abc" names the scan
    // time. A "." delta is refused in this comma locale; a negative delta is taken.
    const Case cases[] = {
        {"15", "0,1", Rules::Field::None, {}, MsgIcon::None, 15000, 0.1},
        {"2147483", "0", Rules::Field::None, {}, MsgIcon::None, 2147483000, 0},
        {"1", "-1,5", Rules::Field::None, {}, MsgIcon::None, 1000, -1.5},      // taken as typed
        {"2147484", "0,1", Rules::Field::ScanTime, badInteger, MsgIcon::Error, 0, 0},
        {"abc", "0,1", Rules::Field::ScanTime, badInteger, MsgIcon::Error, 0, 0},
        {"", "0,1", Rules::Field::ScanTime, badInteger, MsgIcon::Error, 0, 0},
        {"0", "0,1", Rules::Field::ScanTime, tooShort, MsgIcon::Warning, 0, 0},
        {"-3", "abc", Rules::Field::ScanTime, tooShort, MsgIcon::Warning, 0, 0},
        {"15", "abc", Rules::Field::Delta, badReal, MsgIcon::Error, 0, 0},
        {"15", "0.1", Rules::Field::Delta, badReal, MsgIcon::Error, 0, 0},      // not the locale's separator
        {"15", "", Rules::Field::Delta, badReal, MsgIcon::Error, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanTime.toStdString() + " / " + c.delta.toStdString());
        const Rules::Verdict verdict = Rules::Check(c.scanTime, c.delta);
        EXPECT_EQ(verdict.field, c.refused);
        EXPECT_EQ(verdict.message, c.message);
        EXPECT_EQ(verdict.icon, c.icon);
        // The converted values count only when neither field is refused.
        if (c.refused == Rules::Field::None) {
            EXPECT_EQ(verdict.maxScanTime, c.maxScanTime);
            EXPECT_EQ(verdict.maxDelta, c.maxDelta);
        }
    }
}

TEST_F(ClbrParamsTest, ParamClbrWritesBackOnlyOnOk)
{
    TParamClbr dialog;
    // Every label must have a buddy.
    expectEveryLabelHasABuddy(&dialog);
    int32_t maxScanTime = 15500;
    double maxDelta = 0.15;
    // Runs once the dialog is shown. 15500 displays as 15, so OK writes back 15000 and the half
    // second is lost.
    whenShown([&] {
        EXPECT_EQ(dialog.ScanTimeEdit->text(), "15");
        EXPECT_EQ(dialog.DeltaEdit->text(), "0,15");
        dialog.Button1->click();
    });
    dialog.Execute(maxScanTime, maxDelta);
    EXPECT_EQ(maxScanTime, 15000);
    EXPECT_EQ(maxDelta, 0.15);

    MessageRecorder messages;
    bool stayedOpen = false;
    // A bad scan time keeps the dialog open after OK. The second button then closes it, and
    // neither value changes.
    whenShown([&] {
        dialog.ScanTimeEdit->setText("abc");
        dialog.DeltaEdit->setText("0,5");
        dialog.Button1->click();
        stayedOpen = dialog.isVisible();
        dialog.Button2->click();
    });
    dialog.Execute(maxScanTime, maxDelta);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.texts(), QStringList({"Введено недопустимое значение."}));
    EXPECT_EQ(maxScanTime, 15000);
    EXPECT_EQ(maxDelta, 0.15);
}
