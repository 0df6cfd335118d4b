// Spreadsheet and word-processor exports: read back by independent readers (openpyxl and
// python-docx), and the office application's conversion through a stand-in program.
#include "report_office_fixture.h"

#include "app/grid/report/vx_ooxml.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

// What read_office.py prints about the file, one fact a line.
QStringList ReadBack(const char* kind, const QString& fileName)
{
    // An absolute interpreter path is preferred when present; otherwise python3 is looked up on
    // PATH.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    QProcess process;
    // ZELK_REPORT_TEST_DIR is a string literal macro joined with the script name at compile time.
    process.start(python, {QStringLiteral(ZELK_REPORT_TEST_DIR "/read_office.py"), QLatin1String(kind), fileName});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    // Empty lines are dropped, and the tests check each expected fact by membership, not by
    // position.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A table of empty rows, given as many times as a writer asks.
vxooxml::Table EmptyRows(int columns, qsizetype rows)
{
    vxooxml::Table table;
    table.ColumnCount = columns;
    table.RowCount = rows;
    // The bool argument is ignored; every pass gives rows empty texts and clNone fills for each
    // column, while RowCount claims the full count.
    table.ForEachRow = [columns, rows](const vxooxml::RowFunction& row, bool) {
        const std::vector<TColor> fills(size_t(columns), clNone);
        for (qsizetype r = 0; r < rows; ++r)
            row(QStringList(), fills);
    };
    return table;
}

TEST_F(OfficeFixture, WorkbookShowsTitleBordersFillsWidthsAndNumbers)
{
    FillSample(data);
    // The upper-case extension still selects the workbook writer.
    ASSERT_TRUE(report.ExportReport(path("sample.XLSX")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const QStringList lines = ReadBack("xlsx", path("sample.XLSX"));
    // The title is in A1, the column titles are in row 3 and records start at row 4, so the
    // sample's red cell (row 1, column 2) is C5 and its empty cell is B6.
    for (const char* expected : {
             "gridlines False",
             "cell A1 'Карта & <регистров>' str bold none 0000",
             "cell A3 'Блок' str plain FFC0C0C0 1111",
             "cell B3 'Текст, \"сказано\"' str plain FFC0C0C0 1111",
             "cell A4 1 int plain FFFFFFFF 1111",
             "cell B4 'Он сказал \"да\"' str plain FFFFFFFF 1111",
             "cell C4 'a,b' str plain FFFFFFFF 1111",
             "cell B5 'tab\\there' str plain FFFFFFFF 1111",
             "cell C5 \"<x> & 'y'\" str plain FFFF0000 1111",
             "cell B6 None NoneType plain FFFFFFFF 1111",
             "cell C6 'Канал' str plain FFFFFFFF 1111",
             // fitted to the longest text (the title line in A1 for column A) plus five
             "width A 25.0",
             "width B 22.0",
             "width C 15.0",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OfficeFixture, WorkbookNumbersFollowTheReportDecimalSeparator)
{
    data.Captions = {QStringLiteral("v")};
    data.Rows = {{QStringLiteral("1.5")}, {QStringLiteral("-2,25")}, {QStringLiteral("1e3")},
                 {QStringLiteral("0x10")}, {QStringLiteral("12345678901234567890")}};
    report.ShowHeader = false;
    ASSERT_TRUE(report.ExportReport(path("n.xlsx")));
    QStringList lines = ReadBack("xlsx", path("n.xlsx"));
    // Without titles the first record lands in row 3 and takes the table's silver first row.
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A3 1.5 float plain FFC0C0C0 1111")));
    // With "." as the separator, "-2,25" does not read as a number and stays text.
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A4 '-2,25' str plain FFFFFFFF 1111")));
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A5 1000 int plain FFFFFFFF 1111")) ||
                lines.contains(QStringLiteral("cell A5 1000.0 float plain FFFFFFFF 1111")));
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A6 '0x10' str plain FFFFFFFF 1111")));
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A7 '12345678901234567890' str plain FFFFFFFF 1111")));

    // The global separator is restored before the assertion so that a failed export cannot leak
    // "," into later tests.
    ReportDecimalSeparator = QLatin1Char(',');
    const bool written = report.ExportReport(path("n.xlsx"));
    ReportDecimalSeparator = QLatin1Char('.');
    ASSERT_TRUE(written);
    lines = ReadBack("xlsx", path("n.xlsx"));
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A3 '1.5' str plain FFC0C0C0 1111")));
    // With "," as the separator the roles swap: "1.5" stays text and "-2,25" becomes -2.25.
    EXPECT_TRUE(lines.contains(QStringLiteral("cell A4 -2.25 float plain FFFFFFFF 1111")));
}

TEST(WorkbookNumbers, OnlyTextsThatReadAsDoublesBecomeNumbers)
{
    // Accepted texts come back in a canonical form ("2e-3" gives "2E-3"); overflow, underflow,
    // hex, a foreign separator and an empty text all give an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5", "1.5"}, {"+5", "5"}, {"-1.", "-1"}, {"2e-3", "2E-3"}, {"-1e308", "-1E308"},
        {"1e999", ""},  {"1e-999", ""}, {"0x10", ""}, {"1,5", ""},     {"", ""},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(vxooxml::NumberText(QLatin1String(text), QLatin1Char('.')), QLatin1String(number)) << text;
}

TEST_F(OfficeFixture, WorkbookBeyondTheSheetsBoundsFailsWithoutAFile)
{
    QFile file(path(QStringLiteral("scratch.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16385 is one column past the sheet's limit of 16384.
    EXPECT_THROW(vxooxml::WriteWorkbook(file, EmptyRows(16385, 0), QLatin1Char('.')), EvxError);
    // Rows 1 and 2 hold the header line: the table has room for 1048574 rows.
    EXPECT_THROW(vxooxml::WriteWorkbook(file, EmptyRows(1, 1048575), QLatin1Char('.')), EvxError);
    // A size of 0 shows that both limits are checked before anything is written.
    EXPECT_EQ(file.size(), 0);

    const QString target = path(QStringLiteral("big.xlsx"));

    data.Captions = {QStringLiteral("a"), QStringLiteral("b")};
    data.Rows = {{QStringLiteral("x"), QString(32767, QLatin1Char('y'))},
                 {QStringLiteral("x"), QString(32768, QLatin1Char('z'))}};
    EXPECT_FALSE(report.ExportReport(target));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Текст ячейки B5 длиннее 32767 знаков")});
    // A refused workbook leaves no file at the target.
    EXPECT_FALSE(QFile::exists(target));
    data.Rows.pop_back();
    EXPECT_TRUE(report.ExportReport(target));
}

TEST_F(OfficeFixture, DocumentShowsBoldTitleBorderedTableAndShading)
{
    FillSample(data);
    ASSERT_TRUE(report.ExportReport(path("sample.docx")));
    const QStringList lines = ReadBack("docx", path("sample.docx"));
    for (const char* expected : {
             "paragraph 'Карта & <регистров>' bold",
             "borders single,single,single,single,single,single",
             "cell 0 0 'Блок' C0C0C0",
             "cell 0 2 'Значение' C0C0C0",
             "cell 1 1 'Он сказал \"да\"' FFFFFF",
             "cell 2 1 'tab\\there' FFFFFF",
             "cell 2 2 \"<x> & 'y'\" FF0000",
             "cell 3 1 ' ' FFFFFF",
             "cell 3 2 'Канал' FFFFFF",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << lines.join(QLatin1Char('\n')).toStdString();
    // Twelve cells are four rows (the titles plus three records) of three columns, and the empty
    // text is read back as a single space.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^cell "))).size(), 12);

    // A reader that keeps the written widths (LibreOffice, which also makes the .doc) must not
    // break a word: each column holds its widest text in a 12-point sans face (a pixel of this
    // font is a twip) beside the cell's margins of 108 twips each.
    QFont font(QStringLiteral("DejaVu Sans"));
    // Twelve points are 240 twips, so a 240-pixel font measures advances directly in twips.
    font.setPixelSize(240);
    const QFontMetricsF metrics(font);
    for (int c = 0; c < 3; ++c) {
        qreal widest = metrics.horizontalAdvance(data.Captions[c]);
        for (const QStringList& row : data.Rows)
            widest = std::max(widest, metrics.horizontalAdvance(row[c]));
        const QStringList width = lines.filter(QRegularExpression(QStringLiteral("^width %1 ").arg(c)));
        ASSERT_EQ(width.size(), 1) << c;
        // 216 is the two cell margins of 108 twips each.
        EXPECT_GE(width[0].section(QLatin1Char(' '), 2).toInt(), widest + 216) << width[0].toStdString();
    }
}

TEST_F(OfficeFixture, DocumentWithoutTitlesStartsWithTheFirstRecordAndKeeps63Columns)
{
    // Seventy columns are offered, but only the first 63 reach the document.
    for (int c = 0; c < 70; ++c)
        data.Captions.append(QStringLiteral("c%1").arg(c));
    QStringList record;
    for (int c = 0; c < 70; ++c)
        record.append(QString::number(c));
    data.Rows = {record};
    report.ShowHeader = false;
    ASSERT_TRUE(report.ExportReport(path("wide.docx")));
    const QStringList lines = ReadBack("docx", path("wide.docx"));
    // Without titles, the first record takes the silver fill of the table's first row.
    EXPECT_TRUE(lines.contains(QStringLiteral("cell 0 0 '0' C0C0C0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("cell 0 62 '62' C0C0C0")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^cell "))).size(), 63);
}

TEST_F(OfficeFixture, OlderFormatsWithoutTheOfficeApplicationSayItIsNotInstalled)
{
    FillSample(data);
    // An empty path from the locator means the office application is not installed.
    TvxOfficeApplication::Locator = [] { return QString(); };
    WriteAll(path("keep.xls"), "old");
    EXPECT_FALSE(report.ExportReport(path("keep.xls")));
    EXPECT_FALSE(report.ExportReport(path("a.doc")));
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Microsoft Office Excel не установлен на данном компьютере"),
                                   QStringLiteral("Microsoft Office Word не установлен на данном компьютере")}));
    // Nothing was touched: the check comes before the backup.
    EXPECT_EQ(ReadAll(path("keep.xls")), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path("keep.~xls")));
    EXPECT_FALSE(QFile::exists(path("a.doc")));
}

TEST_F(OfficeFixture, OlderFormatsAreConvertedByTheOfficeApplicationInAPrivateProfile)
{
    FillSample(data);
    ConvertingOffice();
    WriteAll(path("out.xls"), "old");
    ASSERT_TRUE(report.ExportReport(path("out.xls"))) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadAll(path("out.~xls")), QByteArray("old"));
    // "PK" is the zip signature of the copied .xlsx.
    EXPECT_TRUE(ReadAll(path("out.xls")).startsWith("PK"));

    const QStringList args = QString::fromUtf8(ReadAll(path("args"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first argument sets a private profile; the last is the intermediate source file.
    ASSERT_EQ(args.size(), 9);
    EXPECT_TRUE(args[0].startsWith(QStringLiteral("-env:UserInstallation=file:///"))) << args[0].toStdString();
    EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
    // The filter name after --convert-to selects the older Excel format.
    EXPECT_EQ(args[args.indexOf(QStringLiteral("--convert-to")) + 1], QStringLiteral("xls:MS Excel 97"));
    EXPECT_TRUE(args.last().endsWith(QStringLiteral(".xlsx")));

    ASSERT_TRUE(report.ExportReport(path("out.doc")));
    const QStringList docArgs = QString::fromUtf8(ReadAll(path("args"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(docArgs[docArgs.indexOf(QStringLiteral("--convert-to")) + 1], QStringLiteral("doc:MS Word 97"));
    EXPECT_TRUE(docArgs.last().endsWith(QStringLiteral(".docx")));
}

TEST_F(OfficeFixture, OlderSpreadsheetFormatRefusesWhatItsSheetWouldDrop)
{
    // The office application cuts an .xls at 256 columns and 65536 rows and still says it
    // succeeded: such a table is refused before it is started.
    FakeOffice("while [ $# -gt 0 ]; do case \"$1\" in --outdir) out=\"$2\"; shift;; -*) ;; *) src=\"$1\";; esac;"
               " shift; done\nmkdir -p \"$out\" && cp \"$src\" \"$out/report.xls\"\n");
    for (int c = 0; c < 257; ++c)
        data.Captions.append(QStringLiteral("c%1").arg(c));
    EXPECT_FALSE(report.ExportReport(path("wide.xls")));
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Таблица не помещается на лист книги Excel: не более 65534 строк и 256 столбцов")});
    EXPECT_FALSE(QFile::exists(path("args")));
    // With 256 columns the table fits.
    data.Captions.removeLast();
    EXPECT_TRUE(report.ExportReport(path("wide.xls"))) << errors.join(QLatin1Char('\n')).toStdString();

    // With 65536 sheet rows, two are kept for the titles: 65534 records fit and 65535 throw.
    EXPECT_NO_THROW(vxooxml::CheckSheetSize(EmptyRows(1, 65534), 65536, 256));
    EXPECT_THROW(vxooxml::CheckSheetSize(EmptyRows(1, 65535), 65536, 256), EvxError);
}

TEST_F(OfficeFixture, HungOfficeApplicationIsStoppedWithTheProcessesItStarted)
{
    // The office suite's launcher runs the real program as its child, as this stand-in does.
    FillSample(data);
    // The launcher waits on its backgrounded sleep, so the 500 ms limit expires and the export
    // must end the child as well.
    FakeOffice("sleep 30 &\necho $! > '" + path(QStringLiteral("child")).toUtf8() + "'\nwait\n");
    TvxOfficeApplication::TimeLimitMs = 500;
    EXPECT_FALSE(report.ExportReport(path("slow.xls")));
    const QString child = QString::fromUtf8(ReadAll(path(QStringLiteral("child")))).trimmed();
    ASSERT_FALSE(child.isEmpty());
    QDeadlineTimer deadline(5000);
    // The child gets 5 s to end, checked every 20 ms, before it counts as left running.
    while (!ProcessEnded(child) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(ProcessEnded(child)) << "process " << child.toStdString() << " still runs";
}

TEST_F(OfficeFixture, RealOfficeApplicationConvertsWhereInstalled)
{
    // Locate finds nothing when the suite is not installed, so the test is skipped rather than
    // failed.
    if (TvxOfficeApplication::Locate().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    FillSample(data);
    ASSERT_TRUE(report.ExportReport(path("real.xls"))) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(report.ExportReport(path("real.doc"))) << errors.join(QLatin1Char('\n')).toStdString();
    // The old binary formats are compound files.
    EXPECT_TRUE(ReadAll(path("real.xls")).startsWith("\xD0\xCF\x11\xE0"));
    EXPECT_TRUE(ReadAll(path("real.doc")).startsWith("\xD0\xCF\x11\xE0"));
}

} // namespace
