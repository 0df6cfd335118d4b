#include "tests/walker/input.h"

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_columns.h"
#include "app/grid/ex_grid_rows.h"
#include "tests/walker/journal.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <memory>
#include <utility>

namespace walker {
namespace {

// A widget's top-level window and the point in its coordinates, as the window system knows them.
struct WindowPoint {
    QPointer<QWindow> window;
    QPoint at;
};

WindowPoint InWindow(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    return {top->windowHandle(), widget->mapTo(top, at)};
}

bool InBar(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QToolBar*>(w)) return true;
    return false;
}

// The widget the user's pointer meets for a control.
QWidget* Surface(QWidget* widget)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) return area->viewport();
    return widget;
}

struct KeyChoice {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    char text;  // 0: no text
};

const KeyChoice kKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, 0},   {Qt::Key_Enter, Qt::KeypadModifier, 0},
    {Qt::Key_Escape, Qt::NoModifier, 0},   {Qt::Key_Tab, Qt::NoModifier, 0},
    {Qt::Key_Backtab, Qt::ShiftModifier, 0}, {Qt::Key_Up, Qt::NoModifier, 0},
    {Qt::Key_Down, Qt::NoModifier, 0},     {Qt::Key_Left, Qt::NoModifier, 0},
    {Qt::Key_Right, Qt::NoModifier, 0},    {Qt::Key_F2, Qt::NoModifier, 0},
    {Qt::Key_Delete, Qt::NoModifier, 0},   {Qt::Key_Backspace, Qt::NoModifier, 0},
    {Qt::Key_C, Qt::ControlModifier, 0},   {Qt::Key_X, Qt::ControlModifier, 0},
    {Qt::Key_V, Qt::ControlModifier, 0},   {Qt::Key_Z, Qt::ControlModifier, 0},
    {Qt::Key_Home, Qt::NoModifier, 0},     {Qt::Key_End, Qt::NoModifier, 0},
    {Qt::Key_PageDown, Qt::NoModifier, 0}, {Qt::Key_Space, Qt::NoModifier, ' '},
    {Qt::Key_Period, Qt::NoModifier, '.'}, {Qt::Key_Minus, Qt::NoModifier, '-'},
    {Qt::Key_Comma, Qt::NoModifier, ','},
};

const char kTyped[] = "0123456789012345.,-.,-eEaZq";

// The window an event to a window acts in. A menu or a list that pops up belongs to the window
// it came from: a choice there closes it first and acts in that window.
QWidget* Owner(QWidget* window)
{
    while (window && window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

} // namespace

QString Input::Name(const QWidget* widget)
{
    if (!widget) return QStringLiteral("(gone)");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QLatin1Char(' ') + widget->objectName();
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    if (!text.isEmpty()) name += QStringLiteral(" \"") + text + QLatin1Char('"');
    return name;
}

QList<QWidget*> Input::Controls(QWidget* front, bool mainWindow)
{
    if (qobject_cast<QMenu*>(front)) return {front};
    QList<QWidget*> controls;
    for (QWidget* w : front->findChildren<QWidget*>()) {
        if (w->window() != front || !w->isVisible() || !w->isEnabled() || w->width() < 2 || w->height() < 2) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
                             qobject_cast<QAbstractSlider*>(w);
        if (!control || (mainWindow && InBar(w))) continue;
        controls << w;
    }
    return controls;
}

QPoint Input::AnyPoint(const QWidget* widget)
{
    if (random_.Percent(50)) {
        if (const QPoint cell = CellPoint(widget); !cell.isNull()) return cell;
    }
    return {random_.Below(widget->width()), random_.Below(widget->height())};
}

QPoint Input::CellPoint(const QWidget* surface, int row)
{
    auto* grid = qobject_cast<const TCustomGridView*>(surface->parentWidget());
    if (!grid || grid->viewport() != surface) return {};
    std::vector<QPoint> cells;
    const int lastRow = std::min(grid->Rows()->Count(), grid->TopRow() + grid->VisibleRowCount() + 1);
    const int lastCol = std::min(grid->Columns()->Count(), grid->LeftCol() + grid->VisibleColCount() + 1);
    for (int r = row < 0 ? 0 : row; r < (row < 0 ? lastRow : std::min(row + 1, lastRow)); ++r) {
        for (int c = 0; c < lastCol; ++c) {
            const TRect rect = grid->GetCellRect(GridCell(c, r));
            const QPoint middle((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
            if (rect.Width() > 2 && rect.Height() > 2 && surface->rect().contains(middle)) cells.push_back(middle);
        }
    }
    return cells.empty() ? QPoint() : cells[size_t(random_.Below(int(cells.size())))];
}

void Input::PlayOnGrid(QWidget* surface)
{
    // A cell clicked (its editor may open), perhaps F2 and a few characters typed, then the
    // edit left as a user leaves it: a cell of another row, another column, Enter, Tab, Escape.
    QPointer<QWidget> guard = surface;
    const QPoint at = AnyPoint(surface);
    Click(surface, at);
    if (guard && random_.Percent(40)) Key(guard->window(), Qt::Key_F2);
    for (int n = random_.Below(4); n > 0 && guard; --n) {
        TypeKey(guard->window(), "0123456789.,-"[random_.Below(13)]);
    }
    if (!guard || !guard->isVisible()) return;
    const int leave = random_.Below(100);
    if (leave >= 75) {
        const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape};
        Key(guard->window(), keys[random_.Below(3)]);
        return;
    }
    QPoint other(at.x(), random_.Below(guard->height()));
    auto* grid = qobject_cast<TCustomGridView*>(guard->parentWidget());
    if (grid && leave < 60) {
        const int rows = grid->Rows()->Count();
        for (int tries = 0; tries < 4 && rows > 1; ++tries) {
            const TRect rect = grid->GetCellRect(GridCell(grid->Col(), random_.Below(rows)));
            const QPoint middle(at.x(), (rect.Top + rect.Bottom) / 2);
            if (rect.Height() > 2 && guard->rect().contains(middle) && std::abs(middle.y() - at.y()) > 2) {
                other = middle;
                break;
            }
        }
    } else if (grid) {
        if (const QPoint cell = CellPoint(guard, grid->Row()); !cell.isNull()) other = cell;
    }
    Click(guard, other);
}

void Input::Press(QWidget* widget, QPoint at)
{
    const WindowPoint p = InWindow(widget, at);
    event(QStringLiteral("press %1 (%2,%3)").arg(Name(widget)).arg(at.x()).arg(at.y()));
    const Sending sending(*this, widget->window());
    if (p.window) QTest::mousePress(p.window, Qt::LeftButton, Qt::NoModifier, p.at);
}

void Input::Release(QWidget* widget, QPoint at)
{
    const WindowPoint p = InWindow(widget, at);
    event(QStringLiteral("release %1 (%2,%3)").arg(Name(widget)).arg(at.x()).arg(at.y()));
    const Sending sending(*this, widget->window());
    if (p.window) QTest::mouseRelease(p.window, Qt::LeftButton, Qt::NoModifier, p.at);
}

void Input::Click(QWidget* widget, QPoint at, Qt::MouseButton button)
{
    const WindowPoint p = InWindow(widget, at);
    event(QStringLiteral("%1click %2 (%3,%4)")
              .arg(button == Qt::RightButton ? QStringLiteral("right ") : QString(), Name(widget))
              .arg(at.x())
              .arg(at.y()));
    const Sending sending(*this, widget->window());
    if (p.window) QTest::mouseClick(p.window, button, Qt::NoModifier, p.at);
}

void Input::DoubleClick(QWidget* widget, QPoint at)
{
    if (random_.Percent(50)) OverGridBelow(widget, at);
    const WindowPoint p = InWindow(widget, at);
    event(QStringLiteral("double click %1 (%2,%3)").arg(Name(widget)).arg(at.x()).arg(at.y()));
    if (!p.window) return;
    const QPoint global = widget->mapToGlobal(at);
    const QPointer<QWidget> window = widget->window();  // the first click may free it
    // Both clicks within the double-click time, as QTest times its own.
    const int first = ++QTest::lastMouseTimestamp;
    QTest::lastMouseTimestamp = first + 1 + QTest::mouseDoubleClickInterval;  // no third click joins them
    // The second click waits in the window system's queue while the first is handled: the first
    // loop that turns then takes it, one the first click's handler runs (a dialog it opened, a
    // box) or, when none does, the walk's own once the first click has been handled. Until then
    // the walk does nothing else.
    auto pending = std::make_shared<bool>(true);
    const auto second = [this, pending, global, window, timestamp = first + 1] {
        if (!std::exchange(*pending, false)) return;
        SecondClick(global, window, timestamp);
    };
    secondPending_ = pending;
    QMetaObject::invokeMethod(qApp, second, Qt::QueuedConnection);
    {
        const Sending sending(*this, window);
        DeliverClick(p.window, p.at, global, first);
    }
    second();
}

void Input::DeliverClick(QWindow* to, QPoint local, QPoint global, int timestamp)
{
    QPointer<QWindow> guard = to;
    qt_handleMouseEvent(guard, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        timestamp);
    if (guard)
        qt_handleMouseEvent(guard, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, timestamp);
    QCoreApplication::processEvents();
}

void Input::SecondClick(QPoint global, const QPointer<QWidget>& first, int timestamp)
{
    // The event in hand is still the double click on the first click's window, unless this half
    // lands on a button of another window: that press was asked for there.
    Sending sending(*this, first);
    QWidget* under = WindowAt(global);
    if (!under || !under->windowHandle()) {
        note(QStringLiteral("the second click falls on no window"));
        return;
    }
    if (under != first) {
        QWidget* hit = under->childAt(under->mapFromGlobal(global));
        note(QStringLiteral("the second click goes to %1 in %2").arg(Name(hit), Name(under)));
        for (QWidget* w = hit; w && w != under; w = w->parentWidget())
            if (qobject_cast<QAbstractButton*>(w)) sending.Retarget(under);
    }
    DeliverClick(under->windowHandle(), under->mapFromGlobal(global), global, timestamp);
}

bool Input::SecondClickPending() const
{
    const std::shared_ptr<bool> pending = secondPending_.lock();
    return pending && *pending;
}

void Input::OverGridBelow(QWidget* widget, QPoint at)
{
    // A user moves a dialog by its title bar, and a box comes up where the window system puts
    // it: the button double-clicked may lie over a cell of a grid in the window below, where a
    // second press that counted as a double click would start the cell's command.
    if (!qobject_cast<QAbstractButton*>(widget)) return;
    QWidget* window = widget->window();
    QWidget* below = WindowBelow(window);
    if (!below) return;
    QList<QWidget*> surfaces;
    for (auto* grid : below->findChildren<TCustomGridView*>())
        if (grid->isVisible() && grid->window() == below) surfaces << grid->viewport();
    if (surfaces.isEmpty()) return;
    QWidget* surface = surfaces[random_.Below(int(surfaces.size()))];
    auto* grid = static_cast<TCustomGridView*>(surface->parentWidget());
    // As often as not on the row the grid stands on: the one the dialog was opened from.
    const QPoint cell = CellPoint(surface, random_.Percent(50) ? grid->Row() : -1);
    if (cell.isNull()) return;
    const QPoint target = surface->mapToGlobal(cell);
    note(QStringLiteral("%1 moved: %2 lies over %3 (%4,%5)")
             .arg(Name(window), Name(widget), Name(surface))
             .arg(cell.x())
             .arg(cell.y()));
    window->move(window->pos() + target - widget->mapToGlobal(at));
}

QWidget* Input::WindowBelow(QWidget* window)
{
    const QList<QWidget*> stack = Stack();
    const qsizetype at = stack.indexOf(window);
    return at >= 0 && at + 1 < stack.size() ? stack[at + 1] : nullptr;
}

void Input::Drag(QWidget* from, QPoint start, QWidget* to, QPoint end)
{
    const WindowPoint a = InWindow(from, start);
    const WindowPoint b = InWindow(to, end);
    event(QStringLiteral("drag %1 (%2,%3) to %4 (%5,%6)")
              .arg(Name(from))
              .arg(start.x())
              .arg(start.y())
              .arg(Name(to))
              .arg(end.x())
              .arg(end.y()));
    const Sending sending(*this, from->window());
    if (!a.window) return;
    QTest::mousePress(a.window, Qt::LeftButton, Qt::NoModifier, a.at);
    dragging_ = true;
    dragWindow_ = a.window;
    dragEnd_ = b.at;
    // The way there in steps, as a hand moves: a drag starts after a few pixels.
    for (int step = 1; step <= 4 && dragging_ && a.window; ++step)
        QTest::mouseMove(a.window, a.at + (b.at - a.at) * step / 4);
    if (dragging_) EndDrag();
}

void Input::EndDrag()
{
    dragging_ = false;
    if (dragWindow_) QTest::mouseRelease(dragWindow_, Qt::LeftButton, Qt::NoModifier, dragEnd_);
}

void Input::Key(QWidget* front, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWindow> window = front->window()->windowHandle();
    event(QStringLiteral("key %1 in %2").arg(QKeySequence(int(key) | int(modifiers)).toString(), Name(front)));
    const Sending sending(*this, front->window());
    if (window) QTest::keyClick(window, key, modifiers);
}

void Input::TypeKey(QWidget* front, char ch)
{
    QPointer<QWindow> window = front->window()->windowHandle();
    event(QStringLiteral("type '%1' in %2").arg(QLatin1Char(ch)).arg(Name(front)));
    const Sending sending(*this, front->window());
    if (window) QTest::keyClick(window, ch);
}

void Input::Type(QWidget* front, const QString& text)
{
    for (const QChar ch : text) TypeKey(front, ch.toLatin1());
}

void Input::AnyKey(QWidget* front)
{
    if (random_.Percent(40)) {
        TypeKey(front, kTyped[random_.Below(int(sizeof kTyped) - 1)]);
        return;
    }
    const KeyChoice& k = kKeys[random_.Below(int(std::size(kKeys)))];
    if (k.text) TypeKey(front, k.text);
    else Key(front, k.key, k.modifiers);
}

Input::Sending::Sending(Input& input, QWidget* window) : input_(input), index_(input.sending_.size())
{
    input_.sending_.push_back({Owner(window), Name(Owner(window))});
}

Input::Sending::~Sending()
{
    input_.sending_.pop_back();
}

void Input::Sending::Retarget(QWidget* window)
{
    input_.sending_[index_] = {Owner(window), Name(Owner(window))};
}

bool Input::SendingToClosedWindow() const
{
    return !sending_.empty() && (!sending_.back().window || !sending_.back().window->isVisible());
}

QString Input::SendingTo() const
{
    return sending_.empty() ? QString() : sending_.back().name;
}

QList<QWidget*> Input::Stack()
{
    QList<QWidget*> stack;
    for (QWidget* w : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
        if (w) stack << w;
    QWidget* mainWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || stack.contains(w) || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog))
            continue;
        if (qobject_cast<QMainWindow*>(w)) mainWindow = w;
        else stack << w;
    }
    if (mainWindow) stack << mainWindow;
    return stack;
}

QWidget* Input::WindowAt(QPoint global)
{
    for (QWidget* w : Stack())
        if (w->geometry().contains(global)) return w;
    return nullptr;
}

void Input::Play(QWidget* front, bool mainWindow)
{
    const QList<QWidget*> controls = Controls(front, mainWindow);
    const int kind = random_.Below(100);
    if (controls.isEmpty() || kind < 35) {
        AnyKey(front);
        return;
    }
    // Most of a dialog's work is in its grids and lists: they are met four times as often.
    QList<QWidget*> weighted;
    for (QWidget* c : controls)
        for (int n = qobject_cast<QAbstractScrollArea*>(c) ? 4 : 1; n > 0; --n) weighted << c;
    QWidget* control = Surface(weighted[random_.Below(int(weighted.size()))]);
    const QPoint at = AnyPoint(control);
    const bool grid = qobject_cast<TCustomGridView*>(control->parentWidget()) != nullptr;
    if (kind < (grid ? 50 : 70)) {
        Click(control, at);
    } else if (kind < 80) {
        PlayOnGrid(control);
    } else if (kind < 88) {
        DoubleClick(control, at);
    } else if (kind < 96) {
        QWidget* to = random_.Percent(50) ? control : Surface(controls[random_.Below(int(controls.size()))]);
        Drag(control, at, to, AnyPoint(to));
    } else {
        Click(control, at, Qt::RightButton);
    }
}

} // namespace walker
