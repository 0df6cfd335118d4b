// Cursor moves by keys, mouse and wheel; column sizing, header clicks and the header menu.
#include "tests/grid/grid_fixture.h"

#include "app/grid/ex_grid_tips.h"

#include <QDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

// Fixture shared by most tests below. It builds a grid with four columns of widths 40, 50, 60 and
// 70, one fixed column and 50 rows, shown at 320 by 200. It records every cell that OnChange
// reports, and keeps the row height and header height for turning rows into pixel positions.
class InputGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddColumns(grid, {40, 50, 60, 70});
        grid.Fixed()->SetCount(1);
        grid.Rows()->SetCount(50);
        ShowGrid(grid, 320, 200);
        // Each report is appended in order. lastSelected keeps only the flag of the latest report,
        // so a test that checks it sees just the last change.
        grid.OnChange = [this](TCustomGridView*, const TGridCell& c, bool selected) {
            changes.push_back(c);
            lastSelected = selected;
        };
        // h and hh are read after ShowGrid and drive the click coordinates below. For example, hh
        // + 3 * h + 10 is a point 10 pixels under the bottom of the third row.
        h = grid.Rows()->Height();
        hh = grid.Header()->GetHeight();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&grid, Qt::Key(key), modifiers);
    }
    // Returns a point 3 pixels inside the top-left corner of the cell's rectangle, so a click
    // there falls inside the cell rather than on its edge.
    QPoint CellPoint(int col, int row)
    {
        const TRect r = grid.GetCellRect(GridCell(col, row));
        return QPoint(r.Left + 3, r.Top + 3);
    }
    TGridView grid;
    std::vector<TGridCell> changes;
    bool lastSelected = false;
    int h = 0;
    int hh = 0;
};

} // namespace

// Table-driven key navigation. Column 0 is fixed, so the first cell the cursor can reach in a row
// is column 1, and with 50 rows the last row is 49.
TEST_F(InputGrid, KeyMoves)
{
    struct Case {
        const char* name;
        std::function<void(TGridView&)> setup;
        TGridCell from;
        int key;
        Qt::KeyboardModifiers modifiers;
        TGridCell expected;
    };
    // Turns on Tab navigation next to arrows and mouse. It also clears column 2's tab stop, so Tab
    // from column 1 goes straight to column 3, and Shift-Tab from 3 comes back to 1.
    auto tabs = [](TGridView& g) {
        g.SetCursorKeys(TGridCursorKeys{gkArrows, gkTabs, gkMouse});
        g.Columns()->Columns(2)->SetTabStop(false);
    };
    // Row select on top of the tab settings; with it, Tab moves down a row instead of across (1,4
    // to 1,5).
    auto rowSelect = [&](TGridView& g) {
        tabs(g);
        g.SetRowSelect(true);
    };
    // Cases that need only the default keys use this empty setup.
    auto none = [](TGridView&) {};
    const Case cases[] = {
        {"tab skips a refusing column", tabs, {1, 0}, Qt::Key_Tab, Qt::NoModifier, {3, 0}},
        {"tab wraps to the next row", tabs, {3, 0}, Qt::Key_Tab, Qt::NoModifier, {1, 1}},
        {"shift-tab back", tabs, {3, 0}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 0}},
        {"tab with row select goes down", rowSelect, {1, 4}, Qt::Key_Tab, Qt::NoModifier, {1, 5}},
        {"right skips nothing", none, {1, 0}, Qt::Key_Right, Qt::NoModifier, {2, 0}},
        {"left stops at the fixed columns", none, {1, 3}, Qt::Key_Left, Qt::NoModifier, {1, 3}},
        {"home", none, {3, 7}, Qt::Key_Home, Qt::NoModifier, {1, 7}},
        {"end", none, {1, 7}, Qt::Key_End, Qt::NoModifier, {3, 7}},
        {"ctrl-home", none, {3, 7}, Qt::Key_Home, Qt::ControlModifier, {1, 0}},
        {"ctrl-end", none, {1, 7}, Qt::Key_End, Qt::ControlModifier, {3, 49}},
        {"down at the last row stays", none, {2, 49}, Qt::Key_Down, Qt::NoModifier, {2, 49}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh grid built like the fixture's, so one case's tab stops or row
        // select cannot affect the next.
        TGridView g;
        AddColumns(g, {40, 50, 60, 70});
        g.Fixed()->SetCount(1);
        g.Rows()->SetCount(50);
        ShowGrid(g, 320, 200);
        c.setup(g);
        g.SetCellFocused(c.from);
        QTest::keyClick(&g, Qt::Key(c.key), c.modifiers);
        // On failure the message gives the case name and the cell the cursor actually reached.
        EXPECT_TRUE(IsCellEqual(g.CellFocused(), c.expected))
            << c.name << ": " << g.CellFocused().Col << "," << g.CellFocused().Row;
    }
}

// PageDown from row 0 lands on the last row of the visible page, not one past it. With 10 visible
// rows, the cursor goes to row 9, and PageUp brings it back to row 0.
TEST_F(InputGrid, PageDownMovesByAVisiblePage)
{
    grid.SetCellFocused(GridCell(1, 0));
    const int page = grid.VisibleRowCount();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid.Row(), page - 1);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(grid.Row(), 0);
    // A refusing row below is passed over to the next that accepts.
    grid.OnCellAcceptCursor = [&](TCustomGridView*, const TGridCell& c, bool& accept) {
        if (c.Row == page - 1) accept = false;
    };
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid.Row(), page);
}

TEST_F(InputGrid, ChangingMayKeepTheCursorAndChangeIsStillRaised)
{
    grid.SetCellFocused(GridCell(1, 2));
    changes.clear();
    // OnChanging may rewrite the target cell; setting it to the current cell cancels the move.
    grid.OnChanging = [this](TCustomGridView*, TGridCell& c, bool&) { c = grid.CellFocused(); };
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    // Exactly one change report is still expected even though the cursor did not move.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InputGrid, ClickSelectsAndClickBelowTheRowsClearsTheSelection)
{
    // With only 3 rows the area below row 2 is empty grid space that can be clicked.
    grid.Rows()->SetCount(3);
    int clicks = 0;
    grid.OnCellClick = [&](TCustomGridView*, const TGridCell&, TShiftState, int, int) { ++clicks; };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellPoint(2, 1));
    EXPECT_TRUE(IsCellEqual(grid.CellFocused(), GridCell(2, 1)));
    EXPECT_TRUE(grid.CellSelected());
    EXPECT_EQ(clicks, 1);
    changes.clear();
    // The point lies 10 pixels below the third row. A click there must clear the selection and
    // report a change with selected false, yet leave the focused cell at (2,1).
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(100, hh + 3 * h + 10));
    EXPECT_FALSE(grid.CellSelected());
    ASSERT_FALSE(changes.empty());
    EXPECT_FALSE(lastSelected);
    EXPECT_TRUE(IsCellEqual(grid.CellFocused(), GridCell(2, 1)));
}

TEST_F(InputGrid, WheelStepsTheCursor)
{
    grid.SetCellFocused(GridCell(1, 5));
    // Sends a vertical wheel event at viewport point (50,50) with the given angle delta. Per the
    // checks below, a negative delta moves the cursor down, a positive one moves it up, and with
    // Shift the cursor moves across columns instead.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(grid.Row(), 6);
    wheel(120, Qt::NoModifier);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(grid.Row(), 4);
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(grid.Col(), 2);
    // A fine-grained wheel steps once per notch; two notches at once step twice.
    for (int i = 0; i < 4; ++i) wheel(-30, Qt::NoModifier);
    EXPECT_EQ(grid.Row(), 5);
    wheel(-240, Qt::NoModifier);
    EXPECT_EQ(grid.Row(), 7);
}

TEST_F(InputGrid, ColumnResizeByMouseWithinLimits)
{
    // Column 1 starts at 50 and is limited to the range 20 to 80.
    TCustomGridColumn* column = grid.Columns()->Columns(1);
    column->SetMaxWidth(80);
    column->SetMinWidth(20);
    std::vector<int> resizing;
    int resized = 0;
    // Packs column and width into one number, so 1060 means column 1 at width 60.
    grid.OnColumnResizing = [&](TCustomGridView*, int col, int& w) { resizing.push_back(col * 1000 + w); };
    grid.OnColumnResize = [&](TCustomGridView*, int, int&) { ++resized; };
    // The press point is 2 pixels inside column 1's right edge, at mid-height of the header. The
    // assert confirms the grid sees that point as a resize spot before the drag starts.
    const int edge = grid.GetColumnLeftRight(1).Right - 2;
    const int y = hh / 2;
    ASSERT_NE(grid.GetResizeSectionAt(edge, y), nullptr);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    EXPECT_TRUE(grid.ColResizing());
    // The first move of +10 gives 60. The second asks for 150 and is clamped to the maximum of 80.
    // Resizing fires once per move, while Resize fires only once, on release.
    QTest::mouseMove(grid.viewport(), QPoint(edge + 10, y));
    QTest::mouseMove(grid.viewport(), QPoint(edge + 100, y));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(edge + 100, y));
    EXPECT_FALSE(grid.ColResizing());
    EXPECT_EQ(column->Width(), 80);
    ASSERT_EQ(resizing.size(), 2u);
    EXPECT_EQ(resizing[0], 1000 + 60);
    EXPECT_EQ(resizing[1], 1000 + 80);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(grid.Header()->Sections()->Sections(1)->GetWidth(), 80);

    // Down past the lower limit; a press and release without a move changes nothing.
    const int edge2 = grid.GetColumnLeftRight(1).Right - 2;
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(edge2, y));
    QTest::mouseMove(grid.viewport(), QPoint(edge2 - 200, y));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(edge2 - 200, y));
    EXPECT_EQ(column->Width(), 20);
    resized = 0;
    // A press and release at the same spot starts no drag. The counter is reset first so the check
    // covers only this pair.
    const int edge3 = grid.GetColumnLeftRight(1).Right - 2;
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(edge3, y));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(edge3, y));
    EXPECT_EQ(column->Width(), 20);
    EXPECT_EQ(resized, 0);
}

TEST_F(InputGrid, HeaderClickOnlyOnANonFlatHeader)
{
    int clicks = 0;
    grid.OnHeaderClick = [&](TCustomGridView*, TGridHeaderSection*) { ++clicks; };
    // Targets the middle of header section 2 at half the header height.
    const TRect r = grid.Header()->Sections()->Sections(2)->GetBoundsRect();
    const QPoint middle((r.Left + r.Right) / 2, hh / 2);
    // With the header still flat, as set up here, a click raises no OnHeaderClick.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(clicks, 0);
    grid.Header()->SetFlat(false);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(clicks, 1);
    // Pressing, leaving the section and releasing is no click.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseMove(grid.viewport(), QPoint(middle.x(), hh + 40));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(middle.x(), hh + 40));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputGrid, HeaderMenuHidesAndShowsAColumn)
{
    // Column 3 opts out of the default header menu. The menu therefore lists three columns, and
    // the action at index 1 controls column 1.
    grid.SetDefaultHeaderMenu(true);
    grid.Columns()->Columns(3)->SetDefaultPopup(false);
    // A right-click point 10 pixels in, at mid-height of the header, must open the menu.
    ASSERT_TRUE(grid.DoContextPopup(QPoint(10, hh / 2)));
    QMenu* menu = grid.HeaderPopupMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text(), "C1");
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_FALSE(grid.Columns()->Columns(1)->Visible());
    // The same menu object is used when the menu is opened again. Its check marks are refreshed
    // from column visibility on each popup, which is why action 1 is unchecked after the column
    // was hidden.
    menu->close();
    ASSERT_TRUE(grid.DoContextPopup(QPoint(10, hh / 2)));
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_TRUE(grid.Columns()->Columns(1)->Visible());
    menu->close();
    // Not in the cell area.
    EXPECT_FALSE(grid.DoContextPopup(QPoint(10, hh + 10)));
}

TEST_F(InputGrid, CellTipsForTextThatDoesNotFit)
{
    // Column 2 is 60 pixels wide and right-aligned. Only row 0 gets the long text; every other row
    // shows "ok", which fits.
    grid.SetShowCellTips(true);
    grid.Columns()->Columns(2)->SetAlignment(taRightJustify);
    grid.OnGetCellText = [](TCustomGridView*, const TGridCell& c, QString& v) {
        v = c.Row == 0 ? QStringLiteral("a text far too long for sixty pixels") : QStringLiteral("ok");
    };
    TGridTipsInfo info;
    const QPoint longCell = CellPoint(2, 0);
    ASSERT_TRUE(grid.DecideCellTips({longCell.x(), longCell.y()}, info));
    EXPECT_EQ(info.Text, "a text far too long for sixty pixels");
    // Right-justified: the tip ends where the cell's edit rectangle ends.
    EXPECT_EQ(info.TipsRect.Right, grid.GetEditRect(GridCell(2, 0)).Right + 1);
    const QPoint shortCell = CellPoint(2, 1);
    EXPECT_FALSE(grid.DecideCellTips({shortCell.x(), shortCell.y()}, info));
    // The tip window shows over the cell and goes when the mouse leaves it.
    QHelpEvent help(QEvent::ToolTip, longCell, grid.viewport()->mapToGlobal(longCell));
    QApplication::sendEvent(grid.viewport(), &help);
    ASSERT_NE(grid.TipsWindow(), nullptr);
    EXPECT_TRUE(grid.TipsWindow()->isVisible());
    EXPECT_EQ(grid.TipsWindow()->Caption(), "a text far too long for sixty pixels");
    QTest::mouseMove(grid.viewport(), CellPoint(1, 3));
    EXPECT_FALSE(grid.TipsWindow()->isVisible());
    // OnCellTips can veto a tip even for text that does not fit.
    grid.OnCellTips = [](TCustomGridView*, const TGridCell&, bool& allow) { allow = false; };
    EXPECT_FALSE(grid.DecideCellTips({longCell.x(), longCell.y()}, info));
}

// No fixture here. The grid sits inside a dialog, and Return and Escape pressed in the grid must
// reach the dialog: the default button is clicked once and the dialog is rejected once.
TEST(GridDialogKeys, EnterAndEscapeReachTheDialogFirst)
{
    QDialog dialog;
    auto* grid = new TGridView(&dialog);
    AddColumns(*grid, {50, 50});
    grid->Rows()->SetCount(5);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    ok->move(0, 150);
    int clicked = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
    int rejected = 0;
    QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejected; });
    dialog.show();
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(clicked, 1);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(rejected, 1);
}

TEST_F(InputGrid, FindTextLooksForCellTextsInTheSearchText)
{
    // Only two cells have text; the rest return empty strings.
    grid.OnGetCellText = [](TCustomGridView*, const TGridCell& c, QString& v) {
        if (c.Row == 5 && c.Col == 2) v = "Beta";
        if (c.Row == 9 && c.Col == 0) v = "beta";
    };
    TGridCell found;
    // The search text "alpha BETA" matches the cell "Beta" at (2,5) because the cell's text is
    // looked for inside the search text, ignoring case.
    EXPECT_TRUE(grid.FindText("alpha BETA", GridCell(0, 0), TFindOptions{frDown}, found));
    EXPECT_TRUE(IsCellEqual(found, GridCell(2, 5)));
    // Starting at (0,5) with match case and whole word, only the lowercase "beta" at (0,9)
    // matches.
    EXPECT_TRUE(grid.FindText("beta", GridCell(0, 5), TFindOptions{frDown, frMatchCase, frWholeWord}, found));
    EXPECT_TRUE(IsCellEqual(found, GridCell(0, 9)));
    // Without frDown the search runs upward from (0,9). Ignoring case, it reaches "Beta" at (2,5).
    EXPECT_TRUE(grid.FindText("BETA", GridCell(0, 9), TFindOptions{frWholeWord}, found));
    EXPECT_TRUE(IsCellEqual(found, GridCell(2, 5)));
    EXPECT_FALSE(grid.FindText("gamma", GridCell(0, 0), TFindOptions{frDown}, found));
    // A failed search sets found to (-1,-1).
    EXPECT_TRUE(IsCellEqual(found, GridCell(-1, -1)));
    // None of the searches moved the cursor, so it is still at (1,0) rather than at a found cell.
    EXPECT_TRUE(IsCellEqual(grid.CellFocused(), GridCell(1, 0)));
}
