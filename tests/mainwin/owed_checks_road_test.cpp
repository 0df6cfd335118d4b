// What a lost link left owed is given back only while the block still needs it, through the main
// window on links to the simulated line over Modbus TCP (inside the private network namespace)
// and over a pseudo-terminal standing for COM1; both reach the same simulated block. Every case
// starts from a KAN-3 calibration whose scan was cut by a lost line (its AOUT8 held 1234 before),
// or from a link lost in service mode, and checks the block's registers and what the user was
// told: a block put right meanwhile, or restarted, is written nothing; a give-back that fails is
// said and kept, and never locks the line out nor leaves the leading block in service mode; a
// close during the give-back waits for it; the other port to the same configuration gives the
// records back, and one that cannot tell says so as its link comes up.
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_texts.h"
#include "app/service/setvalform.h"
#include "tests/mainwin/owed_road_fixture.h"

namespace {

class OwedChecksRoad : public OwedRoadWindow {
protected:
    void SetUp() override
    {
        OwedRoadWindow::SetUp();
        line.setReg(0x0881, kOwn0881);
        line.setReg(Out(kKan3, 7), kOutput8Before);
    }
};

// The other port finds the same configuration and, once the user says it reaches the same block,
// gives back at once what the cut left; the user then cancels a calibration of the channel and
// sets AOUT8 by hand: the first port's next link writes nothing over it.
TEST_P(OwedChecksRoad, AValueTheUserSetOverTheOtherPortIsNeverWrittenOver)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());

    const QString asked = SameConfigurationAsked(TheLink());
    dialogLink = OtherLink(TheLink());
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(takeTexts(), Texts{asked});
    EXPECT_FALSE(InService(kKan3));
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kOutput8Before);
    EXPECT_EQ(line.reg(Out(kKan3, 8)), CmdLeave);
    ASSERT_NO_FATAL_FAILURE(OpenAndCancelAKan3Calibration());
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kOutput8Before);
    ASSERT_NO_FATAL_FAILURE(WriteAout8(kUserValue));
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ExpectLeadingBlockWorking();

    dialogLink.reset();
    responder.takeLog();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    EXPECT_EQ(WritesTo(kKan3), std::vector<Pdu>{});
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kUserValue);
    ExpectLeadingBlockWorking();
    EXPECT_EQ(takeTexts(), Texts{});
    ExpectNothingOwed();
}

// What became of the block between the cut and the next link: restarted (working mode, its outputs
// 0, which is also the scan word of AOUT1), or put right by another master with AOUT8 set. Neither
// is written anything, and the record goes.
TEST_P(OwedChecksRoad, ABlockThatNoLongerShowsTheCutIsWrittenNothing)
{
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        uint16_t aout8;
    } cases[] = {
        {"restarted", [&] { line.restartBlock(kKan3); }, 0},
        {"put right elsewhere", [&] { PutRightElsewhere(kUserValue); }, kUserValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.setReg(Out(kKan3, 7), kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
        c.meanwhile();
        ASSERT_FALSE(InService(kKan3));
        const uint16_t command = line.reg(Out(kKan3, 8));

        responder.takeLog();
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        EXPECT_EQ(WritesTo(kKan3), std::vector<Pdu>{});
        EXPECT_EQ(line.reg(Out(kKan3, 7)), c.aout8);
        EXPECT_EQ(line.reg(Out(kKan3, 8)), command);
        ExpectLeadingBlockWorking();
        EXPECT_EQ(takeTexts(), Texts{});
        ExpectNothingOwed();
    }
}

// A KAN-3 calibration cancelled while the write that gives AOUT8 back is refused: the user is told
// at once, the record keeps 1234, and a second calibration of the channel on the same link gives
// 1234 back, not what the first one left.
TEST_P(OwedChecksRoad, AGiveBackThatFailsIsSaidAndItsValueKept)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(OpenAndCancelAKan3Calibration([&] {
        responder.onRequest([this, give = writePdu(Out(kKan3, 7), {kOutput8Before})](const Pdu& pdu) {
            if (pdu == give) responder.exceptionNext(1, kGatewayTargetFailed);
            return true;
        });
    }));
    responder.onRequest({});
    EXPECT_EQ(takeTexts(), Texts{service::chantext::SetPointNotGiven(kKan3, kOutput8Before)});
    EXPECT_NE(line.reg(Out(kKan3, 7)), kOutput8Before);
    const std::vector<TOwedLeave> kept = Leaves(TheLink());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].SetPoint, kOutput8Before);

    ASSERT_NO_FATAL_FAILURE(OpenAndCancelAKan3Calibration());
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kOutput8Before);
    EXPECT_EQ(takeTexts(), Texts{});
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ExpectLeadingBlockWorking();
    ExpectNothingOwed();
}

// A position whose writes are refused, or not answered, cannot take its leave: each link comes up
// all the same, says what it could not give back, and leaves the leading block in working mode
// with its own 0x0881; once the position answers again, the next link gives it back.
TEST_P(OwedChecksRoad, APositionThatCannotTakeItsLeaveNeverLocksTheLineOut)
{
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"refused", [&] { responder.exceptionNext(1, kGatewayTargetFailed); }},
        {"not answered", [&] { responder.cutNext(1); }},
    };
    const QString told =
        service::chantext::OwedNotGiven(QStringList{service::chantext::OwedPosition(kKan3, service::kTypeKAN3, kOutput8Before)});
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        line.setReg(Out(kKan3, 7), kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
        const zelksim::SlotLayout l = line.layout(kKan3);
        responder.onRequest([l, fault = fault](const Pdu& pdu) {
            const int start = pdu[1] << 8 | pdu[2];
            if (pdu[0] == 16 && start >= l.outStart && start < l.outStart + l.outCount) fault();
            return true;
        });
        for (int link = 0; link < 2; ++link) {
            ASSERT_NO_FATAL_FAILURE(Connect());
            EXPECT_EQ(takeTexts(), Texts{told});
            EXPECT_EQ(linkState(), MainTexts::LinkWorking);
            ASSERT_NO_FATAL_FAILURE(Disconnect());
            ExpectLeadingBlockWorking();
            EXPECT_TRUE(InService(kKan3));
            EXPECT_EQ(Leaves(TheLink()).size(), 1u);
        }
        responder.onRequest({});
        ASSERT_NO_FATAL_FAILURE(ExpectEverythingGivenBack());
    }
}

// The window is closed (as its title bar does) while the give-back's box is up: the close waits
// for the give-back, then the block leaves service mode and the window closes.
TEST_P(OwedChecksRoad, ACloseDuringTheGiveBackWaitsForItAndLeaves)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const zelksim::SlotLayout l = line.layout(kKan3);
    responder.onRequest([this, l](const Pdu& pdu) {
        if (pdu[0] == 16 && (pdu[1] << 8 | pdu[2]) == l.outStart + 8) responder.cutNext(1);
        return true;
    });
    std::optional<bool> closed;
    onBox = [&](const QString&) {
        if (!closed) closed = form->close();
    };
    form->TransStartExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kLinkWaitMs));
    EXPECT_EQ(closed, false);
    ExpectLeadingBlockWorking();
    EXPECT_EQ(Leaves(TheLink()).size(), 1u);
    onBox = {};
}

// The other port finds another configuration: it cannot tell whether it reaches the same block,
// and says as its link comes up that the block is in service mode with the service value, and what
// is kept for the first port; its leave cannot give the block its own value either. Once the
// configuration is the same again, the first port's link gives it back.
TEST_P(OwedChecksRoad, APortThatCannotTellSaysWhatIsKeptForTheOther)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    LoseLine();
    ASSERT_TRUE(waitForLinkEnd());
    LineBack();
    takeTexts();
    const zelksim::LineTypes types = zelksim::Line::defaultTypes();
    zelksim::LineTypes otherTypes = types;
    otherTypes[15] = otherTypes[15] ? 0 : otherTypes[1];
    line.configure(zelksim::Line::statusOf(otherTypes));

    dialogLink = OtherLink(TheLink());
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(takeTexts(), Texts{MainTexts::ServiceValueFound({{ThisLine(), true, {}}})});
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    EXPECT_EQ(line.reg(0x0881), kServiceValue0881);
    EXPECT_EQ(takeTexts(), Texts{MainTexts::ServiceValueLeft});

    line.configure(zelksim::Line::statusOf(types));
    dialogLink.reset();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ExpectLeadingBlockWorking();
    EXPECT_EQ(takeTexts(), Texts{});
    ExpectNothingOwed();
}

INSTANTIATE_TEST_SUITE_P(BothLinks, OwedChecksRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
