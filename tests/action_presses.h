#pragma once
// The ways a user presses a dialog's action button (OK, Start) while a field holds a typed
// value, for tables of dialogs and presses: a click; Enter in the field, which presses the
// dialog's default button; Space on the button once it holds the focus (the mouse pressed on
// it and let go off it); its accelerator. Made of real events, keys sent where the focus is,
// with the event loop's turn between a press and its release that a user leaves; the message
// boxes come up for real and are answered from the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <string>

#include "tests/edit_moves.h"

enum class Press { Click, Enter, Space, Accelerator };

inline std::string PressName(Press press)
{
    static const char* const names[] = {"Click", "Enter", "Space", "Accelerator"};
    return names[int(press)];
}

inline auto EveryPress()
{
    return testing::Values(Press::Click, Press::Enter, Press::Space, Press::Accelerator);
}

// For a button with no accelerator ("OK", "Старт").
inline auto EveryPressButTheAccelerator()
{
    return testing::Values(Press::Click, Press::Enter, Press::Space);
}

// A key pressed and let go where the focus is, with the text it types (a letter of any
// alphabet, as an accelerator may be).
inline void KeyAtFocus(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::sendKeyEvent(QTest::Click, focus, key, text, modifiers);
}

// Presses the button the way given, the focus in the field that holds the typed value, and
// returns once the press has run and what it queued is delivered.
inline void PressAction(QAbstractButton* action, Press press)
{
    const QPoint inside = action->rect().center();
    switch (press) {
    case Press::Click:
        QTest::mousePress(action, Qt::LeftButton, {}, inside);
        DeliverQueuedEvents();
        QTest::mouseRelease(action, Qt::LeftButton, {}, inside);
        break;
    case Press::Enter: KeyAtFocus(Qt::Key_Return, QStringLiteral("\r")); break;
    case Press::Space:
        QTest::mousePress(action, Qt::LeftButton, {}, inside);
        DeliverQueuedEvents();
        QTest::mouseRelease(action, Qt::LeftButton, {}, QPoint(-5, -5));
        DeliverQueuedEvents();
        KeyAtFocus(Qt::Key_Space, QStringLiteral(" "));
        break;
    case Press::Accelerator: {
        const QKeyCombination key = QKeySequence::mnemonic(action->text())[0];
        ASSERT_NE(key.key(), Qt::Key(0)) << action->text().toStdString();
        KeyAtFocus(key.key(), QString(QChar(key.key())).toLower(), key.keyboardModifiers());
        break;
    }
    }
    // The accelerator's click comes a moment later, once the button has shown itself down.
    EXPECT_TRUE(QTest::qWaitFor([action] { return !action->isDown(); }));
    DeliverQueuedEvents();
}

// What a press left: whether the dialog stayed, the field's text, and whether the field holds
// the focus, once the dialog is the active window again after the press's boxes.
struct PressOutcome {
    bool open = false;
    QString text;
    bool fieldFocused = false;
};

// In the shown dialog: the field is clicked, its text typed over from the keyboard, and the
// action pressed the way given.
inline PressOutcome TypeAndPress(QWidget* dialog, QLineEdit* field, QAbstractButton* action, const QString& typed,
                                 Press press)
{
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    PressAction(action, press);
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible() || dialog->isActiveWindow(); }));
    return {dialog->isVisible(), field->text(), field->hasFocus()};
}

// A refused value: its one message, and the dialog open with the text as typed in the field,
// which has the focus back.
inline void ExpectRefused(const PressOutcome& after, const QStringList& boxes, const QString& typed,
                          const QString& refusal)
{
    EXPECT_EQ(boxes, QStringList{refusal});
    EXPECT_TRUE(after.open);
    EXPECT_EQ(after.text, typed);
    EXPECT_TRUE(after.fieldFocused);
}

// Every message box that comes up while it lives, for real: its text is kept, and once it
// is the active window it is answered with Enter.
class AnsweredBoxes {
public:
    AnsweredBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box == answered_ || QApplication::activeWindow() != box)
                return;
            answered_ = box;
            texts << box->text();
            QWidget* under = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
            QTest::keyClick(box, Qt::Key_Return);
            // As the window manager does, the window the box stood over is active again.
            if (under != nullptr)
                under->activateWindow();
        });
        timer_.start(5);
    }

    QStringList texts;

private:
    QTimer timer_;
    QPointer<QMessageBox> answered_;
};
