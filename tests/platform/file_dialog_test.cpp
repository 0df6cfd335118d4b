#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "platform/message_box.h"
#include "tests/dialog_test_helpers.h"
#include "tests/file_dialog_script.h"
#include "tests/qt_printers.h"
#include "tests/test_time_limit.h"

using namespace platform;

namespace {

const QString kZlkFilter = QStringLiteral("Файлы конфигурации ZELK (*.zlk)|*.zlk|Все файлы (*.*)|*.*");

void onOpenFileDialog(const std::function<void(QFileDialog*)>& script)
{
    onOpenDialog<QFileDialog>(script);
}

class FileDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setFileDialogHook({});
        setPrintDialogHook({});
        setMessageBoxHook({});
    }
};

// Qt's settings and the home folder are the test's own: the dialogs remember their places in
// Qt's settings, and fall back to the home folder.
class FileDialogPlacesTest : public FileDialogTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings_.isValid());
        ASSERT_TRUE(home_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        qputenv("HOME", home_.path().toLocal8Bit());
    }

    void TearDown() override
    {
        qputenv("HOME", userHome_);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        FileDialogTest::TearDown();
    }

    QString home() const { return home_.path(); }

    // As Qt's dialog leaves them when it closes.
    static void remember(const QString& folder, const QStringList& shortcuts = {})
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(QStringLiteral("FileDialog"));
        settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(folder).toString());
        QStringList urls;
        for (const QString& shortcut : shortcuts)
            urls << QUrl::fromLocalFile(shortcut).toString();
        settings.setValue(QStringLiteral("shortcuts"), urls);
        settings.setValue(QStringLiteral("sidebarWidth"), 120);
    }

    // The configuration import's dialog.
    static FileDialogOptions importOptions()
    {
        FileDialogOptions options;
        options.filter = kZlkFilter;
        options.defaultExt = QStringLiteral("zlk");
        options.fileMustExist = true;
        return options;
    }

private:
    QTemporaryDir settings_;
    QTemporaryDir home_;
    QByteArray userHome_ = qgetenv("HOME");
};

// A file whose read never returns: a FIFO no one writes to.
void makeFifo(const QString& path)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// The row the dialog's list shows for the file, once the listing has come in.
QModelIndex listedRow(QFileDialog* dialog, const QString& name)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    for (int row = 0; row < model->rowCount(folder); ++row)
        if (model->index(row, 0, folder).data().toString() == name)
            return model->index(row, 0, folder);
    return {};
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16).toImage();
}

} // namespace

TEST(QtNameFiltersTest, WindowsFiltersBecomeQtNameFilters)
{
    struct Case {
        QString windows;
        QStringList qt;
    };
    const Case cases[] = {
        {kZlkFilter, {"Файлы конфигурации ZELK (*.zlk)", "Все файлы (*)"}},
        // A description without its patterns gets them appended; its own parentheses stay text.
        {"Текст (разделитель - запятая)|*.csv", {"Текст (разделитель - запятая) (*.csv)"}},
        // The report's filters already show their patterns, several of them separated by "; ".
        {"Текст (разделитель - табуляция) (*.txt)|*.txt|Книги Excel (*.xlsx; *.xls)|*.xlsx; *.xls",
         {"Текст (разделитель - табуляция) (*.txt)", "Книги Excel (*.xlsx *.xls)"}},
        {"*.txt|*.txt", {"*.txt (*.txt)"}},
        {"Рисунки|*.BMP;;*.png", {"Рисунки (*.BMP *.png)"}},
        {"Текст (*.TXT)|*.txt", {"Текст (*.txt)"}},
        {"Текст (*.txt)|*.csv", {"Текст (*.txt) (*.csv)"}},
        {"|*.txt", {"(*.txt)"}},
        {"Текст|*.txt|Остаток", {"Текст (*.txt)"}},
        {"Пусто||Текст|*.txt", {"Текст (*.txt)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtNameFilters(c.windows), c.qt) << c.windows.toStdString();
}

TEST_F(FileDialogTest, HookSeesTheOptionsAndAnswers)
{
    FileDialogOptions seen;
    setFileDialogHook([&](const FileDialogOptions& options) {
        seen = options;
        return QStringLiteral("/data/line.zlk");
    });
    FileDialogOptions options;
    options.kind = FileDialogKind::Save;
    options.filter = kZlkFilter;
    options.fileName = "Линия";
    options.defaultExt = "zlk";
    options.overwritePrompt = true;
    options.pathMustExist = true;
    EXPECT_EQ(fileDialog(nullptr, options), "/data/line.zlk");
    EXPECT_EQ(seen.kind, FileDialogKind::Save);
    EXPECT_EQ(seen.filter, kZlkFilter);
    EXPECT_EQ(seen.fileName, "Линия");
    EXPECT_EQ(seen.defaultExt, "zlk");
    EXPECT_TRUE(seen.overwritePrompt);
    EXPECT_TRUE(seen.pathMustExist);
    EXPECT_FALSE(seen.fileMustExist);

    setFileDialogHook([](const FileDialogOptions&) { return QString(); });
    EXPECT_EQ(fileDialog(nullptr, options), QString());
}

TEST_F(FileDialogTest, PrintHookSetsUpThePrinterAndAnswers)
{
    QPrinter printer;
    setPrintDialogHook([](QPrinter* target) {
        target->setOutputFileName("/tmp/map.pdf");
        return true;
    });
    EXPECT_TRUE(printDialog(nullptr, &printer));
    EXPECT_EQ(printer.outputFileName(), "/tmp/map.pdf");
    setPrintDialogHook([](QPrinter*) { return false; });
    EXPECT_FALSE(printDialog(nullptr, &printer));
}

TEST_F(FileDialogTest, PrintDialogCancelledPrintsNothing)
{
    QPrinter printer;
    QPrinter* shownFor = nullptr;
    onOpenDialog<QPrintDialog>([&](QPrintDialog* dialog) {
        shownFor = dialog->printer();
        dialog->reject();
    });
    EXPECT_FALSE(printDialog(nullptr, &printer));
    EXPECT_EQ(shownFor, &printer);
}

// The real save dialog: a name typed (or the one proposed) and OK pressed up to twice; the
// message boxes it raises answered in turn; Cancel when it is still open after that.
TEST_F(FileDialogTest, SaveDialogChecksBeforeItCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"old.zlk", "bare", "doc.txt.zlk"}) {
        QFile existing(dir.filePath(name));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const QString zlkFolder = dir.filePath("old.zlk.d");
    ASSERT_TRUE(QDir().mkpath(zlkFolder));

    struct Case {
        const char* what;
        QString typed;        // empty: keep the proposed name
        QString proposed;
        bool overwritePrompt;
        bool pathMustExist;
        QList<int> answers;   // to the message boxes, in turn
        QString chosen;       // relative to the folder; empty for Cancel
        QStringList messages;
        QString requiredExt = {};
    };
    const QString missing = dir.filePath("missing");
    const Case cases[] = {
        {"default extension added", "line", {}, true, true, {}, "line.zlk", {}},
        {"typed extension kept", "line.ZLK", {}, true, true, {}, "line.ZLK", {}},
        {"typed ending of no file type", "line.txt", {}, true, true, {}, "line.txt.zlk", {}},
        {"proposed name taken", {}, dir.filePath("Карта.zlk"), true, true, {}, "Карта.zlk", {}},
        {"replace refused, then accepted", "old", {}, true, true, {IdNo, IdYes}, "old.zlk",
         {"old.zlk уже существует.\nЗаменить?", "old.zlk уже существует.\nЗаменить?"}},
        {"replace without asking", "old.zlk", {}, false, true, {}, "old.zlk", {}},
        // The question concerns the file written: the typed name's own file is not replaced.
        {"typed name exists without the extension", "bare", {}, true, true, {}, "bare.zlk", {}},
        {"missing folder refused", missing + "/line", {}, true, true, {IdOk, IdOk}, {},
         {missing + "\nПуть не найден.\nПроверьте правильность пути.",
          missing + "\nПуть не найден.\nПроверьте правильность пути."}},
        {"missing folder allowed", missing + "/line", {}, true, false, {}, "missing/line.zlk", {}},
        {"required extension added after another", "line.txt", {}, true, true, {}, "line.txt.zlk", {}, "zlk"},
        // Only the name's own extension counts: not one inside it, nor the folder's.
        {"required extension inside the name", "line.zlk.old", {}, true, true, {}, "line.zlk.old", {}, "zlk"},
        {"required extension inside the name in capitals", "Line.ZLK.1", {}, true, true, {}, "Line.ZLK.1", {}, "zlk"},
        {"required extension in the folder's name", zlkFolder + "/x.txt", {}, true, true, {}, "old.zlk.d/x.txt.zlk",
         {}, "zlk"},
        {"required extension in capitals", "LINE.ZLK", {}, true, true, {}, "LINE.ZLK", {}, "zlk"},
        {"replace question for the name with the required extension", "doc.txt", {}, true, true, {IdYes},
         "doc.txt.zlk", {"doc.txt.zlk уже существует.\nЗаменить?"}, "zlk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList messages;
        QList<int> answers = c.answers;
        setMessageBoxHook([&](const QString&, const QString& text, MsgIcon, MsgButtons) {
            messages << text;
            return answers.isEmpty() ? int(IdOk) : answers.takeFirst();
        });
        onOpenFileDialog([&](QFileDialog* dialog) {
            if (c.proposed.isEmpty())
                dialog->setDirectory(dir.path());
            if (!c.typed.isEmpty())
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
            for (int press = 0; press < 2 && dialog->isVisible(); ++press)
                static_cast<QDialog*>(dialog)->accept(); // OK, as the button presses it
            if (dialog->isVisible())
                dialog->reject();
        });
        FileDialogOptions options;
        options.kind = FileDialogKind::Save;
        options.filter = kZlkFilter;
        options.fileName = c.proposed;
        options.defaultExt = "zlk";
        options.requiredExt = c.requiredExt;
        options.overwritePrompt = c.overwritePrompt;
        options.pathMustExist = c.pathMustExist;
        const QString chosen = fileDialog(nullptr, options);
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QString() : dir.filePath(c.chosen));
        EXPECT_EQ(messages, c.messages);
    }
}

// As the Windows save dialog: a name typed without an extension, or with an ending that is no
// extension of the dialog's file types, gets the one of the file type chosen (its first
// pattern), or the default one when that type is every file, which takes any ending as it is.
// Enter in the name field and a click on the save button give the same file, and choosing a
// type never eats into the name proposed.
TEST_F(FileDialogTest, SaveDialogAddsTheExtensionOfTheChosenFileType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = QStringLiteral("Текст (разделитель - запятая) (*.csv)");
    const QString allFiles = QStringLiteral("Все файлы (*)");
    struct Case {
        QString fileType;  // empty: the one the dialog offers
        QString proposed;
        QString typed;     // empty: the name proposed
        QString chosen;    // empty: nothing chosen, the dialog cancelled
    };
    const Case cases[] = {
        {{}, {}, "map", "map.txt"},
        {csv, {}, "regmap", "regmap.csv"},
        {"Рисунки (*.png *.bmp)", {}, "map", "map.png"},
        {allFiles, {}, "map", "map.dat"},
        {csv, {}, "map.txt", "map.txt"},
        {csv, {}, "MAP.TXT", "MAP.TXT"},
        {{}, {}, "10.0.0.5", "10.0.0.5.txt"},
        {csv, {}, "map.v2", "map.v2.csv"},
        // An address proposed as the name (the register map over Modbus TCP).
        {{}, "10.77.0.1", {}, "10.77.0.1.txt"},
        {csv, "10.77.0.1", {}, "10.77.0.1.csv"},
        {allFiles, "10.77.0.1", {}, "10.77.0.1"},
        // Endings the desktop may know a type by are still not the dialog's types.
        {csv, {}, "Шкаф 2.a", "Шкаф 2.a.csv"},
        {csv, {}, "карта.old", "карта.old.csv"},
        {csv, {}, "map.bak", "map.bak.csv"},
        {allFiles, {}, "map.bak", "map.bak"},
        // A name cannot end in blanks, nor be blanks alone.
        {csv, {}, "map.csv ", "map.csv"},
        {{}, {}, "map  ", "map.txt"},
        {{}, {}, "   ", {}},
        // The extension of another of the dialog's types gives way to the chosen one's.
        {csv, "map.txt", {}, "map.csv"},
    };
    for (const Case& c : cases) {
        for (const AcceptBy acceptBy : {AcceptBy::Button, AcceptBy::EnterKey}) {
            const QString by = acceptBy == AcceptBy::Button ? " by the button" : " by Enter";
            SCOPED_TRACE((c.typed + c.proposed + " as " + c.chosen + by).toStdString());
            const auto typed = typeIntoNextFileDialog(dir.path(), c.typed, c.fileType, acceptBy);
            FileDialogOptions options;
            options.kind = FileDialogKind::Save;
            options.filter = "Текст (*.txt)|*.txt|Текст (разделитель - запятая)|*.csv|Рисунки|*.png;*.bmp|"
                             "Все файлы (*.*)|*.*";
            options.fileName = c.proposed.isEmpty() ? QString() : dir.filePath(c.proposed);
            options.defaultExt = "dat";
            const QString chosen = fileDialog(nullptr, options);
            EXPECT_EQ(chosen, c.chosen.isEmpty() ? QString() : dir.filePath(c.chosen));
            EXPECT_TRUE(typed->Shown);
            EXPECT_EQ(typed->StayedOpen, c.chosen.isEmpty());
        }
    }
}

// Each kind of file (the dialogs' default extension) has its own last folder; a proposed name
// with a folder opens there; a cancelled dialog changes nothing.
TEST_F(FileDialogTest, DialogsOpenInTheFolderLastUsedForTheirKindOfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString configs = dir.filePath("configs");
    const QString params = dir.filePath("params");
    const QString other = dir.filePath("other");
    for (const QString& folder : {configs, params, other})
        ASSERT_TRUE(QDir().mkpath(folder));
    const auto run = [](FileDialogKind kind, const QString& ext, const QString& proposed, const QString& folder,
                        const QString& typed) {
        const auto typedInto = typeIntoNextFileDialog(folder, typed);
        FileDialogOptions options;
        options.kind = kind;
        options.filter = "Файлы|*." + ext;
        options.defaultExt = ext;
        options.fileName = proposed;
        options.pathMustExist = true;
        fileDialog(nullptr, options);
        EXPECT_TRUE(typedInto->Shown);
        return typedInto->OpenedIn;
    };
    run(FileDialogKind::Save, "zlk", "Линия", configs, "line");
    run(FileDialogKind::Save, "cfg", {}, params, "kam3");
    EXPECT_EQ(run(FileDialogKind::Open, "zlk", {}, {}, "line.zlk"), configs);
    EXPECT_EQ(run(FileDialogKind::Save, "CFG", {}, {}, "kam3"), params);
    EXPECT_EQ(run(FileDialogKind::Save, "zlk", other + "/line", {}, "line"), other);
    EXPECT_EQ(run(FileDialogKind::Save, "cfg", {}, {}, "kam3"), params);

    // Cancel (a name in a missing folder is refused, then the dialog is cancelled).
    setMessageBoxHook([](const QString&, const QString&, MsgIcon, MsgButtons) { return int(IdOk); });
    run(FileDialogKind::Save, "zlk", {}, {}, dir.filePath("missing/line"));
    EXPECT_EQ(run(FileDialogKind::Open, "zlk", {}, {}, "line.zlk"), other);
}

TEST_F(FileDialogTest, DialogShowsTheTitleAndFilters)
{
    QString title;
    QStringList filters;
    onOpenFileDialog([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    FileDialogOptions options;
    options.filter = kZlkFilter;
    EXPECT_EQ(fileDialog(nullptr, options), QString());
    EXPECT_EQ(title, "Открыть");
    EXPECT_EQ(filters, QStringList({"Файлы конфигурации ZELK (*.zlk)", "Все файлы (*)"}));
}

// The dialog lists a folder whose files never answer a read (a FIFO without a writer; /proc,
// where /proc/kmsg waits for the kernel's next message, when the test may read it, as root) and
// keeps answering: the listing comes in through its event loop, and then a key closes it. A
// folder shows as a folder, a file as a file. The folder is the one Qt's settings remember, as
// at the first "Открыть" after a start.
TEST_F(FileDialogPlacesTest, ListsFilesWhoseReadNeverReturnsAndKeepsAnswering)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeFifo(dir.filePath("line.zlk"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("configs")));
    struct Case {
        QString folder;
        QString file;  // never read
        QString subfolder;
    };
    QList<Case> cases = {{dir.path(), "line.zlk", "configs"}};
    if (geteuid() == 0)
        cases.append({"/proc", "kmsg", "sys"});
    const QStyle* style = QApplication::style();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        remember(c.folder);
        QString openedIn;
        bool listed = false;
        QIcon fileIcon;
        QIcon folderIcon;
        onOpenFileDialog([&](QFileDialog* dialog) {
            openedIn = dialog->directory().absolutePath();
            pickFileType(dialog, QStringLiteral("Все файлы (*)"));
            // Qt's dialog hides a FIFO as a system file: shown here, it proves the listing got past it.
            dialog->setFilter(dialog->filter() | QDir::System);
            listed = QTest::qWaitFor(
                [&] { return listedRow(dialog, c.file).isValid() && listedRow(dialog, c.subfolder).isValid(); },
                kBeyondTheTestTimeLimitMs);
            fileIcon = listedRow(dialog, c.file).data(Qt::DecorationRole).value<QIcon>();
            folderIcon = listedRow(dialog, c.subfolder).data(Qt::DecorationRole).value<QIcon>();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(fileDialog(nullptr, importOptions()), QString());
        EXPECT_EQ(openedIn, c.folder);
        EXPECT_TRUE(listed);
        EXPECT_EQ(iconImage(fileIcon), iconImage(style->standardIcon(QStyle::SP_FileIcon)));
        EXPECT_EQ(iconImage(folderIcon), iconImage(style->standardIcon(QStyle::SP_DirIcon)));
    }
}

// A folder remembered, or the one of the name proposed, that cannot be listed (gone, or now a
// file, even one whose read never returns) gives way to the home folder. A sidebar shortcut that
// became such a file is dropped before Qt's dialog looks at it.
TEST_F(FileDialogPlacesTest, APlaceThatCannotBeListedGivesWayToTheHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("line.zlk");
    makeFifo(fifo);
    const QString notes = dir.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString configs = dir.filePath("configs");
    ASSERT_TRUE(QDir().mkpath(configs));
    const QString gone = dir.filePath("gone");

    struct Case {
        const char* what;
        QString remembered;
        QStringList shortcuts;
        QString proposed;   // with its folder
        QString openedIn;   // empty: the home folder
        QStringList shown;  // in the sidebar
    };
    QList<Case> cases = {
        {"remembered folder gone", gone, {}, {}, {}, {}},
        {"remembered folder now a file", notes, {}, {}, {}, {}},
        {"proposed name in a folder gone", configs, {}, gone + "/line.zlk", {}, {}},
        {"proposed name in a FIFO", configs, {}, fifo + "/line.zlk", {}, {}},
    };
    // /proc/kmsg is a file as stat sees it, but its read waits for the kernel's next message.
    if (geteuid() == 0) {
        cases.append({"remembered folder a file whose read never returns", "/proc/kmsg", {}, {}, {}, {}});
        cases.append({"shortcut to a file whose read never returns", configs, {"/proc/kmsg", configs}, {}, configs,
                      {configs}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remember(c.remembered, c.shortcuts);
        QString openedIn;
        QList<QUrl> shown;
        onOpenFileDialog([&](QFileDialog* dialog) {
            openedIn = dialog->directory().absolutePath();
            shown = dialog->sidebarUrls();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        FileDialogOptions options = importOptions();
        options.fileName = c.proposed;
        EXPECT_EQ(fileDialog(nullptr, options), QString());
        EXPECT_EQ(openedIn, c.openedIn.isEmpty() ? home() : c.openedIn);
        QList<QUrl> expected;
        for (const QString& folder : c.shown)
            expected << QUrl::fromLocalFile(folder);
        EXPECT_EQ(shown, expected);
    }
}
