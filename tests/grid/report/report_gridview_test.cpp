// The grid data source: visible columns in the grid's order, the grid's cell texts, and the
// events that let a form change texts and colours.
#include "report_fixture.h"

#include "app/grid/ex_grid_header.h"
#include "app/grid/report/vx_gridview.h"
#include "platform/text.h"

namespace {

// Each grid cell's text is "r<row>c<column>" from the grid's own indexes, so every expected export
// can be worked out by hand: row 1, column 2 reads "r1c2". The middle column is hidden and the
// third is right-aligned, so each test can check both column selection and column attributes.
struct GridFixture : ReportFixture {
    TGridView grid;
    TvxGVDataSet gridData;

    GridFixture()
    {
        for (const char* caption : {"Блок", "Скрытый", "Значение"}) {
            TCustomGridColumn* column = grid.Columns()->Add();
            column->SetCaption(QString::fromUtf8(caption));
            column->SetWidth(80);
        }
        // Hiding grid column 1 leaves report columns 0 and 1, which map to grid columns 0 and 2.
        grid.Columns()->Columns(1)->SetVisible(false);
        grid.Columns()->Columns(2)->SetAlignment(taRightJustify);
        grid.Rows()->SetCount(2);
        grid.OnGetCellText = [](TCustomGridView*, const TGridCell& cell, QString& text) {
            text = QStringLiteral("r%1c%2").arg(cell.Row).arg(cell.Col);
        };
        gridData.SetGridView(&grid);
        // The grid's data set replaces the fixture's table data set as the report's source.
        report.SetDataSet(&gridData);
    }

    // Each call overwrites the same grid.csv and decodes it from CP1251 before comparing.
    QString exportCsv()
    {
        EXPECT_TRUE(report.ExportReport(path(QStringLiteral("grid.csv"))));
        return platform::fromCp1251(ReadAll(path(QStringLiteral("grid.csv"))));
    }
};

TEST_F(GridFixture, VisibleColumnsAndTheGridsTextsAreExported)
{
    // The hidden column's texts "r0c1" and "r1c1" never appear, and each line ends in CRLF.
    EXPECT_EQ(exportCsv(), QStringLiteral("Блок,Значение\r\nr0c0,r0c2\r\nr1c0,r1c2\r\n"));
    ASSERT_EQ(report.Columns().Count(), 2);
    // Report column 1 is grid column 2, so it takes that column's right alignment and its width of
    // 80.
    EXPECT_EQ(report.Columns()[1]->TitleAlignment, taRightJustify);
    EXPECT_EQ(report.Columns()[1]->Width, 80);
    EXPECT_EQ(gridData.RecordCount(), 2);
}

TEST_F(GridFixture, HandlersChangeTextsAndColoursOfGridCells)
{
    std::vector<std::pair<int, int>> seen;
    // The handler records grid coordinates as (column, row), so the list at the end holds grid
    // columns 0 and 2 rather than report columns 0 and 1, one row after another.
    gridData.OnGetColumnCell = [&](TvxGVDataSet*, const TGridCell& cell, QString& value) {
        seen.emplace_back(cell.Col, cell.Row);
        value += QStringLiteral("!");
    };
    gridData.OnDrawCell = [](TvxGVDataSet* sender, const TGridCell& cell, TRect&, bool&) {
        // Only grid cell (2, 1) turns green: RGB(0, 128, 0) is written as #008000, while the other
        // cells keep #FFFFFF.
        if (cell.Col == 2 && cell.Row == 1)
            sender->Report()->Color = RGBColor(0, 128, 0);
    };
    ASSERT_TRUE(report.ExportReport(path(QStringLiteral("grid.html"))));
    const QString html = platform::fromCp1251(ReadAll(path(QStringLiteral("grid.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("  <tr bgcolor=\"#FFFFFF\">\r\n    <td>r0c0!</td>\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("    <td bgcolor=\"#FFFFFF\">r1c0!</td>\r\n"
                                             "    <td bgcolor=\"#008000\">r1c2!</td>\r\n")));
    // Only visible columns are asked for, row by row and left to right.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {0, 1}, {2, 1}}));
}

TEST_F(GridFixture, HeaderTitlesReplaceColumnCaptionsWhenAsked)
{
    // A header of its own: kept in step with the columns it would take their captions back.
    grid.Header()->SetAutoSynchronize(false);
    // The section behind a column's title is changed directly; only UseHeaderTitles makes the
    // export read it.
    TGridHeaderSection* title = grid.Columns()->Columns(0)->GetTitle();
    ASSERT_NE(title, nullptr);
    title->SetCaption(QStringLiteral("Заголовок"));
    title->SetAlignment(taCenter);
    grid.Columns()->Columns(2)->GetTitle()->SetCaption(QStringLiteral("Итог"));
    gridData.UseHeaderTitles = true;
    const QString csv = exportCsv();
    // Grid column 1 is hidden, so "Итог" from grid column 2 is the second title.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Заголовок,Итог\r\n"))) << csv.toStdString();
    // The title's alignment travels with its caption into report column 0.
    EXPECT_EQ(report.Columns()[0]->TitleAlignment, taCenter);
}

TEST_F(GridFixture, GridDestroyedLeavesAnEmptySource)
{
    auto owned = std::make_unique<TGridView>();
    gridData.SetGridView(owned.get());
    // Destroying the grid clears the data set's pointer, so it then reports end of data and zero
    // records.
    owned.reset();
    EXPECT_EQ(gridData.GridView(), nullptr);
    EXPECT_TRUE(gridData.Eof());
    EXPECT_EQ(gridData.RecordCount(), 0);
    // Only the empty title line is left.
    EXPECT_EQ(exportCsv(), QStringLiteral("\r\n"));
}

} // namespace
