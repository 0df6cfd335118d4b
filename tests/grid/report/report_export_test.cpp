// Text exports against golden files, the masking rules, the filter registry, backups and
// the run's error handling.
#include "report_fixture.h"

#include "app/grid/report/vx_filters.h"
#include "platform/text.h"

#include <QDir>

namespace {

using ExportFixture = ReportFixture;

TEST_F(ExportFixture, TextFormatsMatchTheirGoldenFilesByteForByte)
{
    FillSample(data);
    for (const char* ext : {"txt", "csv", "html", "xml"}) {
        SCOPED_TRACE(ext);
        const QString target = path(QStringLiteral("sample.") + QLatin1String(ext));
        ASSERT_TRUE(report.ExportReport(target));
        const QByteArray golden = ReadAll(QStringLiteral(ZELK_REPORT_GOLDEN_DIR "/sample.") + QLatin1String(ext));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(ReadAll(target), golden) << "written to " << target.toStdString();
    }
    EXPECT_TRUE(errors.isEmpty());
    // One open and one close for each of the four exports, and the report is detached from the
    // data set afterwards.
    EXPECT_EQ(data.Opened, 4);
    EXPECT_EQ(data.Closed, 4);
    EXPECT_EQ(data.Report(), nullptr);
    // 3 records, progress after each for every export.
    ASSERT_GE(progress.size(), 3u);
    // Progress is an integer percentage after each of 3 records: 100/3 gives 33, 200/3 gives 66,
    // and the last gives 100.
    EXPECT_EQ(std::vector<int>(progress.end() - 3, progress.end()), (std::vector<int>{33, 66, 100}));
}

TEST_F(ExportFixture, AnExportThatFailsHalfWayLeavesNoPartOfAFile)
{
    data.Captions = {QStringLiteral("a"), QStringLiteral("b")};
    for (int i = 0; i < 5000; ++i)
        data.Rows.push_back({QString::number(i), QStringLiteral("Строка")});
    // The record 4000 fails while the file is being written: the office formats and XML read
    // every record once before they write.
    const std::pair<const char*, int> cases[] = {
        {"txt", 8001}, {"csv", 8001}, {"html", 8001}, {"xml", 18001}, {"xlsx", 18001}, {"docx", 18001},
    };
    for (const auto& [ext, failingRead] : cases) {
        SCOPED_TRACE(ext);
        errors.clear();
        data.FailingRead = failingRead;
        const QString target = path(QStringLiteral("broken.") + QLatin1String(ext));
        EXPECT_FALSE(report.ExportReport(target));
        EXPECT_EQ(errors, QStringList{QStringLiteral("Запись 4000 не читается")});
        // No partial file may be left behind for any format.
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(ExportFixture, WithoutTitlesOnlyRecordsAreWritten)
{
    FillSample(data);
    report.ShowHeader = false;
    ASSERT_TRUE(report.ExportReport(path("plain.csv")));
    // The file is decoded from the single-byte code page. Records end in CRLF, fields are quoted
    // only when needed, and embedded quotes are doubled.
    EXPECT_EQ(platform::fromCp1251(ReadAll(path("plain.csv"))),
              QStringLiteral("1,\"Он сказал \"\"да\"\"\",\"a,b\"\r\n2,tab\there,<x> & 'y'\r\n3,,Канал\r\n"));
}

TEST_F(ExportFixture, ReportColourAndFontComeBackAfterAnExport)
{
    FillSample(data);
    data.Paint = [](TvxReport* r, int, int) {
        r->Color = RGBColor(1, 2, 3);
        // Changes both colour and bold for every cell painted. Both must be restored once the
        // export ends.
        r->Font.setBold(true);
    };
    report.Color = RGBColor(10, 20, 30);
    ASSERT_TRUE(report.ExportReport(path("a.html")));
    EXPECT_EQ(report.Color, RGBColor(10, 20, 30));
    EXPECT_FALSE(report.Font.bold());
}

TEST(ExportMasking, CsvQuotesOnlyWhatNeedsIt)
{
    TvxReport report;
    TvxCSVExportFilter csv(&report);
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\rhere"), QStringLiteral("\"cr\rhere\"")},
        {QStringLiteral("tab\tstays"), QStringLiteral("tab\tstays")},
        {QString(), QString()},
    };
    // Only a comma, a quote, LF or CR triggers quoting. A tab stays as it is and an empty field
    // stays empty.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(csv.MaskCellText(in), out) << in.toStdString();
}

TEST(ExportMasking, HtmlEscapesAndFillsEmptyCells)
{
    TvxReport report;
    TvxHTMLExportFilter html(&report);
    EXPECT_EQ(html.MaskCellText(QStringLiteral("<a href=\"x\">&</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"));
    // An empty HTML cell gets a non-breaking space, while XML below leaves it empty and also
    // escapes the apostrophe.
    EXPECT_EQ(html.MaskCellText(QString()), QString(QChar(0xA0)));
    TvxXMLExportFilter xml(&report);
    EXPECT_EQ(xml.MaskCellText(QStringLiteral("'\"<&>")), QStringLiteral("&apos;&quot;&lt;&amp;&gt;"));
    EXPECT_EQ(xml.MaskCellText(QString()), QString());
}

TEST(ExportMasking, XmlColumnNamesAreValidAndUnique)
{
    TvxReport report;
    TvxXMLExportFilter xml(&report);
    struct Case {
        QString caption;
        QString name;
    };
    // Each name is checked against those before it, as the export converts them in order.
    const Case cases[] = {
        {QStringLiteral("Блок"), QStringLiteral("Блок")},
        {QStringLiteral("Канал"), QStringLiteral("Канал")},
        {QStringLiteral("Регистр"), QStringLiteral("Регистр")},
        {QStringLiteral("Бит"), QStringLiteral("Бит")},
        {QStringLiteral("1st value x"), QStringLiteral("F_1st_value_x")},
        {QString(), QStringLiteral("F_5")},
        {QStringLiteral("!!!"), QStringLiteral("F")},
        {QStringLiteral("блок"), QStringLiteral("блок")},      // Cyrillic case is not folded
        {QStringLiteral("Name"), QStringLiteral("Name")},
        {QStringLiteral("NAME"), QStringLiteral("NAME_8")},    // Latin case is
        {QStringLiteral("Name_8"), QStringLiteral("Name_8_9")},
        {QStringLiteral("a  b__c_"), QStringLiteral("a_b_c")},
        {QStringLiteral("Ёлка"), QStringLiteral("F_лка")},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = xml.MaskColTitle(i, cases[i].caption);
        EXPECT_EQ(name, cases[i].name) << i;
        // Adding the name to Columns is what lets the next case clash with it.
        report.Columns().Add(std::make_unique<TvxColumn>(name, 1));
    }
}

TEST(ExportMasking, XmlNamesStayUniqueWhenAnAppendedIndexMeetsAnEarlierName)
{
    TvxReport report;
    TvxXMLExportFilter xml(&report);
    QStringList names;
    // The third caption clashes with "B" at index 1, and the suffixed form "B_1" clashes with the
    // first name, so one more suffix is added.
    for (const QString& caption : {QStringLiteral("B_1"), QStringLiteral("B"), QStringLiteral("B")}) {
        const QString name = xml.MaskColTitle(int(names.size()), caption);
        names.append(name);
        report.Columns().Add(std::make_unique<TvxColumn>(name, 1));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("B_1"), QStringLiteral("B"), QStringLiteral("B_1_0")}));
}

TEST(FilterRegistry, FindsFiltersByExtensionAndDisplayName)
{
    TvxExportFilterClass found = nullptr;
    ASSERT_TRUE(vxGetExportFilterClass(QStringLiteral(".XLSX"), found));
    EXPECT_EQ(found, &vxFilterClass<TvxXLSExportFilter>);
    ASSERT_TRUE(vxGetExportFilterClass(QStringLiteral("htm"), found));
    EXPECT_EQ(found, &vxFilterClass<TvxHTMLExportFilter>);
    // Display names match without regard to case, including Cyrillic.
    ASSERT_TRUE(vxGetExportFilterClass(QStringLiteral("файл xml"), found));
    EXPECT_EQ(found, &vxFilterClass<TvxXMLExportFilter>);
    EXPECT_FALSE(vxGetExportFilterClass(QStringLiteral(".txt2"), found));

    EXPECT_EQ(vxGetExportFilterName(QStringLiteral("DOC")), QStringLiteral("Документ Word 97-2003"));
    // The name lookup takes an extension without its dot, so ".doc" finds nothing.
    EXPECT_EQ(vxGetExportFilterName(QStringLiteral(".doc")), QString());
    EXPECT_EQ(vxGetExportFilterExt(QStringLiteral("web-страница")), QStringLiteral("htm"));

    QStringList names{QStringLiteral("Файл XML")};
    // Returns nine, one per extension in the dialog filter, while names gains only display names
    // not already listed: eight in all, with the existing one kept first.
    EXPECT_EQ(vxGetExportFiltersList(names), 9);
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(names.first(), QStringLiteral("Файл XML"));
    EXPECT_EQ(names.last(), QStringLiteral("Web-страница"));
}

TEST(FilterRegistry, DialogFilterGroupsExtensionsOfOneName)
{
    // htm and html share one display name, so they form a single entry with their patterns joined
    // by "; ".
    EXPECT_EQ(vxGetExportDialogFilter(),
              QStringLiteral("Текст (разделитель - табуляция) (*.txt)|*.txt|"
                             "Текст (разделитель - запятая) (*.csv)|*.csv|"
                             "Книги Excel (*.xlsx)|*.xlsx|"
                             "Книги Excel 97-2003 (*.xls)|*.xls|"
                             "Документ Word (*.docx)|*.docx|"
                             "Документ Word 97-2003 (*.doc)|*.doc|"
                             "Web-страница (*.htm; *.html)|*.htm; *.html|"
                             "Файл XML (*.xml)|*.xml"));
}

TEST_F(ExportFixture, UnknownExtensionIsReportedWithItsDot)
{
    FillSample(data);
    EXPECT_FALSE(report.ExportReport(path("a.txt2")));
    // A given extension that is unknown is reported in the same form, with its dot.
    EXPECT_FALSE(report.ExportReport(path("b.csv"), QStringLiteral(".txt2")));
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Неизвестный тип файла \".txt2\""),
                                   QStringLiteral("Неизвестный тип файла \".txt2\"")}));
    EXPECT_FALSE(QFile::exists(path("a.txt2")));
    // The data set is never opened when the type is unknown.
    EXPECT_EQ(data.Opened, 0);
}

TEST_F(ExportFixture, GivenExtensionWinsOverTheFileName)
{
    FillSample(data);
    ASSERT_TRUE(report.ExportReport(path("out.dat"), QStringLiteral("csv")));
    // The file is checked by its first bytes: the first CSV field and a comma, even though the
    // name ends in .dat.
    EXPECT_TRUE(ReadAll(path("out.dat")).startsWith("\xc1\xeb\xee\xea,"));
}

TEST_F(ExportFixture, NoDataSetExportsNothing)
{
    report.SetDataSet(nullptr);
    EXPECT_FALSE(report.ExportReport(path("a.csv")));
    EXPECT_FALSE(report.PrintReport());
    EXPECT_FALSE(QFile::exists(path("a.csv")));
    // A missing data set fails quietly, with no error reported.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExportFixture, DataSetDestroyedIsForgotten)
{
    auto owned = std::make_unique<TableDataSet>();
    report.SetDataSet(owned.get());
    owned.reset();
    // The report forgets a data set once that data set is destroyed, so DataSet() returns null.
    EXPECT_EQ(report.DataSet(), nullptr);
}

TEST_F(ExportFixture, ExistingFileIsKeptUnderItsBackupName)
{
    FillSample(data);
    WriteAll(path("out.csv"), "old");
    WriteAll(path("out.~csv"), "older");
    ASSERT_TRUE(report.ExportReport(path("out.csv")));
    // An older backup is replaced: the backup now holds the previous file, and the target holds
    // the new export.
    EXPECT_EQ(ReadAll(path("out.~csv")), QByteArray("old"));
    EXPECT_TRUE(ReadAll(path("out.csv")).startsWith("\xc1\xeb\xee\xea"));
}

TEST_F(ExportFixture, FailedBackupStopsTheExportWithTheSystemReason)
{
    FillSample(data);
    WriteAll(path("out.xml"), "old");
    // A folder in the backup's place cannot be deleted as a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out.~xml/inner")));
    EXPECT_FALSE(report.ExportReport(path("out.xml")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удается создать резервную копию файла.\rОшибка ")))
        << errors[0].toStdString();
    // The message has three parts separated by two CRs. The original file is left untouched.
    EXPECT_EQ(errors[0].count(QLatin1Char('\r')), 2);
    EXPECT_EQ(ReadAll(path("out.xml")), QByteArray("old"));
    // The data set was already open when the backup failed, so it is closed once and detached.
    EXPECT_EQ(data.Closed, 1);
    EXPECT_EQ(data.Report(), nullptr);
}

TEST_F(ExportFixture, WriteFailureIsReportedNotThrown)
{
    FillSample(data);
    EXPECT_FALSE(report.ExportReport(path("missing/folder/a.txt")));
    ASSERT_EQ(errors.size(), 1);
    // The error names the path that could not be written.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("missing/folder/a.txt")));
}

TEST_F(ExportFixture, SilentAbortGivesFalseWithoutAReport)
{
    FillSample(data);
    // EvxAbort ends the run with false but no error, and the data set is still closed.
    data.Paint = [](TvxReport*, int, int) { throw EvxAbort(); };
    EXPECT_FALSE(report.ExportReport(path("a.html")));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(data.Closed, 1);
}

} // namespace
