// The register map window over a sample line: the grid and its header clicks, saving and
// printing through the dialog hooks and the report component, errors and the size grip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/grid/ex_grid_header.h"
#include "app/grid/ex_grid_rows.h"
#include "app/grid/report/vx_busy_dialog.h"
#include "app/grid/report/vx_office.h"
#include "app/main/mbreg_form.h"
#include "common/sizegrip.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tests/edit_moves.h"
#include "tests/file_dialog_script.h"
#include "tests/host/no_memory_rows.h"
#include "tests/host/sample_line.h"
#include "tests/qt_printers.h"

namespace {

// The application's name, which also starts the main window's caption; message box captions, the
// report's header and footer and the printed text are all checked against it.
const QString appTitle = QStringLiteral("Настройка блоков ZELK");

// One message box as the hook received it; the buttons argument is not kept.
struct Box {
    QString caption, text;
    platform::MsgIcon icon;
};

// Fails the current test if the program has not finished within 60000 ms, and returns its standard
// output decoded as UTF-8; standard error is not read, so a program that cannot start yields an
// empty string.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The records of a comma-separated file as a spreadsheet reads them, fields joined by '|'.
QStringList csvRecords(const QString& fileName)
{
    // The script opens the file as cp1251, so text written in another encoding comes back wrong.
    // It passes newline='' as the csv module requires, so quoted fields keep any line breaks
    // inside them.
    const QString rows = run(QStringLiteral("python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import csv, sys\n"
                                             "with open(sys.argv[1], encoding='cp1251', newline='') as f:\n"
                                             "    for r in csv.reader(f): print('|'.join(r))\n"),
                              fileName});
    // SkipEmptyParts drops the empty piece after the last newline, so a file of 20 records gives
    // 20 entries.
    return rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each test gets a fresh parent window, sample line and temporary folder. The constructor replaces
// message boxes and the file dialog with hooks that record what they were asked and show nothing.
struct RegisterMapWindow : ::testing::Test {
    QWidget mainWindow;
    SampleLine line;
    QTemporaryDir dir;
    std::vector<Box> boxes;
    std::vector<platform::FileDialogOptions> dialogs;
    QString answer;  // the file the save dialog chooses

    RegisterMapWindow()
    {
        // The caption is the title, " - " and a file name; the save tests change it to see how the
        // proposed name and the report header follow it.
        QApplication::setApplicationName(appTitle);
        mainWindow.setWindowTitle(appTitle + QStringLiteral(" - линия.zlk"));
        platform::setMessageBoxHook([this](const QString& caption, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons) {
            // Returning IdOk lets the code go on as if the user had confirmed the box.
            boxes.push_back({caption, text, icon});
            return int(platform::IdOk);
        });
        platform::setFileDialogHook([this](const platform::FileDialogOptions& options) {
            // Whatever answer holds is the chosen file; an empty answer counts as a cancelled
            // dialog, which the cancel test relies on.
            dialogs.push_back(options);
            return answer;
        });
    }
    ~RegisterMapWindow() override
    {
        // The hooks capture this fixture, so they are cleared before it goes; the print hook is
        // cleared too because some tests set it.
        platform::setMessageBoxHook({});
        platform::setFileDialogHook({});
        platform::setPrintDialogHook({});
    }

    // Clicks the middle of a header section, as the user would.
    static void clickHeader(TModbusRegisters& window, int section)
    {
        // The section's bounds are taken as coordinates in the grid's viewport, and the click goes
        // to their centre; for example, bounds 0..100 by 0..20 are clicked at (50, 10).
        const TRect r = window.GWRegRow->Header()->Sections()->Sections(section)->GetBoundsRect();
        QTest::mouseClick(window.GWRegRow->viewport(), Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
};

} // namespace

TEST_F(RegisterMapWindow, ShowsTheRowsAndSortsByHeaderClicks)
{
    TModbusRegisters window(&mainWindow);
    // Prepare fills the grid from the line's registers without showing the window, and it must
    // succeed before any cell is read.
    ASSERT_TRUE(window.Prepare(line.registers));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Карта регистров Modbus"));
    // 19 rows, one per channel of the sample line, the same count the row tests expect.
    EXPECT_EQ(window.GWRegRow->Rows()->Count(), 19);
    EXPECT_EQ(window.GWRegRow->Cells(1, 0), QStringLiteral("DIN1"));

    TGridHeaderSection* blockSection = window.GWRegRow->Header()->Sections()->Sections(0);
    TGridHeaderSection* registerSection = window.GWRegRow->Header()->Sections()->Sections(2);
    // Clicking the sorting section reverses it, while switching sections keeps the direction. The
    // built order is ascending by block, so a block click turns it descending and puts register 11
    // of the last block first. A register click then stays descending and puts 17 first, and a
    // second register click gives 1.
    const struct {
        int click;
        TGridSortDirection blockMark, registerMark;
        const char* firstRegister;
    } steps[] = {
        {0, gsDescending, gsNone, "11"},
        {2, gsNone, gsDescending, "17"},
        {2, gsNone, gsAscending, "1"},
        {1, gsNone, gsAscending, "1"},  // "Канал" does not sort
        {3, gsNone, gsAscending, "1"},  // nor does "Бит"
    };
    // SCOPED_TRACE tags any failure with the section clicked in that step.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        clickHeader(window, step.click);
        EXPECT_EQ(window.GWRegRow->GetSortDirection(blockSection), step.blockMark);
        EXPECT_EQ(window.GWRegRow->GetSortDirection(registerSection), step.registerMark);
        // Column 2 holds the register, and row 0 is the top row after the sort.
        EXPECT_EQ(window.GWRegRow->Cells(2, 0), QString::fromUtf8(step.firstRegister));
    }
}

// The map is only read: what would open an editor (a second click, F2, typing, a double click)
// opens none, and each move a user makes after it leaves the map as it was.
TEST_F(RegisterMapWindow, TakesNoEditWhateverTheMove)
{
    // A new window for each move, so one move's clicks and keys leave no selection or editor for
    // the next.
    for (const EditMove move : {EditMove::OtherRow, EditMove::OtherColumn, EditMove::Button, EditMove::OtherWindow,
                                EditMove::Escape, EditMove::Tab}) {
        SCOPED_TRACE(EditMoveName(move));
        TModbusRegisters window(&mainWindow);
        ASSERT_TRUE(window.Prepare(line.registers));
        window.show();
        window.activateWindow();
        // The window must be active so the key clicks below reach the grid.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        TGridView* grid = window.GWRegRow;
        // A cell's centre in viewport coordinates, found the same way clickHeader centres a
        // section.
        const auto cellPoint = [grid](int col, int row) {
            const TRect r = grid->GetCellRect(GridCell(col, row));
            return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        };
        // The first click selects the cell, and the second lands on a cell that is already
        // selected.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(1, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, QStringLiteral("5"));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(1, 0));
        // No editor after all five attempts, checked before the move itself is made.
        EXPECT_FALSE(grid->Editing());
        switch (move) {
        case EditMove::OtherRow: QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(1, 2)); break;
        case EditMove::OtherColumn: QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(2, 0)); break;
        case EditMove::Button: QTest::mouseClick(window.Button1, Qt::LeftButton); break;  // the save dialog cancelled
        case EditMove::OtherWindow: VisitOtherWindow(&window); break;
        case EditMove::Escape: QTest::keyClick(grid, Qt::Key_Escape); break;
        case EditMove::Tab: QTest::keyClick(grid, Qt::Key_Tab); break;
        }
        EXPECT_FALSE(grid->Editing());
        EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("DIN1"));
        // Only the click on row 2 moves the current row. Leaving by another column, the button,
        // another window, Escape or Tab keeps row 0.
        EXPECT_EQ(grid->Row(), move == EditMove::OtherRow ? 2 : 0);
        // The cancelled save in the Button move raises no message either.
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(RegisterMapWindow, SavesThroughTheReportWithTheProposedNameAndFilter)
{
    // With " - " in the main caption, the text before it (here the title) is offered and starts
    // the header. Without it, nothing is offered and the header starts with " - ".
    const struct {
        QString mainCaption, proposed, header;
    } cases[] = {
        {appTitle + QStringLiteral(" - линия.zlk"), appTitle, appTitle + QStringLiteral(" - Карта регистров Modbus")},
        {appTitle, QString(), QStringLiteral(" - Карта регистров Modbus")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mainCaption.toStdString());
        mainWindow.setWindowTitle(test.mainCaption);
        // Cleared for each case so the size check sees only this case's dialog.
        dialogs.clear();
        // Both cases save to the same path, so the file read after the loop is the one the second
        // case wrote.
        answer = dir.filePath(QStringLiteral("map.csv"));
        TModbusRegisters window(&mainWindow);
        ASSERT_TRUE(window.Prepare(line.registers));
        // Button1 saves; the hook answers at once, so the checks below can follow the click
        // directly.
        QTest::mouseClick(window.Button1, Qt::LeftButton);

        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].kind, platform::FileDialogKind::Save);
        EXPECT_EQ(dialogs[0].fileName, test.proposed);
        // The default extension is txt although the csv type is offered; the dialog test below
        // shows a bare name under the offered type ending in .txt.
        EXPECT_EQ(dialogs[0].defaultExt, QStringLiteral("txt"));
        EXPECT_TRUE(dialogs[0].overwritePrompt);
        // qtNameFilters turns the dialog's filter into Qt's filter list, and on failure the whole
        // list is printed.
        EXPECT_TRUE(platform::qtNameFilters(dialogs[0].filter)
                        .contains(QStringLiteral("Текст (разделитель - запятая) (*.csv)")))
            << platform::qtNameFilters(dialogs[0].filter).join(QStringLiteral(" | ")).toStdString();
        // The save sets the report component's header and footer texts and their page number and
        // date flags, so they can be read back afterwards.
        EXPECT_EQ(window.vxReport.Header().Text, test.header);
        EXPECT_TRUE(window.vxReport.Header().PageNumber);
        EXPECT_EQ(window.vxReport.Footer().Text, appTitle);
        EXPECT_TRUE(window.vxReport.Footer().DateTime);
        EXPECT_TRUE(boxes.empty());
    }

    // The file as a spreadsheet reads it: the column titles, then one record per row.
    const QStringList lines = csvRecords(answer);
    // 20 records: the column titles plus one for each of the 19 rows.
    ASSERT_EQ(lines.size(), 20) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Блок|Канал|Регистр|Бит"));
    EXPECT_EQ(lines[1], QStringLiteral("1: КДВ-31|DIN1|1|1"));
    // An analog channel has no bit, so its last field is empty rather than missing.
    EXPECT_EQ(lines[4], QStringLiteral("1: КДВ-31|AIN1|3|"));
    EXPECT_EQ(lines[19], QStringLiteral("5: X|LIN2|11|"));
}

// In the real save dialog the user picks the comma-separated type and types a name without an
// extension: the file gets that type's extension and is written in that format. The next save
// opens in the folder this one used.
TEST_F(RegisterMapWindow, SavesInTheFileTypeChosenInTheDialog)
{
    // With the hook removed the real dialog opens, and typeIntoNextFileDialog fills it in once it
    // appears.
    platform::setFileDialogHook({});
    TModbusRegisters window(&mainWindow);
    ASSERT_TRUE(window.Prepare(line.registers));
    const auto first =
        typeIntoNextFileDialog(dir.path(), QStringLiteral("regmap"), QStringLiteral("Текст (разделитель - запятая) (*.csv)"));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    // Shown and not StayedOpen mean the dialog appeared and was accepted.
    EXPECT_TRUE(first->Shown);
    EXPECT_FALSE(first->StayedOpen);
    // Exactly one file, named with the chosen type's extension.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("regmap.csv")});
    const QStringList lines = csvRecords(dir.filePath(QStringLiteral("regmap.csv")));
    ASSERT_EQ(lines.size(), 20) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("1: КДВ-31|DIN1|1|1"));

    // No folder is given, so OpenedIn reports where the dialog started by itself. The type is left
    // as offered, so the same name gets .txt.
    const auto second = typeIntoNextFileDialog(QString(), QStringLiteral("regmap"));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    EXPECT_EQ(second->OpenedIn, dir.path());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("regmap.txt"))));
    EXPECT_TRUE(boxes.empty());
}

// Over Modbus TCP the map proposes the line's address as the name. Enter in the name field
// saves as the button does, in the type offered or the one chosen, with the whole address.
TEST_F(RegisterMapWindow, SavesUnderTheProposedAddressByEnter)
{
    platform::setFileDialogHook({});
    // The caption begins with the line's address, so that address is what the dialog offers.
    mainWindow.setWindowTitle(QStringLiteral("10.77.0.1 - ") + appTitle);
    TModbusRegisters window(&mainWindow);
    ASSERT_TRUE(window.Prepare(line.registers));
    // An empty type leaves the offered one, and the second pass picks the comma-separated type.
    for (const QString& fileType : {QString(), QStringLiteral("Текст (разделитель - запятая) (*.csv)")}) {
        // No name is typed, so the offered name is accepted as it stands, by Enter in the name
        // field.
        const auto typed = typeIntoNextFileDialog(dir.path(), QString(), fileType, AcceptBy::EnterKey);
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        EXPECT_TRUE(typed->Shown);
        EXPECT_FALSE(typed->StayedOpen);
    }
    // The whole address is kept and its ".1" is not taken for an extension: the files are
    // 10.77.0.1.csv and 10.77.0.1.txt, not 10.77.0.csv. QDir sorts by name, which puts .csv first.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("10.77.0.1.csv"), QStringLiteral("10.77.0.1.txt")}));
    const QStringList lines = csvRecords(dir.filePath(QStringLiteral("10.77.0.1.csv")));
    ASSERT_EQ(lines.size(), 20) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("1: КДВ-31|DIN1|1|1"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RegisterMapWindow, ACancelledSaveWritesNothing)
{
    // An empty answer makes the hook report a cancelled dialog.
    answer.clear();
    TModbusRegisters window(&mainWindow);
    ASSERT_TRUE(window.Prepare(line.registers));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    EXPECT_EQ(dialogs.size(), 1u);
    // Nothing at all is written into the folder, not even an empty file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RegisterMapWindow, AFailedExportIsShownCaptionedWithTheWindow)
{
    // The folder does not exist, so writing the file fails.
    answer = dir.filePath(QStringLiteral("no-such-folder/map.csv"));
    TModbusRegisters window(&mainWindow);
    ASSERT_TRUE(window.Prepare(line.registers));
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    // The caption is the map window's title, not the application's.
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Карта регистров Modbus"));
    // Together with the next check, the text must end in exactly one full stop, never two.
    EXPECT_TRUE(boxes[0].text.endsWith(QLatin1Char('.'))) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.endsWith(QStringLiteral(".."))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
}

TEST_F(RegisterMapWindow, AnOfficeExportRunsUnderABusyDialogThatCancelStops)
{
    // A converter that never finishes, saying when it has started.
    const QString script = dir.filePath(QStringLiteral("office"));
    const QString started = dir.filePath(QStringLiteral("started"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // exec replaces the shell with sleep, so the converter's process is the sleep itself.
        file.write("#!/bin/sh\n: > '" + started.toUtf8() + "'\nexec sleep 30\n");
    }
    // The export launches the script directly, so it needs the execute bit.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The .xls answer makes the export go through the converter that Locator names.
    answer = dir.filePath(QStringLiteral("map.xls"));

    TModbusRegisters window(&mainWindow);
    ASSERT_TRUE(window.Prepare(line.registers));
    // Application-modal, so this window is the active modal widget until the busy dialog opens,
    // and the last check can see it is again.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    int turns = 0;
    QWidget* busyParent = nullptr;
    // Fired every 10 ms from inside the export's own event loop; the click on Button1 returns only
    // after the export ends, and the timer is stopped right after.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* busy = qobject_cast<TvxBusyDialog*>(QApplication::activeModalWidget());
        // turns grows only once the other conditions hold, since || stops at the first true one.
        // Cancel is clicked on the third such tick, about 20 ms after the converter started and
        // the button became usable.
        if (!busy || !QFile::exists(started) || !busy->CancelButton()->isEnabled() || ++turns < 3)
            return;
        // The parent is read before the click, while the dialog still exists.
        busyParent = busy->parentWidget();
        QTest::mouseClick(busy->CancelButton(), Qt::LeftButton);
    });
    timer.start(10);
    // Locator decides which program runs as the converter; it is reset right after, so no later
    // test runs the script.
    TvxOfficeApplication::Locator = [script] { return script; };
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    timer.stop();
    TvxOfficeApplication::Locator = nullptr;

    // Over the window, stopped by the user: no message, no file, and the window is in front.
    EXPECT_EQ(busyParent, &window);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
}

TEST_F(RegisterMapWindow, PrintsWithHeaderFooterAndPageNumbers)
{
    // Printing goes to a PDF file, so the output can be read back as text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("map.pdf"));
    printer.setOutputFileName(pdf);
    int asked = 0;
    // The hook must be given the report's own printer; returning true stands for the user
    // accepting the print dialog.
    platform::setPrintDialogHook([&](QPrinter* chosen) {
        ++asked;
        EXPECT_EQ(chosen, &printer);
        return true;
    });
    TModbusRegisters window(&mainWindow);
    window.vxReport.SetPrinter(&printer);
    ASSERT_TRUE(window.Prepare(line.registers));
    // Button2 prints, and the hook is asked exactly once.
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.empty());

    // -layout keeps each printed line together, and "-" sends the text to standard output, which
    // run returns.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(appTitle + QStringLiteral(" - Карта регистров Modbus"))) << text.toStdString();
    // The 19 rows fit on one page, so the numbering reads page 1 of 1.
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1"))) << text.toStdString();
    // The footer's date and time: two-digit day and month, four-digit year, then hours, minutes
    // and seconds.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"))))
        << text.toStdString();
    // Exactly two: the title appears in the header and the footer and nowhere among the rows.
    EXPECT_EQ(text.count(appTitle), 2) << text.toStdString();  // the header and the footer
    // A channel name from the rows, showing that the grid itself was printed.
    EXPECT_TRUE(text.contains(QStringLiteral("COUNT4")));
}

TEST_F(RegisterMapWindow, ACancelledPrintPrintsNothing)
{
    // Returning false stands for the user cancelling the print dialog.
    platform::setPrintDialogHook([](QPrinter*) { return false; });
    TModbusRegisters window(&mainWindow);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("map.pdf")));
    window.vxReport.SetPrinter(&printer);
    ASSERT_TRUE(window.Prepare(line.registers));
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    // No PDF is created, so the folder stays empty.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(RegisterMapWindow, RowsThatCannotBeAllocatedSaySoAndShowNoWindow)
{
    // NoMemoryRows makes every row allocation give nothing.
    TModbusRegisters window(&mainWindow, std::make_unique<NoMemoryRows>());
    // Execute both builds and shows the window; here the rows cannot be built, so the error is
    // shown instead of the window.
    window.Execute(line.registers);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    // Captioned with the application's name, unlike the export error, which carries the map
    // window's title.
    EXPECT_EQ(boxes[0].caption, appTitle);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Недостаточно памяти."));
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
}

TEST_F(RegisterMapWindow, OpensModallyAndFreesItselfWhenClosed)
{
    bool shown = false;
    int rowsShown = 0;
    // A zero-delay single shot runs only once an event loop turns, which is inside the modal loop
    // RunModbusRegisters starts, after the window is shown.
    QTimer::singleShot(0, [&] {
        // shown is computed before the null check, so a missing window leaves it false and the
        // test fails on it.
        shown = ModbusRegisters != nullptr && ModbusRegisters->isVisible() && ModbusRegisters->isModal();
        if (ModbusRegisters == nullptr)
            return;
        rowsShown = ModbusRegisters->GWRegRow->Rows()->Count();
        // The size grip must sit in the window's bottom-right corner.
        const QRect grip = ModbusRegisters->SizeGrip1->geometry();
        EXPECT_EQ(grip.bottomRight(), ModbusRegisters->rect().bottomRight());
        // Button3 closes the window, which ends the modal loop so RunModbusRegisters returns.
        QTest::mouseClick(ModbusRegisters->Button3, Qt::LeftButton);
    });
    RunModbusRegisters(&mainWindow, line.registers);
    EXPECT_TRUE(shown);
    EXPECT_EQ(rowsShown, 19);
    // Back to null: the window freed itself on closing.
    EXPECT_EQ(ModbusRegisters, nullptr);
}
