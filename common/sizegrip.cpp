/*
 * A small widget that stays in its parent's bottom-right corner and resizes the top-level window
 * while the left button drags inside its right-hand square. An event filter on the current parent,
 * and the widget's own move, resize and show events, all call keepInCorner. A ParentChange moves
 * the filter to the new parent.
 */
#include "common/sizegrip.h"

#include "common/classicdraw.h"
#include "platform/theme_services.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TSizeGrip::TSizeGrip(QWidget* parent) : QWidget(parent)
{
    // As wide as a vertical scroll bar, as high as a horizontal one.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    resize(extent, extent);
    setMouseTracking(true);
    watchParent();
    keepInCorner();
}

void TSizeGrip::SetBounds(int left, int top, int width, int height)
{
    if (QWidget* owner = parentWidget()) {
        // Only width and height are kept. With a 400x300 parent and a 16x16 grip, the grip goes to
        // (384, 284).
        left = owner->width() - width;
        top = owner->height() - height;
    }
    setGeometry(left, top, width, height);
}

QRect TSizeGrip::hitRect() const
{
    // A square whose side is the height, at the right end: a 40x16 grip hits only x 24 to 39.
    return {width() - height(), 0, height(), height()};
}

void TSizeGrip::keepInCorner()
{
    SetBounds(x(), y(), width(), height());
}

void TSizeGrip::watchParent()
{
    if (watched_ == parentWidget())
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = parentWidget();
    if (watched_)
        watched_->installEventFilter(this);
}

bool TSizeGrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        keepInCorner();
    return QWidget::eventFilter(watched, event);
}

bool TSizeGrip::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchParent();
        keepInCorner();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        // Placed anywhere (by code or a layout): back to the corner.
        if (parentWidget() && geometry().bottomRight() != parentWidget()->rect().bottomRight())
            keepInCorner();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TSizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!platform::themesEnabled()) {
        common::DrawSizeGripFrameControl(painter, rect());
        return;
    }
    platform::drawThemedElement(painter, platform::ThemedElement::Gripper, rect(), this);
}

void TSizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !hitRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    dragStart_ = event->globalPosition().toPoint();
    windowStart_ = window()->size();
}

void TSizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        setCursor(hitRect().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - dragStart_;
    // The size follows the pointer from the press: an 800x600 window dragged by (+30, -20) becomes
    // 830x580.
    window()->resize(windowStart_.width() + delta.x(), windowStart_.height() + delta.y());
}

void TSizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton)
        dragging_ = false;
    else
        QWidget::mouseReleaseEvent(event);
}
