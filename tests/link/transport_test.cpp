// Both transports against the simulator: a real pseudo-terminal and a real loopback socket.
#include "app/link/comtransport.h"
#include "app/link/mbfunc.h"
#include "app/link/tcptransport.h"
#include "platform/serial_port.h"
#include "tests/link/answer_proxy.h"
#include "tests/link/sim_fixture.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// An exchange that expects an answer must not depend on how soon a loaded machine lets the
// simulator's thread run: it waits as long as the program's own link does over TCP. Over RTU
// that costs each answer only the silence of one time unit at its end. Exchanges that must end
// in silence keep short waits, so the suite stays quick.
constexpr int kAnswerWaitMs = 1500;
constexpr int kAnswerTimeUnit = kAnswerWaitMs / 4;
constexpr int kSilenceTimeUnit = 20;

class ComTransportTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_TRUE(port.open(pty.devicePath()));
        ASSERT_TRUE(port.configure(38400, 1));
        func.Init(tx, rx, 0, 1, semaphore);
    }

    int transact(int length) { return answered.Transact(tx, length, rx, stop); }
    int transactUnanswered(int length) { return unanswered.Transact(tx, length, rx, stop); }

    platform::SerialPort port;
    ComTransport answered{port, kAnswerTimeUnit};
    ComTransport unanswered{port, kSilenceTimeUnit};
    std::atomic<bool> stop{false};
    MbFunc func;
    uint8_t tx[300] = {};
    uint8_t rx[300] = {};
};

TEST_F(ComTransportTest, ReadsTheLineStatusBlockAndWrites0881)
{
    const int n = transact(func.ReqLineStatus());
    ASSERT_EQ(n, 5 + 170);
    ASSERT_TRUE(func.CheckLineStatus(n));
    EXPECT_EQ(WireToHost(MbSharedMemory.LineStatus.InTotal), line.layout(9).inStart + line.layout(9).inCount);
    EXPECT_EQ(WireToHost(MbSharedMemory.LineStatus.Types[2]), 42);

    ASSERT_TRUE(func.CheckWrite0881(transact(func.ReqWrite0881(0x4321))));
    EXPECT_EQ(line.reg(0x0881), 0x4321);
}

TEST_F(ComTransportTest, SilenceGivesNothingAfterFourTimeUnits)
{
    responder.silenceNext(1);
    const auto start = Clock::now();
    EXPECT_EQ(transactUnanswered(func.ReqHeartbeat()), 0);
    EXPECT_GE(msSince(start), 4 * kSilenceTimeUnit);
}

TEST_F(ComTransportTest, AnAnswerLongerThan270BytesIsCut)
{
    responder.trailingNext(1, 120);
    EXPECT_EQ(transact(func.ReqLineStatus()), ComTransport::kMaxAnswer);
}

TEST_F(ComTransportTest, ALateAnswerDoesNotPoisonTheNextExchange)
{
    responder.holdNext(1);
    EXPECT_EQ(transactUnanswered(func.ReqRead0881()), 0);
    // The answer leaves only now and lies in the port when the next exchange starts.
    responder.releaseHeld();
    ASSERT_TRUE(responder.trace().waitForLateAnswers(1));
    pollfd p{port.handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    const int n = transact(func.ReqModeEcho());
    uint16_t mode = 0;
    ASSERT_TRUE(func.CheckRead(&mode, sizeof mode, n));
    EXPECT_EQ(WireToHost(mode), 6);
}

TEST_F(ComTransportTest, AWriteToAClosedPortFails)
{
    port.close();
    EXPECT_LT(transactUnanswered(func.ReqHeartbeat()), 0);
}

// A block whose answers the test deals out: one reply of the script per request, in order (an empty
// reply: no answer).
class ScriptedBlock : public zelksim::RtuFrames {
public:
    void script(std::vector<zelksim::Reply> replies)
    {
        std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
    }
    int rtuRequestLength(const uint8_t* buf, size_t have) const override
    {
        return zelksim::modbusRequestLength(buf, have);
    }
    zelksim::Reply answerRtu(const uint8_t*, size_t) override
    {
        std::lock_guard lock(mutex_);
        if (replies_.empty())
            return {};
        zelksim::Reply reply = std::move(replies_.front());
        replies_.erase(replies_.begin());
        return reply;
    }
    zelksim::Trace& trace() override { return trace_; }

private:
    std::mutex mutex_;
    std::vector<zelksim::Reply> replies_;
    zelksim::Trace trace_;
};

// An answer that comes after the quiet the transport gives the line after a failure reaches the next
// exchange, which repeats the failed request and passes with it; the answer to that repetition is
// then still on its way. When the next request, another one asking alike, fails as well, the line is
// given the longer quiet: that answer comes within it, and is not taken for the request after.
class ComTransportQuietTest : public ExchangeObjectsFixture {
protected:
    // Long enough that a loaded machine cannot move an answer from one quiet span into another.
    static constexpr int kTimeUnit = 200;

    void SetUp() override
    {
        ExchangeObjectsFixture::SetUp();
        std::string error;
        ASSERT_TRUE(pty.start(&error)) << error;
        ASSERT_TRUE(port.open(pty.devicePath()));
        ASSERT_TRUE(port.configure(38400, 1));
        func.Init(tx, rx, 0, 1, semaphore);
    }

    // A read of one register and its value, or -1 when nothing passed.
    int read(uint16_t start)
    {
        uint16_t value = 0;
        const int n = transport.Transact(tx, func.BuildRead(start, 1), rx, stop);
        return n > 0 && func.CheckRead(&value, sizeof value, n) ? WireToHost(value) : -1;
    }
    // The answer to a read of one register, sent once hold returns (when there is one).
    static zelksim::Reply answer(uint16_t value, std::function<void()> hold = {})
    {
        zelksim::Reply reply;
        reply.bytes = zelksim::rtuAnswer(1, {3, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
        reply.hold = std::move(hold);
        return reply;
    }

    ScriptedBlock block;
    zelksim::PtyServer pty{block};
    platform::SerialPort port;
    ComTransport transport{port, kTimeUnit};
    std::atomic<bool> stop{false};
    MbFunc func;
    uint8_t tx[300] = {};
    uint8_t rx[300] = {};
};

TEST_F(ComTransportQuietTest, AfterAnAnswerThatMayBeAFailedRequestsTheQuietIsLonger)
{
    constexpr uint16_t kA = 0x0881, kB = 0x0885;
    // The answer to the repetition of A leaves six time units after B has failed: after the quiet
    // of four units, within the one of eight.
    std::promise<void> bFailed;
    const std::shared_future<void> failed = bFailed.get_future().share();
    block.script({
        {},                     // A: no answer in time
        answer(1),              // A again: A's first answer, late
        answer(2, [failed] {    // B: no answer; A's second one, late
            failed.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(6 * kTimeUnit));
        }),
        answer(3),              // B again
    });
    EXPECT_EQ(read(kA), -1);
    transport.Judged(func.Answered(), stop);
    EXPECT_EQ(read(kA), 1);
    transport.Judged(func.Answered(), stop);
    EXPECT_EQ(read(kB), -1);
    bFailed.set_value();
    transport.Judged(func.Answered(), stop);
    EXPECT_EQ(read(kB), 3);
}

constexpr int kSilenceReplyTimeout = 200;

class TcpTransportTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_TRUE(transport.Connect("127.0.0.1", tcp.port()));
        func.Init(tx, rx, 100, 0, semaphore);
    }

    int transact(int length) { return transport.Transact(tx, length, rx, sizeof rx); }

    TcpTransport transport{kAnswerWaitMs};
    MbFunc func;
    uint8_t tx[500] = {};
    uint8_t rx[500] = {};
};

TEST_F(TcpTransportTest, ReadsTheLineStatusBlockAndWrites0881)
{
    const int n = transact(func.ReqLineStatus());
    ASSERT_EQ(n, 9 + 170);
    ASSERT_TRUE(func.CheckLineStatus(n));
    EXPECT_EQ(WireToHost(MbSharedMemory.LineStatus.OutBase), WireToHost(MbSharedMemory.LineStatus.InTotal));

    ASSERT_TRUE(func.CheckWrite0881(transact(func.ReqWrite0881(0x4321))));
    EXPECT_EQ(line.reg(0x0881), 0x4321);
}

TEST_F(TcpTransportTest, SilenceGivesNothingAfterTheReplyTimeout)
{
    TcpTransport quick(kSilenceReplyTimeout);
    ASSERT_TRUE(quick.Connect("127.0.0.1", tcp.port()));
    responder.silenceNext(1);
    const auto start = Clock::now();
    EXPECT_EQ(quick.Transact(tx, func.ReqHeartbeat(), rx, sizeof rx), 0);
    EXPECT_GE(msSince(start), kSilenceReplyTimeout);
}

TEST_F(TcpTransportTest, ALateAnswerDoesNotPoisonTheNextExchange)
{
    // One connection for both exchanges: the held one waits the whole answer wait out.
    responder.holdNext(1);
    EXPECT_EQ(transact(func.ReqRead0881()), 0);
    // The answer leaves only now and has reached the link's socket when the next exchange starts.
    responder.releaseHeld();
    ASSERT_TRUE(responder.trace().waitForLateAnswers(1));
    const int n = transact(func.ReqModeEcho());
    uint16_t mode = 0;
    ASSERT_TRUE(func.CheckRead(&mode, sizeof mode, n));
    EXPECT_EQ(WireToHost(mode), 6);
}

// Answers handed on as a device stack that holds back small segments does: each exchange after
// the shaped one still takes its own answer, and none of them counts a failure.
TEST_F(TcpTransportTest, AnswersOutOfStepStillReachTheirOwnExchanges)
{
    using linktest::AnswerShape;
    struct Case {
        const char* name;
        AnswerShape shape;
        bool ownAnswer;  // the shaped exchange takes its own answer
    };
    const Case cases[] = {
        {"late past the reply time-out", AnswerShape::Late, false},
        {"late, then in one piece with the next answer", AnswerShape::WithNext, false},
        {"split in two", AnswerShape::Split, true},
    };
    line.setReg(0x0881, 0x4321);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linktest::AnswerProxy proxy(tcp.port());
        TcpTransport viaProxy(kAnswerWaitMs);
        ASSERT_TRUE(viaProxy.Connect("127.0.0.1", proxy.port()));
        const auto read = [&](uint16_t start) {
            uint16_t value = 0;
            const bool ok = func.CheckRead(&value, sizeof value,
                                           viaProxy.Transact(tx, func.BuildRead(start, 1), rx, sizeof rx));
            return ok ? WireToHost(value) : -1;
        };
        proxy.shape({c.shape});
        EXPECT_EQ(read(0x0881), c.ownAnswer ? 0x4321 : -1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read(0x0885), 6) << i;
            EXPECT_EQ(read(0x0881), 0x4321) << i;
        }
        EXPECT_EQ(MbSharedMemory.ErrorCount, 0);
        EXPECT_TRUE(proxy.shaped());
    }
}

// A peer that never stops sending, or sends its answer slower than the reply timeout, cannot
// hold an exchange: it ends within its reply timeout as silence does, and so does the next one,
// which starts while the flood still goes on. The bound leaves a loaded machine two seconds
// beyond the reply timeout; a transport that waits for the peer to pause takes until the flood
// ends by itself (AnswerProxy::kFloodFor, 10 s).
TEST_F(TcpTransportTest, AnExchangeEndsWithinItsReplyTimeoutWhateverThePeerSends)
{
    using linktest::AnswerShape;
    const struct {
        const char* name;
        AnswerShape shape;
    } cases[] = {
        {"answers of other transactions without pause", AnswerShape::Flooded},
        {"bytes that make no frame without pause", AnswerShape::Jammed},
        {"its answer a byte at a time", AnswerShape::Trickled},
    };
    constexpr auto kBound = std::chrono::milliseconds(kSilenceReplyTimeout + 2000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linktest::AnswerProxy proxy(tcp.port());
        TcpTransport viaProxy(kSilenceReplyTimeout);
        ASSERT_TRUE(viaProxy.Connect("127.0.0.1", proxy.port()));
        proxy.shape({c.shape});
        for (int exchange = 0; exchange < 2; ++exchange) {
            const auto start = Clock::now();
            uint16_t value = 0;
            const bool answered = func.CheckRead(&value, sizeof value,
                                                 viaProxy.Transact(tx, func.BuildRead(0x0881, 1), rx, sizeof rx));
            EXPECT_LT(Clock::now() - start, kBound) << "exchange " << exchange;
            // The second may meet its own answer in time, once the peer has read its request.
            if (exchange == 0) {
                EXPECT_FALSE(answered);
            }
        }
    }
}

TEST_F(TcpTransportTest, AClosedConnectionIsFirstAMissingAnswerThenAFailure)
{
    responder.closeNext();
    EXPECT_EQ(transact(func.ReqHeartbeat()), 0);
    int result = 0;
    for (int i = 0; i < 5 && result >= 0; ++i)
        result = transact(func.ReqHeartbeat());
    EXPECT_LT(result, 0);
}

TEST(TcpTransportConnect, FailsWhenNothingListens)
{
    // A port that was free a moment ago.
    zelksim::Line line;
    zelksim::Responder responder(line);
    uint16_t freePort = 0;
    {
        zelksim::TcpServer server(responder);
        std::string error;
        ASSERT_TRUE(server.start("127.0.0.1", 0, &error));
        freePort = server.port();
    }
    TcpTransport transport(kSilenceReplyTimeout);
    EXPECT_FALSE(transport.Connect("127.0.0.1", freePort));
    EXPECT_FALSE(transport.IsOpen());
}

} // namespace
