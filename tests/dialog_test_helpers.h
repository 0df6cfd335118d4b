#pragma once
// What the dialog tests share: scripts that run once a modal dialog is up, the message boxes
// it raised, and the check that every field is named by its label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/message_box.h"
#include "tests/qt_printers.h"

// Turns the event loop until the condition holds, and fails the case when it never does. QTest's
// QTRY macros report to a QTest run that GoogleTest never sees: a wait of theirs that runs out
// fails nothing. The limit only matters when the condition never comes.
constexpr int kDialogWaitMs = 30000;
#define EXPECT_SOON(condition, ms) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) << #condition

// The script runs inside the dialog's own event loop, once a modal dialog is up. An action may
// turn the event loop before its dialog comes, as a channel operation does while it reads the
// block first; a script run then would find no dialog. Until one is up it looks every 5 ms, and
// fails the case when none comes.
inline void runOnceModal(std::function<void()> script, int delayMs, QDeadlineTimer limit)
{
    QTimer::singleShot(delayMs, [script = std::move(script), limit] {
        if (QApplication::activeModalWidget())
            script();
        else if (limit.hasExpired())
            ADD_FAILURE() << "no dialog came up";
        else
            runOnceModal(script, 5, limit);
    });
}
inline void whenShown(std::function<void()> script)
{
    runOnceModal(std::move(script), 0, QDeadlineTimer(kDialogWaitMs));
}

// Runs the script on the next dialog of the kind that is shown, looking again shortly until one is.
template <typename Dialog>
void onOpenDialog(const std::function<void(Dialog*)>& script)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        if (dialog && dialog->isVisible()) {
            script(dialog);
            return;
        }
    }
    QTimer::singleShot(10, [script] { onOpenDialog(script); });
}

// Records the message boxes shown while it lives and answers each with answer.
class MessageRecorder {
public:
    struct Message {
        QString caption;
        QString text;
        platform::MsgIcon icon;
    };

    explicit MessageRecorder(int answer = platform::IdOk)
    {
        platform::setMessageBoxHook([this, answer](const QString& caption, const QString& text, platform::MsgIcon icon,
                                                   platform::MsgButtons) {
            shown.append({caption, text, icon});
            return answer;
        });
    }
    ~MessageRecorder() { platform::setMessageBoxHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList texts() const
    {
        QStringList result;
        for (const Message& message : shown)
            result << message.text;
        return result;
    }

    QList<Message> shown;
};

// Every label of the window with an accelerator names a field: its buddy, which then
// answers to the label's text.
inline void expectEveryLabelHasABuddy(const QWidget* window)
{
    int named = 0;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().contains(QLatin1Char('&')))
            continue;
        ++named;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    EXPECT_GT(named, 0);
}
