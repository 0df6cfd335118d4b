// The link control without widgets: scripted exchange-record states drive its tick, its close
// decision and its time-outs; then the real workers, against the simulator, are followed
// from entry to leave and ended.
#include "app/link/linkglobals.h"
#include "app/link/mbfunc.h"
#include "app/link/timeunit.h"
#include "app/main/linkcontrol.h"
#include "app/main/maintexts.h"
#include "tests/link/worker_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Records what the link control does to the window.
struct FakeHost : TLinkControlHost {
    void ShowError(const QString& text) override { messages.push_back(text); }
    QString StatusText() const override
    {
        if (onStatusRead) onStatusRead();
        return status;
    }
    void SetStatusText(const QString& text) override { status = text; }
    void RepaintStatusBar() override { ++repaints; }
    void SetBusyCursor(bool value) override { busy = value; }
    void SetCaption(const QString& value) override { caption = value; }
    void StartTimer() override { timer = true; }
    void StopTimer() override { timer = false; }
    void CloseWindow() override { ++closes; }
    void WriteLogHeader() override { ++headers; }
    void WriteLogFooter() override { ++footers; }
    void ShowLineStatus(const uint8_t (&slotState)[16], const TMbLineStatus& lineStatus) override
    {
        ++lineShows;
        lastSlot5 = slotState[5];
        lastType2 = lineStatus.Types[2];
    }
    void ShowValues(const lineview::RegisterCopy& regs) override
    {
        ++valueShows;
        lastFirstInput = regs.Regs[0];
    }
    void ResetLine() override { ++resets; }
    bool ServiceMode() const override { return serviceMode; }

    std::vector<QString> takeMessages() { return std::exchange(messages, {}); }

    std::vector<QString> messages;
    QString status;
    int repaints = 0;
    bool busy = false;
    QString caption = QStringLiteral("before");
    bool timer = false;
    int closes = 0, headers = 0, footers = 0, lineShows = 0, valueShows = 0, resets = 0;
    uint8_t lastSlot5 = 0;
    uint16_t lastType2 = 0;
    uint16_t lastFirstInput = 0;
    bool serviceMode = false;
    // Lets a test act between the tick's two waits for the lock (the panel is read in between).
    std::function<void()> onStatusRead;
};

using Messages = std::vector<QString>;

void NoPause(int) {}

std::shared_ptr<platform::NamedSemaphore> MemorySemaphore()
{
    char name[kMbObjectNameSize];
    return platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
}

// A control over a record of its own, the worker played by the test.
struct Session {
    explicit Session(std::shared_ptr<platform::NamedSemaphore> semaphore)
        : control(host, memory, std::move(semaphore), NoPause)
    {
        control.UseRtuTimeUnit(30);
    }
    // Connected and in service mode, the timer running.
    void Connect()
    {
        control.LinkOpened();
        memory.State = 16;
        control.Tick();
        ASSERT_TRUE(control.SessionUp());
        host.takeMessages();
    }

    TMbSharedMemory memory{};
    FakeHost host;
    TLinkControl control;
};

class LinkControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(semaphore); }
    void Connect() { session.Connect(); }
    void ExpectStopped()
    {
        EXPECT_FALSE(host.timer);
        EXPECT_EQ(host.status, "");
        EXPECT_EQ(control.LinkStateText(), MainTexts::Disconnected);
        EXPECT_FALSE(control.ModeSwitch());
        EXPECT_FALSE(control.SessionUp());
        EXPECT_FALSE(host.busy);
        EXPECT_EQ(host.caption, MainTexts::AppTitle);
        EXPECT_EQ(memory.ErrorCount, 0);
        EXPECT_EQ(memory.ExceptionReply, 0);
    }

    std::shared_ptr<platform::NamedSemaphore> semaphore = MemorySemaphore();
    Session session{semaphore};
    TMbSharedMemory& memory = session.memory;
    FakeHost& host = session.host;
    TLinkControl& control = session.control;
};

} // namespace

TEST(TimeUnit, ProductsAreHeldToThirtyTwoBits)
{
    struct Case {
        int64_t factor;
        int32_t t;
        int64_t add;
        int32_t expected;
    };
    const Case cases[] = {
        {56, 30, 7000, 8680},
        {28, 30, 3000, 3840},
        {4, 30, 0, 120},
        {56, INT32_MAX, 7000, INT32_MAX},
        {4, 600000000, 0, INT32_MAX},
        {56, INT32_MIN, 7000, INT32_MIN},
        {4, -5, 0, -20},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeUnitProduct(c.factor, c.t, c.add), c.expected) << c.t;
}

TEST_F(LinkControlTest, TimeOutsFollowTheLinksTimeUnit)
{
    struct Case {
        const char* name;
        int32_t t;  // -1: a TCP link
        int32_t unit, enter, leave;
    };
    const Case cases[] = {
        {"38400 baud", 30, 30, 8680, 3840},
        {"110 baud", 300, 300, 23800, 11400},
        {"TCP after a serial link", -1, 214, 14984, 8992},
        {"an absurd setting", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        if (c.t < 0) control.UseTcpTimeUnit();
        else control.UseRtuTimeUnit(c.t);
        EXPECT_EQ(control.TimeUnit(), c.unit) << c.name;
        EXPECT_EQ(control.EnterTimeout(), c.enter) << c.name;
        EXPECT_EQ(control.LeaveTimeout(), c.leave) << c.name;
    }
}

TEST_F(LinkControlTest, TheTickFollowsTheWorkersState)
{
    struct Case {
        int32_t state;
        const char* text;  // nullptr: panel 0 unchanged
        int lineShows, valueShows;
    };
    const Case cases[] = {
        {0, "Чтение конфигурации и переход в режим калибровки", 0, 0},
        {14, "Чтение конфигурации и переход в режим калибровки", 0, 0},
        {16, "Контроль связи", 1, 0},
        {20, "Контроль связи", 1, 0},
        {35, "Чтение данных блока", 1, 1},
        {48, "Чтение данных блока", 1, 1},
        {54, "Чтение данных блока", 1, 1},
        {240, "Чтение статуса блоков", 0, 0},
        {32, "Восстановление рабочего режима", 0, 0},
        {38, "Восстановление рабочего режима", 0, 0},
        {7, "Неизвестно! 0x0007", 0, 0},
        {0x1234, "Неизвестно! 0x1234", 0, 0},
        {64, nullptr, 0, 0},
        {148, nullptr, 0, 0},
    };
    control.LinkOpened();
    memory.LineStatus.Types[2] = HostToWire(42);
    memory.SlotState[5] = 0x07;
    memory.Selection = {1, 0, HostToWire(3), HostToWire(0), HostToWire(1), HostToWire(0)};
    memory.Regs[3] = HostToWire(0xABCD);
    for (const Case& c : cases) {
        host.status = QStringLiteral("earlier");
        host.lineShows = host.valueShows = 0;
        memory.State = memory.Target = c.state;
        control.Tick();
        EXPECT_EQ(host.status, c.text ? QString::fromUtf8(c.text) : QStringLiteral("earlier")) << c.state;
        EXPECT_EQ(host.lineShows, c.lineShows) << c.state;
        EXPECT_EQ(host.valueShows, c.valueShows) << c.state;
        EXPECT_TRUE(host.timer) << c.state;
        EXPECT_EQ(host.messages, Messages{}) << c.state;
    }
    // What the tick handed on was the record's, copied under the lock.
    EXPECT_EQ(host.lastSlot5, 0x07);
    EXPECT_EQ(host.lastType2, HostToWire(42));
    EXPECT_EQ(host.lastFirstInput, 0xABCD);
    // A channel-service sequence left running is sent back to idle.
    EXPECT_EQ(memory.State, 20);
    EXPECT_EQ(memory.Target, 20);
}

TEST_F(LinkControlTest, TheFirstIdleTickEstablishesTheConnection)
{
    control.LinkOpened();
    EXPECT_TRUE(control.ModeSwitch());
    EXPECT_TRUE(host.busy);
    EXPECT_EQ(control.LinkStateText(), MainTexts::LinkWorking);
    memory.State = 8;
    control.Tick();
    EXPECT_FALSE(control.SessionUp());
    EXPECT_EQ(host.headers, 0);
    memory.State = 16;
    control.Tick();
    EXPECT_TRUE(control.SessionUp());
    EXPECT_FALSE(control.ModeSwitch());
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.headers, 1);
    memory.State = 20;
    control.Tick();
    EXPECT_EQ(host.headers, 1);
}

TEST_F(LinkControlTest, TheEntryGivesUpAfterItsTimeOut)
{
    control.UseRtuTimeUnit(0);  // 7000 ms: the 24th tick of 300 ms passes it
    control.LinkOpened();
    memory.State = 4;
    for (int i = 0; i < 23; ++i) control.Tick();
    EXPECT_TRUE(host.timer);
    EXPECT_EQ(host.messages, Messages{});
    control.Tick();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::EnterTimeout});
    ExpectStopped();
    EXPECT_EQ(host.footers, 0);  // no header was written
}

TEST_F(LinkControlTest, FailuresEndTheLinkOrOnlyShowTheError)
{
    struct Case {
        const char* name;
        bool switching;
        uint8_t exception;
        int32_t errors;
        int32_t state;
        Messages messages;
        bool stopped;
        const QString& linkState;  // while the link stays
    };
    const Case cases[] = {
        {"exception while switching", true, 1, 4, 8, {MainTexts::SwitchFailure}, true, MainTexts::Disconnected},
        {"exception while switching, few errors", true, 1, 3, 8, {}, false, MainTexts::LinkError},
        {"exception while watching", false, 1, 4, 16, {}, false, MainTexts::LinkError},
        {"errors above three", false, 0, 4, 16, {}, false, MainTexts::LinkError},
        {"three errors", false, 0, 3, 16, {}, false, MainTexts::LinkWorking},
        {"never answered", true, 0, 16, 0, {MainTexts::CannotConnect}, true, MainTexts::Disconnected},
        {"lost in service mode", false, 0, 16, 16, {MainTexts::LinkLost}, true, MainTexts::Disconnected},
        {"lost while polling", false, 1, 10000, 48, {MainTexts::LinkLost}, true, MainTexts::Disconnected},
        {"the worker said it itself", false, 0, kErrorCountDead, 16, {}, true, MainTexts::Disconnected},
    };
    for (const Case& c : cases) {
        control.LinkOpened();
        if (!c.switching) {
            memory.State = 16;
            control.Tick();
        }
        host.caption = QStringLiteral("connected");
        memory.State = c.state;
        memory.ErrorCount = c.errors;
        memory.ExceptionReply = c.exception;
        control.Tick();
        EXPECT_EQ(host.takeMessages(), c.messages) << c.name;
        EXPECT_EQ(!host.timer, c.stopped) << c.name;
        EXPECT_EQ(control.LinkStateText(), c.linkState) << c.name;
        if (c.stopped) {
            ExpectStopped();
        } else {
            EXPECT_EQ(host.caption, "connected") << c.name;
            control.StopLink();
        }
    }
}

TEST_F(LinkControlTest, LeavingEndsTheLinkAtStateFortyOrAfterItsTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    control.LeaveServiceMode();
    EXPECT_EQ(memory.State, 32);
    EXPECT_EQ(memory.Target, 32);
    EXPECT_TRUE(control.ModeSwitch());
    EXPECT_TRUE(host.busy);
    EXPECT_EQ(control.Elapsed(), 0);
    control.Tick();
    EXPECT_TRUE(host.timer);
    memory.State = 40;
    control.Tick();
    EXPECT_EQ(host.messages, Messages{});
    ExpectStopped();
    EXPECT_EQ(host.footers, 1);
    EXPECT_EQ(host.closes, 0);
    EXPECT_EQ(control.CloseState(), 0);

    // The block never leaves: 28·30 + 3000 = 3840 ms, the 13th tick.
    ASSERT_NO_FATAL_FAILURE(Connect());
    control.LeaveServiceMode();
    for (int i = 0; i < 12; ++i) control.Tick();
    EXPECT_TRUE(host.timer);
    control.Tick();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::LeaveTimeout});
    ExpectStopped();
    EXPECT_EQ(host.closes, 0);
}

// A leave request that the record lost before the worker took it up: a worker in the middle of
// an entry exchange writes its next step over it, the window's pick of a block asks for block
// polling, a status poll returns to idle. The tick asks again, and a block that never leaves
// still ends the link on the leave time-out, whatever the state.
struct LostLeave {
    const char* name;
    int32_t state;
    int32_t target;
};

class LostLeaveTest : public LinkControlTest, public ::testing::WithParamInterface<LostLeave> {};

TEST_P(LostLeaveTest, IsAskedAgainAndEndsOnTheLeaveTimeOut)
{
    const LostLeave& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    control.LeaveServiceMode();
    const auto lose = [&] {
        memory.State = c.state;
        memory.Target = c.target;
    };
    lose();
    control.Tick();
    EXPECT_EQ(memory.State, 32);
    EXPECT_EQ(memory.Target, 32);
    EXPECT_TRUE(host.timer);
    EXPECT_EQ(host.status, MainTexts::StepLeaving);

    // 28·30 + 3000 = 3840 ms, the 13th tick.
    for (int i = 0; i < 11; ++i) {
        lose();
        control.Tick();
    }
    EXPECT_TRUE(host.timer);
    EXPECT_EQ(host.messages, Messages{});
    lose();
    control.Tick();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::LeaveTimeout});
    ExpectStopped();

    // The next link follows its states again.
    ASSERT_NO_FATAL_FAILURE(Connect());
    lose();
    control.Tick();
    EXPECT_EQ(memory.State, c.state);
    EXPECT_TRUE(host.timer);
}

const LostLeave kLostLeaves[] = {
    {"EntryStepWrittenOver", 8, 32},
    {"BlockPollingAskedFor", 52, 48},
    {"IdleAskedFor", 16, 20},
    {"StatusPoll", 240, 48},
};

INSTANTIATE_TEST_SUITE_P(Cases, LostLeaveTest, ::testing::ValuesIn(kLostLeaves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkControlTest, ALeaveRequestThatCannotLockChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    platform::failNextWait();
    control.LeaveServiceMode();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::SemaphoreTimeout});
    EXPECT_EQ(memory.State, 16);
    EXPECT_FALSE(control.ModeSwitch());
}

TEST_F(LinkControlTest, AFailedWaitInTheTickStopsTheTimerButNotTheLink)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const int32_t elapsed = control.Elapsed();
    platform::failNextWait();
    control.Tick();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::SemaphoreTimeout});
    EXPECT_FALSE(host.timer);
    EXPECT_TRUE(control.SessionUp());
    EXPECT_EQ(control.Elapsed(), elapsed + TLinkControl::kTimerInterval);

    // The second wait, for sending a left-over service sequence back to idle.
    memory.State = 66;
    int reads = 0;
    host.onStatusRead = [&] {
        if (++reads == 2) platform::failNextWait();
    };
    control.Tick();
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::SemaphoreTimeout});
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(memory.State, 66);
    EXPECT_TRUE(control.SessionUp());
}

TEST_F(LinkControlTest, TheServiceDisplayShowsTheStateAndAlternatesOnEqualTicks)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    host.serviceMode = true;
    control.Tick();
    EXPECT_EQ(host.status, "Контроль связи 0x0010");
    control.Tick();
    EXPECT_EQ(host.status, "Контроль связи 0x0010 ");
    control.Tick();
    EXPECT_EQ(host.status, "Контроль связи 0x0010");
    memory.State = 48;
    control.Tick();
    EXPECT_EQ(host.status, "Чтение данных блока 0x0030");
}

TEST_F(LinkControlTest, TheCloseDecision)
{
    struct Case {
        const char* name;
        bool timer;
        bool transStop;
        int priorCloses;  // requests made before, each refused
        int32_t errors;
        uint8_t exception;
        bool failWait;
        bool closes;
        int32_t closeState;
        int32_t state;  // of the record afterwards
    };
    const Case cases[] = {
        {"no link", false, true, 0, 0, 0, false, true, 0, 16},
        {"healthy: leave first", true, true, 0, 0, 0, false, false, 1, 32},
        {"second request waits", true, true, 1, 0, 0, false, false, 2, 32},
        {"third request closes", true, true, 2, 0, 0, false, true, 3, 32},
        {"three errors close at once", true, true, 0, 3, 0, false, true, 3, 16},
        {"an exception closes at once", true, true, 0, 0, 1, false, true, 3, 16},
        {"during a mode switch", true, false, 0, 0, 0, false, true, 3, 16},
        {"cannot lock: refused, nothing changed", true, true, 0, 0, 0, true, false, 0, 16},
    };
    for (const Case& c : cases) {
        Session s(semaphore);
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        TMbSharedMemory& record = s.memory;
        TLinkControl& link = s.control;
        for (int i = 0; i < c.priorCloses; ++i) ASSERT_FALSE(link.CloseQuery(true, true)) << c.name;
        record.ErrorCount = c.errors;
        record.ExceptionReply = c.exception;
        if (c.failWait) platform::failNextWait();
        EXPECT_EQ(link.CloseQuery(c.timer, c.transStop), c.closes) << c.name;
        EXPECT_EQ(link.CloseState(), c.closeState) << c.name;
        EXPECT_EQ(record.State, c.state) << c.name;
        EXPECT_EQ(record.Target, c.state == 32 ? 32 : 0) << c.name;
        // A close that asked the block to leave waits for the switch.
        EXPECT_EQ(link.ModeSwitch(), c.state == 32) << c.name;
        EXPECT_EQ(s.host.messages, c.failWait ? Messages{MainTexts::SemaphoreTimeout} : Messages{}) << c.name;
    }
}

TEST_F(LinkControlTest, ADeferredCloseClosesOnceTheBlockHasLeft)
{
    struct Case {
        const char* name;
        int32_t endState;  // 40, or a leave state that never ends
        Messages messages;
    };
    const Case cases[] = {
        {"left", 40, {}},
        {"leave time-out", 34, {MainTexts::LeaveTimeout}},
    };
    for (const Case& c : cases) {
        Session s(semaphore);
        ASSERT_NO_FATAL_FAILURE(s.Connect());
        ASSERT_FALSE(s.control.CloseQuery(true, true));
        s.memory.State = c.endState;
        for (int i = 0; i < 20 && s.host.timer; ++i) s.control.Tick();
        EXPECT_EQ(s.host.takeMessages(), c.messages) << c.name;
        EXPECT_EQ(s.host.closes, 1) << c.name;
        EXPECT_EQ(s.control.CloseState(), 4) << c.name;
        // The window's close again: the timer has stopped, so it closes.
        EXPECT_TRUE(s.control.CloseQuery(s.host.timer, true)) << c.name;
    }
}

namespace {

// The link control following real workers against the simulator; the test is the timer.
class LinkControlWorkers : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        control = std::make_unique<TLinkControl>(host, MbSharedMemory, semaphore, [this](int ms) {
            pauses.push_back(ms);
            fastSleep(std::min(ms, 100));
        });
        // The control's clock is its tick count; ticks come as fast as the test asks, so the
        // time-outs are far away.
        control->UseRtuTimeUnit(100000);
    }
    void TearDown() override
    {
        if (control) control->StopLink();
        WorkerFixture::TearDown();
    }
    // Opens the link the way the main window does and hands the worker to the link globals.
    void Open()
    {
        if (GetParam() == Link::Rtu) {
            ASSERT_TRUE(ComHandle.open(pty.devicePath()));
            ASSERT_TRUE(ComHandle.configure(38400, 1));
            ComThread = new Tthread_com(1, kRtuTimeUnit, fastSleep);
            ComLinkOpen = true;
        } else {
            TcpLinkOpen = true;
            TcpThread = new Tthread_tcp("127.0.0.1", replyTimeout, tcp.port(), fastSleep);
            ASSERT_TRUE(TcpThread->Connect());
            TcpThread->Resume();
        }
        control->LinkOpened();
    }
    bool TickUntil(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            if (host.timer) control->Tick();
            return done();
        });
    }

    FakeHost host;
    std::vector<int> pauses;
    std::unique_ptr<TLinkControl> control;
};

} // namespace

TEST_P(LinkControlWorkers, EntryWatchingAndLeaveEndTheWorker)
{
    line.setReg(0x0881, 0x1234);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
    EXPECT_EQ(host.headers, 1);
    EXPECT_GT(host.lineShows, 0);
    EXPECT_EQ(line.reg(0x0881), kServiceValue0881);

    select(2);
    setTarget(48);
    ASSERT_TRUE(TickUntil([&] { return host.valueShows > 0; }));
    EXPECT_EQ(host.status, MainTexts::StepPolling);

    control->LeaveServiceMode();
    ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
    EXPECT_EQ(host.messages, Messages{});
    EXPECT_EQ(host.footers, 1);
    EXPECT_EQ(line.reg(0x0881), 0x1234);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_FALSE(ComLinkOpen);
    EXPECT_FALSE(TcpLinkOpen);
    EXPECT_EQ(ComThread, nullptr);
    EXPECT_EQ(TcpThread, nullptr);
    EXPECT_FALSE(ComHandle.isOpen());
    if (GetParam() == Link::Rtu) {
        // The serial worker is given four time units before it is freed.
        EXPECT_EQ(pauses, std::vector<int>{4 * 100000});
    }
    // Nothing more reaches the block once the link has ended: with the servers stopped,
    // whatever reached them has been counted.
    const size_t requests = responder.requestCount();
    pty.stop();
    tcp.stop();
    EXPECT_EQ(responder.requestCount(), requests);
}

TEST_P(LinkControlWorkers, ASilentBlockIsALostLink)
{
    replyTimeout = kSilencedReplyTimeout;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
    responder.silenceNext(1000000);
    ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
    EXPECT_EQ(host.messages, Messages{MainTexts::LinkLost});
    EXPECT_EQ(ComThread, nullptr);
    EXPECT_EQ(TcpThread, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkControlWorkers, ::testing::Values(Link::Rtu, Link::Tcp), linkName);
