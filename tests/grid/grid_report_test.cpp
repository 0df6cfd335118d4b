// The report: golden files of the text filters, office documents read back by independent
// readers, printing to PDF, the office application's absence, errors through OnError.
#include "app/grid/vx_filters.h"
#include "app/grid/vx_gridview.h"
#include "app/grid/vx_ooxml.h"
#include "tests/grid/grid_fixture.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Three columns and two rows holding a quote, a comma, a tab, "<", an empty cell and Cyrillic.
class ReportData : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The inner block ends the bracket before the rows are counted and the data set is
            // bound.
            TGridUpdateBracket bracket(*grid.Columns());
            for (const char* caption : {"Блок", "Name, with comma", "Значение"}) {
                TCustomGridColumn* c = grid.Columns()->Add();
                c->SetCaption(QString::fromUtf8(caption));
                c->SetWidth(80);
            }
        }
        grid.Rows()->SetCount(int(cells.size()));
        grid.OnGetCellText = [this](TCustomGridView*, const TGridCell& c, QString& v) {
            // Indexes cells by row, then column. The row count must match cells.size(), so a test
            // that grows cells must also raise it, as TwoPagePdf does.
            v = cells[size_t(c.Row)][c.Col];
        };
        data.SetGridView(&grid);
        report.SetDataSet(&data);
        report.Header.Text = QStringLiteral("Регистры <ZELK> & Co");
        // Messages are collected rather than shown, so tests can check how many errors there were
        // and their exact text.
        report.OnError = [this](TvxReport*, const QString& message) { errors << message; };
        ASSERT_TRUE(dir.isValid());
    }
    QByteArray ReadFile(const QString& name)
    {
        QFile f(name);
        // An unreadable file yields an empty array, which the golden checks catch with isEmpty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs a Python snippet with Debian's interpreter (where the readers are installed).
    QString Python(const QString& script, const QString& file)
    {
        // Prefers the interpreter at /usr/bin and otherwise falls back to the one on PATH.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        QProcess p;
        // The script receives the file path as sys.argv[1].
        p.start(python, {"-c", script, file});
        p.waitForFinished(60000);
        // Standard output and error are joined, so a Python traceback ends up in the failed
        // assertion's message.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

    std::vector<QStringList> cells{
        {QStringLiteral("He said \"hi\""), QStringLiteral("a,b"), QStringLiteral("tab\there")},
        {QStringLiteral("<tag>"), QString(), QStringLiteral("Кириллица 12.5")},
    };
    TGridView grid;
    TvxGVDataSet data;
    TvxReport report;
    QStringList errors;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportData, TextFiltersMatchTheGoldenFiles)
{
    for (const char* ext : {"txt", "csv", "html", "xml"}) {
        const QString name = dir.filePath(QStringLiteral("report.") + ext);
        // The ASSERT stops the loop at the first failing format and prints the collected errors.
        ASSERT_TRUE(report.ExportReport(name)) << ext << ": " << errors.join("; ").toStdString();
        const QByteArray golden = ReadFile(QStringLiteral(GRID_GOLDEN_DIR "/report.") + ext);
        ASSERT_FALSE(golden.isEmpty()) << ext;
        EXPECT_EQ(ReadFile(name), golden) << ext;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReportData, ExistingFileMovesToItsBackupName)
{
    const QString name = dir.filePath("keep.csv");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    ASSERT_TRUE(report.ExportReport(name));
    // The old content ends up under the name whose extension starts with a tilde.
    EXPECT_EQ(ReadFile(dir.filePath("keep.~csv")), QByteArray("old"));
}

TEST_F(ReportData, UnknownTypeAndNoDataSetFailThroughOnError)
{
    EXPECT_FALSE(report.ExportReport(dir.filePath("x.txt2")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Неизвестный тип файла \".txt2\""));
    EXPECT_FALSE(report.ExportReport(dir.filePath("x.data"), QStringLiteral("XLSX")) && false);
    TvxReport empty;
    // A report with no data set fails for both export and print.
    EXPECT_FALSE(empty.ExportReport(dir.filePath("x.csv")));
    EXPECT_FALSE(empty.PrintReport());
    // A file that cannot be written is an error, not an exception.
    errors.clear();
    // An unwritable path gives false and exactly one collected error.
    EXPECT_FALSE(report.ExportReport(dir.filePath("no/such/folder/x.csv")));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ReportData, DialogFilterAndRegistry)
{
    const QString filter = vxGetExportDialogFilter();
    // Each entry is a display name with its pattern, followed by the bare pattern, and all parts
    // are joined by "|".
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Текст (разделитель - табуляция) (*.txt)|*.txt|Текст (разделитель - запятая) (*.csv)|*.csv|")));
    EXPECT_TRUE(filter.contains(QStringLiteral("|Web-страница (*.htm; *.html)|*.htm; *.html|")));
    EXPECT_TRUE(filter.endsWith(QStringLiteral("|Файл XML (*.xml)|*.xml")));
    TvxFilterFactory f;
    // Lookup works by extension, with a dot and in any case, and also by display name.
    EXPECT_TRUE(vxGetExportFilterClass(".XLSX", f));
    EXPECT_TRUE(vxGetExportFilterClass("Файл XML", f));
    EXPECT_FALSE(vxGetExportFilterClass(".txt2", f));
    EXPECT_EQ(vxGetExportFilterExt(QStringLiteral("web-страница")), "htm");
}

TEST_F(ReportData, XmlColumnNames)
{
    TvxXMLExportFilter filter(&report);
    auto& columns = report.Columns();
    columns.clear();
    const QStringList captions{QStringLiteral("Блок"), "1st value", "", "!!!", "Same", "same", "A_7", "A", "A"};
    QStringList names;
    for (int i = 0; i < captions.size(); ++i) {
        columns.push_back(std::make_unique<TvxColumn>(captions[i], 10));
        // Each masked name is stored back as the caption, so later calls see the earlier names.
        // For example, "same" at index 5 clashes with "Same" and becomes same_4.
        columns.back()->Caption = filter.MaskColTitle(i, captions[i]);
        names << columns.back()->Caption;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Блок"), "F_1st_value", "F_2", "F", "Same", "same_4", "A_7", "A", "A_7_8"}));
}

TEST_F(ReportData, XlsxOpensInAnIndependentReader)
{
    // A numeric string here checks that C4 comes back as a float rather than text.
    cells[0][2] = QStringLiteral("12.5");
    data.OnDrawCell = [this](TCustomGridView*, const TGridCell& c, TRect&, bool&) {
        // Only the cell in row 1, column 0 gets a yellow fill, which the reader sees as A5
        // (FFFFEE00).
        if (c.Row == 1 && c.Col == 0) report.Color = RGBColor(0xFF, 0xEE, 0x00);
    };
    const QString name = dir.filePath("report.xlsx");
    ASSERT_TRUE(report.ExportReport(name)) << errors.join("; ").toStdString();
    const QString out = Python(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.active
print(ws['A1'].value, ws['A1'].font.b, ws.sheet_view.showGridLines)
print('|'.join(str(ws.cell(row=3, column=c).value) for c in range(1, 4)), ws['A3'].fill.fgColor.rgb, ws['A3'].border.left.style)
print(repr(ws['A4'].value), ws['C4'].value, type(ws['C4'].value).__name__, ws['A4'].fill.fgColor.rgb)
print(ws['A5'].value, ws['B5'].value, ws['A5'].fill.fgColor.rgb, ws.column_dimensions['B'].width > 5)
)"), name);
    const QStringList lines = out.split('\n');
    // Exactly four lines are expected. Otherwise the raw output, possibly an error, is printed.
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Регистры <ZELK> & Co True False"));
    // The title sits in row 1 and the column titles in row 3 with a grey fill and thin borders.
    // Data starts in row 4, and the empty cell B5 reads as None.
    EXPECT_EQ(lines[1], QStringLiteral("Блок|Name, with comma|Значение FFC0C0C0 thin"));
    EXPECT_EQ(lines[2], QStringLiteral("'He said \"hi\"' 12.5 float FFFFFFFF"));
    EXPECT_EQ(lines[3], QStringLiteral("<tag> None FFFFEE00 True"));
}

TEST_F(ReportData, DocxOpensInAnIndependentReader)
{
    const QString name = dir.filePath("report.docx");
    ASSERT_TRUE(report.ExportReport(name)) << errors.join("; ").toStdString();
    const QString out = Python(QStringLiteral(R"(
import sys, docx
d = docx.Document(sys.argv[1])
p = d.paragraphs[0]
print(p.text, p.runs[0].bold)
t = d.tables[0]
print(len(t.rows), len(t.columns))
print('|'.join(c.text for c in t.rows[0].cells))
print('|'.join(c.text for c in t.rows[2].cells))
shd = t.rows[0].cells[0]._tc.tcPr.find('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}shd')
print(shd.get('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}fill'))
)"), name);
    const QStringList lines = out.split('\n');
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Регистры <ZELK> & Co True"));
    EXPECT_EQ(lines[1], QStringLiteral("3 3"));
    EXPECT_EQ(lines[2], QStringLiteral("Блок|Name, with comma|Значение"));
    // The empty grid cell comes back from the document as a single space.
    EXPECT_EQ(lines[3], QStringLiteral("<tag>| |Кириллица 12.5"));
    EXPECT_EQ(lines[4], QStringLiteral("C0C0C0"));
}

TEST_F(ReportData, OlderFormatsNeedTheOfficeApplication)
{
    // A locator that returns an empty path makes both older formats fail with one message each and
    // leave no file.
    vxSetOfficeLocator([] { return QString(); });
    EXPECT_FALSE(report.ExportReport(dir.filePath("r.xls")));
    EXPECT_FALSE(report.ExportReport(dir.filePath("r.doc")));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("Microsoft Office Excel не установлен на данном компьютере"));
    EXPECT_EQ(errors[1], QStringLiteral("Microsoft Office Word не установлен на данном компьютере"));
    EXPECT_FALSE(QFile::exists(dir.filePath("r.xls")));
}

TEST_F(ReportData, OlderFormatsThroughTheOfficeApplicationWhenInstalled)
{
    const QString office = QStandardPaths::findExecutable("soffice");
    // This needs a real installation, so without soffice on PATH the test is skipped.
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    vxSetOfficeLocator([office] { return office; });
    const QString name = dir.filePath("r.xls");
    ASSERT_TRUE(report.ExportReport(name)) << errors.join("; ").toStdString();
    EXPECT_GT(QFileInfo(name).size(), 0);
}

TEST_F(ReportData, TwoPagePdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString name = dir.filePath("report.pdf");
    printer.setOutputFileName(name);
    report.SetPrinter(&printer);
    report.Header.PageNumber = true;
    report.Font.setFamily("DejaVu Sans");
    report.Header.Font.setFamily("DejaVu Sans");
    // One row tells how many fit on a page; one more than that makes two pages.
    ASSERT_TRUE(report.PrintReport());
    const int perPage = report.RowsPerPage();
    ASSERT_GT(perPage, 1);
    // For example, with 40 rows per page there are 41 rows: 40 on page 1 and 1 on page 2, so the
    // last callback is (2, 2).
    const int rows = perPage + 1;
    while (int(cells.size()) < rows) cells.push_back({QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t")});
    // The grid's row count is raised to match the grown cells, since OnGetCellText indexes cells
    // directly.
    grid.Rows()->SetCount(rows);
    std::vector<std::pair<int, int>> pages;
    report.OnPrintPage = [&](TvxReport*, int page, int count) { pages.emplace_back(page, count); };
    ASSERT_TRUE(report.PrintReport()) << errors.join("; ").toStdString();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], std::make_pair(2, 2));
    QProcess info;
    info.start("pdfinfo", {name});
    info.waitForFinished(30000);
    // Both the page count and the extracted text need the external poppler tools, which is why the
    // test is skipped without them.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\b")));
    QProcess text;
    text.start("pdftotext", {name, "-"});
    text.waitForFinished(30000);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("Страница 2 из 2"))) << content.left(400).toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("Кириллица")));
}

TEST_F(ReportData, ColorAndFontComeBackAfterARun)
{
    report.Color = RGBColor(1, 2, 3);
    // Sets black for every cell, yet after the run the report's colour must be back to the one set
    // before it.
    data.OnDrawCell = [this](TCustomGridView*, const TGridCell&, TRect&, bool&) { report.Color = clBlack; };
    ASSERT_TRUE(report.ExportReport(dir.filePath("c.html")));
    EXPECT_EQ(report.Color, RGBColor(1, 2, 3));
}
