// The channel operations on a line at the time unit of the slowest speed the connection dialog
// offers (1200 baud), over the pseudo-terminal: steps that meet two failed exchanges go on to
// their end as on a line without failures, rather than ending in a time-out that such a line
// could never meet, and a KHT-7 range switch waits as long as its exchanges take. Every answer
// comes one and a half time units late, well within the reply wait (4t): what a request and its
// answer take on the wire at that speed, and a block slow to answer.
#include "app/link/cardcommands.h"
#include "app/link/cprop_form2_rules.h"
#include "app/service/chanparams_driver.h"
#include "app/service/clbrlog.h"
#include "app/service/kht7_range.h"
#include "tests/service/clbr_worker_fixture.h"

#include <QTemporaryDir>

#include <limits>
#include <memory>
#include <mutex>

using namespace service;

namespace {

constexpr int32_t kRow = 1;

// The requests that get no answer, each the first request equal to it after the one before has
// gone unanswered; the block carries them out all the same, as when an answer is lost on the line.
class Unanswered {
public:
    explicit Unanswered(std::vector<Pdu> pdus) : pending_(std::move(pdus)) {}
    bool Answer(const Pdu& pdu)
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty() || pdu != pending_.front())
            return true;
        pending_.erase(pending_.begin());
        return false;
    }
    size_t Left()
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Pdu> pending_;
};

class SlowLine : public ClbrWorkerFixture {
protected:
    void SetUp() override
    {
        rtuTimeUnit = kDefaultTmMb[TprnFormRules::kSpeed1200];
        ClbrWorkerFixture::SetUp();
    }
    void TearDown() override
    {
        responder.onRequest({});
        ClbrWorkerFixture::TearDown();
    }
    // The worker idle in service mode, the KHT-7 channel selected, the answers late from here on.
    void SlowService()
    {
        ASSERT_NO_FATAL_FAILURE(enterService());
        select(kKht7, kRow);
        responder.delayNext(std::numeric_limits<int>::max(), 3 * timeUnit() / 2);
    }
};

TEST_P(SlowLine, AStepThatMeetsTwoFailedExchangesGoesOnToItsEnd)
{
    const zelksim::SlotLayout block = line.layout(kKht7);
    const Pdu inputs = readPdu(block.inStart, block.inCount);
    const Pdu outputs = readPdu(block.outStart, block.outCount);
    const Pdu leave = writePdu(block.outStart, {0, CmdLeave});
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    TClbrLog log(logDir.path() + QLatin1Char('/'));

    const struct {
        const char* name;
        std::vector<Pdu> unanswered;
        int expected;
        std::function<int(const TChanLink&)> run;
    } cases[] = {
        // The block's inputs, then its outputs: the second failure comes right after a recovered
        // exchange, and the worker gives the line its longer quiet.
        {"the block's areas read afresh", {inputs, outputs}, kChanDone,
         [](const TChanLink& link) { return ReadBlockAreas(link, QStringLiteral("read"), QStringLiteral("timed out"), {}); }},
        // The leave of a cancelled parameter session, twice in a row.
        {"the leave of the channel parameters", {leave, leave}, kChanStopped,
         [&](const TChanLink& link) {
             _TKHT7prm prm = Prm<_TKHT7prm>(kKht7);
             return CfgChanKHT7(link, log, prm, [](QString&, QString&, _TKHT7prm&) { return false; });
         }},
    };

    ASSERT_NO_FATAL_FAILURE(SlowService());
    const TChanLink driver = Driver();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto unanswered = std::make_shared<Unanswered>(c.unanswered);
        responder.onRequest([unanswered](const Pdu& pdu) { return unanswered->Answer(pdu); });
        EXPECT_EQ(c.run(driver), c.expected);
        EXPECT_EQ(unanswered->Left(), 0u) << "both exchanges failed";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        errors.clear();
        line.withBlock(kKht7, [](zelksim::Block& b) { EXPECT_FALSE(dynamic_cast<zelksim::PairBlock&>(b).inService()); });
    }
}

// In calibration mode the worker reads the range asked for; a KHT-7 dialog switches it first
// thing. The worker takes the new target with its next request at the latest, and reads the new
// range with a pair and its echo.
TEST_P(SlowLine, AKht7RangeSwitchWaitsAsLongAsItsExchangesTake)
{
    ASSERT_NO_FATAL_FAILURE(SlowService());
    setTarget(kEnterClbr);
    ASSERT_TRUE(waitForState(kClbrReady));
    setTarget(kReadEntryA);
    ASSERT_TRUE(waitForState(kEntryRead));
    TChanExchange exchange;
    exchange.Semaphore = semaphore;
    exchange.Wait = [](int) {};
    EXPECT_EQ(SwitchKHT7Range(exchange, 1), TRangeSwitch::Done);
}

INSTANTIATE_TEST_SUITE_P(Pty, SlowLine, ::testing::Values(Link::Rtu), linkName);

} // namespace
