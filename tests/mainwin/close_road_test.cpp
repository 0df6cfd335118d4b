// Closing the main window while the link switches the leading block's mode, over Modbus TCP
// and a pseudo-terminal: at every moment the close waits for the block to leave service mode,
// and the window closes once the link has ended, the block in working mode with its own
// 0x0881. The request of the moment is held at the block while the window is asked to close,
// once the window shows the step the link is at, as a user sees it.
#include "app/main/maintexts.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/road_fixture.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace {

// What asked the block to leave service mode before the moment: nothing (the entry is
// running), a first close, "Разорвать соединение", or "Создать" answered Yes.
enum class Before { Nothing, Close, Stop, NewConfig };
// How the window is asked to close: QWidget::close(), a close event on its window as the
// window system's close button sends it, or a click on "Выход" in the File menu.
enum class Way { Close, WindowClose, ExitItem };

struct Moment {
    const char* name;
    Before before;
    Pdu held;       // the request held at the block while the window is asked to close
    bool answered;  // whether it gets its answer once let go (it is carried out either way)
    Way way;
};

void PrintTo(const Moment& m, std::ostream* os)
{
    *os << m.name;
}

// The request hook, shared with the block's thread, which waits in it while the request is held.
class HeldRequest {
public:
    HeldRequest(Pdu at, bool answered) : at_(std::move(at)), answered_(answered) {}

    bool OnRequest(const Pdu& pdu)
    {
        std::unique_lock lock(mutex_);
        if (held_ || pdu != at_) return true;
        held_ = true;
        letGoChanged_.wait(lock, [&] { return letGo_; });
        return answered_;
    }
    bool Held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void LetGo()
    {
        std::lock_guard lock(mutex_);
        letGo_ = true;
        letGoChanged_.notify_all();
    }

private:
    const Pdu at_;
    const bool answered_;
    std::mutex mutex_;
    std::condition_variable letGoChanged_;
    bool held_ = false;
    bool letGo_ = false;
};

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
    {"SecondCloseDuringTheLeaveOfTheFirst", Before::Close, writePdu(0x0881, {kOwn0881}), true, Way::ExitItem},
    {"DuringTheLeaveOfStop", Before::Stop, writePdu(0x0881, {kOwn0881}), true, Way::WindowClose},
    {"DuringTheLeaveOfNewConfig", Before::NewConfig, writePdu(0x0881, {kOwn0881}), true, Way::Close},
};

class CloseRoad : public RoadWindow, public ::testing::WithParamInterface<std::tuple<Link, Moment>> {
protected:
    // A serial time unit (100 ms: the worker waits 400 ms for an answer) long enough that the
    // held request costs the worker no more than one failed exchange while the window waits for
    // its next tick: three would make the link unhealthy, and such a link closes at once.
    CloseRoad() { baudCode = 6; }
    Link TheLink() const override { return std::get<Link>(GetParam()); }
};

} // namespace

TEST_P(CloseRoad, TheWindowClosesOnceTheBlockHasLeftServiceMode)
{
    const Moment& m = std::get<Moment>(GetParam());
    TForm1& f = *form;
    ASSERT_EQ(line.reg(0x0881), kOwn0881);
    const auto held = std::make_shared<HeldRequest>(m.held, m.answered);
    responder.onRequest([held](const Pdu& pdu) { return held->OnRequest(pdu); });
    struct LetGoAtEnd {
        HeldRequest& held;
        zelksim::Responder& responder;
        ~LetGoAtEnd()
        {
            held.LetGo();
            responder.onRequest({});
        }
    } letGoAtEnd{*held, responder};

    // The close comes once the request is held and the window shows the step the link is at.
    const QString step = m.before == Before::Nothing ? MainTexts::StepEntering : MainTexts::StepLeaving;
    CloseEvents closeEvents;
    f.installEventFilter(&closeEvents);
    bool asked = false, reached = false, stayedOpen = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (asked || !held->Held() || f.StatPanels[0]->text() != step) return;
        asked = true;
        const int before = closeEvents.count;
        AskToClose(f, m.way);
        reached = closeEvents.count > before;
        stayedOpen = f.isVisible();
        held->LetGo();
    });
    closer.start();

    switch (m.before) {
    case Before::Nothing: f.TransStartExecute(); break;
    case Before::Close:
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_FALSE(f.close());
        break;
    case Before::Stop:
        ASSERT_NO_FATAL_FAILURE(Connect());
        f.Action(TMainAction::TransStop)->trigger();
        break;
    case Before::NewConfig:
        ASSERT_NO_FATAL_FAILURE(Connect());
        f.Action(TMainAction::FileNewConfig)->trigger();
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, kLinkWaitMs)) << linkState().toStdString();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(reached) << "the window got the close";
    EXPECT_TRUE(stayedOpen) << "the close waits for the block to leave service mode";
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
