#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

struct Shown {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QMessageBox::StandardButton preselected = QMessageBox::NoButton;
};

// Presses the button of the message box that is open, or looks again shortly; what it showed is kept.
void answerOpenBox(QMessageBox::StandardButton button, Shown* shown)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) {
            shown->caption = box->windowTitle();
            shown->text = box->text();
            shown->icon = box->icon() == QMessageBox::Critical ? MsgIcon::Error : MsgIcon::None;
            if (box->defaultButton())
                shown->preselected = box->standardButton(box->defaultButton());
            box->button(button)->click();
            return;
        }
    }
    QTimer::singleShot(10, [=] { answerOpenBox(button, shown); });
}

// The next message box that opens gets the button pressed.
void answerNextBox(QMessageBox::StandardButton button, Shown* shown)
{
    QTimer::singleShot(0, [=] { answerOpenBox(button, shown); });
}

class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { setMessageBoxHook({}); }
};

} // namespace

TEST_F(MessageBoxTest, HookReadsTheBoxAndAnswers)
{
    Shown shown;
    setMessageBoxHook([&](const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons) {
        shown = {caption, text, icon, buttons};
        return int(IdNo);
    });
    EXPECT_EQ(messageBox(nullptr, "ZELKSetup", "Записать изменения конфигурации в ведущий блок линейки?",
                         MsgIcon::Question, MsgButtons::YesNoCancel),
              IdNo);
    EXPECT_EQ(shown.caption, "ZELKSetup");
    EXPECT_EQ(shown.text, "Записать изменения конфигурации в ведущий блок линейки?");
    EXPECT_EQ(shown.icon, MsgIcon::Question);
    EXPECT_EQ(shown.buttons, MsgButtons::YesNoCancel);
}

TEST_F(MessageBoxTest, DialogAnswersCarryTheWindowsValues)
{
    struct Case {
        MsgButtons buttons;
        QMessageBox::StandardButton press;
        int expected;
    };
    const Case cases[] = {
        {MsgButtons::Ok, QMessageBox::Ok, IdOk},
        {MsgButtons::OkCancel, QMessageBox::Cancel, IdCancel},
        {MsgButtons::YesNo, QMessageBox::Yes, IdYes},
        {MsgButtons::YesNoCancel, QMessageBox::No, IdNo},
        {MsgButtons::RetryCancel, QMessageBox::Retry, IdRetry},
        {MsgButtons::AbortRetryIgnore, QMessageBox::Abort, IdAbort},
        {MsgButtons::AbortRetryIgnore, QMessageBox::Ignore, IdIgnore},
    };
    for (const Case& c : cases) {
        Shown shown;
        answerNextBox(c.press, &shown);
        EXPECT_EQ(messageBox(nullptr, "Caption", "Text", MsgIcon::Error, c.buttons), c.expected);
        EXPECT_EQ(shown.caption, "Caption");
        EXPECT_EQ(shown.text, "Text");
        EXPECT_EQ(shown.icon, MsgIcon::Error);
    }
}

TEST_F(MessageBoxTest, TheAskedButtonIsPreselected)
{
    Shown shown;
    answerNextBox(QMessageBox::Yes, &shown);
    EXPECT_EQ(messageBox(nullptr, "Caption", "Continue?", MsgIcon::Warning, MsgButtons::YesNo, IdNo), IdYes);
    EXPECT_EQ(shown.preselected, QMessageBox::No);
}

TEST_F(MessageBoxTest, WorkerPostsWithoutWaitingAndTheBoxOpensInTheInterfaceThread)
{
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        postMessageBox("ZELKSetup", "Semaphoe TimeOut", MsgIcon::Error);
        posted = true; // returned without anyone answering
    });
    worker.join();
    EXPECT_TRUE(posted);

    Shown shown;
    answerNextBox(QMessageBox::Ok, &shown);
    QElapsedTimer timer;
    timer.start();
    while (shown.text.isEmpty() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(shown.caption, "ZELKSetup");
    EXPECT_EQ(shown.text, "Semaphoe TimeOut");
    EXPECT_EQ(shown.icon, MsgIcon::Error);
}

TEST_F(MessageBoxTest, HookSeesPostedBoxesFromAnyThread)
{
    std::mutex mutex;
    QStringList texts;
    setMessageBoxHook([&](const QString&, const QString& text, MsgIcon icon, MsgButtons buttons) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(icon, MsgIcon::Error);
        EXPECT_EQ(buttons, MsgButtons::Ok);
        texts << text;
        return int(IdOk);
    });
    std::thread worker([] { postMessageBox("ZELKSetup", "Can't open MB mutex (tcp thread), terminate", MsgIcon::Error); });
    worker.join();
    EXPECT_EQ(texts, QStringList({"Can't open MB mutex (tcp thread), terminate"}));
}

TEST_F(MessageBoxTest, WorkerAskingWaitsForTheAnswerFromTheInterfaceThread)
{
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = messageBox(nullptr, "ZELKSetup", "Повторить?", MsgIcon::Question, MsgButtons::RetryCancel); });
    Shown shown;
    answerNextBox(QMessageBox::Retry, &shown);
    QElapsedTimer timer;
    timer.start();
    while (answer == 0 && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_EQ(answer, IdRetry);
    EXPECT_EQ(shown.text, "Повторить?");
}
