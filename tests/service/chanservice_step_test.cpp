// The drivers' common step: what it writes, how long it waits, what it shows and how it
// gives up, first against the exchange record with the "worker" moved by the request
// itself, then against a running worker and the simulated line.
#include "app/service/chanservice_step.h"
#include "app/service/driver_poll.h"
#include "tests/link/worker_fixture.h"
#include "tests/service/chanlink_recorder.h"
#include "tests/service/reader_lock.h"

#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace service;

namespace {

constexpr int32_t kTimerInterval = 300;

TEST(StepDeadline, ScalesWithTheTimeUnitWithoutWrapping)
{
    struct Case {
        int32_t timeUnit;
        int64_t k, c, expected;
    };
    const Case cases[] = {
        // With room for two failed exchanges over RTU: 24 time units.
        {20, 18, 4201, 300 + 42 * 20 + 4201},
        {214, 63, 200, 300 + 87 * 214 + 200},
        // A time unit as large as it can be still gives a deadline, not a negative one.
        {std::numeric_limits<int32_t>::max(), 63, 200, 300 + 87LL * std::numeric_limits<int32_t>::max() + 200},
        {2, std::numeric_limits<int64_t>::max(), 200, std::numeric_limits<int64_t>::max()},
        {3, std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::max(),
         std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        TChanLink link;
        link.TimeUnit = c.timeUnit;
        link.TimerInterval = kTimerInterval;
        EXPECT_EQ(StepDeadline(link, c.k, c.c), c.expected) << c.timeUnit << " " << c.k;
    }
}

TEST(UnknownStateText, ShowsTheStateInAtLeastTwoUpperCaseHexDigits)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0x0A, "Неизвестно! (0x0A)"}, {5, "Неизвестно! (0x05)"}, {0xB3, "Неизвестно! (0xB3)"},
        {0x1FF, "Неизвестно! (0x1FF)"}, {-1, "Неизвестно! (0xFFFFFFFF)"}};
    for (const auto& [state, text] : cases)
        EXPECT_EQ(UnknownStateText(state).toStdString(), text);
}

using ChanStepTest = ExchangeFixture;

// One step with no worker: the request writes the target and plays the worker's answer.
struct ScriptCase {
    const char* name;
    int32_t errorCount;
    uint8_t exceptionReply;
    bool linkCheck;
    int32_t stateAfterRequest;  // what the "worker" shows from the request on
    int32_t errorCountAfterRequest;
    int64_t deadline;
    int expectedResult;
    std::vector<std::string> expectedStatuses;
    bool targetWritten;
    int32_t expectedState, expectedTarget;
};

TEST_F(ChanStepTest, Script)
{
    const std::string status = "Запись праметров канала";
    const std::string unknown = "Неизвестно! (0x0A)";
    const ScriptCase cases[] = {
        {"awaited at the first poll", 0, 0, true, 112, 0, 1000, kChanDone, {}, true, 112, 96},
        {"the second awaited state ends it too", 0, 0, true, 113, 0, 1000, kChanDone, {}, true, 113, 96},
        {"three failures are still healthy", 3, 0, true, 112, 3, 1000, kChanDone, {}, true, 112, 96},
        {"link check: failures", 4, 0, true, 112, 4, 1000, kChanLinkFailed, {}, false, 0, 0},
        {"link check: exception reply", 0, 1, true, 112, 0, 1000, kChanLinkFailed, {}, false, 0, 0},
        {"no link check: the poll sees the failures", 4, 0, false, 112, 4, 1000, kChanLinkFailed, {}, true, 112, 96},
        {"failures while polling", 0, 0, true, 100, 4, 1000, kChanLinkFailed, {}, true, 100, 96},
        // The deadline counts polls: 250 ms allows three of them, 100 ms two, 0 one.
        {"unknown state until the deadline", 0, 0, true, 0x0A, 0, 250, kChanStopped, {unknown, unknown, unknown},
         true, 48, 48},
        {"expected state shows the step", 0, 0, true, 100, 0, 100, kChanStopped, {status, status}, true, 48, 48},
        {"the status poll shows the step", 0, 0, true, 240, 0, 0, kChanStopped, {status}, true, 48, 48},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        MbSharedMemory.ErrorCount = c.errorCount;
        MbSharedMemory.ExceptionReply = c.exceptionReply;
        recorder.clear();
        int done = 0;
        TChanStep step;
        step.LinkCheck = c.linkCheck;
        step.Request = [&](TMbSharedMemory& m) {
            m.Target = 96;
            m.State = c.stateAfterRequest;
            m.ErrorCount = c.errorCountAfterRequest;
        };
        step.Deadline = c.deadline;
        step.Awaited = 112;
        step.AwaitedToo = 113;
        step.Expected = {96, 97, 98, 100};
        step.StatusText = QString::fromStdString(status);
        step.TimeoutText = QStringLiteral("Таймаут записи коэффициентов в блок.");
        step.Done = [&](const TMbSharedMemory& m) { done += m.State == 112 || m.State == 113; };

        EXPECT_EQ(RunChanStep(link(), step), c.expectedResult);
        EXPECT_EQ(recorder.statuses, c.expectedStatuses);
        EXPECT_EQ(done, c.expectedResult == kChanDone ? 1 : 0);
        const std::vector<std::string> timeout{step.TimeoutText.toStdString()};
        EXPECT_EQ(recorder.errors, c.expectedResult == kChanStopped ? timeout : std::vector<std::string>{});
        if (c.targetWritten) {
            EXPECT_EQ(MbSharedMemory.State, c.expectedState);
            EXPECT_EQ(MbSharedMemory.Target, c.expectedTarget);
        } else {
            EXPECT_EQ(MbSharedMemory.Target, 0) << "nothing is requested of an unhealthy link";
        }
        // The lock is free again whatever the outcome.
        EXPECT_EQ(semaphore->wait(0), platform::WaitResult::Signaled);
        semaphore->release();
    }
}

TEST_F(ChanStepTest, AFailedLockEndsTheStepAtOnce)
{
    for (const bool whilePolling : {false, true}) {
        SCOPED_TRACE(whilePolling ? "while polling" : "at the request");
        MbSharedMemory = {};
        recorder.clear();
        TChanStep step;
        step.Request = [&](TMbSharedMemory& m) {
            m.Target = 176;
            if (whilePolling)
                platform::failNextWait();
        };
        step.Deadline = 1000;
        step.Awaited = 165;
        if (!whilePolling)
            platform::failNextWait();
        EXPECT_EQ(RunChanStep(link(), step), kChanLockFailed);
        EXPECT_EQ(MbSharedMemory.Target, whilePolling ? 176 : 0);
        EXPECT_TRUE(recorder.errors.empty());
        EXPECT_EQ(MbSharedMemory.State, 0) << "a failed lock does not force block polling";
    }
}

TEST_F(ChanStepTest, AStateTheWorkerMustLeaveFirst)
{
    struct Case {
        const char* name;
        int32_t stateAfterRequest;
        int expected;
    };
    const Case cases[] = {
        {"left: the polls follow", 165, kChanDone},
        {"never left: a time-out without a single poll", 169, kChanStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        recorder.clear();
        TChanStep step;
        step.Request = [&](TMbSharedMemory& m) {
            m.Target = 163;
            m.State = c.stateAfterRequest;
        };
        step.LeaveState = 169;
        step.Deadline = 1000;  // no more than the 200 checks
        step.Awaited = 165;
        step.Expected = {163, 164};
        step.StatusText = QStringLiteral("Выбор канала");
        step.TimeoutText = QStringLiteral("Таймаут");
        EXPECT_EQ(RunChanStep(link(), step), c.expected);
        EXPECT_TRUE(recorder.statuses.empty());
        if (c.expected == kChanStopped) {
            EXPECT_EQ(recorder.errors, std::vector<std::string>{"Таймаут"});
            EXPECT_EQ(MbSharedMemory.State, 48);
            EXPECT_EQ(MbSharedMemory.Target, 48);
        }
    }
}

// One cycle of a slow worker outlasts 200 checks of the state before: where the step's deadline
// has room for more checks, the step waits for them and goes on.
TEST_F(ChanStepTest, ASlowWorkerLeavesTheStateBeforeWithinTheDeadline)
{
    MbSharedMemory = {};
    TChanStep step;
    step.Request = [](TMbSharedMemory& m) {
        m.Target = 163;
        m.State = 169;
    };
    step.LeaveState = 169;
    step.Deadline = 2000;  // room for 400 checks
    step.Awaited = 165;
    step.Expected = {163, 164};
    // The worker moves at the step's looks: the request is the first, the checks follow.
    ReaderLock looks(semaphore);
    TChanLink l = link();
    l.Semaphore = &looks;
    std::thread worker = looks.TurnEachLook([](int look) {
        if (look == 300)
            MbSharedMemory.State = 165;
    });
    EXPECT_EQ(RunChanStep(l, step), kChanDone);
    looks.Stop();
    worker.join();
    EXPECT_TRUE(recorder.errors.empty());
}

// A time-out once the block may have been sent an entry command: the block's leave is forced on
// the worker first, awaited no longer than its own deadline and never reported by itself, then
// block polling, and only then the message. The "worker" moves when the leave shows its status.
TEST_F(ChanStepTest, ATimeOutWritesTheBlocksLeaveFirst)
{
    const std::string writing = "Запись коэффициентов";
    const std::string restore = "Восстановление рабочего режима блока";
    struct Case {
        const char* name;
        bool entry;  // the step is the entry, and no worker has taken its target
        std::function<void(TMbSharedMemory&)> worker;
        std::vector<std::string> statuses;
    };
    const Case cases[] = {
        {"the leave written", false, [](TMbSharedMemory& m) { m.State = 84; }, {writing, restore}},
        // The deadline of 200 ms allows three polls.
        {"the leave never answered", false, [](TMbSharedMemory&) {}, {writing, restore, restore, restore}},
        {"the link failing meanwhile", false, [](TMbSharedMemory& m) { m.ErrorCount = 4; }, {writing, restore}},
        {"an entry the worker never took", true, [](TMbSharedMemory&) {}, {writing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        recorder.clear();
        TChanLink l = link();
        l.ShowStatus = [&](const QString& text) {
            recorder.statuses.push_back(text.toStdString());
            if (text.toStdString() != restore)
                return;
            // The leave is what the worker runs.
            EXPECT_EQ(MbSharedMemory.Target, 80);
            c.worker(MbSharedMemory);
        };
        l.ShowError = [&](const QString& text) {
            recorder.errors.push_back(text.toStdString());
            EXPECT_EQ(recorder.statuses, c.statuses) << "the message comes before the leave";
            EXPECT_EQ(MbSharedMemory.Target, 48) << "the message comes before the worker polls the block";
        };
        TChanStep step;
        step.Request = [](TMbSharedMemory& m) {
            m.Target = 96;
            m.State = 100;  // an echo that never comes
        };
        step.Deadline = 0;
        step.Awaited = 112;
        step.Expected = {96, 98, 100};
        step.StatusText = QString::fromStdString(writing);
        step.TimeoutText = QStringLiteral("Таймаут записи коэффициентов в блок.");
        step.BlockLeave = TChanLeave{80, 84, 200, {}};
        step.Entry = c.entry;
        EXPECT_EQ(RunChanStep(l, step), kChanStopped);
        EXPECT_EQ(recorder.statuses, c.statuses);
        EXPECT_EQ(recorder.errors, std::vector<std::string>{step.TimeoutText.toStdString()});
        EXPECT_EQ(MbSharedMemory.State, 48);
        EXPECT_EQ(MbSharedMemory.Target, 48);
    }
}

// A watchdog of the window allows a poll its deadline, and no more than a moment to anything
// else: the window is marked polling while the step polls, and no longer once its time-out
// message is up (a box that turns the event loop, however long it waits).
TEST_F(ChanStepTest, MarkedPollingWhileItPollsOnly)
{
    struct Case {
        const char* name;
        int32_t leaveState;  // the previous step's state, which the worker never leaves here
        size_t polls;        // polls that showed the status
    };
    const Case cases[] = {{"the awaited state never comes", -1, 3}, {"the previous state is never left", 169, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        std::vector<bool> atStatus, atError;
        TChanLink l = link();
        l.ShowStatus = [&](const QString&) { atStatus.push_back(DriverPolling()); };
        l.ShowError = [&](const QString&) { atError.push_back(DriverPolling()); };
        TChanStep step;
        step.Request = [](TMbSharedMemory& m) { m.State = 169; };
        step.LeaveState = c.leaveState;
        step.Deadline = 200;
        step.Awaited = 165;
        EXPECT_FALSE(DriverPolling());
        EXPECT_EQ(RunChanStep(l, step), kChanStopped);
        EXPECT_EQ(atError, std::vector<bool>{false});
        EXPECT_EQ(atStatus, std::vector<bool>(c.polls, true));
        EXPECT_FALSE(DriverPolling());
    }
}

// At the end state of a write the worker may answer a new write first with its position-status
// poll, come back to that end state and only then take the target: the step ends at the end of
// the write it asked for, not at the state the poll resumed.
TEST_F(ChanStepTest, TheStatusPollDoesNotLeaveTheStateBefore)
{
    enum Phase { StatusPoll, Resumed, Writing };
    Phase phase = StatusPoll;
    MbSharedMemory = {};
    TChanStep step;
    step.Request = [](TMbSharedMemory& m) {
        m.Target = 97;
        m.State = 240;
    };
    step.LeaveState = 112;
    step.Deadline = 100000;
    step.Awaited = 112;
    step.Expected = {96, 97, 98, 100};
    int endedIn = -1;
    step.Done = [&](const TMbSharedMemory&) { endedIn = phase; };
    // The worker moves at the step's looks: the request (1) and a first look at the poll's state
    // (2), two looks at the state the poll resumed (3, 4), then the write under way, seen by the
    // last check of the state before (5) and by the first poll of the step (6), and its end.
    ReaderLock looks(semaphore);
    TChanLink l = link();
    l.Semaphore = &looks;
    std::thread worker = looks.TurnEachLook([&](int look) {
        if (look == 2) {
            MbSharedMemory.State = 112;
            phase = Resumed;
        } else if (look == 4) {
            MbSharedMemory.State = 96;
            phase = Writing;
        } else if (look == 6) {
            MbSharedMemory.State = 112;
        }
    });
    EXPECT_EQ(RunChanStep(l, step), kChanDone);
    looks.Stop();
    worker.join();
    EXPECT_EQ(endedIn, Writing);
}

// The worker takes a new target only at the answer step of a state that waits for one: a poll
// can still find it there on a loaded machine, or in the status poll and the state it resumes.
// Once it has shown a state of the step, a waiting state is not the step's any more.
TEST_F(ChanStepTest, TheWorkerNotYetAtTheRequestShowsTheStep)
{
    const std::string status = "Чтение конфигурации и переход в режим калибровки";
    struct Case {
        const char* name;
        std::vector<int32_t> states;  // what the polls find, one each; the last one is awaited
        std::vector<std::string> statuses;
    };
    const Case cases[] = {
        {"idle, the status poll and idle again", {16, 240, 16, 176, 178, 165}, {status, status, status, status, status}},
        {"block polling from its start", {48, 35, 52, 240, 52, 54, 177, 165}, std::vector<std::string>(7, status)},
        {"the end state of a write before", {112, 240, 112, 176, 165}, {status, status, status, status}},
        {"idle after the step's own state", {176, 16, 165}, {status, "Неизвестно! (0x10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        recorder.clear();
        TChanLink l = link();
        size_t poll = 0;
        l.ShowStatus = [&](const QString& text) {
            recorder.statuses.push_back(text.toStdString());
            MbSharedMemory.State = c.states.at(++poll);  // the worker moves on before the next poll
        };
        TChanStep step;
        step.Request = [&](TMbSharedMemory& m) {
            m.Target = 176;
            m.State = c.states.front();
        };
        step.Deadline = 100000;
        step.Awaited = 165;
        step.Expected = {176, 177, 178, 179, 180};
        step.StatusText = QString::fromStdString(status);
        step.TimeoutText = QStringLiteral("Таймаут");
        EXPECT_EQ(RunChanStep(l, step), kChanDone);
        EXPECT_EQ(recorder.statuses, c.statuses);
    }
}

// Against the real worker: parameter mode of a KHT-7 block, then a step that times out.
class ChanStepWorkerTest : public WorkerFixture {
protected:
    static constexpr int kKht7 = 2;  // position in the default line
};

TEST_P(ChanStepWorkerTest, ParameterModeThenATimeOutSendsTheWorkerBackToBlockPolling)
{
    enterService();
    select(kKht7, 1);
    ChanLinkRecorder r;
    const TChanLink link = r.link(semaphore.get(), mutex.get(), timeUnit());

    TChanStep enter;
    enter.LinkCheck = true;
    enter.Request = [](TMbSharedMemory& m) { m.Target = 176; };
    enter.Deadline = StepDeadline(link, 18, 4201);
    enter.Awaited = 165;
    enter.Expected = {176, 177, 178, 179, 180};
    enter.StatusText = QStringLiteral("Чтение конфигурации и переход в режим калибровки");
    enter.TimeoutText = QStringLiteral("Таймаут установки режима настройки блока.");
    bool sawParameters = false;
    enter.Done = [&](const TMbSharedMemory& m) {
        // The block answers the selection with its echo at I+6 and I+7 in the image.
        const uint16_t inStart = line.layout(kKht7).inStart;
        sawParameters = WireToHost(m.Regs[inStart + 7]) != 0;
    };
    ASSERT_EQ(RunChanStep(link, enter), kChanDone);
    EXPECT_TRUE(sawParameters);
    for (const std::string& s : r.statuses)
        EXPECT_EQ(s, enter.StatusText.toStdString());

    // The worker stays in 165 while nothing else is asked: a step awaiting another state
    // times out, and the worker polls the block's areas again.
    TChanStep stuck;
    stuck.Request = [](TMbSharedMemory&) {};
    stuck.Deadline = 300;
    stuck.Awaited = 112;
    stuck.Expected = {165};
    stuck.StatusText = QStringLiteral("Запись праметров канала");
    stuck.TimeoutText = QStringLiteral("Таймаут записи коэффициентов в блок.");
    EXPECT_EQ(RunChanStep(link, stuck), kChanStopped);
    EXPECT_EQ(r.errors, std::vector<std::string>{stuck.TimeoutText.toStdString()});
    ASSERT_TRUE(waitUntil([&] { return state() == 52 || state() == 54; }));
    responder.takeLog();
    ASSERT_TRUE(waitForRequests(4));
    const zelksim::SlotLayout l = line.layout(kKht7);
    const std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    EXPECT_NE(std::find(log.begin(), log.end(), readPdu(l.inStart, l.inCount)), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), readPdu(l.outStart, l.outCount)), log.end());
    EXPECT_EQ(shared([](TMbSharedMemory& m) { return m.Target; }), 48);
}

INSTANTIATE_TEST_SUITE_P(Links, ChanStepWorkerTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
