#pragma once
// The main window offscreen on a link to the simulated line: over Modbus TCP on the real port
// inside the private network namespace, or over a pseudo-terminal standing for COM1. The
// connection dialog is answered by the test, and the boxes of the window and of the worker
// threads are recorded.
#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/maintexts.h"
#include "common/ex_controls.h"
#include "platform/serial_port.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/window_fixture.h"
#include "tests/netns/netns_addresses.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A request hook for the block, shared with its thread, which waits in it while the request is
// held: the first request equal to `at` (any, when `at` is empty) after `pass` others, each of
// which is answered as passed(n) says (n counts from 1). Once let go, the held request gets its
// answer or not, as `answered` says; it is carried out either way.
class HeldRequest {
public:
    HeldRequest(Pdu at, bool answered, int pass = 0, std::function<bool(int n)> passed = {})
        : at_(std::move(at)), answered_(answered), pass_(pass), passed_(std::move(passed))
    {
    }

    bool OnRequest(const Pdu& pdu)
    {
        std::unique_lock lock(mutex_);
        if (held_ || (!at_.empty() && pdu != at_)) return true;
        if (seen_ < pass_) {
            ++seen_;
            return !passed_ || passed_(seen_);
        }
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
    const int pass_;
    const std::function<bool(int)> passed_;
    std::mutex mutex_;
    std::condition_variable letGoChanged_;
    int seen_ = 0;
    bool held_ = false;
    bool letGo_ = false;
};

// A held request for the block's thread, hooked to the block by Hook(): when the case ends,
// passed or failed, the request is let go and the hook taken away, so that the link can end.
class HeldAtBlock {
public:
    template <typename... Args>
    explicit HeldAtBlock(zelksim::Responder& responder, Args&&... args)
        : responder_(responder), held_(std::make_shared<HeldRequest>(std::forward<Args>(args)...))
    {
    }
    ~HeldAtBlock()
    {
        held_->LetGo();
        responder_.onRequest({});
    }
    HeldAtBlock(const HeldAtBlock&) = delete;
    HeldAtBlock& operator=(const HeldAtBlock&) = delete;

    void Hook()
    {
        responder_.onRequest([held = held_](const Pdu& pdu) { return held->OnRequest(pdu); });
    }
    HeldRequest* operator->() const { return held_.get(); }

private:
    zelksim::Responder& responder_;
    const std::shared_ptr<HeldRequest> held_;
};

// The transport is the test's to name: RoadFixture takes it as its parameter, a test with a
// table of its own takes it from its own parameter.
class RoadWindow : public WindowFixture {
protected:
    virtual Link TheLink() const = 0;

    void SetUp() override
    {
        WindowFixture::SetUp();
        // Worker threads post their boxes too.
        platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon, platform::MsgButtons) {
            std::lock_guard lock(boxesMutex);
            texts.push_back(text);
            if (onBox) onBox(text);
            return answer.load();
        });
        std::string error;
        if (serveTcp) {
            ASSERT_TRUE(tcp.start(netns::kLeadingBlock, 502, &error)) << error;
        }
        ASSERT_TRUE(pty.start(&error)) << error;
        platform::setSerialDeviceMapping("COM1", pty.devicePath());
        MbSharedMemory = {};
        CopyPlugins(DeliveredPlugins());
        StartWindow();
    }
    // The program started on the fixture's settings, its connection dialog answered by the test.
    void StartWindow()
    {
        TForm1& f = Start();
        ASSERT_GT(f.FHost.FCardLibCount, 0);
        f.FHighlightTime = 300;
        if (windowSleep) f.SetSleepFunction(windowSleep);
        f.SetConnectDialog([this](TForm1& form) {
            std::strcpy(form.FComName, "COM1");
            form.FBaudCode = baudCode;
            form.FRtuAddr = 1;
            std::strcpy(form.FIpAddr, address.c_str());
            return dialogCancelled ? 0 : dialogLink.value_or(TheLink()) == Link::Rtu ? 100 : 300;
        });
    }
    // The program closed and started again on the same settings, as a user does: a new process
    // whose exchange record starts out empty.
    void Restart()
    {
        ASSERT_TRUE(form->close());
        form.reset();
        MbSharedMemory = {};
        StartWindow();
    }
    void TearDown() override
    {
        // A window that has closed has ended its link and let go of the exchange record.
        if (form && form->isVisible()) form->StopLink();
        WindowFixture::TearDown();
        platform::setSerialDeviceMapping("COM1", "");
        tcp.stop();
        pty.stop();
        MbSharedMemory = {};
    }

    std::vector<QString> takeTexts()
    {
        std::lock_guard lock(boxesMutex);
        return std::exchange(texts, {});
    }
    QString linkState() const { return form->StatPanels[2]->text(); }
    bool timerRunning() const { return form->LinkControlTimer->isActive(); }
    // The link has ended and the window's commands and panels have caught up with it.
    bool linkEnded() const { return !timerRunning() && linkState() == MainTexts::Disconnected; }
    bool waitForLinkEnd() const { return QTest::qWaitFor([&] { return linkEnded(); }, kLinkWaitMs); }
    QTreeWidgetItem* node(int position) const { return form->TreeCard->topLevelItem(0)->child(position); }

    // The line is lost: over TCP the block closes the connection at the next request, over the
    // pseudo-terminal no request reaches the block any more, until the line is back.
    void LoseLine() { LoseLine(dialogLink.value_or(TheLink())); }
    // The line is lost at the first request that `at` picks (which does not reach the block).
    void LoseLineAt(std::function<bool(const Pdu&)> at)
    {
        // The line's thread runs a copy of the hook each time.
        const auto lost = std::make_shared<std::atomic<bool>>(false);
        responder.onRequest([this, at = std::move(at), lost, link = dialogLink.value_or(TheLink())](const Pdu& pdu) {
            if (at(pdu) && !lost->exchange(true)) LoseLine(link);
            return true;
        });
    }
    void LoseLine(Link link)
    {
        if (link == Link::Tcp) responder.closeNext();
        else responder.cutNext(std::numeric_limits<int>::max());
    }
    void LineBack()
    {
        responder.onRequest({});
        responder.cutNext(0);
    }

    // Connects and waits until the window has seen the block in service mode and its commands say so.
    void Connect()
    {
        form->TransStartExecute();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->FLink->SessionUp() && form->Action(TMainAction::TransStop)->isEnabled(); }, kLinkWaitMs))
            << linkState().toStdString();
    }

    int32_t shared(int32_t TMbSharedMemory::*field)
    {
        EXPECT_EQ(form->MemorySemaphore->wait(), platform::WaitResult::Signaled);
        const int32_t value = MbSharedMemory.*field;
        form->MemorySemaphore->release();
        return value;
    }
    bool blockPolled()
    {
        return QTest::qWaitFor([&] {
            const int32_t state = shared(&TMbSharedMemory::State);
            return state == 52 || state == 54;
        }, kLinkWaitMs);
    }
    // Selects a channel row of a position as the user does, and waits until the block is polled.
    void Select(int position, int row)
    {
        form->TreeCard->setCurrentItem(node(position));
        form->ChanGrid0->SetCursor(GridCell(0, row), true, true);
        ASSERT_TRUE(blockPolled());
        ASSERT_EQ(form->ChanGrid0->Row(), row);
    }

    zelksim::Line line;
    zelksim::Responder responder{line, 1};
    zelksim::TcpServer tcp{responder};
    zelksim::PtyServer pty{responder};
    // Only a test inside the private network namespace can serve the TCP side; one outside
    // it clears this in its constructor and connects over the pseudo-terminal only.
    bool serveTcp = true;
    std::string address = netns::kLeadingBlock;
    uint8_t baudCode = 9;
    bool dialogCancelled = false;
    // The connection dialog's transport when it is not the test's own.
    std::optional<Link> dialogLink;
    // The window's pauses, when the test shortens them.
    TForm1::SleepFunction windowSleep;
    std::mutex boxesMutex;
    std::atomic<int> answer{platform::IdYes};
    std::vector<QString> texts;
    // Runs in the box hook with the text shown (from any thread).
    std::function<void(const QString&)> onBox;
};

class RoadFixture : public RoadWindow, public ::testing::WithParamInterface<Link> {
protected:
    Link TheLink() const override { return GetParam(); }
};
