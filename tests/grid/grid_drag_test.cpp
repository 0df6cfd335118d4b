// Dragging from one grid onto another, as the user does it with the mouse.
#include "tests/grid/grid_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

#include <string>

namespace {

using Events = std::vector<std::string>;

// Two grids side by side in one window; every drag event of either written down.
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
            };
            grid->OnDragDrop = [this, name](TCustomGridView*, QObject* from, int x, int y) {
                log.push_back(name + " drop " + Name(from) + At(x, y));
            };
        }
        source.OnStartDrag = [this](TCustomGridView*, QObject*& dragObject) {
            log.push_back("start");
            dragObject = ownObject;
        };
        source.OnEndDrag = [this](TCustomGridView*, QObject* to, int x, int y) {
            log.push_back("end " + Name(to) + At(x, y));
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
    // The mouse with the left button as the window system reports it, at a point of a grid.
    void Mouse(QEvent::Type type, TCustomGridView& grid, const QPoint& at, Qt::MouseButtons held = Qt::LeftButton)
    {
        QWidget* viewport = grid.viewport();
        QMouseEvent event(type, window.mapFromGlobal(viewport->mapToGlobal(at)), viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QGuiApplication::sendEvent(window.windowHandle(), &event);
    }
    Qt::CursorShape Cursor() const
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }

    QWidget window;
    TGridView source{&window};
    TGridView target{&window};
    Events log;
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
