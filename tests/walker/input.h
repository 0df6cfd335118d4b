#pragma once
// Real input events, as the window system delivers them, on the controls of a window: presses
// and releases, double clicks, drags inside and between controls, keys. Each event is counted
// and written to the journal before it is sent: a crash inside it then shows it last. The
// window each event in hand goes to is known, so that a window coming up meanwhile can be
// told from one nobody asked for.
#include "tests/walker/random.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <Qt>
#include <memory>
#include <vector>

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
    // Characters typed one by one in the window of the widget in front.
    void Type(QWidget* front, const QString& text);
    void Press(QWidget* widget, QPoint at);
    void Release(QWidget* widget, QPoint at);
    // Two clicks within the double-click time. The second goes where the window system puts
    // it: to the window under the pointer when the first loop turns after the first click, in
    // a window that click opened or once it has been handled; another window when the first
    // closed its own. A button double-clicked may first be moved, with its window, over a cell
    // of a grid in the window below.
    void DoubleClick(QWidget* widget, QPoint at);
    // The second half of a double click has not come yet: the walk waits for it.
    bool SecondClickPending() const;

    // An event in hand goes to a window that has closed meanwhile (its handler closed it, or
    // the first half of a double click did): what comes up now was asked for by nobody. The
    // second half of a double click that lands on a button of another window clicks it, and
    // counts as an event for that window.
    bool SendingToClosedWindow() const;
    // Where the event in hand went, for a report.
    QString SendingTo() const;

    // A drag the window system carries on in a loop of its own (a drag and drop) waits for
    // the button to come up: a tick inside it lets it go where the drag was headed.
    bool Dragging() const { return dragging_; }
    void EndDrag();

    // The controls a user can reach in the window, with a scroll area standing for its viewport.
    static QList<QWidget*> Controls(QWidget* front, bool mainWindow);
    static QString Name(const QWidget* widget);
    // The window a press at a point of the screen goes to, as a window manager stacks them: a
    // popup, the modal window in front, the other windows, the main window below them all.
    static QWidget* WindowAt(QPoint global);
    // The window next below this one in that stack.
    static QWidget* WindowBelow(QWidget* window);

private:
    // A point of the widget; on a grid's surface, as often as not inside one of its cells.
    QPoint AnyPoint(const QWidget* widget);
    // The middle of a cell the grid shows (on the given row, or any), or a null point.
    QPoint CellPoint(const QWidget* surface, int row = -1);
    void PlayOnGrid(QWidget* surface);
    void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end);
    void DeliverClick(QWindow* to, QPoint local, QPoint global, int timestamp);
    void SecondClick(QPoint global, const QPointer<QWidget>& first, int timestamp);
    // The window moved so that the point of the button lies over a cell of a grid below it.
    void OverGridBelow(QWidget* widget, QPoint at);
    static QList<QWidget*> Stack();
    void AnyKey(QWidget* front);

    // An event in hand for as long as it lives; events nest when a handler runs a loop of its own.
    class Sending {
    public:
        Sending(Input& input, QWidget* window);
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;
        void Retarget(QWidget* window);

    private:
        Input& input_;
        size_t index_;
    };
    // A character typed in the window of the widget in front.
    void TypeKey(QWidget* front, char ch);

    Random& random_;
    struct Target {
        QPointer<QWidget> window;
        QString name;
    };
    std::vector<Target> sending_;
    std::weak_ptr<bool> secondPending_;
    bool dragging_ = false;
    QPointer<QWindow> dragWindow_;
    QPoint dragEnd_;
};

} // namespace walker
