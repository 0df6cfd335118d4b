// The events the grid passes through to its owner (clicks, mouse, wheel, keys, focus, size,
// context menu), and the same events reaching the grid from its in-place editor.
#include "app/grid/ex_grid_edit.h"
#include "tests/grid/grid_fixture.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <string>

namespace {

// Every pass-through event of a grid, written down in the order it came.
class EventLog {
public:
    // Sets each logged handler of the grid to a lambda that appends a short label. Any handler set
    // earlier is replaced, so a test that sets one of these handlers itself afterwards drops that
    // entry from the log.
    explicit EventLog(TCustomGridView& grid)
    {
        // Left maps to "L", right to "R" and any other button to "M".
        auto button = [](TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; };
        grid.OnClick = [this](TCustomGridView*) { add("Click"); };
        grid.OnDblClick = [this](TCustomGridView*) { add("DblClick"); };
        grid.OnMouseDown = [this, button](TCustomGridView*, TMouseButton b, TShiftState s, int, int) {
            // ssDouble in the shift state marks the press that a double click raises, so it logs
            // as "Down L double".
            add(std::string("Down ") + button(b) + (s & ssDouble ? " double" : ""));
        };
        grid.OnMouseUp = [this, button](TCustomGridView*, TMouseButton b, TShiftState, int, int) {
            add(std::string("Up ") + button(b));
        };
        grid.OnMouseMove = [this](TCustomGridView*, TShiftState, int, int) { add("Move"); };
        grid.OnKeyUp = [this](TCustomGridView*, int& key, TShiftState) { add("KeyUp " + std::to_string(key)); };
        grid.OnEnter = [this](TCustomGridView*) { add("Enter"); };
        grid.OnExit = [this](TCustomGridView*) { add("Exit"); };
    }
    void add(const std::string& e) { events.push_back(e); }
    // Hands back everything logged so far and empties the log, so each check sees only the events
    // since the previous take.
    std::vector<std::string> take() { return std::exchange(events, {}); }

private:
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// One left-button event, as the window system delivers it (a double click comes between
// its two presses' releases, in place of the second press).
void SendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    // No button is held on a release; on a press or a double click the left button is held, as the
    // window system reports it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Three columns of 60, 80 and 80 pixels, ten rows, shown borderless at 300 x 200.
class GridEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddColumns(grid, {60, 80, 80});
        grid.Rows()->SetCount(10);
        ShowGrid(grid, 300, 200);
        // Drops whatever showing the grid logged, so every test starts from an empty log.
        log.take();
    }
    QPoint CellPoint(int col, int row)
    {
        const TRect r = grid.GetCellRect(GridCell(col, row));
        // Five pixels in from the cell's top-left corner, so the point lies inside the cell and
        // off its left and top edges.
        return QPoint(r.Left + 5, r.Top + 5);
    }
    void Wheel(int delta)
    {
        // A vertical angle delta at viewport point (50, 50) with no pixel delta; a negative delta
        // counts as wheel down, as the cases below expect.
        QWheelEvent event(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }
    void ContextMenu(QWidget* target, QContextMenuEvent::Reason reason, const QPoint& pos)
    {
        QContextMenuEvent event(reason, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
    }

    TGridView grid;
    // Declared after grid, so the grid exists before EventLog's constructor hooks its handlers.
    EventLog log{grid};
};

} // namespace

TEST_F(GridEvents, MouseEventsInTheClassLibrarysOrder)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*, QPoint)> act;
        QPoint at;
        Events expected;
    };
    QWidget* vp = grid.viewport();
    const QPoint cell = CellPoint(1, 2);
    // Sent to the viewport: the header occupies the viewport's top rows, so half its height lands
    // on it.
    const QPoint header(10, grid.Header()->GetHeight() / 2);
    // Column 2 ends at 60 + 80 + 80 = 220 before any scrolling, so x = 240 lies right of every
    // cell but still inside the 300-pixel grid.
    const QPoint besideCells(grid.GetColumnRect(2).Right + 20, cell.y());
    const auto doubleClick = [](QWidget* w, QPoint p) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            SendMouse(w, type, p);
    };
    // On the cells, Click comes between Down and Up. A double click logs the first press's three
    // entries, then DblClick before the second press's "Down L double". On the header neither
    // press is logged, only one Click and both releases.
    const Case cases[] = {
        {"a click", [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }, cell,
         {"Down L", "Click", "Up L"}},
        {"a double click", doubleClick, cell, {"Down L", "Click", "Up L", "DblClick", "Down L double", "Up L"}},
        // Off the cells the second press is a press there and no more.
        {"a double click beside the cells", doubleClick, besideCells,
         {"Down L", "Click", "Up L", "Down L double", "Up L"}},
        {"a double click on the header", doubleClick, header, {"Click", "Up L", "Up L"}},
        {"a right click is no click", [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::RightButton, {}, p); },
         cell, {"Down R", "Up R"}},
        {"released outside the grid",
         [](QWidget* w, QPoint p) {
             // Pressed on a cell but released off the viewport, this logs Down and Up with no
             // Click between them, unlike the click case.
             QTest::mousePress(w, Qt::LeftButton, {}, p);
             QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(-20, -20));
         },
         cell, {"Down L", "Up L"}},
        // The header takes the press for itself; the click is still the grid's.
        {"a click on the header", [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }, header,
         {"Click", "Up L"}},
        {"a move", [](QWidget* w, QPoint p) { QTest::mouseMove(w, p); }, cell, {"Move"}},
    };
    for (const Case& c : cases) {
        c.act(vp, c.at);
        // Runs any posted events before comparing. The cases share one grid and one log, each
        // starting from an empty log.
        QApplication::processEvents();
        EXPECT_EQ(log.take(), c.expected) << c.name;
    }
}

TEST_F(GridEvents, TheWheelEventsComeFirstAndMayTakeTheWheel)
{
    struct Case {
        const char* name;
        bool cursorWheel;
        bool handlerTakes;
        int delta;
        Events expected;
        // Row 5 is where the cursor stands before the wheel turns.
        int row;  // where the cursor goes from row 5
    };
    const Case cases[] = {
        {"handler declines, the grid moves", true, false, -120, {"WheelDown"}, 6},
        {"handler takes it, the grid stays", true, true, -120, {"WheelDown"}, 5},
        {"up, declined", true, false, 120, {"WheelUp"}, 4},
        {"no wheel for the grid, the handler still sees it", false, true, 120, {"WheelUp"}, 5},
    };
    for (const Case& c : cases) {
        // gkMouseWheel lets the wheel move the cursor; the last case leaves it out.
        grid.SetCursorKeys(c.cursorWheel ? TGridCursorKeys{gkArrows, gkMouse, gkMouseWheel}
                                         : TGridCursorKeys{gkArrows, gkMouse});
        // Every case starts at row 5, so the expected rows are 6 for down, 4 for up, and 5 when
        // the cursor doesn't move.
        grid.SetCellFocused(GridCell(1, 5));
        // c is captured by reference, so the handler reads the current case's handlerTakes. Both
        // handlers are replaced on every pass, so no handler from an earlier case is left holding
        // an old c.
        auto handler = [&](const char* name) {
            return [&, name](TCustomGridView* sender, TShiftState, const TPoint& pos, bool& handled) {
                EXPECT_EQ(sender, &grid);
                // The owner gets the viewport point that Wheel used, not a global point.
                EXPECT_EQ(pos, (TPoint{50, 50}));
                log.add(name);
                handled = c.handlerTakes;
            };
        };
        grid.OnMouseWheelDown = handler("WheelDown");
        grid.OnMouseWheelUp = handler("WheelUp");
        Wheel(c.delta);
        EXPECT_EQ(log.take(), c.expected) << c.name;
        // When the handler sets handled, or the grid has no wheel key, the cursor stays on row 5.
        EXPECT_EQ(grid.Row(), c.row) << c.name;
    }
}

TEST_F(GridEvents, ResizeTellsTheOwnerAfterTheViewFollowed)
{
    int visibleRows = -1;
    // Reads the count while the event is being handled. The equality below shows the view had
    // already been recomputed for the new size when the owner was told.
    grid.OnResize = [&](TCustomGridView* sender) { visibleRows = sender->VisibleRowCount(); };
    grid.resize(300, 120);
    QApplication::processEvents();
    EXPECT_GT(visibleRows, 0);
    EXPECT_EQ(visibleRows, grid.VisibleRowCount());
}

TEST_F(GridEvents, ContextMenuAsksTheOwnerThenShowsThePopupMenu)
{
    QMenu menu;
    menu.addAction("item");
    grid.SetPopupMenu(&menu);
    std::vector<std::pair<TPoint, bool>> asked;
    bool take = false;
    // Records the point and the handled flag as it came in. It sets handled when take is on, and
    // never clears a flag that arrived set.
    grid.OnContextPopup = [&](TCustomGridView*, const TPoint& pos, bool& handled) {
        asked.push_back({pos, handled});
        handled = handled || take;
    };
    const QPoint cell = CellPoint(1, 2);

    // The owner declines, so the grid shows its pop-up menu.
    ContextMenu(grid.viewport(), QContextMenuEvent::Mouse, cell);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    take = true;
    // The owner takes the event, so the menu stays hidden.
    ContextMenu(grid.viewport(), QContextMenuEvent::Mouse, cell);
    EXPECT_FALSE(menu.isVisible());
    take = false;

    // The menu key: no point of the mouse.
    ContextMenu(grid.viewport(), QContextMenuEvent::Keyboard, cell);
    // A keyboard request reaches the owner with the point (-1, -1), as the expected list shows.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    // The header's own menu counts as handled: the owner hears of it, the grid's menu stays.
    grid.SetDefaultHeaderMenu(true);
    // (10, 3) is on the header. With the header's default menu on, the owner is asked with handled
    // already true.
    ContextMenu(grid.viewport(), QContextMenuEvent::Mouse, QPoint(10, 3));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(grid.HeaderPopupMenu()->isVisible());
    grid.HeaderPopupMenu()->hide();

    const std::vector<std::pair<TPoint, bool>> expected{
        {{cell.x(), cell.y()}, false}, {{cell.x(), cell.y()}, false}, {{-1, -1}, false}, {{10, 3}, true}};
    EXPECT_EQ(asked, expected);

    // Without a menu of its own the grid leaves the event to its parent.
    grid.SetPopupMenu(nullptr);
    // Sent directly so that the event's accepted flag can be read afterwards. An event left
    // unaccepted goes on to the parent widget.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell, grid.viewport()->mapToGlobal(cell));
    QApplication::sendEvent(grid.viewport(), &event);
    EXPECT_FALSE(event.isAccepted());
}

TEST_F(GridEvents, TheEditorPassesDoubleClickKeyUpAndContextMenuToTheGrid)
{
    grid.SetAllowEdit(true);
    // The ellipsis style gives the editor of column 1 a button, whose press raises
    // OnEditButtonPress.
    grid.Columns()->Columns(1)->SetEditStyle(geEllipsis);
    grid.OnEditButtonPress = [&](TCustomGridView*, const TGridCell&) { log.add("ButtonPress"); };
    grid.activateWindow();
    grid.setFocus();
    grid.SetCellFocused(GridCell(1, 2));
    grid.SetEditing(true);
    ASSERT_TRUE(grid.Editing());
    // Drops the entries that focusing and starting the editor produced.
    log.take();
    TGridEdit* edit = grid.Edit();

    // The grid's double-click handler first, then the editor's own button press.
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    Events events = log.take();
    // Keeps just these two labels, whatever mouse entries the double click also raised, so only
    // their order is checked.
    std::erase_if(events, [](const std::string& e) { return e != "DblClick" && e != "ButtonPress"; });
    EXPECT_EQ(events, (Events{"DblClick", "ButtonPress"}));

    // A key release in the editor reaches the owner through the grid's OnKeyUp with the same key
    // code as a release on the grid itself.
    QTest::keyRelease(edit, Qt::Key_F5);
    EXPECT_EQ(log.take(), (Events{"KeyUp " + std::to_string(Qt::Key_F5)}));
    QTest::keyRelease(&grid, Qt::Key_F6);
    EXPECT_EQ(log.take(), (Events{"KeyUp " + std::to_string(Qt::Key_F6)}));

    // The editor's context menu is the grid's pop-up menu, unless the grid wants the edit menu.
    QMenu menu;
    menu.addAction("item");
    grid.SetPopupMenu(&menu);
    int asked = 0;
    grid.OnContextPopup = [&](TCustomGridView*, const TPoint&, bool&) { ++asked; };
    ContextMenu(edit->viewport(), QContextMenuEvent::Mouse, QPoint(5, 5));
    EXPECT_TRUE(menu.isVisible());
    // The owner is asked once before the grid's menu appears.
    EXPECT_EQ(asked, 1);
    menu.hide();
    grid.SetDefaultEditMenu(true);
    // With the edit menu wanted, neither the grid's menu appears nor is the owner asked: asked
    // stays 1.
    ContextMenu(edit->viewport(), QContextMenuEvent::Mouse, QPoint(5, 5));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(asked, 1);
    // Closes the editor's own menu and any other pop-up still open, so none outlives the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w != &menu) w->close();
}

TEST(GridFocusEvents, EnterAndExitCountTheGridAndItsEditorAsOne)
{
    // The form is the parent of both controls and deletes them when it goes out of scope.
    QWidget form;
    auto* other = new QLineEdit(&form);
    auto* grid = new TGridView(&form);
    grid->move(0, 30);
    AddColumns(*grid, {50, 80});
    grid->Rows()->SetCount(5);
    grid->SetAllowEdit(true);
    EventLog log(*grid);
    form.resize(300, 250);
    form.show();
    form.activateWindow();
    other->setFocus();
    QApplication::processEvents();
    // Focus tests mean nothing without focus, so the test is skipped when the platform grants
    // none.
    if (!other->hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    log.take();

    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.take(), (Events{"Enter"}));
    // Into its editor and back is no leaving.
    grid->SetCellFocused(GridCell(1, 1));
    grid->SetEditing(true);
    ASSERT_TRUE(grid->Editing());
    ASSERT_TRUE(grid->Edit()->hasFocus());
    // Moving focus into the grid's editor raises neither Exit nor Enter.
    EXPECT_EQ(log.take(), Events{});
    // From the editor to another control leaves the grid.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.take(), (Events{"Exit"}));
    grid->setFocus(Qt::TabFocusReason);
    other->setFocus(Qt::TabFocusReason);
    // Focus coming back to the grid and leaving again logs one Enter and one Exit.
    EXPECT_EQ(log.take(), (Events{"Enter", "Exit"}));
}
