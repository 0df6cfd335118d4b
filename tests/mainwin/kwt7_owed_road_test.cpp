// Two blocks owed the same leave by one line, through the main window on a link to the simulated
// line, offscreen: over Modbus TCP on the real port inside the private network namespace, and
// over a pseudo-terminal standing for COM1. The leave that ends a KHT-7's channel parameters
// times out while the link lives on (the worker is held between two cycles until the time-out has
// been shown), so the block stays in parameter mode and is owed its leave; then the line is lost
// under a KWT-7 calibration. The next link gives each block its own leave: neither is left in its
// service state, nor with command words in its outputs, once the link has come up.
#include "app/service/chancfgform.h"
#include "app/service/kwt7clbr_form.h"
#include "platform/named_objects.h"
#include "tests/mainwin/owed_road_fixture.h"

namespace {

class Kwt7OwedRoad : public OwedRoadWindow {
protected:
    // A case that failed while the worker was held lets it go, so that the link can end.
    void TearDown() override
    {
        HoldWorker(false);
        OwedRoadWindow::TearDown();
    }
    // The worker takes the bus lock for each cycle: held by the window's thread it sends nothing
    // and counts no failure, while the window's own waits for the lock pass (the lock is the
    // thread's own).
    void HoldWorker(bool hold)
    {
        if (hold == workerHeld) return;
        if (hold) {
            ASSERT_EQ(form->MbMutex->wait(), platform::WaitResult::Signaled);
        } else {
            form->MbMutex->release();
        }
        workerHeld = hold;
    }
    // The block is in working mode with the leave in its command outputs.
    void ExpectLeft(int position)
    {
        SCOPED_TRACE(position);
        EXPECT_FALSE(InService(position));
        EXPECT_EQ(line.reg(Out(position, 0)), 0);
        EXPECT_EQ(line.reg(Out(position, 1)), CmdLeave);
    }

    bool workerHeld = false;
};

TEST_P(Kwt7OwedRoad, EachBlockIsGivenItsOwnLeave)
{
    ASSERT_NO_FATAL_FAILURE(Connect());

    // The KHT-7's leave times out on a healthy link: the block stays in parameter mode.
    ASSERT_NO_FATAL_FAILURE(Select(kKht7, kRow));
    whenShown([&] {
        HoldWorker(true);
        Modal<service::TFormKHT7Cfg>()->CancelButton->click();
    });
    onBox = [&](const QString& text) {
        if (text == kLeaveTimeout) HoldWorker(false);
    };
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::CfgChan));
    onBox = {};
    EXPECT_EQ(takeTexts(), Texts{kLeaveTimeout});
    ExpectWatching();
    ASSERT_TRUE(InService(kKht7));

    // The line is lost under a KWT-7 calibration, which is then closed with Escape.
    ASSERT_NO_FATAL_FAILURE(Select(kKwt7, kRow));
    whenShown([&] {
        auto* d = Modal<service::TFormCalibrKWT7>();
        ASSERT_TRUE(d);
        LoseLine();
        ASSERT_TRUE(QTest::qWaitFor([&] { return linkState() == MainTexts::LinkError; }, kLinkWaitMs));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    ASSERT_TRUE(waitForLinkEnd());
    ASSERT_TRUE(InService(kKht7));
    ASSERT_TRUE(InService(kKwt7));
    EXPECT_EQ(line.reg(Out(kKwt7, 0)), CmdSelect);
    LineBack();
    takeTexts();  // the loss's own boxes

    // Both given back before the link shows anything of the line.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ExpectLeft(kKht7);
    ExpectLeft(kKwt7);
    form->TransStopExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(takeTexts(), Texts{});
}

INSTANTIATE_TEST_SUITE_P(BothLinks, Kwt7OwedRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
