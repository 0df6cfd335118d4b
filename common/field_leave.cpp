#include "common/field_leave.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>

namespace {
// The focus leaves the window or opens a popup, and comes back to the widget.
bool comesBack(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
} // namespace

FieldLeave::FieldLeave(QWidget* field)
    : field_(field)
{
    field_->installEventFilter(this);
}

void FieldLeave::setAction(QAbstractButton* action)
{
    action_ = action;
    action_->installEventFilter(this);
    connect(action, &QAbstractButton::clicked, this, [this] { held_ = false; });
}

bool FieldLeave::eventFilter(QObject* watched, QEvent* event)
{
    // At a focus-out the application's focus is on the widget taking it already.
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn) {
            held_ = false;
        } else if (event->type() == QEvent::FocusOut && !comesBack(event)) {
            if (action_ != nullptr && QApplication::focusWidget() == action_)
                held_ = true;
            else
                emit left();
        }
    } else if (watched == action_ && held_ && event->type() == QEvent::FocusOut && !comesBack(event)) {
        held_ = false;
        if (QApplication::focusWidget() != field_)
            emit left();
    }
    return QObject::eventFilter(watched, event);
}
