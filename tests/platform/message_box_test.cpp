#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/front_box.h"
#include "tests/qt_printers.h"
#include "tests/test_time_limit.h"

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

namespace {

// A window behind, and a stay-on-top dialog opened over it as the calibration dialogs are.
class FrontBoxTest : public ::testing::Test {
protected:
    FrontBoxTest() : dialog(&behind)
    {
        behind.resize(400, 300);
        behind.show();
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        auto* layout = new QVBoxLayout(&dialog);
        cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
        layout->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    // Runs the script while the dialog is up, then cancels it with the mouse: the dialog must
    // close, the box having let go of the mouse.
    void whileDialogUp(const std::function<void()>& script)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            script();
            ran = true;
            clickWithMouse(cancel);
        });
        QTimer::singleShot(30000, &dialog, &QDialog::accept); // a test that went wrong ends
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(ran);
    }
    // The box that came up stands in front of the dialog and takes the mouse: a click on the
    // dialog does nothing while it is up, a click on its button answers it.
    void answerInFront(QMessageBox::StandardButton button)
    {
        QMessageBox* box = waitForFrontBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(standsOver(box, &dialog));
        clickWithMouse(cancel);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(box->isVisible());
        clickBoxButton(box, button);
    }

    QWidget behind;
    QDialog dialog;
    QPushButton* cancel = nullptr;
};

} // namespace

TEST_F(FrontBoxTest, BoxAskedByAnyWindowComesUpOverTheStayOnTopDialog)
{
    // No owner, the window behind, or a window that is hidden: the box is over the dialog.
    QWidget hidden;
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &behind, &hidden}) {
        int answer = 0;
        whileDialogUp([&] {
            QTimer::singleShot(0, [&] { answerInFront(QMessageBox::No); });
            answer = messageBox(parent, "ZELKSetup", "Записать?", MsgIcon::Question, MsgButtons::YesNo);
        });
        EXPECT_EQ(answer, IdNo);
    }
}

TEST_F(FrontBoxTest, BoxesRaisedWhileOneIsUpComeUpInTurnOverTheDialog)
{
    // While the dialog's own box is up, a worker posts two boxes and the dialog asks another
    // from the box's loop, as its next tick would: each comes up alone, over the dialog, once
    // the one before is answered; the posted ones in the order they were posted.
    bool allRaised = false;
    bool clicking = false;
    int mostUpAtOnce = 0;
    QStringList shown;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        int up = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            up += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
        mostUpAtOnce = std::max(mostUpAtOnce, up);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
        if (!allRaised || clicking || !box || !box->isVisible())
            return;
        shown << box->text();
        EXPECT_TRUE(standsOver(box, &dialog)) << box->text().toStdString();
        // Clicked from the loop rather than from this timer, which could not tick again
        // while the next box is up.
        clicking = true;
        QMetaObject::invokeMethod(box, [&clicking, box] {
            clicking = false;
            clickBoxButton(box, QMessageBox::Ok);
        }, Qt::QueuedConnection);
    });
    answerer.start(10);
    whileDialogUp([&] {
        QTimer::singleShot(0, [&] {
            std::thread([] {
                postMessageBox("ZELKSetup", "Ошибка соединения", MsgIcon::Warning);
                postMessageBox("ZELKSetup", "Semaphoe TimeOut", MsgIcon::Error);
            }).join();
            QMetaObject::invokeMethod(&dialog, [&] {
                allRaised = true;
                EXPECT_EQ(messageBox(&dialog, "ZELKSetup", "Ошибка чтения данных", MsgIcon::Error), IdOk);
            }, Qt::QueuedConnection);
        });
        EXPECT_EQ(messageBox(&dialog, "ZELKSetup", "Нет ответа", MsgIcon::Error), IdOk);
    });
    EXPECT_EQ(mostUpAtOnce, 1);
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown.first(), "Нет ответа");
    EXPECT_LT(shown.indexOf("Ошибка соединения"), shown.indexOf("Semaphoe TimeOut"));
    EXPECT_TRUE(shown.contains("Ошибка чтения данных"));
}

TEST_F(MessageBoxTest, BoxIsWideEnoughForItsWholeCaption)
{
    // Room beside the caption for the window icon and three title-bar buttons, each as wide as
    // a title bar one and a half lines high; the text keeps all the room it needs.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const QString longText = QString("Обрыв связи с ведущим блоком. ").repeated(4);
    for (const QString& text : {QString("OK"), QString("Semaphoe TimeOut"), longText}) {
        for (const QString& caption : {QString("Настройка блоков ZELK"), QString("Сохранить как")}) {
            int width = 0;
            QTimer::singleShot(0, [&] {
                QMessageBox* box = waitForFrontBox();
                ASSERT_TRUE(box);
                width = box->width();
                for (const QLabel* label : box->findChildren<QLabel*>())
                    if (label->text() == text) {
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                        EXPECT_GE(label->width(), label->wordWrap() ? 0 : label->sizeHint().width());
                    }
                clickBoxButton(box, QMessageBox::Ok);
            });
            messageBox(nullptr, caption, text, MsgIcon::Error);
            EXPECT_GE(width, title.horizontalAdvance(caption) + 4 * 3 * title.height() / 2)
                << caption.toStdString() << " / " << text.toStdString();
        }
    }
}

namespace {

// Answers each message box that comes up with OK, noting its text and the window it stands
// over. The click comes from the loop rather than from the timer, which could not tick again
// while a box raised from the click's own events were up.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(10);
    }
    QStringList texts;
    std::vector<QPointer<QWidget>> owners;
    int answered = 0;
    int mostUpAtOnce = 0;

private:
    void look()
    {
        QList<QMessageBox*> up;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                up << box;
        mostUpAtOnce = std::max(mostUpAtOnce, int(up.size()));
        if (up.isEmpty() || clicking_)
            return;
        QMessageBox* box = up.front();
        texts << box->text();
        owners.emplace_back(box->parentWidget());
        clicking_ = true;
        QMetaObject::invokeMethod(&timer_, [this, box = QPointer<QMessageBox>(box)] {
            clicking_ = false;
            if (box) {
                clickBoxButton(box, QMessageBox::Ok);
                ++answered;
            }
        }, Qt::QueuedConnection);
    }
    QTimer timer_;
    bool clicking_ = false;
};

// The program's main window, as the program tells the platform layer, and the calibration
// log's window beside it: a top-level window of its own, owned by the main window.
class TwoWindowsTest : public MessageBoxTest {
protected:
    TwoWindowsTest()
    {
        mainWindow.resize(600, 400);
        mainWindow.show();
        setMainWindow(&mainWindow);
        openLogWindow();
        QApplication::setActiveWindow(&mainWindow);
    }
    QPlainTextEdit* openLogWindow()
    {
        auto* log = new QPlainTextEdit(&mainWindow);
        log->setWindowFlag(Qt::Window);
        log->resize(500, 300);
        log->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(log));
        return log;
    }
    // A dialog of the program over its main window.
    QDialog* openDialog(bool modal = false)
    {
        auto* dialog = new QDialog(&mainWindow);
        dialog->setModal(modal);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }

    QMainWindow mainWindow;
};

} // namespace

TEST_F(TwoWindowsTest, BoxesAskedWhileOneIsUpComeUpInTheOrderTheyWereAsked)
{
    // Each is asked from the loop the one before it waits in, as a dialog's next tick or a
    // worker's report would be: the last asked is the one deepest in the stack.
    std::unique_ptr<BoxAnswerer> answerer;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                answerer = std::make_unique<BoxAnswerer>();
                EXPECT_EQ(messageBox(nullptr, "ZELKSetup", "Третий", MsgIcon::Error), IdOk);
            });
            EXPECT_EQ(messageBox(&mainWindow, "ZELKSetup", "Второй", MsgIcon::Error), IdOk);
        });
        EXPECT_EQ(messageBox(&mainWindow, "ZELKSetup", "Первый", MsgIcon::Error), IdOk);
    });
    EXPECT_EQ(messageBox(&mainWindow, "ZELKSetup", "Нет ответа", MsgIcon::Error), IdOk);
    ASSERT_TRUE(answerer);
    EXPECT_EQ(answerer->texts, QStringList({"Нет ответа", "Первый", "Второй", "Третий"}));
    EXPECT_EQ(answerer->mostUpAtOnce, 1);
    for (const QPointer<QWidget>& owner : answerer->owners)
        EXPECT_EQ(owner, &mainWindow);
}

TEST_F(TwoWindowsTest, WorkersBoxComesUpOverTheMainWindowWhileAnotherProgramIsActive)
{
    // Qt lists the top-level windows in no set order: each round opens one more log window,
    // and the box still comes up over the main window, posted or asked by the worker.
    for (int round = 0; round < 6; ++round) {
        if (round > 0)
            openLogWindow();
        QApplication::setActiveWindow(nullptr); // the user is in another program
        BoxAnswerer answerer;
        std::atomic<int> answer{0};
        std::thread worker([&] {
            if (round % 2 == 0) {
                postMessageBox("ZELKSetup", "Ошибка соединения", MsgIcon::Warning);
                answer = IdOk;
            } else {
                answer = messageBox(nullptr, "ZELKSetup", "Semaphoe TimeOut", MsgIcon::Error);
            }
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.answered == 1 && answer != 0; }, kBeyondTheTestTimeLimitMs));
        worker.join();
        ASSERT_EQ(answerer.owners.size(), 1u);
        EXPECT_EQ(answerer.owners.front(), &mainWindow) << "round " << round;
        EXPECT_EQ(answer, IdOk);
    }
}

TEST_F(TwoWindowsTest, BoxOfADialogFreedWhileItWaitsComesUpOverAWindowThatExists)
{
    // The dialog's tick asks for a box while the main window's is up; the dialog is closed
    // and freed before that one is answered.
    QDialog* dialog = openDialog();
    QApplication::setActiveWindow(&mainWindow);
    int dialogsAnswer = 0;
    std::unique_ptr<BoxAnswerer> answerer;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            delete dialog;
            answerer = std::make_unique<BoxAnswerer>();
        });
        dialogsAnswer = messageBox(dialog, "ZELKSetup", "Ошибка чтения данных", MsgIcon::Error, MsgButtons::OkCancel);
    });
    EXPECT_EQ(messageBox(&mainWindow, "ZELKSetup", "Нет ответа", MsgIcon::Error), IdOk);
    EXPECT_EQ(dialogsAnswer, IdOk);
    ASSERT_TRUE(answerer);
    EXPECT_EQ(answerer->texts, QStringList({"Нет ответа", "Ошибка чтения данных"}));
    ASSERT_EQ(answerer->owners.size(), 2u);
    EXPECT_EQ(answerer->owners.back(), &mainWindow);
}

TEST_F(TwoWindowsTest, BoxOfADialogFreedWhileItIsUpGoesWithItAndTheNextComesUp)
{
    // The box comes up over its dialog; the dialog is freed with the box up (its owner ended
    // the work it showed). The box goes with it unanswered, and the box asked after it comes up.
    QDialog* dialog = openDialog();
    QApplication::setActiveWindow(dialog);
    int laterAnswer = 0;
    std::unique_ptr<BoxAnswerer> answerer;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            delete dialog;
            answerer = std::make_unique<BoxAnswerer>();
        });
        laterAnswer = messageBox(&mainWindow, "ZELKSetup", "Нет ответа", MsgIcon::Error);
    });
    EXPECT_EQ(messageBox(dialog, "ZELKSetup", "Ошибка чтения данных", MsgIcon::Error, MsgButtons::OkCancel), IdCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return laterAnswer != 0; }, kBeyondTheTestTimeLimitMs));
    EXPECT_EQ(laterAnswer, IdOk);
    ASSERT_TRUE(answerer);
    EXPECT_EQ(answerer->texts, QStringList({"Нет ответа"}));
}

TEST_F(TwoWindowsTest, WorkersBoxOverAModalDialogFreedWhileItIsUpStaysUntilAnswered)
{
    // A worker's box, posted or asked, comes up over a modal dialog of the program, as over an
    // export's busy dialog; the program frees the dialog while the box is up, at once or from
    // the loop. The box stays up, and takes the mouse, until a click answers it.
    struct Case {
        const char* name;
        bool asked;
        bool freedFromTheLoop;
    };
    const Case cases[] = {
        {"posted, freed at once", false, false},
        {"posted, freed from the loop", false, true},
        {"asked, freed at once", true, false},
        {"asked, freed from the loop", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QDialog> dialog = openDialog(true);
        bool freeing = false;
        bool overDialog = false;
        bool lost = false; // the dialog is gone, and the box with it
        int clicks = 0;
        QPointer<QMessageBox> clicked;
        // From a timer, which ticks in the loop of an asked box too.
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const bool up = box && box->isVisible();
            if (dialog) {
                if (up && !freeing) {
                    freeing = true;
                    overDialog = standsOver(box, dialog);
                    c.freedFromTheLoop ? dialog->deleteLater() : delete dialog.data();
                }
                return;
            }
            lost = lost || (!up && clicks == 0);
            if (!up || clicks > 0)
                return;
            clicked = box;
            ++clicks;
            clickBoxButton(box, c.asked ? QMessageBox::Retry : QMessageBox::Ok);
        });
        script.start(10);
        std::atomic<int> answer{0};
        std::thread worker([&] {
            if (c.asked) {
                answer = messageBox(nullptr, "ZELKSetup", "Semaphoe TimeOut", MsgIcon::Error, MsgButtons::RetryCancel);
            } else {
                postMessageBox("ZELKSetup", "COMPORT error, terminate", MsgIcon::Error);
                answer = IdOk;
            }
        });
        // Answered: the box is gone, and the worker has its answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lost || (clicks == 1 && !clicked && answer != 0); },
                                    kBeyondTheTestTimeLimitMs));
        worker.join();
        EXPECT_FALSE(lost);
        EXPECT_TRUE(overDialog);
        EXPECT_EQ(answer, c.asked ? IdRetry : IdOk);
    }
}

// Quitting leaves the application's loops for good: this runs alone, in a process of its own.
TEST(MessageBoxQuitTest, QuittingWithABoxUpAndAnotherWaitingEndsTheProgram)
{
    QWidget window;
    window.show();
    int first = 0;
    int second = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [] { QCoreApplication::exit(); });
            second = messageBox(&window, "ZELKSetup", "Ошибка чтения данных", MsgIcon::Error, MsgButtons::OkCancel);
        });
        first = messageBox(&window, "ZELKSetup", "Записать изменения?", MsgIcon::Question, MsgButtons::YesNoCancel);
    });
    // The program's loop ends; a hang here fails the test by its time limit.
    QCoreApplication::exec();
    EXPECT_EQ(first, IdCancel);
    EXPECT_EQ(second, IdCancel);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible()) << widget;
}
