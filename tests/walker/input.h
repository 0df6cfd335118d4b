#pragma once
// Real input events, as the window system delivers them, on the controls of a window: presses
// and releases, double clicks, drags inside and between controls, keys. Each event is counted
// and written to the journal before it is sent: a crash inside it then shows it last.
#include "tests/walker/random.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <Qt>

class QWidget;

namespace walker {

class Input {
public:
    explicit Input(Random& random) : random_(random) {}

    // One random event (a click on another row while editing is two) on a control of the
    // window in front; the main window's menu bar and tool bar are left to the visits.
    void Play(QWidget* front, bool mainWindow);

    // The left button pressed and released at a point of a widget.
    void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void Key(QWidget* front, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Press(QWidget* widget, QPoint at);
    void Release(QWidget* widget, QPoint at);

    // A drag the window system carries on in a loop of its own (a drag and drop) waits for
    // the button to come up: a tick inside it lets it go where the drag was headed.
    bool Dragging() const { return dragging_; }
    void EndDrag();

    // The controls a user can reach in the window, with a scroll area standing for its viewport.
    static QList<QWidget*> Controls(QWidget* front, bool mainWindow);
    static QString Name(const QWidget* widget);

private:
    // A point of the widget; on a grid's surface, as often as not inside one of its cells.
    QPoint AnyPoint(const QWidget* widget);
    // The middle of a cell the grid shows (on the given row, or any), or a null point.
    QPoint CellPoint(const QWidget* surface, int row = -1);
    void PlayOnGrid(QWidget* surface);
    void DoubleClick(QWidget* widget, QPoint at);
    void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end);
    void AnyKey(QWidget* front);

    Random& random_;
    bool dragging_ = false;
    QPointer<QWindow> dragWindow_;
    QPoint dragEnd_;
};

} // namespace walker
