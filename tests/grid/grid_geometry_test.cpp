// Geometry of a sized grid: rectangles, hit tests, scrolling, visibility, repaint requests.
#include "tests/grid/grid_fixture.h"

#include <QScrollBar>
#include <climits>

namespace {

// 5 columns of 50..90 pixels, the first fixed, 100 rows, 300 x 200 pixels.
class SizedGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The columns add up to 350 pixels, more than the 300-pixel grid, so there is room to
        // scroll sideways.
        AddColumns(grid, {50, 60, 70, 80, 90});
        grid.Fixed()->SetCount(1);
        grid.Rows()->SetCount(100);
        ShowGrid(grid, 300, 200);
        // The row and header heights are read only after showing, once the grid has worked out its
        // sizes.
        h = grid.Rows()->Height();
        hh = grid.Header()->GetHeight();
    }
    CountingGrid grid;
    int h = 0;
    int hh = 0;
};

} // namespace

TEST_F(SizedGrid, CellRowAndColumnRectangles)
{
    ASSERT_GT(h, 0);
    EXPECT_EQ(grid.GetHeaderRect(), Rect(0, 0, grid.GetClientRect().Right, hh));
    // Column 1 starts after the fixed 50 pixels and ends at 50 + 60 = 110. Row 0 starts just below
    // the header.
    EXPECT_EQ(grid.GetCellRect(GridCell(1, 0)), Rect(50, hh, 110, hh + h));
    EXPECT_EQ(grid.GetCellRect(GridCell(0, 2)), Rect(0, hh + 2 * h, 50, hh + 3 * h));
    EXPECT_EQ(grid.GetFixedRect(), Rect(0, hh, 50, grid.GetClientRect().Bottom));
    // Out of range at both ends: column -1 collapses at 0, and column 5 collapses at 350, the
    // right edge of the last column.
    EXPECT_EQ(grid.GetColumnLeftRight(-1), Rect(0, 0, 0, 0));
    EXPECT_EQ(grid.GetColumnLeftRight(5), Rect(350, 0, 350, 0));
    // The rectangle covers all 100 rows, not only the visible ones, since the grid is not
    // scrolled.
    EXPECT_EQ(grid.GetColumnRect(2), Rect(110, hh, 180, hh + 100 * h));
    EXPECT_EQ(grid.GetRowRect(3), Rect(0, hh + 3 * h, 350, hh + 4 * h));
    // A range whose first cell lies right of and below its last cell gives an empty rectangle.
    EXPECT_TRUE(IsRectEmpty(grid.GetCellsRect(GridCell(3, 5), GridCell(2, 7))));
    // Columns 1 to 3 run from 50 to 50 + 60 + 70 + 80 = 260. Rows 2 to 4 are inclusive, so the
    // bottom is hh + 5 * h.
    EXPECT_EQ(grid.GetCellsRect(GridCell(1, 2), GridCell(3, 4)), Rect(50, hh + 2 * h, 260, hh + 5 * h));
    // With grid lines the edit rectangle loses a line on the right and at the bottom.
    EXPECT_EQ(grid.GetEditRect(GridCell(1, 0)), Rect(50, hh, 109, hh + h - 1));
}

TEST_F(SizedGrid, HitTests)
{
    struct Case {
        int x, y;
        TGridCell cell;
    };
    // Right and bottom edges are exclusive: (49, hh + h - 1) is the last pixel of cell (0, 0).
    // Column 4 starts at 349 - 90 + 1 = 260. Points above the header's bottom or left of 0 hit no
    // cell.
    const Case cases[] = {
        {0, hh, {0, 0}},           {49, hh + h - 1, {0, 0}}, {50, hh + h, {1, 1}},
        {349 - 90 + 1, hh, {4, 0}}, {0, hh - 1, {-1, -1}},   {-1, hh, {-1, -1}},
    };
    for (const Case& c : cases) {
        const TGridCell got = grid.GetCellAt(c.x, c.y);
        EXPECT_TRUE(IsCellEqual(got, c.cell)) << c.x << "," << c.y << " -> " << got.Col << "," << got.Row;
    }
    // A hidden column is never hit and takes no room.
    grid.Columns()->Columns(2)->SetVisible(false);
    // With column 2 hidden, column 3 moves to 110, so x = 115 lands in column 3. Columns 0 to 4
    // then add up to 350 - 70 = 280.
    EXPECT_EQ(grid.GetColumnAt(115, 0), 3);
    EXPECT_EQ(grid.GetColumnsWidth(0, 4), 280);
    // Below the last row there is no cell.
    grid.Rows()->SetCount(3);
    // With three rows, y = hh + 3 * h is the first pixel below the last row.
    EXPECT_EQ(grid.GetRowAt(0, hh + 3 * h), -1);
    EXPECT_EQ(grid.GetRowAt(0, hh + 3 * h - 1), 2);
}

TEST_F(SizedGrid, HorizontalScrollKeepsFixedColumns)
{
    TGridHeaderSection* fixedSection = grid.Header()->Sections()->Sections(0);
    TGridHeaderSection* section1 = grid.Header()->Sections()->Sections(1);
    const TRect before = section1->GetBoundsRect();
    grid.HorzScrollBar()->SetPosition(30);
    // After scrolling 30 pixels the fixed column stays at 0 and column 1 moves from 50 to 20. x =
    // 45 still hits the fixed column drawn over it, and x = 55 hits column 1.
    EXPECT_EQ(grid.GetCellRect(GridCell(0, 0)).Left, 0);
    EXPECT_EQ(grid.GetCellRect(GridCell(1, 0)).Left, 20);
    EXPECT_EQ(grid.GetColumnAt(45, 0), 0);
    EXPECT_EQ(grid.GetColumnAt(55, 0), 1);
    EXPECT_EQ(fixedSection->GetBoundsRect().Left, 0);
    EXPECT_EQ(section1->GetBoundsRect(), OffsetRect(before, -30, 0));
    EXPECT_EQ(grid.LeftCol(), 1);
    // A column ending exactly on the fixed edge is still the left column.
    grid.HorzScrollBar()->SetPosition(60);
    // At position 60, column 1 spans -10 to 50 and ends exactly on the fixed edge. At 61 it ends
    // at 49, so column 2 becomes the left column.
    EXPECT_EQ(grid.LeftCol(), 1);
    grid.HorzScrollBar()->SetPosition(61);
    EXPECT_EQ(grid.LeftCol(), 2);
    // A fixed cell never counts as visible.
    EXPECT_FALSE(grid.IsCellVisible(GridCell(0, 0), true));
    // Both parts of the visible origin at once.
    grid.HorzScrollBar()->SetPosition(0);
    grid.SetVisOrigin(GridCell(2, 10));
    // Column 2's offset is the width of the scrollable columns before it, 60, so the horizontal
    // bar goes to 60 and row 10 becomes the top row.
    EXPECT_EQ(grid.HorzScrollBar()->Position(), 60);
    EXPECT_EQ(grid.TopRow(), 10);
}

TEST_F(SizedGrid, ScrollBarParametersFollowTheGrid)
{
    const TRect client = grid.GetClientRect();
    const int gridHeight = client.Bottom - hh;
    // The vertical bar counts rows: Max is the last row index, and a page is the number of whole
    // rows that fit. The horizontal bar counts pixels: Max is the 350 - 50 = 300 pixels of
    // scrollable columns, and a page is the client width less the fixed column.
    EXPECT_EQ(grid.VertScrollBar()->Max(), 99);
    EXPECT_EQ(grid.VertScrollBar()->PageStep(), gridHeight / h);
    EXPECT_EQ(grid.VertScrollBar()->LineSize(), h);
    EXPECT_EQ(grid.HorzScrollBar()->Max(), 300);
    EXPECT_EQ(grid.HorzScrollBar()->PageStep(), client.Right - 50);
    EXPECT_EQ(grid.HorzScrollBar()->LineStep(), 8);
    // A partly shown last row still counts as visible, so the count is rounded up.
    EXPECT_EQ(grid.VisibleRowCount(), gridHeight / h + (gridHeight % h ? 1 : 0));
    // The window's bars show what the grid's bars hold.
    EXPECT_TRUE(grid.verticalScrollBar()->isVisible());
    // The window's bar ranges over possible top rows, so its maximum is the row count less one
    // page.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 100 - grid.VertScrollBar()->PageStep());
}

TEST_F(SizedGrid, ClientAreaFollowsBarsAtOnce)
{
    const int widthWithBar = grid.GetClientRect().Right;
    ASSERT_LT(widthWithBar, 300);
    // With no rows the vertical bar goes away at once, and the client width returns to the full
    // 300 pixels.
    grid.Rows()->SetCount(0);
    // No event loop in between: the vertical bar is gone and the room is the grid's.
    EXPECT_EQ(grid.GetClientRect().Right, 300);
    EXPECT_EQ(grid.VisibleRowCount(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.VertScrollBar()->Max(), 0);
    grid.Rows()->SetCount(100);
    EXPECT_EQ(grid.GetClientRect().Right, widthWithBar);
}

TEST_F(SizedGrid, MakeCellVisibleScrollsWholeRowsIn)
{
    grid.MakeCellVisible(GridCell(2, 50), false);
    EXPECT_TRUE(grid.IsCellVisible(GridCell(2, 50), false));
    const TRect row = grid.GetRowRect(50);
    EXPECT_LE(row.Bottom, grid.GetGridRect().Bottom);
    // Scrolling down to a row puts it at the bottom edge. Scrolling back up to row 3 below puts it
    // at the top.
    EXPECT_GT(row.Bottom + h, grid.GetGridRect().Bottom); // at the bottom, not further
    grid.MakeCellVisible(GridCell(4, 3), false);
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_TRUE(grid.IsCellVisible(GridCell(4, 3), false));
}

TEST_F(SizedGrid, RepaintRequestsClippedAndSuppressedUnderLock)
{
    grid.requests.clear();
    grid.InvalidateCell(GridCell(1, 1));
    ASSERT_EQ(grid.requests.size(), 1u);
    // One request, exactly the cell's rectangle.
    EXPECT_EQ(grid.requests[0], grid.GetCellRect(GridCell(1, 1)));

    grid.requests.clear();
    grid.LockUpdate();
    grid.InvalidateCell(GridCell(1, 1));
    grid.InvalidateRow(2);
    grid.Invalidate();
    EXPECT_TRUE(grid.requests.empty());
    // While locked, no request reaches the window. Unlocking with true repaints the whole client
    // area once, in place of the three requests made under the lock.
    grid.UnLockUpdate(true);
    ASSERT_EQ(grid.requests.size(), 1u);
    EXPECT_EQ(grid.requests[0], grid.GetClientRect());

    // A row scrolled out of the cell area asks for nothing; a column is cut to the area.
    grid.VertScrollBar()->SetPosition(10);
    grid.requests.clear();
    grid.InvalidateRow(0);
    // Row 0 lies above the view once the grid is scrolled to row 10, so invalidating it asks for
    // nothing.
    EXPECT_TRUE(grid.requests.empty());
    grid.InvalidateColumn(1);
    ASSERT_EQ(grid.requests.size(), 1u);
    // The column's rectangle spans all 100 rows, but the request is cut to the top and bottom of
    // the cell area.
    EXPECT_EQ(grid.requests[0].Top, grid.GetGridRect().Top);
    EXPECT_EQ(grid.requests[0].Bottom, grid.GetGridRect().Bottom);
}

TEST(GridGeometry, TenThousandRowsScrollToTheEndWithoutRowWork)
{
    CountingGrid grid;
    AddColumns(grid, {80, 80, 80});
    int textRequests = 0;
    grid.OnGetCellText = [&](TCustomGridView*, const TGridCell&, QString&) { ++textRequests; };
    grid.Rows()->SetCount(10000);
    ShowGrid(grid, 300, 200);
    textRequests = 0;
    // INT_MAX is brought down to the last page, so the top row is 10000 less one page and row 9999
    // is the last visible row.
    grid.VertScrollBar()->SetPosition(INT_MAX);
    const int page = grid.VertScrollBar()->PageStep();
    EXPECT_EQ(grid.TopRow(), 10000 - page);
    EXPECT_EQ(grid.TopRow() + grid.VisibleRowCount() - 1, 9999);
    EXPECT_EQ(grid.GetRowAt(0, grid.GetGridRect().Top), 10000 - page);
    // Scrolling by itself asks no cell text.
    EXPECT_EQ(textRequests, 0);
    // Painting the new page asks for the visible cells only.
    grid.viewport()->repaint();
    EXPECT_GT(textRequests, 0);
    // Painting asks no more than the visible rows times the visible columns.
    EXPECT_LE(textRequests, grid.VisibleRowCount() * grid.VisibleColCount());
}

TEST(GridGeometry, NewGridDefaults)
{
    TGridView grid;
    EXPECT_EQ(grid.width(), 185);
    EXPECT_EQ(grid.height(), 105);
    EXPECT_EQ(grid.GetClientRect(), Rect(0, 0, 185, 105));
    EXPECT_EQ(grid.VertScrollBar()->LineSize(), 17);
    EXPECT_EQ(grid.Columns()->Count(), 0);
    EXPECT_EQ(grid.Rows()->Count(), 0);
}

TEST(GridProperties, SelectEditAndKeysStayConsistent)
{
    TGridView grid;
    grid.SetAllowEdit(true);
    grid.SetRowSelect(true);
    // Turning row selection on switches editing off.
    EXPECT_FALSE(grid.AllowEdit());
    grid.SetRowSelect(false);
    EXPECT_TRUE(grid.AllowSelect());
    grid.SetAllowSelect(false);
    EXPECT_TRUE(grid.RowSelect());
    grid.SetCursorKeys(TGridCursorKeys{gkMouseMove});
    // gkMouseMove brings gkMouse with it.
    EXPECT_EQ(grid.CursorKeys(), (TGridCursorKeys{gkMouse, gkMouseMove}));
    grid.SetShowCellTips(true);
    EXPECT_TRUE(grid.ShowHint());
    grid.SetShowCellTips(false);
    // Turning cell tips on turns the hint on, and turning them off leaves the hint on. Turning the
    // hint off turns the tips off.
    EXPECT_TRUE(grid.ShowHint());
    grid.SetShowCellTips(true);
    grid.SetShowHint(false);
    EXPECT_FALSE(grid.ShowCellTips());
    const TColor c = grid.GetLightenColor(RGBColor(10, 20, 30), -20);
    // Each channel moves by -20 and stops at 0: 10 and 20 go to 0, and 30 goes to 10. White
    // lightened by 16 stays white.
    EXPECT_EQ(c, RGBColor(0, 0, 10));
    EXPECT_EQ(grid.GetLightenColor(clWhite, 16), clWhite);
}

TEST(GridProperties, ChangeScale)
{
    TGridView grid;
    AddColumns(grid, {64, 80});
    // Auto height is off for rows and header, so the set heights are the values that get scaled.
    grid.Rows()->SetAutoHeight(false);
    grid.Rows()->SetHeight(20);
    grid.Header()->SetAutoHeight(false);
    grid.Header()->SetSectionHeight(16);
    // Scales by 120 / 96 = 1.25: widths 64 and 80 become 80 and 100, the row height 20 becomes 25,
    // and the header height 16 becomes 20.
    grid.ChangeScale(120, 96);
    EXPECT_EQ(grid.Columns()->Columns(0)->DefWidth(), 80);
    EXPECT_EQ(grid.Columns()->Columns(1)->DefWidth(), 100);
    EXPECT_EQ(grid.Rows()->Height(), 25);
    EXPECT_EQ(grid.Header()->SectionHeight(), 20);
}
