// Dragging from one grid onto another, as the user does it with the mouse.
#include "tests/grid/grid_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

using Events = std::vector<std::string>;

// Two grids side by side in one window; every drag event of either written down, and then
// handed to what a test has a handler do.
class DragGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        for (TGridView* grid : {&source, &target}) {
            AddColumns(*grid, {60, 60});
            grid->Rows()->SetCount(5);
            grid->SetBorderStyle(bsNone);
            layout->addWidget(grid);
            const std::string name = grid == &source ? "source" : "target";
            grid->OnDragOver = [this, name](TCustomGridView*, QObject* from, int x, int y, TDragState state,
                                            bool& accept) {
                static const char* const states[] = {"enter", "leave", "move"};
                log.push_back(name + " over " + states[state] + " " + Name(from) + At(x, y));
                accept = accepts;
                Then();
            };
            grid->OnDragDrop = [this, name](TCustomGridView*, QObject* from, int x, int y) {
                log.push_back(name + " drop " + Name(from) + At(x, y));
                Then();
            };
        }
        source.OnStartDrag = [this](TCustomGridView*, QObject*& dragObject) {
            dragObject = ownObject;
            log.push_back("start");
            Then();
        };
        source.OnEndDrag = [this](TCustomGridView*, QObject* to, int x, int y) {
            log.push_back("end " + Name(to) + At(x, y));
            Then();
        };
        window.resize(400, 150);
        window.show();
        QApplication::processEvents();
        // No button held, whatever the tests before left.
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(399, 149));
        log.clear();
    }
    std::string Name(const QObject* object) const
    {
        return object == &source ? "source" : object == &target ? "target" : object ? "own" : "none";
    }
    static std::string At(int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); }
    // The point of the target grid in the source grid's client coordinates.
    std::string OnSource(const QPoint& at) const
    {
        const QPoint p = source.viewport()->mapFromGlobal(target.viewport()->mapToGlobal(at));
        return At(p.x(), p.y());
    }
    QPoint CellPoint(TCustomGridView& grid, int col, int row) const
    {
        const TRect r = grid.GetCellRect(GridCell(col, row));
        return QPoint(r.Left + 5, r.Top + 5);
    }
    // The last thing a handler does: what the test has it do on the event just written down.
    // The handler's grid may be gone after it.
    void Then()
    {
        if (during) during(log.back());
    }
    // The mouse with the left button as the window system reports it, at a point of a grid.
    void Mouse(QEvent::Type type, TCustomGridView& grid, const QPoint& at, Qt::MouseButtons held = Qt::LeftButton)
    {
        MouseAt(window, type, grid.viewport()->mapToGlobal(at), held);
    }
    // The same at a point of the screen, on the given window.
    static void MouseAt(QWidget& top, QEvent::Type type, const QPoint& global, Qt::MouseButtons held = Qt::LeftButton)
    {
        QMouseEvent event(type, top.mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QGuiApplication::sendEvent(top.windowHandle(), &event);
    }
    Qt::CursorShape Cursor() const
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }

    QWidget window;
    // The window's own, so that a test may free them.
    TGridView& source = *new TGridView(&window);
    TGridView& target = *new TGridView(&window);
    Events log;
    std::function<void(const std::string&)> during;
    bool accepts = true;
    QObject* ownObject = nullptr;
};

} // namespace

TEST_F(DragGrids, AutomaticDragStartsPastTheStartDistanceAndDropsOnTheGridThatTakesIt)
{
    source.SetDragMode(dmAutomatic);
    source.SetDragCursor(Qt::DragCopyCursor);
    const QPoint from = CellPoint(source, 1, 1);
    const QPoint to = CellPoint(target, 1, 3);
    const int distance = QApplication::startDragDistance();

    // A press that moves less than the start distance is a click.
    Mouse(QEvent::MouseButtonPress, source, from);
    Mouse(QEvent::MouseMove, source, from + QPoint(distance - 1, 0));
    Mouse(QEvent::MouseButtonRelease, source, from, Qt::NoButton);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(IsCellEqual(source.CellFocused(), GridCell(1, 1)));
    EXPECT_FALSE(source.Dragging());

    Mouse(QEvent::MouseButtonPress, source, from);
    Mouse(QEvent::MouseMove, source, from + QPoint(distance, 0));
    EXPECT_TRUE(source.Dragging());
    EXPECT_EQ(Cursor(), Qt::DragCopyCursor);
    Mouse(QEvent::MouseMove, target, to);
    EXPECT_EQ(Cursor(), Qt::DragCopyCursor);
    Mouse(QEvent::MouseButtonRelease, target, to, Qt::NoButton);
    EXPECT_FALSE(source.Dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const std::string over = At(from.x() + distance, from.y());
    const std::string dropped = At(to.x(), to.y());
    EXPECT_EQ(log, (Events{"start", "source over enter source" + over, "source over move source" + over,
                           "source over leave source" + OnSource(to), "target over enter source" + dropped,
                           "target over move source" + dropped, "target over leave source" + dropped,
                           "target drop source" + dropped, "end target" + dropped}));
    // The release went to the drop: no click, no cursor move on the target.
    EXPECT_TRUE(IsCellEqual(target.CellFocused(), GridCell(0, 0)));
}

TEST_F(DragGrids, ManualDragOfItsOwnObjectEndsWithoutADropWhenRefusedOrCancelled)
{
    QObject own;
    ownObject = &own;
    const QPoint from = CellPoint(source, 1, 1);
    const QPoint to = CellPoint(target, 1, 3);
    // Manual mode: moving with the button held is no drag...
    Mouse(QEvent::MouseButtonPress, source, from);
    Mouse(QEvent::MouseMove, source, to + QPoint(200, 0));
    Mouse(QEvent::MouseButtonRelease, source, from, Qt::NoButton);
    EXPECT_TRUE(log.empty());
    // ...unless the owner begins one.
    source.OnMouseDown = [](TCustomGridView* grid, TMouseButton, TShiftState, int, int) { grid->BeginDrag(true); };
    struct Case {
        const char* name;
        bool accepts;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"refused", false, [&] { Mouse(QEvent::MouseButtonRelease, target, to, Qt::NoButton); }},
        {"escape", true, [&] { QTest::keyClick(&target, Qt::Key_Escape); }},
        {"right button", true, [&] {
             QMouseEvent press(QEvent::MouseButtonPress, to, target.viewport()->mapToGlobal(to), Qt::RightButton,
                               Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
             QApplication::sendEvent(target.viewport(), &press);
         }},
        {"owner ends it", true, [&] { source.EndDrag(false); }},
    };
    const std::string pressed = At(from.x(), from.y());
    const std::string over = At(to.x(), to.y());
    for (const Case& c : cases) {
        accepts = c.accepts;
        log.clear();
        Mouse(QEvent::MouseButtonPress, source, from);
        Mouse(QEvent::MouseMove, target, to);
        EXPECT_EQ(Cursor(), c.accepts ? Qt::DragMoveCursor : Qt::ForbiddenCursor) << c.name;
        c.end();
        EXPECT_FALSE(source.Dragging()) << c.name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.name;
        EXPECT_EQ(log, (Events{"start", "source over enter own" + pressed, "source over move own" + pressed,
                               "source over leave own" + OnSource(to), "target over enter own" + over,
                               "target over move own" + over, "target over leave own" + over, "end none 0,0"}))
            << c.name;
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(399, 149));
    }
}

TEST_F(DragGrids, AGridFreedDuringItsDragTakesTheDragWithIt)
{
    auto* doomed = new TGridView(&window);
    AddColumns(*doomed, {60});
    doomed->Rows()->SetCount(2);
    doomed->setGeometry(0, 0, 100, 100);
    doomed->show();
    const auto doomedDown = [](TCustomGridView* grid, TMouseButton, TShiftState, int, int) { grid->BeginDrag(true); };
    doomed->OnMouseDown = doomedDown;
    const QPoint from = CellPoint(*doomed, 0, 0);
    Mouse(QEvent::MouseButtonPress, *doomed, from);
    ASSERT_TRUE(doomed->Dragging());
    delete doomed;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The next drag is another grid's, from its start.
    source.OnMouseDown = doomedDown;
    Mouse(QEvent::MouseButtonPress, source, CellPoint(source, 1, 1));
    EXPECT_TRUE(source.Dragging());
    source.EndDrag(false);
    EXPECT_EQ(log.front(), "start");
    EXPECT_EQ(log.back(), "end none 0,0");
}

namespace {

// What a handler of the drag does when its event comes.
enum class Deed { Drop, Cancel, FreeTarget, FreeSourceLater };

// The lines a drag from a cell of the source to a cell of the target may write.
struct DragLines {
    std::string start, sourceEnter, sourceMove, sourceLeave, sourceLeaveWhereStarted, targetEnter, targetMove,
        targetLeave, drop, endTarget, endNone;
};

struct Reentry {
    const char* name;
    const char* when; // the beginning of the line after which the handler acts
    Deed deed;
    std::vector<std::string DragLines::*> told;
};

void PrintTo(const Reentry& reentry, std::ostream* out) { *out << reentry.name; }

class DragReentry : public DragGrids, public ::testing::WithParamInterface<Reentry> {};

using L = DragLines;
const Reentry reentries[] = {
    {"StartDrops", "start", Deed::Drop, {&L::start, &L::endNone}},
    {"StartCancels", "start", Deed::Cancel, {&L::start, &L::endNone}},
    {"EnterDrops", "target over enter", Deed::Drop,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetLeave, &L::drop,
      &L::endTarget}},
    {"EnterCancels", "target over enter", Deed::Cancel,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetLeave, &L::endNone}},
    {"MoveDrops", "target over move", Deed::Drop,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::drop, &L::endTarget}},
    {"MoveCancels", "target over move", Deed::Cancel,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::endNone}},
    // The grid left hears no more of a drag ended from its leave notice.
    {"LeaveDrops", "source over leave", Deed::Drop,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::endNone}},
    {"LeaveCancels", "source over leave", Deed::Cancel,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::endNone}},
    // Ended already by the release: the drop stands.
    {"LeaveOfTheDropDrops", "target over leave", Deed::Drop,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::drop, &L::endTarget}},
    {"LeaveOfTheDropCancels", "target over leave", Deed::Cancel,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::drop, &L::endTarget}},
    {"EnterFreesTarget", "target over enter", Deed::FreeTarget,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::endNone}},
    {"DropFreesTarget", "target drop", Deed::FreeTarget,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::drop, &L::endNone}},
    // The source freed by the event loop ends its drag before it goes, and says so.
    {"StartFreesSourceLater", "start", Deed::FreeSourceLater,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeaveWhereStarted, &L::endNone}},
    {"EnterFreesSourceLater", "target over enter", Deed::FreeSourceLater,
     {&L::start, &L::sourceEnter, &L::sourceMove, &L::sourceLeave, &L::targetEnter, &L::targetMove, &L::targetLeave,
      &L::endNone}},
};

} // namespace

// A handler may end the drag, or free a grid, from any of the drag's events: the drag ends
// once, with one end notice, and nothing freed is touched after.
TEST_P(DragReentry, AHandlerEndsTheDragOrFreesAGridAndTheDragEndsOnce)
{
    const Reentry& c = GetParam();
    source.OnMouseDown = [](TCustomGridView* grid, TMouseButton, TShiftState, int, int) { grid->BeginDrag(true); };
    const QPoint from = CellPoint(source, 1, 1);
    const QPoint to = CellPoint(target, 1, 3);
    const std::string pressed = At(from.x(), from.y());
    const std::string over = At(to.x(), to.y());
    const DragLines lines{"start", "source over enter source" + pressed, "source over move source" + pressed,
                          "source over leave source" + OnSource(to), "source over leave source" + pressed,
                          "target over enter source" + over, "target over move source" + over,
                          "target over leave source" + over, "target drop source" + over, "end target" + over,
                          "end none 0,0"};
    const QPoint fromOnScreen = source.viewport()->mapToGlobal(from);
    const QPoint toOnScreen = target.viewport()->mapToGlobal(to);
    const QPointer<TGridView> sourceLeft = &source;
    during = [&](const std::string& line) {
        if (line.rfind(c.when, 0) != 0) return;
        switch (c.deed) {
        case Deed::Drop: source.EndDrag(true); break;
        case Deed::Cancel: source.EndDrag(false); break;
        case Deed::FreeTarget: delete &target; break;
        case Deed::FreeSourceLater: source.deleteLater(); break;
        }
    };
    const struct {
        QEvent::Type type;
        QPoint at;
        Qt::MouseButtons held;
    } steps[] = {{QEvent::MouseButtonPress, fromOnScreen, Qt::LeftButton},
                 {QEvent::MouseMove, toOnScreen, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, toOnScreen, Qt::NoButton}};
    for (const auto& step : steps) {
        MouseAt(window, step.type, step.at, step.held);
        // The event loop turns between the user's moves: what was to be freed later goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Events told;
    for (const auto line : c.told) told.push_back(lines.*line);
    EXPECT_EQ(log, told);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (sourceLeft) {
        EXPECT_FALSE(sourceLeft->Dragging());
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, DragReentry, ::testing::ValuesIn(reentries),
                         [](const ::testing::TestParamInfo<Reentry>& info) { return std::string(info.param.name); });

TEST_F(DragGrids, AWindowRaisedDuringADragKeepsItsOwnPressesAndTheDragKeepsTheRest)
{
    source.OnMouseDown = [](TCustomGridView* grid, TMouseButton, TShiftState, int, int) { grid->BeginDrag(true); };
    const QPoint from = CellPoint(source, 1, 1);
    const QPoint to = CellPoint(target, 1, 3);
    const std::string pressed = At(from.x(), from.y());
    const std::string over = At(to.x(), to.y());
    for (const bool modal : {true, false}) {
        const char* const name = modal ? "modal box" : "box beside";
        log.clear();
        Mouse(QEvent::MouseButtonPress, source, from);
        Mouse(QEvent::MouseMove, target, to);
        ASSERT_TRUE(source.Dragging()) << name;
        // A box comes up in the middle of the drag, and the user clicks it.
        QMessageBox box(QMessageBox::Information, "ZELKSetup", "Message", QMessageBox::Ok, &window);
        modal ? box.open() : box.show();
        QApplication::processEvents();
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        const QPoint onOk = ok->mapToGlobal(ok->rect().center());
        MouseAt(box, QEvent::MouseButtonPress, onOk);
        MouseAt(box, QEvent::MouseButtonRelease, onOk, Qt::NoButton);
        EXPECT_EQ(box.clickedButton(), ok) << name;
        EXPECT_FALSE(box.isVisible()) << name;
        EXPECT_TRUE(source.Dragging()) << name;
        // A click in the drag's window is the drag's: the grid under it sees neither the press
        // nor the release, which drops there.
        Mouse(QEvent::MouseButtonPress, target, to);
        Mouse(QEvent::MouseButtonRelease, target, to, Qt::NoButton);
        EXPECT_EQ(log, (Events{"start", "source over enter source" + pressed, "source over move source" + pressed,
                               "source over leave source" + OnSource(to), "target over enter source" + over,
                               "target over move source" + over, "target over leave source" + over,
                               "target drop source" + over, "end target" + over}))
            << name;
        EXPECT_TRUE(IsCellEqual(target.CellFocused(), GridCell(0, 0))) << name;
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(399, 149));
    }
}
