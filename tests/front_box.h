#pragma once
// Real message boxes as a user meets them: the box that is up in front of the other windows,
// and whether it stands over a given window.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

// The message box that is the active window, once one other than `shown` is; nullptr when
// none comes up in time.
inline QMessageBox* waitForFrontBox(const QWidget* shown = nullptr, int timeoutMs = 10000)
{
    QMessageBox* box = nullptr;
    const bool up = QTest::qWaitFor([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
        return box && box != shown && box->isVisible();
    }, timeoutMs);
    return up ? box : nullptr;
}

// The box is held over the window: transient for it, directly or through other boxes, so that
// the window manager keeps it above that window.
inline bool standsOver(const QWidget* box, const QWidget* window)
{
    const QWindow* over = window->window()->windowHandle();
    for (const QWindow* w = box->windowHandle(); w && over; w = w->transientParent())
        if (w->transientParent() == over)
            return true;
    return false;
}

// Clicks the widget as the mouse does: through its window, where a modal window that stands
// in front takes the click away from the windows it blocks.
inline void clickWithMouse(QWidget* widget)
{
    const QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Presses a button of the box with the mouse, as a user does.
inline void clickBoxButton(QMessageBox* box, QMessageBox::StandardButton button)
{
    clickWithMouse(box->button(button));
}
