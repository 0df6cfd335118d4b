// Drag and drop between grids. The drag follows the mouse inside the program, as the class
// library's own drag did: whatever window the mouse is over, the grid under it is asked
// whether it takes what is dragged, and the source hears where it went.
#include "app/grid/ex_grid.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <cstdlib>

// The drag of the program: one at a time, waiting for the start distance or under way.
// Every event handler it calls may end the drag, and so free the manager, or free a grid:
// after each call it looks first whether it is still there, and keeps grids only by QPointer.
class TGridDragManager : public QObject {
public:
    static TGridDragManager* Current;

    TGridDragManager(TCustomGridView* source, const QPoint& start, int threshold)
        : source_(source), start_(start), threshold_(threshold)
    {
        Current = this;
        qApp->installEventFilter(this);
        // A grid freed while its drag is under way takes the drag with it, without a word:
        // half gone already, nothing of it may be touched.
        connect(source, &QObject::destroyed, this, [this] {
            source_ = target_ = nullptr;
            dragObject_ = nullptr;
            Finish(false);
        });
    }
    ~TGridDragManager() override
    {
        Current = nullptr;
        if (active_) QGuiApplication::restoreOverrideCursor();
    }
    TCustomGridView* Source() const { return source_; }
    bool Active() const { return active_; }

    // The mouse is not grabbed: the button held since the press brings the drag's own mouse
    // events to the source, and the program's other windows keep theirs.
    void Activate(const QPoint& pos)
    {
        active_ = true;
        // Its own mouse modes end: the release goes to the drop, not to a click.
        source_->clicked_ = false;
        source_->CancelMouseModes();
        QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
        QObject* dragObject = nullptr;
        const QPointer<TGridDragManager> self = this;
        TCustomGridView::Guarded([&] { source_->DoStartDrag(dragObject); });
        if (!self) return;
        dragObject_ = dragObject ? dragObject : source_.data();
        MoveTo(pos);
    }

    // Ends the drag and frees the manager; the events come after, so that a handler may
    // start the next drag. A handler told of the end that ends the drag again changes nothing.
    void Finish(bool drop)
    {
        if (ending_) return;
        ending_ = true;
        const QPointer<TCustomGridView> source = source_;
        QPointer<TCustomGridView> target = target_;
        const QPointer<QObject> dragObject = dragObject_;
        bool accepted = false;
        QPoint at;
        if (active_ && target && dragObject) {
            at = target->viewport()->mapFromGlobal(pos_);
            accepted = Over(target, dsDragLeave) && drop;
        }
        const bool active = active_;
        delete this;
        if (!active || !source) return;
        TCustomGridView::Guarded([&] {
            if (accepted && target) target->DragDrop(dragObject, at.x(), at.y());
        });
        if (!accepted || !target) {
            target = nullptr;
            at = QPoint();
        }
        if (source) TCustomGridView::Guarded([&] { source->DoEndDrag(target, at.x(), at.y()); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // What the end notices bring about, a box among them, is none of the drag's.
        if (ending_ || !watched->isWidgetType()) return false;
        // A grid the event loop is about to free ends its drag while it is still whole.
        if (event->type() == QEvent::DeferredDelete) {
            if (Holds(watched)) Finish(false);
            return false;
        }
        // The object dragged is gone: the drag is cancelled.
        if (active_ && !dragObject_) {
            Finish(false);
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: return MouseMoved(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            if (active_ && !Owns(watched)) return false;
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return active_;
            pos_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            return Ended(true);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!active_ || !Owns(watched)) return false;
            // The right button cancels, as Escape does; the left one drops on its release.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return Ended(false);
            return true;
        case QEvent::KeyPress:
            if (active_ && Owns(watched) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                return Ended(false);
            return false;
        default: return false;
        }
    }

private:
    bool MouseMoved(QObject* watched, const QMouseEvent* event)
    {
        const QPoint pos = event->globalPosition().toPoint();
        if (active_) {
            // The drag follows the mouse over every window; it takes the moves in its own.
            const QPointer<TGridDragManager> self = this;
            MoveTo(pos);
            return !self || Owns(watched);
        }
        // Waiting for the start distance: the button let go elsewhere ends the wait.
        if (!(event->buttons() & Qt::LeftButton)) return Ended(false);
        if (std::abs(pos.x() - start_.x()) < threshold_ && std::abs(pos.y() - start_.y()) < threshold_) return false;
        Activate(pos);
        return true;
    }

    // True when the event was the drag's: a drag waiting for its start distance leaves the
    // press and release to their control.
    bool Ended(bool drop)
    {
        const bool active = active_;
        Finish(drop);
        return active;
    }

    // The windows of the drag are the one it started in and the one of the grid it is over;
    // the mouse and keys there are the drag's. A box raised meanwhile keeps its own.
    bool Owns(QObject* watched) const
    {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        return (source_ && window == source_->window()) || (target_ && window == target_->window());
    }

    // Whether freeing the object frees the source with it.
    bool Holds(const QObject* object) const
    {
        for (const QObject* held = source_; held; held = held->parent())
            if (held == object) return true;
        return false;
    }

    static TCustomGridView* GridAt(const QPoint& pos)
    {
        QWidget* widget = QApplication::widgetAt(pos);
        while (widget && !qobject_cast<TCustomGridView*>(widget)) widget = widget->parentWidget();
        return static_cast<TCustomGridView*>(widget);
    }

    bool Over(TCustomGridView* grid, TDragState state)
    {
        const QPoint at = grid->viewport()->mapFromGlobal(pos_);
        bool accept = false;
        TCustomGridView::Guarded([&] { grid->DragOver(dragObject_, at.x(), at.y(), state, accept); });
        return accept;
    }

    void MoveTo(const QPoint& pos)
    {
        const QPointer<TGridDragManager> self = this;
        pos_ = pos;
        const QPointer<TCustomGridView> now = GridAt(pos);
        if (now.data() != target_.data()) {
            // The grid left is no longer the target when it hears so: a drag ended from that
            // notice owes it nothing more.
            const QPointer<TCustomGridView> left = target_;
            target_ = nullptr;
            if (left && dragObject_) Over(left, dsDragLeave);
            if (!self) return;
            target_ = now;
            if (target_ && dragObject_) Over(target_, dsDragEnter);
            if (!self) return;
        }
        const bool accepted = target_ && dragObject_ && Over(target_, dsDragMove);
        if (!self) return;
        QGuiApplication::changeOverrideCursor(accepted ? source_->DragCursor() : Qt::ForbiddenCursor);
    }

    QPointer<TCustomGridView> source_;
    QPointer<TCustomGridView> target_;
    QPointer<QObject> dragObject_;
    QPoint start_;
    QPoint pos_;
    int threshold_;
    bool active_ = false;
    bool ending_ = false;
};

TGridDragManager* TGridDragManager::Current = nullptr;

void TCustomGridView::BeginDrag(bool immediate, int threshold)
{
    if (TGridDragManager::Current) return;
    auto* drag = new TGridDragManager(this, dragPressPos_,
                                      threshold < 0 ? QApplication::startDragDistance() : threshold);
    if (immediate) drag->Activate(dragPressPos_);
}

void TCustomGridView::EndDrag(bool drop)
{
    TGridDragManager* drag = TGridDragManager::Current;
    if (drag && drag->Source() == this) drag->Finish(drop);
}

bool TCustomGridView::Dragging() const
{
    const TGridDragManager* drag = TGridDragManager::Current;
    return drag && drag->Source() == this && drag->Active();
}

void TCustomGridView::DoStartDrag(QObject*& dragObject)
{
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TCustomGridView::DragOver(QObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (!OnDragOver) return;
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
}

void TCustomGridView::DragDrop(QObject* source, int x, int y)
{
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TCustomGridView::DoEndDrag(QObject* target, int x, int y)
{
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}
