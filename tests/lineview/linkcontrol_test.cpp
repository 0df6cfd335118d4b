// The link control without widgets: scripted exchange-record states drive its tick, its close
// decision and its time-outs; then the real workers, against the simulator, are followed
// from entry to leave and ended.
#include "app/link/linkglobals.h"
#include "app/link/mbfunc.h"
#include "app/link/owed_line.h"
#include "app/link/timeunit.h"
#include "app/main/linkcontrol.h"
#include "app/main/maintexts.h"
#include "tests/link/answer_proxy.h"
#include "tests/link/worker_fixture.h"
#include "tests/settings_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records what the link control does to the window.
struct FakeHost : TLinkControlHost {
    void ShowError(const QString& text) override
    {
        messages.push_back(text);
        if (onError) onError();
    }
    bool Ask(const QString& text) override
    {
        questions.push_back(text);
        return answer;
    }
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
    void GiveOwedBack() override { givenBeforeLineShown.push_back(lineShows == 0); }

    std::vector<QString> takeMessages() { return std::exchange(messages, {}); }

    std::vector<QString> messages;
    std::vector<QString> questions;
    bool answer = false;  // to every question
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
    // Each time the owed was given back: whether the tree had not been shown yet.
    std::vector<bool> givenBeforeLineShown;
    // Lets a test act between the tick's two waits for the lock (the panel is read in between).
    std::function<void()> onStatusRead;
    // Runs while the error box is shown: a real box runs an event loop until it is answered.
    std::function<void()> onError;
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
    // Connected, the block still being switched into service mode.
    void Enter()
    {
        control.LinkOpened();
        memory.State = 8;
        control.Tick();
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

// What earlier links left owed to the line's blocks is given back at the first tick in service
// mode, before the line is shown or the session logged, and the session comes up whatever could
// not be given back. A link whose entry found the service value in 0x0881 and nothing kept for the
// block says so as it comes up, and again at the leave's end.
TEST_F(LinkControlTest, WhatEarlierLinksLeftOwedIsGivenBackFirst)
{
    const TestSettingsRoot settings;
    ASSERT_TRUE(settings.IsValid());
    const auto owed = std::make_shared<TOwedLine>(QStringLiteral("COM1-1"));
    owed->OweLeave(OwedLeave(5, 38, 1234));

    for (const uint16_t read : {kServiceValue0881, uint16_t(0x1234)}) {
        host.lineShows = host.headers = 0;
        host.givenBeforeLineShown.clear();
        owed->Read0881(read, TMbLineStatus{});
        control.LinkOpened(owed);
        memory.State = 16;
        control.Tick();
        control.Tick();
        EXPECT_EQ(host.givenBeforeLineShown, std::vector<bool>{true}) << read;
        EXPECT_TRUE(control.SessionUp());
        EXPECT_EQ(host.lineShows, 2);
        EXPECT_EQ(host.headers, 1);
        const bool unknown = read == kServiceValue0881;
        EXPECT_EQ(host.takeMessages(), unknown ? Messages{MainTexts::ServiceValueFound({})} : Messages{}) << read;

        control.LeaveServiceMode();
        memory.State = 40;
        control.Tick();
        ExpectStopped();
        EXPECT_EQ(host.takeMessages(), unknown ? Messages{MainTexts::ServiceValueLeft} : Messages{}) << read;
    }
}

// Records another line made on a leading block of the same configuration are offered as the link
// comes up, before the give-back: No leaves them there (the block's own value stays unknown, and is
// said); Yes moves them here, where they are given back, and the leave writes back their 0x0881.
TEST_F(LinkControlTest, AnotherLinesRecordsOfTheSameConfigurationMoveOnlyOnTheUsersWord)
{
    const TestSettingsRoot settings;
    ASSERT_TRUE(settings.IsValid());
    TMbLineStatus status{};
    status.Types[5] = HostToWire(38);
    TOwedLine first(QStringLiteral("TCP-10.77.0.1"));
    first.Read0881(0x1234, status);
    first.OweLeave(OwedLeave(5, 38, 1234));

    for (const bool yes : {false, true}) {
        host.answer = yes;
        host.questions.clear();
        host.lineShows = 0;
        host.givenBeforeLineShown.clear();
        const auto owed = std::make_shared<TOwedLine>(QStringLiteral("COM1-1"));
        owed->Read0881(kServiceValue0881, status);
        const TOwedElsewhere kept{first.Line(), first.Owed0881(), first.Leaves()};
        control.LinkOpened(owed);
        memory.State = 16;
        control.Tick();
        EXPECT_EQ(host.questions, std::vector<QString>{MainTexts::SameConfigurationFound(kept)}) << yes;
        EXPECT_EQ(host.givenBeforeLineShown, yes ? std::vector<bool>{true} : std::vector<bool>{}) << yes;
        EXPECT_EQ(host.takeMessages(), yes ? Messages{} : Messages{MainTexts::ServiceValueFound({kept})}) << yes;
        EXPECT_EQ(owed->Leave0881(), yes ? 0x1234 : kServiceValue0881);
        EXPECT_EQ(first.Leaves().empty(), yes);
        control.StopLink();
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
    enum class Link { Idle, Entering, UserLeaving };
    struct Case {
        const char* name;
        bool timer;
        Link link;
        int priorCloses;  // requests made before, each refused
        int32_t errors;
        uint8_t exception;
        bool failWait;
        bool closes;
        int32_t closeState;
        int32_t state;  // of the record afterwards
    };
    const Case cases[] = {
        {"no link", false, Link::Idle, 0, 0, 0, false, true, 0, 16},
        {"healthy: leave first", true, Link::Idle, 0, 0, 0, false, false, 1, 32},
        {"second request waits", true, Link::Idle, 1, 0, 0, false, false, 2, 32},
        {"third request waits", true, Link::Idle, 2, 0, 0, false, false, 2, 32},
        // A link in error is not lost: the block may still take the leave.
        {"three errors: leave first", true, Link::Idle, 0, 3, 0, false, false, 1, 32},
        {"fifteen errors and an exception: leave first", true, Link::Idle, 0, 15, 1, false, false, 1, 32},
        {"an exception: leave first", true, Link::Idle, 0, 0, 1, false, false, 1, 32},
        {"entering: leave first", true, Link::Entering, 0, 0, 0, false, false, 1, 32},
        {"entering with errors: leave first", true, Link::Entering, 0, 5, 1, false, false, 1, 32},
        {"lost: closes at once", true, Link::Idle, 0, 16, 0, false, true, 3, 16},
        {"ended by its worker: closes at once", true, Link::Idle, 0, kErrorCountDead, 0, false, true, 3, 16},
        {"the user's leave is waited for", true, Link::UserLeaving, 0, 0, 0, false, false, 1, 32},
        {"cannot lock: refused, nothing changed", true, Link::Idle, 0, 3, 1, true, false, 0, 16},
    };
    for (const Case& c : cases) {
        Session s(semaphore);
        TMbSharedMemory& record = s.memory;
        TLinkControl& link = s.control;
        if (c.link == Link::Entering)
            s.Enter();
        else
            ASSERT_NO_FATAL_FAILURE(s.Connect());
        if (c.link == Link::UserLeaving) {
            ASSERT_TRUE(link.LeaveServiceMode());
        }
        for (int i = 0; i < c.priorCloses; ++i) ASSERT_FALSE(link.CloseQuery(true)) << c.name;
        record.ErrorCount = c.errors;
        record.ExceptionReply = c.exception;
        if (c.failWait) platform::failNextWait();
        EXPECT_EQ(link.CloseQuery(c.timer), c.closes) << c.name;
        EXPECT_EQ(link.CloseState(), c.closeState) << c.name;
        EXPECT_EQ(record.State, c.state) << c.name;
        EXPECT_EQ(record.Target, c.state == 32 ? 32 : 0) << c.name;
        // A close that asked the block to leave waits for the switch, as does one during the entry.
        EXPECT_EQ(link.ModeSwitch(), c.state != 16) << c.name;
        // The leave counts its own failures: those before it would give it up at the next tick.
        const bool left = c.state == 32 && c.link != Link::UserLeaving;
        EXPECT_EQ(record.ErrorCount, left ? 0 : c.errors) << c.name;
        EXPECT_EQ(record.ExceptionReply, left ? 0 : c.exception) << c.name;
        EXPECT_EQ(s.host.messages, c.failWait ? Messages{MainTexts::SemaphoreTimeout} : Messages{}) << c.name;
    }
}

TEST_F(LinkControlTest, ADeferredCloseClosesOnceTheLinkHasEnded)
{
    struct Case {
        const char* name;
        bool entering;     // the close came while the block was being switched into service mode
        int32_t inError;   // failed exchanges before the close, the last with an exception reply
        int32_t endState;  // 40, or a state the worker stays in
        int32_t errors;    // failed exchanges during the leave
        uint8_t exception;
        Messages messages;
        int32_t closeState;
    };
    const Case cases[] = {
        {"left", false, 0, 40, 0, 0, {}, 4},
        {"leave time-out", false, 0, 34, 0, 0, {MainTexts::LeaveTimeout}, 4},
        {"lost link", false, 0, 34, 16, 0, {MainTexts::LinkLost}, 1},
        {"entering, left", true, 0, 40, 0, 0, {}, 4},
        // The worker writes its entry steps over the request: the leave's time-out still ends it.
        {"entering, the entry goes on", true, 0, 10, 0, 0, {MainTexts::LeaveTimeout}, 4},
        // A link in error: the block takes the leave once it answers, or the box says that it
        // may still be in service mode.
        {"in error, left", false, 5, 40, 0, 0, {}, 4},
        {"in error, no answer: leave time-out", false, 5, 34, 5, 0, {MainTexts::LeaveTimeout}, 4},
        {"in error, refused: switch failure", false, 5, 34, 4, 1, {MainTexts::SwitchFailure}, 1},
    };
    for (const Case& c : cases) {
        Session s(semaphore);
        if (c.entering)
            s.Enter();
        else
            ASSERT_NO_FATAL_FAILURE(s.Connect());
        s.memory.ErrorCount = c.inError;
        s.memory.ExceptionReply = c.inError > 0;
        ASSERT_FALSE(s.control.CloseQuery(true)) << c.name;
        for (int i = 0; i < 30 && s.host.timer; ++i) {
            s.memory.State = c.endState;
            s.memory.ErrorCount = c.errors;
            s.memory.ExceptionReply = c.exception;
            s.control.Tick();
        }
        EXPECT_EQ(s.host.takeMessages(), c.messages) << c.name;
        EXPECT_EQ(s.host.closes, 1) << c.name;
        EXPECT_EQ(s.control.CloseState(), c.closeState) << c.name;
        // The window's close again: the timer has stopped, so it closes.
        EXPECT_TRUE(s.control.CloseQuery(s.host.timer)) << c.name;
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
            if (onPause) onPause();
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
    // rtuTimeUnit: the serial worker's; it waits four of them for an answer.
    void Open(int32_t rtuTimeUnit = kRtuTimeUnit)
    {
        MbSharedMemory.State = 0;
        MbSharedMemory.Target = 0;
        if (GetParam() == Link::Rtu) {
            ASSERT_TRUE(ComHandle.open(pty.devicePath()));
            ASSERT_TRUE(ComHandle.configure(38400, 1));
            ComThread = new Tthread_com(1, rtuTimeUnit, fastSleep);
            ComLinkOpen = true;
        } else {
            TcpLinkOpen = true;
            TcpThread = new Tthread_tcp("127.0.0.1", replyTimeout, proxy ? proxy->port() : tcp.port(), fastSleep);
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
    // Ticks as the timer would until the next tick is the one whose time has run out.
    void TickUntilLastBefore(int32_t timeout)
    {
        while (control->Elapsed() + TLinkControl::kTimerInterval < timeout) control->Tick();
    }
    static bool WorkerGone() { return !ComThread && !TcpThread; }
    // The block as it works on its own: working mode, its own 0x0881.
    void ResetBlock()
    {
        line.setReg(0x0880, 6);
        line.setReg(0x0885, 6);
        line.setReg(0x0881, 0x1234);
    }

    // The bus lock taken by the test as a driver takes it: the worker waits before its next
    // cycle. Let go at the latest when the case ends, so that the worker can be ended.
    class BusHeld {
    public:
        explicit BusHeld(platform::NamedMutex& m) : mutex_(m)
        {
            EXPECT_EQ(mutex_.wait(), platform::WaitResult::Signaled);
        }
        ~BusHeld() { Release(); }
        void Release()
        {
            if (std::exchange(held_, false)) mutex_.release();
        }

    private:
        platform::NamedMutex& mutex_;
        bool held_ = true;
    };

    FakeHost host;
    std::vector<int> pauses;
    // Runs in each pause while a worker ends, where the window handles its events.
    std::function<void()> onPause;
    std::unique_ptr<TLinkControl> control;
    // Between the TCP worker and the simulator when a test puts it there.
    std::unique_ptr<linktest::AnswerProxy> proxy;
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

// The program gives the link up: the worker has ended before the box says so, and nothing
// reaches the block while the box is shown (a real box runs an event loop until answered).
// The box here stays until the worker is gone or the block has had enough requests to be
// taken through the whole entry, and a block that was only late answers from then on.
TEST_P(LinkControlWorkers, AGivenUpLinkSendsNothingMoreOnceTheBoxIsShown)
{
    // More requests than the entry into service mode needs.
    constexpr size_t kBehindBox = 8;
    struct Case {
        const char* name;
        std::function<void()> giveUp;  // from a fresh link to the tick that gives it up
        const QString& message;
        bool entryOnly;  // the block was never switched: working mode, its own 0x0881
    };
    const Case cases[] = {
        {"late block",
         [&] {
             replyTimeout = kSilencedReplyTimeout;
             responder.silenceNext(1000000);
             ASSERT_NO_FATAL_FAILURE(Open());
             ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
         },
         MainTexts::CannotConnect, true},
        {"lost in service mode",
         [&] {
             replyTimeout = kSilencedReplyTimeout;
             ASSERT_NO_FATAL_FAILURE(Open());
             ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
             responder.silenceNext(1000000);
             ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
         },
         MainTexts::LinkLost, false},
        {"exception answers while switching",
         [&] {
             responder.exceptionNext(1000000);
             ASSERT_NO_FATAL_FAILURE(Open());
             ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
         },
         MainTexts::SwitchFailure, true},
        {"entry time-out",
         [&] {
             control->UseRtuTimeUnit(0);
             BusHeld bus(*mutex);
             ASSERT_NO_FATAL_FAILURE(Open());
             TickUntilLastBefore(control->EnterTimeout());
             bus.Release();
             control->Tick();
         },
         MainTexts::EnterTimeout, true},
        {"leave time-out",
         [&] {
             ASSERT_NO_FATAL_FAILURE(Open());
             ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
             control->UseRtuTimeUnit(0);
             BusHeld bus(*mutex);
             control->LeaveServiceMode();
             TickUntilLastBefore(control->LeaveTimeout());
             bus.Release();
             control->Tick();
         },
         MainTexts::LeaveTimeout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replyTimeout = Tthread_tcp::kReplyTimeout;
        control->UseRtuTimeUnit(100000);
        responder.silenceNext(0);
        responder.exceptionNext(0);
        ResetBlock();
        size_t atBox = 0;
        bool goneAtBox = false;
        host.onError = [&] {
            atBox = responder.requestCount();
            goneAtBox = WorkerGone();
            responder.silenceNext(0);
            waitUntil([&] { return WorkerGone() || responder.requestCount() >= atBox + kBehindBox; });
        };
        c.giveUp();
        host.onError = nullptr;
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(host.takeMessages(), Messages{c.message});
        EXPECT_TRUE(goneAtBox);
        // At most the request that was on the wire when the link was given up, still on its way
        // to the block when the box came.
        EXPECT_LE(responder.requestCount(), atBox + 1);
        EXPECT_FALSE(host.timer);
        EXPECT_TRUE(WorkerGone());
        if (c.entryOnly) {
            EXPECT_EQ(line.reg(0x0880), 6);
            EXPECT_EQ(line.reg(0x0881), 0x1234);
        }
    }
}

// The window answers while a lost link's worker ends: a close asked then waits for the link's
// end, after the box, rather than closing the window under it.
TEST_P(LinkControlWorkers, ACloseWhileTheWorkerEndsClosesTheWindowAfterTheBox)
{
    replyTimeout = kSilencedReplyTimeout;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
    responder.silenceNext(1000000);
    int asked = 0;
    onPause = [&] {
        if (asked++ > 0) return;
        EXPECT_TRUE(control->LinkEnding());
        EXPECT_FALSE(control->CloseQuery(false));
    };
    int closesAtBox = -1;
    host.onError = [&] {
        closesAtBox = host.closes;
        // A close asked while the box is up waits as well.
        EXPECT_FALSE(control->CloseQuery(false));
    };
    ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
    onPause = nullptr;
    host.onError = nullptr;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(host.takeMessages(), Messages{MainTexts::LinkLost});
    EXPECT_EQ(closesAtBox, 0);
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(control->LinkEnding());
    EXPECT_TRUE(WorkerGone());
}

// A leave asked at any moment of the entry into service mode ends with the block in working
// mode and with its own 0x0881: restored when it was read in this link, else never written.
// The worker's request of that moment is held at the block while the test asks for the leave.
namespace {

struct LeaveMoment {
    const char* name;
    Pdu at;         // the request held; none: the leave comes before the worker's first exchange
    bool answered;  // the held request is answered: the worker writes its next step over the
                    // leave, and the request of that step goes unanswered
    bool beforeRead;
};

// Shared with the block's thread, which waits in it while a request is held.
class HeldRequests {
public:
    HeldRequests(Pdu at, bool answered) : at_(std::move(at)), answered_(answered) {}

    // The request hook: the moment's request is held, and after it, when it is answered, the
    // one that follows. Whether the request gets its answer.
    bool OnRequest(const Pdu& pdu)
    {
        std::unique_lock lock(mutex_);
        const bool hold = (held_ == 0 && pdu == at_) || (held_ == 1 && answered_);
        if (!hold || ended_) return true;
        const int mine = ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return letGo_ >= mine || ended_; });
        return mine == 1 && answered_;
    }
    int Held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void LetGo()
    {
        std::lock_guard lock(mutex_);
        ++letGo_;
        changed_.notify_all();
    }
    void End()
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

private:
    const Pdu at_;
    const bool answered_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    int letGo_ = 0;
    bool ended_ = false;
};

} // namespace

TEST_P(LinkControlWorkers, ALeaveLeavesTheBlockInWorkingModeWithItsOwn0881)
{
    // The worker waits this long for an answer the test holds (over RTU four time units).
    constexpr int32_t kHeldAnswerWaitMs = 400;
    const Pdu lineStatus = readPdu(0x08A4, 85);
    const Pdu read0881 = readPdu(0x0881, 1);
    const LeaveMoment moments[] = {
        {"start pause", {}, false, true},
        {"line status read unanswered", lineStatus, false, true},
        {"position status read unanswered", readPdu(0x088C, 8), false, true},
        {"0x0881 read unanswered", read0881, false, true},
        {"0x0881 written, unanswered", writePdu(0x0881, {kServiceValue0881}), false, false},
        {"service mode written, unanswered", writePdu(0x0880, {7}), false, false},
        {"mode echo unanswered", readPdu(0x0885, 1), false, false},
        {"first heartbeat unanswered", readPdu(0, 0), false, false},
        {"line status read written over", lineStatus, true, true},
        {"0x0881 read written over", read0881, true, false},
    };
    replyTimeout = kHeldAnswerWaitMs;
    for (const LeaveMoment& m : moments) {
        SCOPED_TRACE(m.name);
        ResetBlock();
        responder.takeLog();
        const auto held = std::make_shared<HeldRequests>(m.at, m.answered);
        responder.onRequest([held](const Pdu& pdu) { return held->OnRequest(pdu); });
        struct EndHolds {
            HeldRequests& held;
            zelksim::Responder& responder;
            ~EndHolds()
            {
                held.End();
                responder.onRequest({});
            }
        } endHolds{*held, responder};

        if (m.at.empty()) {
            // The worker waits for the bus lock before its first exchange.
            BusHeld bus(*mutex);
            ASSERT_NO_FATAL_FAILURE(Open(kHeldAnswerWaitMs / 4));
            control->LeaveServiceMode();
        } else {
            ASSERT_NO_FATAL_FAILURE(Open(kHeldAnswerWaitMs / 4));
            ASSERT_TRUE(TickUntil([&] { return held->Held() == 1; }));
            control->LeaveServiceMode();
            held->LetGo();
            if (m.answered) {
                // The worker has written its next step over the leave and sent its request;
                // the tick asks again.
                ASSERT_TRUE(waitUntil([&] { return held->Held() == 2; }));
                control->Tick();
                held->LetGo();
            }
        }
        ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
        EXPECT_EQ(host.takeMessages(), Messages{});
        EXPECT_TRUE(WorkerGone());
        EXPECT_EQ(line.reg(0x0880), 6);
        EXPECT_EQ(line.reg(0x0881), 0x1234);
        if (m.beforeRead) {
            const std::vector<Pdu> log = responder.takeLog();
            const auto writes0881 = [](const Pdu& p) {
                return p.size() > 2 && p[0] == 16 && p[1] == 0x08 && p[2] == 0x81;
            };
            EXPECT_EQ(std::count_if(log.begin(), log.end(), writes0881), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkControlWorkers, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// A device stack that holds back small segments: one answer comes only after its exchange has
// given up on it, and each of the next ones only with the worker's following request (or after
// a pause). Every exchange still takes its own answer: the link stays up, and the leave puts
// the block back in working mode with its own 0x0881.
using LinkControlTcpWorker = LinkControlWorkers;

TEST_P(LinkControlTcpWorker, AnswersLaggingBehindTheirRequestsKeepTheLinkUp)
{
    // Far more than the failures in a row that end a link.
    constexpr int kLagging = 40;
    proxy = std::make_unique<linktest::AnswerProxy>(tcp.port());
    ASSERT_NE(proxy->port(), 0);
    ResetBlock();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(TickUntil([&] { return control->SessionUp(); }));
    select(2);
    setTarget(48);
    ASSERT_TRUE(TickUntil([&] { return host.valueShows > 0; }));

    std::vector<linktest::AnswerShape> shapes{linktest::AnswerShape::Late};
    shapes.insert(shapes.end(), kLagging, linktest::AnswerShape::Lagging);
    proxy->shape(shapes);
    ASSERT_TRUE(TickUntil([&] { return proxy->shaped() || !host.timer; }));
    EXPECT_EQ(host.messages, Messages{});
    EXPECT_TRUE(control->SessionUp());

    control->LeaveServiceMode();
    ASSERT_TRUE(TickUntil([&] { return !host.timer; }));
    EXPECT_EQ(host.messages, Messages{});
    EXPECT_TRUE(WorkerGone());
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0881), 0x1234);
}

INSTANTIATE_TEST_SUITE_P(Tcp, LinkControlTcpWorker, ::testing::Values(Link::Tcp), linkName);
