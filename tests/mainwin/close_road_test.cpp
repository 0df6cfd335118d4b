// Closing the main window while the link switches the leading block's mode, while it is in
// error, and while a channel dialog is up, over Modbus TCP and a pseudo-terminal: at every
// moment the close waits for the block to leave service mode (and for the channel operation to
// end first), and the window closes once the link has ended, the block in working mode with its
// own 0x0881. The request of the moment is held at the block while the window is asked to close,
// once the window shows the step the link is at, as a user sees it.
#include "app/main/maintexts.h"
#include "app/service/setvalform.h"
#include "tests/front_box.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/chan_road_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <memory>
#include <ostream>
#include <string>

namespace {

// What asked the block to leave service mode before the moment: nothing (the entry is
// running), nothing (the link watches the line in service mode), a first close, "Разорвать
// соединение", or "Создать" answered Yes.
enum class Before { Nothing, Watching, Close, Stop, NewConfig };
// How the window is asked to close: QWidget::close(), a close event on its window as the
// window system's close button sends it, or a click on "Выход" in the File menu.
enum class Way { Close, WindowClose, ExitItem };
// How the link's last answers before the moment failed: lost, or refused with exception replies.
enum class Fault { None, Lost, Refused };

struct Moment {
    const char* name;
    Before before;
    Pdu held;       // the request held at the block while the window is asked to close; empty:
                    // the first one after the failed answers
    bool answered;  // whether it gets its answer once let go (it is carried out either way)
    Way way;
    Fault fault = Fault::None;
    int failed = 0;  // answers that failed before the held request, once the link watches
    // Once the window has been asked to close, "Калибровать" is clicked on the tool bar for the
    // KHT-7 channel selected before: the leave is not to be met by a channel operation.
    bool calibrationTried = false;
};

void PrintTo(const Moment& m, std::ostream* os)
{
    *os << m.name;
}

void ClickExitItem(TForm1& f)
{
    QMenuBar* bar = f.menuBar();
    QAction* file = bar->actions().first();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    QMenu* menu = file->menu();
    ASSERT_TRUE(menu->isVisible());
    const QPoint item = menu->actionGeometry(f.ExitItem).center();
    QTest::mouseMove(menu, item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, item);
}

// Counts the close events a window gets, whoever sends them.
class CloseEvents : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) ++count;
        return false;
    }
};

void AskToClose(TForm1& f, Way way)
{
    switch (way) {
    case Way::Close: f.close(); break;
    case Way::WindowClose: {
        QCloseEvent event;
        QCoreApplication::sendEvent(f.windowHandle(), &event);
        break;
    }
    case Way::ExitItem: ClickExitItem(f); break;
    }
}

constexpr uint16_t kOwn0881 = 0x1234;

const Moment kMoments[] = {
    {"EntryBeforeThe0881Read", Before::Nothing, readPdu(0x0881, 1), true, Way::Close},
    {"EntryAfterThe0881Read", Before::Nothing, writePdu(0x0881, {kServiceValue0881}), true, Way::WindowClose},
    {"EntryExchangeUnanswered", Before::Nothing, writePdu(0x0880, {7}), false, Way::Close},
    {"SecondCloseDuringTheLeaveOfTheFirst", Before::Close, writePdu(0x0881, {kOwn0881}), true, Way::ExitItem,
     Fault::None, 0, true},
    {"DuringTheLeaveOfStop", Before::Stop, writePdu(0x0881, {kOwn0881}), true, Way::WindowClose, Fault::None, 0,
     true},
    {"DuringTheLeaveOfNewConfig", Before::NewConfig, writePdu(0x0881, {kOwn0881}), true, Way::Close},
    // The link in error ("Ошибка") but not lost: the block may still take the leave.
    {"AfterFourLostAnswers", Before::Watching, {}, true, Way::WindowClose, Fault::Lost, 4},
    {"AfterFourRefusedAnswers", Before::Watching, {}, true, Way::ExitItem, Fault::Refused, 4},
};

class CloseRoad : public RoadWindow, public ::testing::WithParamInterface<std::tuple<Link, Moment>> {
protected:
    // A serial time unit (100 ms: the worker waits 400 ms for an answer) long enough that the
    // held request costs the worker no more than one failed exchange while the window waits for
    // its next tick.
    CloseRoad() { baudCode = 6; }
    Link TheLink() const override { return std::get<Link>(GetParam()); }

    // Clicks "Калибровать" on the tool bar as a user does; true when a dialog came up (it is
    // closed at once).
    bool CalibrationOpens()
    {
        const auto opened = std::make_shared<bool>(false);
        // Looked at once, at the first turn of the event loop after the click: no dialog may come.
        QTimer::singleShot(0, [opened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *opened = true;
                dialog->reject();
            }
        });
        QWidget* button = form->ToolBar1->widgetForAction(form->Action(TMainAction::ClbrChan));
        EXPECT_TRUE(button && button->isVisible());
        if (button) clickWithMouse(button);
        // The script runs once the events of the click have been handled.
        QApplication::processEvents();
        return *opened;
    }
};

} // namespace

TEST_P(CloseRoad, TheWindowClosesOnceTheBlockHasLeftServiceMode)
{
    const Moment& m = std::get<Moment>(GetParam());
    TForm1& f = *form;
    ASSERT_EQ(line.reg(0x0881), kOwn0881);
    // Lost answers are never sent; refused ones get their exception replies from the block,
    // armed by the first of them.
    HeldAtBlock held(responder, m.held, m.answered, m.failed, [this, m](int n) {
        if (m.fault == Fault::Refused && n == 1) responder.exceptionNext(m.failed);
        return m.fault != Fault::Lost;
    });
    // Failures are counted from the link's watching on.
    if (m.before != Before::Watching) held.Hook();

    // The close comes once the request is held and the window shows the step the link is at (a
    // watching link: idle, or the position-status poll it puts in between), and the failures
    // before it as the link's state.
    const QStringList steps = m.before == Before::Nothing ? QStringList{MainTexts::StepEntering}
                              : m.before == Before::Watching
                                  ? QStringList{MainTexts::StepIdle, MainTexts::StepStatusPoll}
                                  : QStringList{MainTexts::StepLeaving};
    CloseEvents closeEvents;
    f.installEventFilter(&closeEvents);
    bool asked = false, reached = false, stayedOpen = false, calibrationOffered = false, calibrationOpened = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (asked || !held->Held() || !steps.contains(f.StatPanels[0]->text())) return;
        if (m.failed > 0 && linkState() != MainTexts::LinkError) return;
        asked = true;
        const int before = closeEvents.count;
        AskToClose(f, m.way);
        reached = closeEvents.count > before;
        stayedOpen = f.isVisible();
        held->LetGo();
        // The leave goes on until the window's next tick has seen its end.
        if (m.calibrationTried) {
            calibrationOffered = f.Action(TMainAction::ClbrChan)->isEnabled();
            calibrationOpened = CalibrationOpens();
        }
    });
    closer.start();

    if (m.before != Before::Nothing) {
        ASSERT_NO_FATAL_FAILURE(Connect());
    }
    if (m.calibrationTried) {
        ASSERT_NO_FATAL_FAILURE(Select(kKht7, kRow));
    }
    switch (m.before) {
    case Before::Nothing: f.TransStartExecute(); break;
    case Before::Watching: held.Hook(); break;
    case Before::Close: ASSERT_FALSE(f.close()); break;
    case Before::Stop: f.Action(TMainAction::TransStop)->trigger(); break;
    case Before::NewConfig: f.Action(TMainAction::FileNewConfig)->trigger(); break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, kLinkWaitMs)) << linkState().toStdString();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(reached) << "the window got the close";
    EXPECT_TRUE(stayedOpen) << "the close waits for the block to leave service mode";
    EXPECT_FALSE(calibrationOffered) << "\"Калибровать\" offered while the block leaves service mode";
    EXPECT_FALSE(calibrationOpened) << "a calibration started while the block leaves service mode";
    // The line's last word: whatever was on its way to the block has reached it.
    held->LetGo();
    tcp.stop();
    pty.stop();
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0881), kOwn0881);
    EXPECT_EQ(takeTexts(), m.before == Before::NewConfig ? std::vector<QString>{MainTexts::BreakConnection}
                                                         : std::vector<QString>{});
    // The window has closed as it was, its plug-ins handed back; what asked for the leave
    // did not go on behind it.
    EXPECT_EQ(f.FHost.FCardLibCount, 0);
    EXPECT_EQ(f.FMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseRoad,
                         ::testing::Combine(::testing::Values(Link::Rtu, Link::Tcp), ::testing::ValuesIn(kMoments)),
                         [](const auto& info) {
                             return linkName({std::get<Link>(info.param), info.index}) +
                                    std::string(std::get<Moment>(info.param).name);
                         });

namespace {

// A channel dialog up when the window is asked to close, and how the user then ends it.
struct ChanDialog {
    const char* name;
    int position;
    int row;
    TMainAction action;
    const char* cancel;  // the button that cancels it; none: the write-value dialog, whose value is written
};

void PrintTo(const ChanDialog& d, std::ostream* os)
{
    *os << d.name;
}

const ChanDialog kChanDialogs[] = {
    {"Kht7Calibration", kKht7, kRow, TMainAction::ClbrChan, "CancelBtnButton"},
    {"Kwt7Calibration", kKwt7, kRow, TMainAction::ClbrChan, "CancelBtnButton"},
    {"Kam3Calibration", kKam3, 1, TMainAction::ClbrChan, "CancelButton"},
    {"Kan3Calibration", kKan3, kKan3OutputRow, TMainAction::ClbrChan, "CancelButton"},
    {"Kht7Parameters", kKht7, kRow, TMainAction::CfgChan, "CancelButton"},
    {"Kwt7Parameters", kKwt7, kRow, TMainAction::CfgChan, "CancelButton"},
    {"WriteValue", kKdv31, kOutputRow, TMainAction::SetValue, nullptr},
};

class CloseUnderDialog : public ChanRoadWindow, public ::testing::WithParamInterface<std::tuple<Link, ChanDialog>> {
protected:
    Link TheLink() const override { return std::get<Link>(GetParam()); }
};

} // namespace

// The window is closed by the program's own path (as the session's end closes it) while the
// operation's dialog holds the link's objects, the plug-ins and the worker on the stack: the
// close waits for the dialog and the operation to end, and then for the block to leave service
// mode; the window then closes by itself. Under the sanitizers nothing is used after its end.
TEST_P(CloseUnderDialog, TheCloseWaitsForTheOperationAndTheLeave)
{
    const ChanDialog& d = std::get<ChanDialog>(GetParam());
    TForm1& f = *form;
    ASSERT_EQ(line.reg(0x0881), kOwn0881);
    const uint16_t out = line.layout(kKdv31).outStart;
    line.setReg(out, kOutputs);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Select(d.position, d.row));

    CloseEvents closeEvents;
    f.installEventFilter(&closeEvents);
    bool played = false, stayedOpen = false;
    whenShown([&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog && !qobject_cast<QMessageBox*>(dialog));
        played = true;
        f.close();
        stayedOpen = f.isVisible();
        if (d.cancel) {
            auto* cancel = dialog->findChild<QAbstractButton*>(QString::fromLatin1(d.cancel));
            ASSERT_TRUE(cancel);
            clickWithMouse(cancel);
        } else {
            auto* write = qobject_cast<service::TformSetVal*>(dialog);
            ASSERT_TRUE(write);
            write->Edit2->setText(QStringLiteral("0"));
            clickWithMouse(write->Button1);
        }
    });
    ASSERT_NO_FATAL_FAILURE(Run(d.action));
    ASSERT_TRUE(played);
    EXPECT_TRUE(stayedOpen) << "the close waits for the channel operation";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, kLinkWaitMs)) << linkState().toStdString();
    // Asked once: held while the operation ran, asked again by the window once it had ended (the
    // leave), and the window's own close once the link had ended, held while the link's tick that
    // saw the end ran and carried out once it had returned.
    EXPECT_EQ(closeEvents.count, 4);
    tcp.stop();
    pty.stop();
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0881), kOwn0881);
    EXPECT_FALSE(InService(d.position));
    EXPECT_EQ(line.reg(out), d.cancel ? kOutputs : kOutputs & ~(1u << kOutputRow));
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_EQ(f.FHost.FCardLibCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CloseUnderDialog,
                         ::testing::Combine(::testing::Values(Link::Rtu, Link::Tcp), ::testing::ValuesIn(kChanDialogs)),
                         [](const auto& info) {
                             return linkName({std::get<Link>(info.param), info.index}) +
                                    std::string(std::get<ChanDialog>(info.param).name);
                         });
