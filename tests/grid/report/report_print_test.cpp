// Printing to PDF through the printer object, checked with the poppler tools.
#include "report_fixture.h"

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QFontMetricsF>

namespace {

// Waits up to 60 seconds. A timeout is only recorded as a test failure: whatever the program wrote
// to standard output so far is still returned, so callers go on with empty or partial text.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the count from the "Pages:" line that pdfinfo prints. It gives -1 when no such line
// appears (no file, or the tool did not run), so an equality check against a real count fails.
int PdfPages(const QString& fileName)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(Run(QStringLiteral("pdfinfo"), {fileName}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Passing the same page to -f and -l extracts just that page. -layout keeps the words of one
// printed row on one line. "-" sends the text to standard output, where Run collects it.
QString PdfText(const QString& fileName, int page)
{
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), fileName, QStringLiteral("-")});
}

// A word on a printed page, its box in points from the page's top.
struct Word {
    int page;
    QString text;
    // This is yMin and yMax of the word's box from the -bbox output; their difference is the box
    // height that the font test measures.
    double top;
    double bottom;
};

// One pattern matches both page tags and word elements, in document order. A page match leaves
// group 3 unset and raises the counter, so the words of the first page get page 1.
std::vector<Word> PdfWords(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("<page |<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    int page = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")}));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(3).isNull() && match.captured(0).startsWith(QStringLiteral("<page")))
            ++page;
        else
            words.push_back({page, match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return words;
}

// Each test prints A5 pages into report.pdf in the fixture's folder. The pages vector collects
// every OnPrintPage call as (page, count), in order.
struct PrintFixture : ReportFixture {
    // High resolution makes the printer use its own resolution instead of the screen's. The
    // row-spacing check below counts printer pixels at 1200 per inch.
    QPrinter printer{QPrinter::HighResolution};
    std::vector<std::pair<int, int>> pages;

    PrintFixture()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(QStringLiteral("report.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A5));
        report.SetPrinter(&printer);
        // One font for the body, header, footer and title keeps row and band heights predictable
        // across the tests.
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        report.Font = font;
        report.Header().Font = font;
        report.Footer().Font = font;
        report.Title().Font = font;
        report.Header().PageNumber = true;
        report.Footer().DateTime = true;
        report.Title().Text = QStringLiteral("Карта регистров");
        // The tests compare the whole call sequence, so a missing, repeated or extra page call
        // fails them. The total is expected to be known already when the first page is printed.
        report.OnPrintPage = [this](TvxReport*, int page, int count) { pages.emplace_back(page, count); };
        data.Captions = {QStringLiteral("Номер"), QStringLiteral("Название")};
    }

    // Row i has the texts "i" and "Строка i". Since "Строка 1" is a prefix of "Строка 10" to
    // "Строка 19", later checks look for the following space or newline.
    void Rows(int count)
    {
        for (int i = 1; i <= count; ++i)
            data.Rows.push_back({QString::number(i), QStringLiteral("Строка %1").arg(i)});
    }
};

TEST_F(PrintFixture, TwoPageReportCarriesPageNumbersAndEveryRow)
{
    // An A5 page holds a few dozen rows of a 10-point font: 50 rows take two pages.
    Rows(50);
    // The messages the report collected are printed if it returns false.
    ASSERT_TRUE(report.PrintReport()) << errors.join(QLatin1Char('\n')).toStdString();
    const QString pdf = path(QStringLiteral("report.pdf"));
    ASSERT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    const QString first = PdfText(pdf, 1);
    const QString second = PdfText(pdf, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Страница 1 из 2"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Страница 2 из 2"))) << second.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Карта & <регистров>")));
    // The title row is repeated on each page, every row printed once.
    EXPECT_TRUE(second.contains(QStringLiteral("Название")));
    EXPECT_TRUE(first.contains(QStringLiteral("Строка 1 ")) || first.contains(QStringLiteral("Строка 1\n")));
    EXPECT_TRUE(second.contains(QStringLiteral("Строка 50")));
    // Row 50 must appear only on the second page, so no row is printed twice across the page
    // break.
    EXPECT_FALSE(first.contains(QStringLiteral("Строка 50")));
    // The footer carries the print date.
    EXPECT_TRUE(second.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // The last progress value must be 100, and the data set must be closed exactly once after a
    // successful print.
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(data.Closed, 1);
}

// With no rows at all, the report still prints one page with header and footer, numbered one of
// one.
TEST_F(PrintFixture, EmptyDataSetPrintsOnePage)
{
    ASSERT_TRUE(report.PrintReport());
    EXPECT_EQ(PdfPages(path(QStringLiteral("report.pdf"))), 1);
    EXPECT_TRUE(PdfText(path(QStringLiteral("report.pdf")), 1).contains(QStringLiteral("Страница 1 из 1")));
    EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// When the margins leave less room than one row, each page still takes one row. Three rows then
// give three pages, not an endless loop or dropped rows.
TEST_F(PrintFixture, PageTooSmallForOneRowStillPrintsOneRowPerPage)
{
    Rows(3);
    // Margins that leave less than a row between the bands.
    report.Margins.Top = 19000;
    ASSERT_TRUE(report.PrintReport()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PdfPages(path(QStringLiteral("report.pdf"))), 3);
    EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(PdfText(path(QStringLiteral("report.pdf")), 3).contains(QStringLiteral("Строка 3")));
}

// The handler changes the colour and italic style for each row. After printing, the report's
// colour and font must be back to what they were before the print started.
TEST_F(PrintFixture, ColourAndFontSurviveHandlersThatChangeThem)
{
    Rows(3);
    report.Color = RGBColor(1, 2, 3);
    data.Paint = [](TvxReport* r, int row, int) {
        r->Color = RGBColor(200, 0, 0);
        r->Font.setItalic(row == 1);
    };
    ASSERT_TRUE(report.PrintReport());
    EXPECT_EQ(report.Color, RGBColor(1, 2, 3));
    EXPECT_FALSE(report.Font.italic());
}

// An EvxError thrown by the handler on row 2 makes PrintReport return false. Its message is
// collected exactly once, the data set is still closed once, and no canvas is left behind.
TEST_F(PrintFixture, FailureInTheDataSetAbortsThePrintAndIsReported)
{
    Rows(3);
    data.Paint = [](TvxReport*, int row, int) {
        if (row == 2)
            throw EvxError(QStringLiteral("Нет данных"));
    };
    EXPECT_FALSE(report.PrintReport());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Нет данных")});
    EXPECT_EQ(data.Closed, 1);
    EXPECT_EQ(report.Canvas(), nullptr);
}

TEST_F(PrintFixture, LongHeaderIsShortenedBesideThePageNumber)
{
    data.Captions = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    data.Rows = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}};
    // Thirty repeats are too wide for an A5 header next to the page number. The text must be cut
    // with "...", losing its tail, while the page number stays whole.
    report.Header().Text = QStringLiteral("Заголовок ").repeated(30) + QStringLiteral("КОНЕЦ");
    ASSERT_TRUE(report.PrintReport());
    const QString text = PdfText(path(QStringLiteral("report.pdf")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("...")));
    EXPECT_FALSE(text.contains(QStringLiteral("КОНЕЦ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1")));
    // Equal widths share the printable width: same size, side by side from the left margin.
    TvxColumns& columns = report.Columns();
    ASSERT_EQ(columns.Count(), 3);
    // The first column starts at the left margin, so its left edge is above zero.
    EXPECT_GT(columns[0]->Left, 0);
    EXPECT_EQ(columns[1]->Left, columns[0]->Right);
    EXPECT_EQ(columns[2]->Left, columns[1]->Right);
    EXPECT_EQ(columns[0]->Right - columns[0]->Left, columns[2]->Right - columns[2]->Left);
}

TEST_F(PrintFixture, ScreenFontsKeepTheirPointSizeOnPaper)
{
    // The register map's fonts: 11 pixels of the screen, 8 1/4 points at 96 dpi, on a printer of
    // 1200 dpi; its 114 rows.
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A pixel-sized font: 11 pixels at 96 dpi is 11 × 72 / 96 = 8.25 points. If the size were
    // instead taken as 11 pixels of the 1200-dpi printer, it would be about 0.66 points.
    QFont screenFont(QStringLiteral("MS Sans Serif"));
    screenFont.setPixelSize(11);
    for (QFont* font : {&report.Font, &report.Header().Font, &report.Footer().Font, &report.Title().Font})
        *font = screenFont;
    Rows(114);
    ASSERT_TRUE(report.PrintReport()) << errors.join(QLatin1Char('\n')).toStdString();

    // A word's box spans the font's ascent and descent; their sum per point of size is the
    // face's own.
    QFont probe = screenFont;
    // Measuring at 1000 pixels makes the ratio precise. If ascent plus descent were 1150,
    // boxPerPoint would be 1.15, and a 9.49-point word box would divide out to 8.25 points.
    probe.setPixelSize(1000);
    const QFontMetricsF metrics(probe);
    const double boxPerPoint = (metrics.ascent() + metrics.descent()) / 1000;
    const std::vector<Word> words = PdfWords(path(QStringLiteral("report.pdf")));
    // A missing word is recorded as a failure, and an all-zero Word is returned, so the remaining
    // checks still run and fail visibly.
    const auto word = [&](const QString& text, int page = 1) {
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&](const Word& w) { return w.text == text && w.page == page; });
        if (found != words.end())
            return *found;
        ADD_FAILURE() << "no word " << text.toStdString() << " on page " << page;
        return Word{};
    };
    const Word header = word(QStringLiteral("Карта"));
    const Word title = word(QStringLiteral("Название"));
    const Word first = word(QStringLiteral("1"));
    const Word second = word(QStringLiteral("2"));
    // The footer's date is looked up on page 2.
    const Word footer = word(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), 2);
    for (const Word& w : {header, title, first, footer}) {
        SCOPED_TRACE(w.text.toStdString());
        // The tolerance of 0.2 points around 8.25 allows for rounding of the font size on the
        // printer.
        EXPECT_NEAR((w.bottom - w.top) / boxPerPoint, 11 * 72.0 / 96, 0.2) << "box " << w.bottom - w.top << " pt high";
    }
    // The rows follow one another at the text's height and three printer pixels, so that the
    // map takes two pages rather than a quarter of one.
    EXPECT_NEAR(second.top - first.top, first.bottom - first.top + 3 * 72.0 / 1200, 0.1);
    EXPECT_EQ(PdfPages(path(QStringLiteral("report.pdf"))), 2);
    EXPECT_EQ(pages, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(PrintDateTime, FormatWordsOfTheReport)
{
    // Every field of the moment is below ten, so padded and unpadded format words give different
    // output.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    EXPECT_EQ(vxFormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), at), QStringLiteral("04.03.2026 05:06:07"));
    // Here "mm" right after an hour means minutes; after a day, as above, it means the month.
    // Quoted text is copied as is, and "zzz" gives milliseconds padded to three digits.
    EXPECT_EQ(vxFormatDateTime(QStringLiteral("d/m/yy h:mm 'at' zzz"), at), QStringLiteral("4/3/26 5:06 at 008"));
}

} // namespace

