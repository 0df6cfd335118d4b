#pragma once
// A link worker of either kind running against the simulator, with the worker's pauses
// shortened and its message boxes collected.
#include "app/link/linkglobals.h"
#include "app/link/owed_line.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/link/timeunit.h"
#include "app/main/mainsettings.h"
#include "platform/message_box.h"
#include "tests/link/sim_fixture.h"

#include <QString>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

enum class Link { Rtu, Tcp };

inline std::string linkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Rtu ? "Rtu" : "Tcp";
}

class WorkerFixture : public SimFixture, public ::testing::WithParamInterface<Link> {
protected:
    // The link as the main window sets it up: over the pseudo-terminal, which runs at 38400
    // baud, the default time unit of that speed; over TCP the reply timeout the window passes.
    // The drivers' deadlines take timeUnit(), the program's own for the link: a test never
    // waits on a deadline, or for an answer, shorter than the program would.
    static constexpr int32_t kRtuTimeUnit = kDefaultTmMb.back();
    static constexpr int kSleepDivisor = 10;

    int32_t timeUnit() const { return GetParam() == Link::Rtu ? rtuTimeUnit : kTcpTimeUnit; }

    void SetUp() override
    {
        SimFixture::SetUp();
        platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons) {
            std::lock_guard lock(messagesMutex);
            messages.push_back({text.toStdString(), icon});
            return 1;
        });
    }

    void TearDown() override
    {
        stopWorker();
        platform::setMessageBoxHook({});
        SimFixture::TearDown();
    }

    // The worker's pauses, a tenth as long (at least 1 ms): the sequences keep their order.
    static void fastSleep(int ms)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::max(1, ms / kSleepDivisor) : 0));
    }

    // Starts a worker the way the main window does, from State 0 and Target 0 unless set, and
    // keeps it where the window keeps the running worker (ComThread, TcpThread): the channel
    // operations look there for the target it has taken. Its pauses are shortened and counted.
    void startWorker()
    {
        const TLinkThread::SleepFunction sleep = [this](int ms) {
            fastSleep(ms);
            ++pauses;
        };
        if (GetParam() == Link::Rtu) {
            ASSERT_TRUE(ComHandle.open(pty.devicePath()));
            ASSERT_TRUE(ComHandle.configure(38400, 1));
            com = std::make_unique<Tthread_com>(1, rtuTimeUnit, sleep, owed);
            worker = ComThread = com.get();
        } else {
            tcpWorker = std::make_unique<Tthread_tcp>("127.0.0.1", replyTimeout, tcp.port(), sleep, owed);
            ASSERT_TRUE(tcpWorker->Connect());
            tcpWorker->Resume();
            worker = TcpThread = tcpWorker.get();
        }
    }

    // The same over the pseudo-terminal, the worker pausing as long as it asks.
    void startWorkerWithRealPauses()
    {
        ASSERT_TRUE(ComHandle.open(pty.devicePath()));
        ASSERT_TRUE(ComHandle.configure(38400, 1));
        com = std::make_unique<Tthread_com>(1, kRtuTimeUnit,
                                            [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        worker = ComThread = com.get();
    }

    void stopWorker()
    {
        ComThread = nullptr;
        TcpThread = nullptr;
        if (com) {
            com->Terminate();
            com.reset();
            ComHandle.close();
        }
        if (tcpWorker) {
            tcpWorker->Terminate();
            waitUntil([&] { return tcpWorker->Finished(); });
            tcpWorker->Disconnect();
            tcpWorker.reset();
        }
        worker = nullptr;
    }

    // Reads or writes the exchange record the way the user-interface side does.
    template <typename F>
    auto shared(F f)
    {
        EXPECT_EQ(semaphore->wait(), platform::WaitResult::Signaled);
        struct Release {
            platform::NamedSemaphore& s;
            ~Release() { s.release(); }
        } release{*semaphore};
        return f(MbSharedMemory);
    }

    int32_t state() { return shared([](TMbSharedMemory& m) { return m.State; }); }
    void setTarget(int32_t t) { shared([t](TMbSharedMemory& m) { m.Target = t; }); }
    void setStateAndTarget(int32_t s)
    {
        shared([s](TMbSharedMemory& m) {
            m.State = s;
            m.Target = s;
        });
    }

    // Long enough for anything the line does on a loaded machine: only a failing test waits it out.
    static constexpr int kLineWaitMs = 30000;
    // Waits until pred holds (checked every 2 ms), at most timeoutMs.
    bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kLineWaitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // Waits until the simulator has answered n more requests.
    bool waitForRequests(size_t n)
    {
        const size_t until = responder.requestCount() + n;
        return waitUntil([&] { return responder.requestCount() >= until; });
    }
    bool waitForState(int32_t s, int timeoutMs = kLineWaitMs)
    {
        return waitUntil([&] { return state() == s; }, timeoutMs);
    }

    // Selects a position for block polling as TForm1::SelectChannel does.
    void select(int position, int32_t channel = 0)
    {
        const zelksim::SlotLayout l = line.layout(position);
        shared([&](TMbSharedMemory& m) {
            m.Selection = {position, channel, HostToWire(l.inStart), HostToWire(l.outStart),
                           HostToWire(l.inCount), HostToWire(l.outCount)};
        });
    }

    // Runs the worker into the idle service state and forgets the requests so far.
    void enterService()
    {
        startWorker();
        ASSERT_TRUE(waitForState(16));
        responder.takeLog();
    }

    struct Message {
        std::string text;
        platform::MsgIcon icon;
    };
    std::vector<Message> takeMessages()
    {
        std::lock_guard lock(messagesMutex);
        return std::exchange(messages, {});
    }

    // A test that silences the line on purpose may shorten it to kSilencedReplyTimeout before
    // the worker starts, so that the failures it waits for come sooner; a test that needs a
    // healthy link never does.
    static constexpr int32_t kSilencedReplyTimeout = 100;
    int32_t replyTimeout = Tthread_tcp::kReplyTimeout;
    // The time unit of the next RTU worker started: another speed's, where a test needs one.
    int32_t rtuTimeUnit = kRtuTimeUnit;
    // Pauses the worker has made: at least one per cycle.
    std::atomic<int> pauses{0};
    // What the next worker started owes its line's blocks (none unless a test sets it).
    std::shared_ptr<TOwedLine> owed;
    std::unique_ptr<Tthread_com> com;
    std::unique_ptr<Tthread_tcp> tcpWorker;
    TLinkThread* worker = nullptr;
    std::mutex messagesMutex;
    std::vector<Message> messages;
};

// Request PDUs as the simulator logs them.
using Pdu = std::vector<uint8_t>;
// The log with each run of one request collapsed: a request repeated after a lost answer
// (a loaded machine can stretch a gap inside an RTU answer) counts once.
inline std::vector<Pdu> withoutRepeats(const std::vector<Pdu>& log)
{
    std::vector<Pdu> out;
    for (const Pdu& p : log)
        if (out.empty() || out.back() != p)
            out.push_back(p);
    return out;
}
inline Pdu readPdu(uint16_t start, uint16_t count)
{
    return {3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count)};
}
inline Pdu writePdu(uint16_t start, std::vector<uint16_t> values)
{
    Pdu p{16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0,
          static_cast<uint8_t>(values.size()), static_cast<uint8_t>(values.size() * 2)};
    for (uint16_t v : values) {
        p.push_back(static_cast<uint8_t>(v >> 8));
        p.push_back(static_cast<uint8_t>(v));
    }
    return p;
}
