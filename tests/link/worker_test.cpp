// The link worker's line sequences over both transports against the simulator.
#include "tests/link/worker_fixture.h"
#include "tests/settings_root.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using WorkerTest = WorkerFixture;

TEST_P(WorkerTest, EntrySendsTheSpecifiedRequestsInOrderThenIdles)
{
    startWorker();
    ASSERT_TRUE(waitForState(16));
    EXPECT_EQ(LineStatusRead.load(), 1);
    const std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    const std::vector<Pdu> entry = {
        readPdu(0x08A4, 85), readPdu(0x088C, 8), readPdu(0x0881, 1), writePdu(0x0881, {50}),
        writePdu(0x0880, {7}), readPdu(0x0885, 1), readPdu(0, 0),
    };
    ASSERT_GE(log.size(), entry.size());
    EXPECT_EQ(std::vector<Pdu>(log.begin(), log.begin() + 7), entry);
    EXPECT_EQ(line.reg(0x0880), 7);
    EXPECT_EQ(line.reg(0x0881), 50);
    shared([&](TMbSharedMemory& m) {
        EXPECT_EQ(WireToHost(m.LineStatus.Types[5]), 38);
        EXPECT_EQ(WireToHost(m.LineStatus.Slots[5].InStart), line.layout(5).inStart);
    });
    // The link is sound once the entry is done. An exchange a loaded machine failed on the way is
    // cleared over RTU only by the second good answer after it, which may be the idle state's.
    EXPECT_TRUE(waitUntil([&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount; }) == 0; }));
}

TEST_P(WorkerTest, LeavingRestores0881AsItWasAndEndsInWorkingMode)
{
    line.setReg(0x0881, 0x1234);
    enterService();
    setStateAndTarget(32);
    ASSERT_TRUE(waitForState(40));
    EXPECT_EQ(line.reg(0x0881), 0x1234);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0885), 6);
    // 40 is final: heartbeats until the worker is stopped.
    responder.takeLog();
    ASSERT_TRUE(waitForRequests(3));
    for (const Pdu& p : responder.takeLog())
        EXPECT_EQ(p, readPdu(0, 0));
    EXPECT_EQ(state(), 40);
}

// The block's own 0x0881 is kept with the program, for the line, before the service value goes
// out, and until a leave has written it back: a link that ends without its leave leaves it to the
// next link on that line, or on another line whose records the user moved there (only another
// line of the same configuration offers them), never on its own.
TEST_P(WorkerTest, TheBlocksOwn0881IsKeptForItsLineUntilALeaveWritesItBack)
{
    const TestSettingsRoot settings;
    ASSERT_TRUE(settings.IsValid());
    // Nothing of the test's runs on once its settings are gone.
    const auto stop = qScopeGuard([this] {
        stopWorker();
        responder.onRequest({});
    });
    const QString lineA = QStringLiteral("A"), lineB = QStringLiteral("B");
    line.setReg(0x0881, 0x1234);
    // What line A keeps when the service value reaches the block (-1: nothing).
    const auto keptAtServiceValue = std::make_shared<std::atomic<int>>(-2);
    responder.onRequest([keptAtServiceValue, lineA](const Pdu& pdu) {
        if (pdu == writePdu(0x0881, {50}))
            keptAtServiceValue->store(TOwedLine(lineA).Owed0881().value_or(-1));
        return true;
    });
    const auto link = [&](const QString& on, bool leave, const std::function<void()>& inService = {}) {
        shared([](TMbSharedMemory& m) { m.State = m.Target = 0; });
        owed = std::make_shared<TOwedLine>(on);
        ASSERT_NO_FATAL_FAILURE(enterService());
        if (inService) inService();
        if (leave) {
            setStateAndTarget(32);
            ASSERT_TRUE(waitForState(40));
        }
        stopWorker();
    };
    const zelksim::LineTypes types = zelksim::Line::defaultTypes();
    zelksim::LineTypes otherTypes = types;
    otherTypes[15] = otherTypes[15] ? 0 : otherTypes[1];

    ASSERT_NO_FATAL_FAILURE(link(lineA, false));
    EXPECT_EQ(keptAtServiceValue->load(), 0x1234);
    EXPECT_EQ(line.reg(0x0881), 50);
    EXPECT_FALSE(owed->OwnValueUnknown());

    line.configure(zelksim::Line::statusOf(otherTypes));
    ASSERT_NO_FATAL_FAILURE(link(lineB, true));
    EXPECT_EQ(line.reg(0x0881), 50);
    EXPECT_TRUE(owed->OwnValueUnknown());
    EXPECT_EQ(TOwedLine(lineA).Owed0881(), 0x1234);

    // The same configuration: line A's records are offered, and stay where they are.
    line.configure(zelksim::Line::statusOf(types));
    ASSERT_NO_FATAL_FAILURE(link(lineB, true, [&] { EXPECT_EQ(owed->SameConfiguration().size(), 1u); }));
    EXPECT_EQ(line.reg(0x0881), 50);
    EXPECT_EQ(TOwedLine(lineA).Owed0881(), 0x1234);

    // Moved on the user's word while the link is in service mode: the leave writes them back.
    ASSERT_NO_FATAL_FAILURE(link(lineB, true, [&] { owed->MoveHere(lineA); }));
    EXPECT_EQ(line.reg(0x0881), 0x1234);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_FALSE(owed->OwnValueUnknown());
    EXPECT_FALSE(TOwedLine(lineA).Owed0881());
    EXPECT_FALSE(TOwedLine(lineB).Owed0881());
}

TEST_P(WorkerTest, IdleSendsHeartbeatsWithAStatusPollEveryNinthCycle)
{
    enterService();
    ASSERT_TRUE(waitForRequests(60));
    const std::vector<Pdu> log = responder.takeLog();
    std::vector<size_t> polls;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == readPdu(0x088C, 8))
            polls.push_back(i);
        else
            EXPECT_EQ(log[i], readPdu(0, 0)) << i;
    }
    ASSERT_GE(polls.size(), 4u);
    // Eight heartbeats between two polls; a poll right after a poll is its repetition.
    for (size_t k = 1; k < polls.size(); ++k) {
        const size_t gap = polls[k] - polls[k - 1];
        EXPECT_TRUE(gap == 1 || gap == 9) << gap;
    }
    // Idle, or in the status poll that idling makes every ninth cycle.
    const int s = state();
    EXPECT_TRUE(s == 16 || s == 240) << s;
}

TEST_P(WorkerTest, BlockPollingFillsTheImageForTheSelection)
{
    enterService();
    const zelksim::SlotLayout l = line.layout(5);  // KAN-3: 9 inputs, 9 outputs
    // Its read-back inputs show its outputs through a loop that adds 1000.
    line.withBlock(5, [](zelksim::Block& b) {
        auto& kan3 = dynamic_cast<zelksim::Kan3Block&>(b);
        for (int k = 0; k < 8; ++k)
            kan3.inputs().set(k, {.offset = 1000});
    });
    for (int k = 0; k < l.outCount; ++k)
        line.setReg(static_cast<uint16_t>(l.outStart + k), static_cast<uint16_t>(0x0100 + k));
    // Answers of two registers more than asked for answer no request of the worker's: refused,
    // they leave the image as it was.
    responder.oversizedNext(1000);
    select(5);
    setTarget(48);
    ASSERT_TRUE(waitUntil([&] {
        return state() == 48 && shared([](TMbSharedMemory& m) { return m.ErrorCount > 3; });
    }));
    shared([&](TMbSharedMemory& m) {
        for (int k = 0; k < l.inCount; ++k)
            EXPECT_EQ(m.Regs[l.inStart + k], 0) << k;
    });
    responder.oversizedNext(0);
    ASSERT_TRUE(waitUntil([&] {
        return shared([&](TMbSharedMemory& m) {
            return WireToHost(m.Regs[l.inStart + 7]) == 1000 + 0x0107 && WireToHost(m.Regs[l.outStart + 8]) == 0x0108;
        });
    }));
    shared([&](TMbSharedMemory& m) {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(WireToHost(m.Regs[l.inStart + k]), 1000 + 0x0100 + k);
        // Nothing beyond the selection's blocks.
        EXPECT_EQ(m.Regs[l.inStart + l.inCount], 0);
        EXPECT_EQ(m.Regs[l.outStart + l.outCount], 0);
    });
    // The two blocks alternate, with a status poll now and then. A request repeated after a
    // lost answer counts once, but each such cycle moves the poll to the other block's read:
    // on a loaded machine the two counts can drift apart, so only that both are read counts.
    responder.takeLog();
    ASSERT_TRUE(waitForRequests(40));
    const std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    int in = 0, out = 0;
    for (const Pdu& p : log) {
        in += p == readPdu(l.inStart, l.inCount);
        out += p == readPdu(l.outStart, l.outCount);
    }
    EXPECT_GT(in, 10);
    EXPECT_GT(out, 10);
}

TEST_P(WorkerTest, ASingleRegisterWriteLandsInTheBlock)
{
    enterService();
    const zelksim::SlotLayout l = line.layout(7);  // KRS-3-5: 14 outputs
    select(7);
    setTarget(48);
    ASSERT_TRUE(waitUntil([&] { int s = state(); return s == 52 || s == 54; }));
    shared([&](TMbSharedMemory& m) {
        m.WriteReg = static_cast<uint16_t>(l.outStart + 3);
        m.WriteValue = HostToWire(0xBE01);
        m.Target = 94;
    });
    ASSERT_TRUE(waitUntil([&] { return line.reg(static_cast<uint16_t>(l.outStart + 3)) == 0xBE01; }));
    // Sent again every cycle until the target changes.
    responder.takeLog();
    ASSERT_TRUE(waitForRequests(3));
    for (const Pdu& p : responder.takeLog())
        EXPECT_EQ(p, writePdu(static_cast<uint16_t>(l.outStart + 3), {0xBE01}));
    setTarget(48);
    ASSERT_TRUE(waitUntil([&] { int s = state(); return s == 35 || s == 52 || s == 54; }));
    ASSERT_TRUE(waitUntil([&] {
        return shared([&](TMbSharedMemory& m) { return WireToHost(m.Regs[l.outStart + 3]) == 0xBE01; });
    }));
}

TEST_P(WorkerTest, SilenceCountsFailuresWhileTheWorkerKeepsTrying)
{
    replyTimeout = kSilencedReplyTimeout;
    enterService();
    responder.silenceNext(1000);
    ASSERT_TRUE(waitUntil([&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount > 16; }); }));
    // Still idling (or in the status poll that the silence caught).
    const int s = state();
    EXPECT_TRUE(s == 16 || s == 240) << s;
    responder.silenceNext(0);
    ASSERT_TRUE(waitUntil([&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount == 0; }); }));
    EXPECT_TRUE(takeMessages().empty());
}

TEST_P(WorkerTest, AnswersThatFailTheirFramingAreCountedAndRetried)
{
    // Over TCP an answer with the transaction id of the request before is passed over and the
    // exchange waits its reply timeout out, as for a missing one: a short one keeps the count coming.
    replyTimeout = kSilencedReplyTimeout;
    enterService();
    // A damaged CRC over RTU, the transaction id of the request before over TCP; the count is
    // looked at while the damage lasts, then the next good answer clears it.
    const auto damage = [&](int n) {
        if (GetParam() == Link::Rtu)
            responder.badCrcNext(n);
        else
            responder.wrongTransactionNext(n);
    };
    damage(1000);
    ASSERT_TRUE(waitUntil([&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount >= 5; }); }));
    damage(0);
    ASSERT_TRUE(waitUntil([&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount == 0; }); }));
    shared([](TMbSharedMemory& m) { EXPECT_EQ(m.ExceptionReply, 0); });
}

TEST_P(WorkerTest, AnExceptionAnswerIsMarkedAndTheStepRepeated)
{
    responder.exceptionNext(1000, 6);
    startWorker();
    ASSERT_TRUE(waitUntil([&] {
        return shared([](TMbSharedMemory& m) { return m.ErrorCount >= 3 && m.ExceptionReply == 1; });
    }));
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(LineStatusRead.load(), 0);
    responder.exceptionNext(0);
    ASSERT_TRUE(waitForState(16));
    // Cleared by the good answers of the entry, or, after an exchange a loaded machine failed on
    // the way, by the idle state's.
    EXPECT_TRUE(waitUntil(
        [&] { return shared([](TMbSharedMemory& m) { return m.ErrorCount == 0 && m.ExceptionReply == 0; }); }));
}

TEST_P(WorkerTest, ANewTargetWaitsForTheEndOfTheEntry)
{
    replyTimeout = kSilencedReplyTimeout;
    responder.silenceNext(3);
    setTarget(20);
    startWorker();
    ASSERT_TRUE(waitForState(16));
    const std::vector<Pdu> log = responder.takeLog();
    // The line status read was repeated after the silence; the entry ran to its end.
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log[3], readPdu(0x08A4, 85));
    const std::vector<Pdu> steps = withoutRepeats(log);
    ASSERT_GE(steps.size(), 7u);
    EXPECT_EQ(steps[5], readPdu(0x0885, 1));
    EXPECT_EQ(steps[6], readPdu(0, 0));
}

TEST_P(WorkerTest, AForcedReturnToBlockPollingTakesEffectBetweenCycles)
{
    enterService();
    select(2, 1);  // KHT-7
    setTarget(160);
    ASSERT_TRUE(waitForState(165));
    ASSERT_EQ(mutex->wait(), platform::WaitResult::Signaled);
    MbSharedMemory.State = 48;
    MbSharedMemory.Target = 48;
    worker->SetActiveTarget(48);
    responder.takeLog();
    mutex->release();
    ASSERT_TRUE(waitForRequests(6));
    const zelksim::SlotLayout l = line.layout(2);
    const std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], readPdu(l.inStart, l.inCount));
    EXPECT_EQ(log[1], readPdu(l.outStart, l.outCount));
    const int s = state();
    EXPECT_TRUE(s == 35 || s == 52 || s == 54 || s == 240) << s;
}

TEST_P(WorkerTest, AStateWithoutARequestSendsNothing)
{
    enterService();
    ASSERT_EQ(mutex->wait(), platform::WaitResult::Signaled);
    MbSharedMemory.State = 1;
    MbSharedMemory.Target = 1;
    const size_t before = responder.requestCount();
    const int pausesBefore = pauses.load();
    mutex->release();
    // Holding the bus lock, the worker was between cycles: the cycles from now on run in state 1.
    ASSERT_TRUE(waitUntil([&] { return pauses.load() >= pausesBefore + 3; }));
    EXPECT_EQ(responder.requestCount(), before);
    EXPECT_EQ(state(), 1);
}

TEST_P(WorkerTest, AFailedWaitEndsTheWorkerWithOneMessage)
{
    enterService();
    // Whichever wait of the worker fails, the bus lock or the record's lock, it ends the worker.
    platform::failNextWait();
    worker->WaitFor();
    const std::vector<Message> shown = takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Semaphoe TimeOut");
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
    // The bus lock is free again.
    EXPECT_EQ(mutex->wait(0), platform::WaitResult::Signaled);
    mutex->release();
}

INSTANTIATE_TEST_SUITE_P(Links, WorkerTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace

namespace {

using RtuWorkerTest = WorkerFixture;

// Over RTU an answer does not say which request it answers, and the block polled here asks its two
// register blocks alike (14 inputs, 14 outputs). Its answers all come after the worker's wait for
// them: within the quiet the worker then gives the line, or after it, in the wait of the next
// exchange (which repeats the failed request, and may take the late answer for its own). None of
// them is ever taken for another request's: no register of the image shows another's value, and
// the failures count on. Once the answers come in time again, the image holds the
// block's values.
TEST_P(RtuWorkerTest, AnswersPastTheReplyWaitNeverFillAnotherRequestsRegisters)
{
    constexpr int kKrs35 = 7;
    const zelksim::SlotLayout l = line.layout(kKrs35);
    ASSERT_EQ(l.inCount, l.outCount);
    const auto fill = [&](uint16_t in) {
        for (int k = 0; k < l.inCount; ++k) {
            line.setReg(static_cast<uint16_t>(l.inStart + k), static_cast<uint16_t>(in + k));
            line.setReg(static_cast<uint16_t>(l.outStart + k), static_cast<uint16_t>(in + 0x1000 + k));
        }
    };
    // The image holds these values of the block, and the line's status as first read.
    TMbSharedMemory read{};
    const auto holds = [&](uint16_t in) {
        return shared([&](TMbSharedMemory& m) {
            for (int k = 0; k < l.inCount; ++k) {
                if (WireToHost(m.Regs[l.inStart + k]) != in + k || WireToHost(m.Regs[l.outStart + k]) != in + 0x1000 + k)
                    return false;
            }
            return std::memcmp(m.SlotState, read.SlotState, sizeof m.SlotState) == 0
                   && std::memcmp(&m.LineStatus, &read.LineStatus, sizeof m.LineStatus) == 0;
        });
    };
    const auto failures = [this] { return shared([](TMbSharedMemory& m) { return m.ErrorCount; }); };
    const auto late = std::make_shared<std::atomic<bool>>(false);
    const auto stop = qScopeGuard([&] {
        late->store(false);
        responder.onRequest({});
        responder.delayNext(0, 0);
    });

    // Each answer leaves after its exchange has been counted as failed, so however loaded the
    // machine, and then a third of a time unit later: after the worker's pause before its next
    // request.
    const auto afterTheFailure = [&] {
        late->store(true);
        // The time unit is taken along: a hook still running when the case ends must not read the
        // next case's.
        responder.onRequest([this, late, failures, third = rtuTimeUnit / 3](const Pdu&) {
            const int32_t before = failures();
            if (waitUntil([&] { return !late->load() || failures() > before; }) && late->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(third));
            return true;
        });
    };
    // Every answer takes ten time units (its wait is four, the quiet after a failure four, and the
    // silence that ends a frame one), and so comes in the wait of the next exchange, which repeats
    // the failed request and passes. The answer to that one then comes after the one after,
    // another request, has failed: within the longer quiet the worker then gives the line, three
    // units before its end, where the shorter quiet would have let it reach the next request. The
    // simulator may run three units late, and the worker five, before an answer lands where
    // another request takes it: no master can tell such an answer from its own. So the time unit
    // is 1200 baud's, long beside what a loaded machine delays either, and the failures are
    // followed until the drivers take the link for unhealthy (more than three) rather than on to
    // a lost link, which at two such answers a failure would take over a minute.
    const auto tenUnits = [&] { responder.delayNext(1000000, 10 * rtuTimeUnit); };
    const struct {
        const char* name;
        int32_t timeUnit;
        std::function<void()> slow;
        int32_t countedOn;  // failures that show them counting on
    } cases[] = {
        {"within the quiet after the failure", kRtuTimeUnit, afterTheFailure, kErrorCountLost},
        {"in the next exchange's wait", kDefaultTmMb[3], tenUnits, 4},
    };
    uint16_t values = 0xA100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rtuTimeUnit = c.timeUnit;
        shared([](TMbSharedMemory& m) { m = {}; });
        ASSERT_NO_FATAL_FAILURE(enterService());
        fill(values);
        select(kKrs35);
        setTarget(48);
        read = shared([](TMbSharedMemory& m) { return m; });
        ASSERT_TRUE(waitUntil([&] { return holds(values) && failures() == 0; }));

        c.slow();
        bool kept = true;
        EXPECT_TRUE(waitUntil([&] {
            kept = kept && holds(values);
            return !kept || failures() >= c.countedOn;
        })) << "the failures do not count on";
        EXPECT_TRUE(kept) << "a register shows another's value";

        late->store(false);
        responder.onRequest({});
        responder.delayNext(0, 0);
        values = static_cast<uint16_t>(values + 0x2000);
        fill(values);
        EXPECT_TRUE(waitUntil([&] { return holds(values) && failures() == 0; }));
        stopWorker();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, RtuWorkerTest, ::testing::Values(Link::Rtu), linkName);

} // namespace

namespace {

using TcpWorkerTest = WorkerFixture;

TEST_P(TcpWorkerTest, AConnectionClosedByTheBlockEndsTheWorkerWithOneMessage)
{
    enterService();
    responder.closeNext();
    ASSERT_TRUE(waitUntil([&] { return tcpWorker->Finished(); }));
    shared([](TMbSharedMemory& m) { EXPECT_EQ(m.ErrorCount, 60000); });
    const std::vector<Message> shown = takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Ошибка соединения с ведущим блоком 127.0.0.1. "
                             "Возможно, режим ведущего блока не является рабочим.");
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Warning);
    // The bus lock is free again.
    EXPECT_EQ(mutex->wait(0), platform::WaitResult::Signaled);
    mutex->release();
}

TEST_P(TcpWorkerTest, AWorkerThatCannotOpenTheNamedObjectsDoesNothing)
{
    semaphore.reset();
    mutex.reset();
    Tthread_tcp lonely("127.0.0.1", replyTimeout, tcp.port(), fastSleep);
    ASSERT_TRUE(lonely.Connect());
    lonely.Resume();
    ASSERT_TRUE(waitUntil([&] { return lonely.Finished(); }));
    EXPECT_EQ(responder.requestCount(), 0u);
    const std::vector<Message> shown = takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Can't open MB shared memory semaphore (tcp thread), terminate");
}

INSTANTIATE_TEST_SUITE_P(Links, TcpWorkerTest, ::testing::Values(Link::Tcp), linkName);

} // namespace
