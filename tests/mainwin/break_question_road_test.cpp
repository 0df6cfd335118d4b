// The line lost while the window asks "Текущее соединение будет разорвано. Продолжить?", over
// Modbus TCP (the block closes the connection) and a pseudo-terminal (the block falls silent):
// the link ends behind the real box, the box is then answered Yes with a click, and the command
// goes on with no link to leave. The window is then free to connect again as before.
#include "app/main/maintexts.h"
#include "platform/file_dialog.h"
#include "tests/front_box.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/road_fixture.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <ostream>
#include <string>

namespace {

// The command that asks before breaking the connection, clicked on the tool bar or pressed as
// its key; the window ends without a configuration, as the user leaves it.
struct Command {
    const char* name;
    TMainAction action;
    bool opensConfiguration;  // "Создать": the new configuration is closed again from the menu
    Qt::Key key;              // with Ctrl
};

void PrintTo(const Command& c, std::ostream* os)
{
    *os << c.name;
}

const Command kCommands[] = {
    {"Open", TMainAction::FileLoadConfig, false, Qt::Key_O},  // its file dialog cancelled
    {"New", TMainAction::FileNewConfig, true, Qt::Key_N},
};

class BreakQuestionRoad : public RoadWindow, public ::testing::WithParamInterface<std::tuple<Link, Command>> {
protected:
    Link TheLink() const override { return std::get<Link>(GetParam()); }

    void SetUp() override
    {
        RoadWindow::SetUp();
        platform::setFileDialogHook([](const platform::FileDialogOptions&) { return QString(); });
    }
    void TearDown() override
    {
        platform::setFileDialogHook({});
        RoadWindow::TearDown();
    }

    void ClickTool(TMainAction action)
    {
        form->ActionList1Update();
        QWidget* button = form->ToolBar1->widgetForAction(form->Action(action));
        ASSERT_TRUE(button && button->isVisible());
        clickWithMouse(button);
    }

    // The command's key as the window system delivers it.
    void PressKey(const Command& c) { QTest::keyClick(form->windowHandle(), c.key, Qt::ControlModifier); }

    void DropLine()
    {
        if (TheLink() == Link::Tcp) responder.closeNext();
        else responder.silenceNext(1000000);
    }
};

} // namespace

TEST_P(BreakQuestionRoad, TheLinkLostBehindTheQuestionLeavesTheWindowFreeToConnect)
{
    const Command& c = std::get<Command>(GetParam());
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect());
    platform::setMessageBoxHook({});

    // The line drops once the question is up; once the window has given the link up, the
    // question is answered Yes. Every other box is answered OK. Each click comes from the loop
    // of the box in front rather than from this timer, which cannot tick while a box it
    // answered opens the next.
    std::vector<QString> answered;
    bool dropped = false, clicking = false;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
        if (clicking || !box || !box->isVisible()) return;
        const bool question = box->text() == MainTexts::BreakConnection;
        if (question && !dropped) {
            DropLine();
            dropped = true;
            return;
        }
        if (question && timerRunning()) return;
        answered.push_back(box->text());
        clicking = true;
        QMetaObject::invokeMethod(box, [&clicking, box, question] {
            clicking = false;
            clickBoxButton(box, question ? QMessageBox::Yes : QMessageBox::Ok);
        }, Qt::QueuedConnection);
    });
    answerer.start(20);

    ASSERT_NO_FATAL_FAILURE(ClickTool(c.action));
    // The lost link's own box comes up once the question has its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2 && !QApplication::activeModalWidget(); },
                                kLinkWaitMs));
    answerer.stop();
    EXPECT_EQ(answered.front(), MainTexts::BreakConnection);
    EXPECT_EQ(f.FMode, c.opensConfiguration ? 1 : 0);
    if (c.opensConfiguration) f.Action(TMainAction::FileCloseConfig)->trigger();
    ASSERT_EQ(f.FMode, 0);

    // Nothing is left switching the block's mode: no busy cursor, "Соединиться" offered, and a
    // new connection reaches service mode.
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.FLink->ModeSwitch());
    f.ActionList1Update();
    ASSERT_TRUE(f.Action(TMainAction::TransStart)->isEnabled());
    responder.silenceNext(0);
    ASSERT_NO_FATAL_FAILURE(ClickTool(TMainAction::TransStart));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.FLink->SessionUp() || !timerRunning(); }, kLinkWaitMs));
    EXPECT_TRUE(f.FLink->SessionUp()) << linkState().toStdString();
    EXPECT_TRUE(timerRunning());
    EXPECT_EQ(line.reg(0x0880), 7);
}

// "Разорвать соединение" on a slow line, and the command's key pressed while the block leaves
// service mode: the command is unavailable then (no question about a link already being ended,
// no file dialog, nothing opened behind the leave and cleared by it), and once the link has
// ended the same key does what it says.
TEST_P(BreakQuestionRoad, ACommandIsUnavailableWhileStopLeavesServiceMode)
{
    const Command& c = std::get<Command>(GetParam());
    TForm1& f = *form;
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("line.zlk"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Main]\r\nType=ZELKConfig\r\n[Config]\r\nDevice0=4\r\nDevice2=69\r\n");
    }
    int fileDialogs = 0;
    platform::setFileDialogHook([&](const platform::FileDialogOptions&) {
        ++fileDialogs;
        return file;
    });
    const uint16_t own0881 = line.reg(0x0881);
    ASSERT_NO_FATAL_FAILURE(Connect());

    // The block answers the leave's first write late: the key comes while it is held.
    HeldAtBlock held(responder, writePdu(0x0881, {own0881}), true);
    held.Hook();
    bool pressed = false, offered = false;
    int dialogsThen = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (pressed || !held->Held()) return;
        pressed = true;
        offered = f.Action(c.action)->isEnabled();
        PressKey(c);
        dialogsThen = fileDialogs;
        held->LetGo();
    });
    presser.start(10);
    ASSERT_NO_FATAL_FAILURE(ClickTool(TMainAction::TransStop));
    ASSERT_TRUE(waitForLinkEnd());
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(offered);
    EXPECT_EQ(dialogsThen, 0);
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
    EXPECT_EQ(f.FMode, 0);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0881), own0881);

    // Without a link the key opens the configuration at once, with nothing to ask.
    f.ActionList1Update();
    ASSERT_TRUE(f.Action(c.action)->isEnabled());
    PressKey(c);
    EXPECT_EQ(f.FMode, 1);
    EXPECT_EQ(fileDialogs, c.opensConfiguration ? 0 : 1);
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
    EXPECT_EQ(f.windowTitle().startsWith(QStringLiteral("line.zlk")), !c.opensConfiguration);
}

INSTANTIATE_TEST_SUITE_P(Commands, BreakQuestionRoad,
                         ::testing::Combine(::testing::Values(Link::Rtu, Link::Tcp), ::testing::ValuesIn(kCommands)),
                         [](const auto& info) {
                             return linkName({std::get<Link>(info.param), info.index}) +
                                    std::string(std::get<Command>(info.param).name);
                         });
