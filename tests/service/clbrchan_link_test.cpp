// The KHT-7 and KWT-7 calibration drivers against the link worker and the simulated line,
// over a pseudo-terminal and over TCP: what a confirmed dialog wrote is what the next
// calibration reads back, a line that answers slowly but in time does not fail a calibration,
// and a KWT-7 entry with the worker's real pauses meets its deadline.
#include "app/service/chanservice_exchange.h"
#include "app/service/clbrchan_drivers.h"
#include "tests/service/clbr_worker_fixture.h"
#include "tests/qt_printers.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace service;

class ClbrLink : public ClbrWorkerFixture {
protected:
    // A KWT-7 calibration that comes as far as its dialog, is stopped there and shows no error.
    void Kwt7ReachesItsDialog(const TChanLink& driver)
    {
        bool dialogShown = false;
        const int result = ClbrChanKWT7(
            driver, Prm<_TKWT7prm>(kKwt7),
            [&](const _TKWT7prm&) {
                dialogShown = true;
                return false;
            },
            {});
        EXPECT_EQ(result, kChanStopped);
        EXPECT_TRUE(dialogShown);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    }

    // A KHT-7 calibration whose dialog writes coefficients, then one that reads them back and
    // is stopped: what the first wrote, the second reads.
    void Kht7WriteAndReadBack()
    {
        TChanLink driver = Driver();
        int logs = 0;
        const auto log = [&](const TKHT7ChanRecord&, const _TKHT7prm&) { ++logs; };
        const int written = ClbrChanKHT7(
            driver, Prm<_TKHT7prm>(kKht7),
            [](const _TKHT7prm& prm) {
                for (int e = 0; e < 12; ++e) {
                    prm.Data->SetSingle(e, 1.0f + 0.01f * float(e));
                    prm.Data->SetSingle(12 + e, -0.5f * float(e));
                }
                prm.Data->SetWord(49, 0x5A226000);
                return true;
            },
            log);
        ASSERT_EQ(written, kChanDone) << errors.join('|').toStdString();
        EXPECT_EQ(logs, 1);
        TKHT7ChanRecord readBack;
        const int read = ClbrChanKHT7(
            driver, Prm<_TKHT7prm>(kKht7),
            [&](const _TKHT7prm& prm) {
                readBack = *prm.Data;
                return false;
            },
            log);
        EXPECT_EQ(read, kChanStopped);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        for (int e = 0; e < 12; ++e) {
            EXPECT_EQ(readBack.Single(e), 1.0f + 0.01f * float(e)) << e;
            EXPECT_EQ(readBack.Single(12 + e), -0.5f * float(e)) << e;
        }
        EXPECT_EQ(readBack.Word(49), 0x5A226000u);
        EXPECT_EQ(logs, 1);
        // Left, or in the status poll that state takes in turn.
        const int32_t left = state();
        EXPECT_TRUE(left == kClbrLeft || left == 240) << left;
    }
};

class ClbrLinkRtu : public ClbrLink {
protected:
    // Fewer than the failures a driver takes for an unhealthy link (more than three), with one to
    // spare for an exchange a loaded machine fails: over RTU the first good answer after them does
    // not clear them yet.
    static constexpr int kLateAnswers = 2;
};

TEST_P(ClbrLink, Kht7WrittenCoefficientsReadBack)
{
    enterService();
    select(kKht7, 1);
    Kht7WriteAndReadBack();
}

// Over RTU an answer does not say which request it answers. A few answers that come past the
// worker's wait for them, as a starved simulator's or a slow modem's do, are as many failed
// exchanges: the answers after them are each taken for their own request, so the calibration under
// way goes through. Were a late answer taken for the next request's, the answers after it would
// come an exchange late, other registers' values taken for the coefficients and the link lost.
TEST_P(ClbrLinkRtu, Kht7CalibrationThroughAFewAnswersPastTheReplyWait)
{
    enterService();
    select(kKht7, 1);
    // From the first write on, the calibration's own, two answers come a time unit past their wait.
    std::atomic<int> late{0};
    responder.onRequest([&](const std::vector<uint8_t>& pdu) {
        if ((late > 0 || pdu[0] == 0x06 || pdu[0] == 0x10) && late < kLateAnswers) {
            ++late;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * timeUnit()));
        }
        return true;
    });
    const auto stop = qScopeGuard([&] { responder.onRequest({}); });
    Kht7WriteAndReadBack();
    EXPECT_EQ(late, kLateAnswers);
}

INSTANTIATE_TEST_SUITE_P(Pty, ClbrLinkRtu, ::testing::Values(Link::Rtu), linkName);

// The record's semaphore as a starved user-interface thread holds it: each look at the record ends
// a while after it has let go of it.
class SlowLooks final : public platform::NamedSemaphore {
public:
    SlowLooks(platform::NamedSemaphore& semaphore, int ms) : semaphore_(semaphore), ms_(ms) {}
    platform::WaitResult wait(uint32_t timeoutMs) override { return semaphore_.wait(timeoutMs); }
    bool release() override
    {
        const bool released = semaphore_.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
        return released;
    }

private:
    platform::NamedSemaphore& semaphore_;
    int ms_;
};

// Between two looks of the driver the worker reads the next conversion whole and comes back to
// the state it ended the one before in: the driver sees that it has taken the next read's target,
// and goes on.
TEST_P(ClbrLink, Kht7ConversionsReadBetweenTwoLooksOfTheDriver)
{
    enterService();
    select(kKht7, 1);
    SlowLooks looks(*semaphore, 150);
    TChanLink driver = Driver();
    driver.Semaphore = &looks;
    bool dialogShown = false;
    const int result = ClbrChanKHT7(
        driver, Prm<_TKHT7prm>(kKht7),
        [&](const _TKHT7prm&) {
            dialogShown = true;
            return false;
        },
        {});
    EXPECT_EQ(result, kChanStopped);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_P(ClbrLink, Kwt7WrittenCoefficientsReadBack)
{
    enterService();
    select(kKwt7, 2);
    TChanLink driver = Driver();
    const int written = ClbrChanKWT7(
        driver, Prm<_TKWT7prm>(kKwt7),
        [](const _TKWT7prm& prm) {
            prm.Data->SetSingle(0, 1.0101f);
            prm.Data->SetSingle(1, 0.0f);
            prm.Data->SetSingle(4, 0.998f);
            prm.Data->SetSingle(5, 2.5f);
            prm.Data->SetWord(9, 0x5A237000);
            return true;
        },
        [](const TKWT7ChanRecord&, const _TKWT7prm&) {});
    ASSERT_EQ(written, kChanDone) << errors.join('|').toStdString();
    TKWT7ChanRecord readBack;
    const int read = ClbrChanKWT7(
        driver, Prm<_TKWT7prm>(kKwt7),
        [&](const _TKWT7prm& prm) {
            readBack = *prm.Data;
            return false;
        },
        {});
    EXPECT_EQ(read, kChanStopped);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(readBack.Single(0), 1.0101f);
    EXPECT_EQ(readBack.Single(4), 0.998f);
    EXPECT_EQ(readBack.Single(5), 2.5f);
    EXPECT_EQ(readBack.Word(9), 0x5A237000u);
}

// Every answer comes only after a time unit of the link, as a slow but working block's does:
// within the worker's wait for an answer and the drivers' deadlines as the program sets them
// up for the link, so the calibration goes through as on a quick line.
TEST_P(ClbrLink, Kwt7OverALineAsSlowAsItsTimeUnit)
{
    enterService();
    select(kKwt7, 2);
    responder.delayNext(1000000, timeUnit());
    Kwt7ReachesItsDialog(Driver());
}

INSTANTIATE_TEST_SUITE_P(Links, ClbrLink, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// With the worker's own pauses (500 + 500 + 1500 + 100 ms in the entry), the entry outlasts a
// deadline of I + 18t + 199 at 38400 baud; the deadline the drivers use lets it finish.
class ClbrLinkRealPauses : public ClbrLink {};

TEST_P(ClbrLinkRealPauses, Kwt7EntryAt38400)
{
    startWorkerWithRealPauses();
    ASSERT_TRUE(waitForState(16));
    select(kKwt7, 0);
    TChanLink driver = Driver();
    // The entry's deadline as first written times out while the worker still pauses.
    TChanStep written;
    written.Request = [](TMbSharedMemory& m) { m.Target = kEnterClbr; };
    written.LinkCheck = true;
    written.Deadline = StepDeadline(driver, 18, 199);
    written.Awaited = kClbrReady;
    written.Expected = {160, 161, 162, 163, 164};
    written.TimeoutText = QStringLiteral("timed out");
    EXPECT_EQ(RunChanStep(driver, written), kChanStopped);
    EXPECT_EQ(errors, QStringList{"timed out"});
    // Block polling again: the forced 48 and the reads after it.
    EXPECT_TRUE(waitUntil([&] { return state() == 52 || state() == 54; }));
    errors.clear();

    Kwt7ReachesItsDialog(driver);
}

INSTANTIATE_TEST_SUITE_P(Pty, ClbrLinkRealPauses, ::testing::Values(Link::Rtu), linkName);

} // namespace
