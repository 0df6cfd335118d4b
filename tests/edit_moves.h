#pragma once
// The moves a user makes while a field or a grid cell is being edited, for tables of dialogs
// and moves: a click on another row, on another column, on a button, on another window; Escape
// and Tab.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <string>

enum class EditMove { OtherRow, OtherColumn, Button, OtherWindow, Escape, Tab };

inline std::string EditMoveName(EditMove move)
{
    static const char* const names[] = {"OtherRow", "OtherColumn", "Button", "OtherWindow", "Escape", "Tab"};
    return names[int(move)];
}

inline auto EveryEditMove()
{
    return testing::Values(EditMove::OtherRow, EditMove::OtherColumn, EditMove::Button, EditMove::OtherWindow,
                           EditMove::Escape, EditMove::Tab);
}

// A window of the dialog's own (so that the dialog's modality lets it through) is clicked and
// takes the focus; then the dialog is active again.
inline void VisitOtherWindow(QWidget* dialog)
{
    QWidget other(dialog, Qt::Window);
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));
    other.hide();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
}

// What a move leaves queued (the check of a field it left, a window it deletes later) is
// delivered before its outcome is read. It is all queued by the time the move returns, so
// no time needs to pass for it.
inline void DeliverQueuedEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
