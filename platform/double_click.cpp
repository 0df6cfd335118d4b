#include "platform/double_click.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace platform {

namespace {

class DoubleClickFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            firstPress_ = lastPress_;
            lastPress_ = window;
            return false;
        }
        if (event->type() != QEvent::MouseButtonDblClick || firstPress_ == window) return false;
        // Qt has kept the second press from the window's widgets for the double click; it goes
        // to them as a press after all.
        const auto* dbl = static_cast<QMouseEvent*>(event);
        QMouseEvent press(QEvent::MouseButtonPress, dbl->position(), dbl->scenePosition(), dbl->globalPosition(),
                          dbl->button(), dbl->buttons(), dbl->modifiers(), dbl->pointingDevice());
        press.setTimestamp(dbl->timestamp());
        QCoreApplication::sendEvent(window, &press);
        return true;
    }

private:
    // The windows the last two presses went to.
    QPointer<QWindow> firstPress_;
    QPointer<QWindow> lastPress_;
};

} // namespace

void installDoubleClickFilter()
{
    static const bool installed = [] {
        QCoreApplication* app = QCoreApplication::instance();
        app->installEventFilter(new DoubleClickFilter(app));
        return true;
    }();
    (void)installed;
}

} // namespace platform
