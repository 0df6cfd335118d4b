// The write-value action against a running worker and the simulated KDV-31 block: only the
// channel's register is written, always with the same value and the other bits intact; an
// unchanged value sends nothing; at 1200 baud, where one polling cycle outlasts the fixed
// wait, the write still reaches the block; the action ends once the write has been answered.
#include "app/service/setvalue.h"
#include "app/service/setvalform_rules.h"
#include "iocard/card_tables.h"
#include "tests/link/worker_fixture.h"
#include "tests/service/chanlink_recorder.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <array>

using namespace service;

namespace {

constexpr int kKdv31 = 1;  // position in the default line
constexpr uint16_t kOutputs = 0x2AAA;
// The states the worker passes through while it polls the selected block (240: the slots'
// state it reads every few cycles).
constexpr std::array<int32_t, 5> kPollingStates{48, 35, 52, 54, 240};

class SetValueLinkTest : public WorkerFixture {
protected:
    struct Host : TChanFrameHost {
        int timerStops = 0, timerStarts = 0;
        TMbSelection SelectChannel() override { return {}; }
        void ChanGrid0Click() override {}
        void SetChannelBusy(bool) override {}
        void SetChanCaption(const QString&) override {}
        void SetBusyCursor(bool) override {}
        void StopTimer() override { ++timerStops; }
        void StartTimer() override { ++timerStarts; }
        void EndWorker() override {}
        void StopLink() override {}
    };

    void SetUp() override
    {
        WorkerFixture::SetUp();
        // The fixed wait is not waited: the write is restored on the worker's state alone.
        link = recorder.link(semaphore.get(), mutex.get(), timeUnit());
    }

    uint16_t outStart() const { return line.layout(kKdv31).outStart; }

    // The block polled as the main window's selection of a row has it, its outputs in the image.
    void watch(int32_t row)
    {
        line.setReg(outStart(), kOutputs);
        select(kKdv31, row);
        setTarget(48);
        ASSERT_TRUE(waitUntil([&] {
            return shared([&](TMbSharedMemory& m) { return WireToHost(m.Regs[outStart()]) == kOutputs; });
        }));
    }

    // The action on the selected row with the dialog flipping the channel's bit, or leaving it.
    void setValue(bool flip)
    {
        // The program's descriptions are the plug-ins' records, which it never writes.
        TCardParams* card = const_cast<TCardParams*>(&cardTableKDV31().params);
        TSetValueInput input{shared([](TMbSharedMemory& m) { return m.Selection; }), 0, {&card, 1},
                             [](int) { return QStringLiteral("Выход"); }};
        SetValueExecute(host, link, input, [flip](uint16_t current, const QString&, uint16_t mask, int32_t valType) {
            const auto kind = TformSetValRules::KindOf(valType);
            const uint16_t shown = TformSetValRules::ShownValue(kind, current, mask);
            return TformSetValRules::Result(kind, current, mask, flip ? uint16_t(1 - shown) : shown);
        });
    }

    // The writes among the requests the block received.
    std::vector<Pdu> writes()
    {
        std::vector<Pdu> w;
        for (const Pdu& p : responder.takeLog())
            if (p[0] == 16 || p[0] == 6)
                w.push_back(p);
        return w;
    }

    void writeOneBitAndNothingForTheSameValue()
    {
        ASSERT_NO_FATAL_FAILURE(watch(3));
        responder.takeLog();
        setValue(true);
        // Once the worker has taken the write, it sends it in its next cycle at the latest.
        const uint16_t expected = kOutputs & ~0x0008;
        EXPECT_TRUE(waitUntil([&] { return line.reg(outStart()) == expected; }));
        // The target is the state the action found when it asked for the write: a state of the
        // block's polling, whichever the worker was in at that moment. The worker polls again.
        const int32_t target = shared([](TMbSharedMemory& m) { return m.Target; });
        EXPECT_NE(std::ranges::find(kPollingStates, target), kPollingStates.end()) << "target " << target;
        ASSERT_TRUE(waitUntil([&] { return state() == 52 || state() == 54; }));
        const std::vector<Pdu> w = writes();
        ASSERT_FALSE(w.empty());
        for (const Pdu& p : w)
            EXPECT_EQ(p, writePdu(outStart(), {expected})) << "only the channel's register, always the same value";
        EXPECT_EQ(host.timerStops, 1);
        EXPECT_EQ(host.timerStarts, 1);

        // The same value again: nothing is written.
        setValue(false);
        ASSERT_TRUE(waitForRequests(4));
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(line.reg(outStart()), expected);
        EXPECT_TRUE(recorder.errors.empty());
    }

    Host host;
    ChanLinkRecorder recorder;
    TChanLink link;
};

TEST_P(SetValueLinkTest, WritesOneBitOfAKdv31Output)
{
    enterService();
    writeOneBitAndNothingForTheSameValue();
}

// The write's first answer comes only once the worker has counted its exchange as failed, as on a
// loaded line: the action ends only once a write has been answered, and the block holds the value
// by then, so that a leave asked right after it (a close that waited for the dialog) cannot put
// the write aside unsent.
TEST_P(SetValueLinkTest, TheActionEndsOnceTheWriteIsAnswered)
{
    replyTimeout = kSilencedReplyTimeout;
    enterService();
    ASSERT_NO_FATAL_FAILURE(watch(3));
    const auto failures = [this] { return shared([](TMbSharedMemory& m) { return m.ErrorCount; }); };
    std::atomic<bool> first{true};
    responder.onRequest([&](const Pdu& pdu) {
        if ((pdu[0] == 16 || pdu[0] == 6) && first.exchange(false)) {
            const int32_t before = failures();
            waitUntil([&] { return failures() > before; });
        }
        return true;
    });
    const auto stop = qScopeGuard([&] { responder.onRequest({}); });
    setValue(true);
    EXPECT_FALSE(first);
    EXPECT_EQ(line.reg(outStart()), kOutputs & ~0x0008);
    EXPECT_NE(state(), kMbWriteRegister);
    EXPECT_TRUE(recorder.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Links, SetValueLinkTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// 1200 baud: the time unit of that speed, and answers that take as long as such a line needs.
class SetValueSlowLinkTest : public SetValueLinkTest {};

TEST_P(SetValueSlowLinkTest, TheWriteIsNotLostWhenACycleOutlastsTheWait)
{
    constexpr int kSlowTimeUnit = 300;
    ASSERT_TRUE(ComHandle.open(pty.devicePath()));
    ASSERT_TRUE(ComHandle.configure(1200, 1));
    com = std::make_unique<Tthread_com>(1, kSlowTimeUnit, fastSleep);
    worker = com.get();
    link.TimeUnit = kSlowTimeUnit;
    // The fixed wait as long as it is, to show that it alone is not enough here.
    link.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    ASSERT_TRUE(waitForState(16));
    responder.delayNext(1000000, 150);
    writeOneBitAndNothingForTheSameValue();
}

INSTANTIATE_TEST_SUITE_P(Rtu, SetValueSlowLinkTest, ::testing::Values(Link::Rtu), linkName);

} // namespace
