// What a link keeps owed stays with the line it was made on and follows what the block shows,
// through the main window on links to the simulated line over Modbus TCP (inside the private
// network namespace) and over a pseudo-terminal standing for COM1: a second cabinet of the same
// modules (another leading block at 10.77.0.2) is written nothing of the first one's records
// unless the user says it is the same block; a KAN-3 whose AOUT1 scan was cut is left by what its
// inputs show, whatever its AOUT8 holds, or told where nothing shows it; AOUT8 holding a value
// the scan drove is given its value back from a block that left the calibration only on the
// user's word; a write the block refused or never answered counts as none, is said, and never
// ends the link. Each case checks the simulated blocks' registers and what the user was told.
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_texts.h"
#include "tests/mainwin/owed_road_fixture.h"

namespace {

constexpr uint16_t kOther0881 = 0x2222;  // the second cabinet's own 0x0881

// A write the block refuses, or never answers, and what the write-value action says of it.
struct WriteFault {
    const char* name;
    std::function<void(zelksim::Responder&)> fault;
    QString said;
};
const WriteFault kWriteFaults[] = {
    {"refused", [](zelksim::Responder& r) { r.exceptionNext(1, kGatewayTargetFailed); }, service::chantext::kValueRefused},
    {"not answered", [](zelksim::Responder& r) { r.cutNext(1); }, service::chantext::kValueNotConfirmed},
};

class OwedLinesRoad : public OwedRoadWindow {
protected:
    void SetUp() override
    {
        OwedRoadWindow::SetUp();
        line.setReg(0x0881, kOwn0881);
        line.setReg(Out(kKan3, 7), kOutput8Before);
        other.setReg(0x0881, kOther0881);
        std::string error;
        ASSERT_TRUE(otherTcp.start(netns::kSecondInterface, 502, &error)) << error;
    }
    void TearDown() override
    {
        OwedRoadWindow::TearDown();
        otherTcp.stop();
    }

    // The connection dialog's next answer: the second cabinet, or the first one again.
    void ToOtherCabinet()
    {
        address = netns::kSecondInterface;
        dialogLink = Link::Tcp;
    }
    void BackToFirstCabinet()
    {
        address = netns::kLeadingBlock;
        dialogLink.reset();
    }
    // Answers a question by its text; everything else Yes.
    void Answer(const QString& question, int answered)
    {
        onBox = [this, question, answered](const QString& text) { answer = text == question ? answered : int(platform::IdYes); };
    }

    // The second cabinet: another leading block of the same modules, its KAN-3 idling with AOUT8 at
    // the 4 mA code that the first one's scan drove too.
    zelksim::Line other;
    zelksim::Responder otherResponder{other, 1};
    zelksim::TcpServer otherTcp{otherResponder};
};

// The second cabinet, answered No: nothing of the first one's records is written there or taken
// from its line; the first cabinet, reached again, is given all of it back.
TEST_P(OwedLinesRoad, AnotherCabinetOfTheSameModulesIsWrittenNothingOfTheFirstsRecords)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const uint16_t driven = line.reg(Out(kKan3, 7));
    other.setReg(Out(kKan3, 7), driven);
    const QString asked = SameConfigurationAsked(TheLink());
    Answer(asked, platform::IdNo);

    ToOtherCabinet();
    otherResponder.takeLog();
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(takeTexts(), Texts{asked});
    form->TransStopExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(WritesTo(kKan3, otherResponder), std::vector<Pdu>{});
    EXPECT_EQ(other.reg(Out(kKan3, 7)), driven);
    EXPECT_EQ(other.reg(0x0880), 6);
    EXPECT_EQ(other.reg(0x0881), kOther0881);
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_EQ(TOwedLine(LineOf(TheLink())).Owed0881(), kOwn0881);
    EXPECT_EQ(Leaves(TheLink()).size(), 1u);

    BackToFirstCabinet();
    ASSERT_NO_FATAL_FAILURE(ExpectEverythingGivenBack());
}

// The second cabinet, answered Yes: the records move there and are judged by what that block
// shows. Its KAN-3 shows no scan, so it is sent no leave; its AOUT8 holds the code the first
// one's scan drove, which the user is asked about (No: nothing written); its own 0x0881 is what
// its leave writes back.
TEST_P(OwedLinesRoad, RecordsMovedToAnotherCabinetAreJudgedByWhatItShows)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const uint16_t driven = line.reg(Out(kKan3, 7));
    other.setReg(Out(kKan3, 7), driven);
    const QString asked = SameConfigurationAsked(TheLink());
    const QString setPointAsked = service::chantext::SetPointQuestion(kKan3, driven, kOutput8Before);
    Answer(setPointAsked, platform::IdNo);

    ToOtherCabinet();
    otherResponder.takeLog();
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(takeTexts(), (Texts{asked, setPointAsked}));
    form->TransStopExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(WritesTo(kKan3, otherResponder), std::vector<Pdu>{});
    EXPECT_EQ(other.reg(Out(kKan3, 7)), driven);
    EXPECT_EQ(other.reg(0x0880), 6);
    EXPECT_EQ(other.reg(0x0881), kOther0881);
    EXPECT_EQ(takeTexts(), Texts{});
    ExpectNothingOwed();
    EXPECT_TRUE(TOwedLine(TOwedLine::TcpLine(QString::fromLatin1(netns::kSecondInterface))).Leaves().empty());
}

// Between the cut and the next link the KAN-3 stayed in its AOUT1 scan while another master set
// AOUT8: the scan's view in its inputs tells it to leave; AOUT8 keeps what that master set.
TEST_P(OwedLinesRoad, AKan3LeftInItsAout1ScanIsLeftWhateverItsAout8Holds)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const Pdu set = writePdu(Out(kKan3, 7), {kUserValue});
    line.handlePdu(set.data(), set.size());
    ASSERT_TRUE(InService(kKan3));

    responder.takeLog();
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_FALSE(InService(kKan3));
    const std::vector<Pdu> writes = WritesTo(kKan3);
    EXPECT_FALSE(writes.empty());
    for (const Pdu& write : writes)
        EXPECT_EQ(write, writePdu(Out(kKan3, 8), {CmdLeave}));
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kUserValue);
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ExpectLeadingBlockWorking();
    EXPECT_EQ(takeTexts(), Texts{});
    ExpectNothingOwed();
}

// Another master took the KAN-3 out of its calibration and left AOUT8 at the code the scan drove
// (also the 4 mA code any output idles at): the block no longer shows the calibration, so the user
// is asked; only Yes writes back what AOUT8 held before.
TEST_P(OwedLinesRoad, Aout8HoldingADrivenCodeOfABlockThatLeftIsGivenBackOnlyOnTheUsersWord)
{
    for (const int answered : {platform::IdNo, platform::IdYes}) {
        SCOPED_TRACE(answered == platform::IdYes ? "Yes" : "No");
        line.setReg(Out(kKan3, 7), kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
        const uint16_t driven = line.reg(Out(kKan3, 7));
        const Pdu leave = writePdu(Out(kKan3, 8), {CmdLeave});
        line.handlePdu(leave.data(), leave.size());
        const QString asked = service::chantext::SetPointQuestion(kKan3, driven, kOutput8Before);
        Answer(asked, answered);

        responder.takeLog();
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_EQ(takeTexts(), Texts{asked});
        for (const Pdu& write : WritesTo(kKan3))
            EXPECT_EQ(write, writePdu(Out(kKan3, 7), {kOutput8Before}));
        EXPECT_EQ(line.reg(Out(kKan3, 7)), answered == platform::IdYes ? kOutput8Before : driven);
        EXPECT_EQ(line.reg(Out(kKan3, 8)), CmdLeave);
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ExpectLeadingBlockWorking();
        EXPECT_EQ(takeTexts(), Texts{});
        ExpectNothingOwed();
        onBox = {};
    }
}

// A KAN-3 calibration of AOUT1 cut as soon as its scan word reached the block, before the program
// saw the scan: nothing the block shows tells whether it still scans (the scan word of channel 0
// is what a block switched off and on holds as well), so the next link sends the leave and says
// so, whether the block still scans or was switched off and on meanwhile.
TEST_P(OwedLinesRoad, WhereNothingTellsTheLeaveGoesAndTheUserIsTold)
{
    const Pdu scanWord = writePdu(Out(kKan3, 8), {0});
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "switched off and on" : "still scanning");
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout1Row));
        const auto seen = std::make_shared<std::atomic<bool>>(false);
        LoseLineAt([seen, scanWord](const Pdu& pdu) {
            const bool after = seen->load();
            if (pdu == scanWord) seen->store(true);
            return after;
        });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
        ASSERT_TRUE(waitForLinkEnd());
        ASSERT_TRUE(InService(kKan3));
        ASSERT_EQ(line.reg(Out(kKan3, 8)), 0);
        const std::vector<TOwedLeave> kept = Leaves(TheLink());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_FALSE(kept[0].Scan);
        LineBack();
        takeTexts();
        if (restarted) line.restartBlock(kKan3);

        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_EQ(takeTexts(), Texts{service::chantext::OwedReport({}, {service::chantext::LeaveGuessed(kKan3, 0)})});
        EXPECT_FALSE(InService(kKan3));
        EXPECT_EQ(line.reg(Out(kKan3, 8)), CmdLeave);
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ExpectLeadingBlockWorking();
        ExpectNothingOwed();
    }
}

// The write that gives AOUT8 back at the end of a cancelled KAN-3 calibration is refused or never
// answered: said once, and the link goes on. The user's own write of the same value fails the
// same way: said, and what is owed stays. Once the block answers again, the next link asks (the
// block has left the calibration) and writes it back on Yes.
TEST_P(OwedLinesRoad, AWriteThatDidNotReachTheBlockNeverCountsAndNeverEndsTheLink)
{
    const uint16_t aout8 = Out(kKan3, 7);
    for (const WriteFault& c : kWriteFaults) {
        SCOPED_TRACE(c.name);
        line.setReg(aout8, kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(Connect());
        // The scan's own writes of AOUT8 go through; the value from before never does.
        const auto failWrites = [&] {
            responder.onRequest([this, give = writePdu(aout8, {kOutput8Before}), fault = c.fault](const Pdu& pdu) {
                if (pdu == give) fault(responder);
                return true;
            });
        };
        ASSERT_NO_FATAL_FAILURE(OpenAndCancelAKan3Calibration(failWrites));
        EXPECT_EQ(takeTexts(), Texts{service::chantext::SetPointNotGiven(kKan3, kOutput8Before)});
        EXPECT_FALSE(InService(kKan3));
        const uint16_t driven = line.reg(aout8);
        EXPECT_NE(driven, kOutput8Before);
        ExpectWatching();

        ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout8Row));
        ASSERT_NO_FATAL_FAILURE(WriteByHand(kOutput8Before));
        EXPECT_EQ(takeTexts(), Texts{c.said});
        EXPECT_EQ(line.reg(aout8), driven);
        ExpectWatching(false);
        const std::vector<TOwedLeave> kept = Leaves(TheLink());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].SetPoint, kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ExpectLeadingBlockWorking();

        responder.onRequest({});
        const QString asked = service::chantext::SetPointQuestion(kKan3, driven, kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_EQ(takeTexts(), Texts{asked});
        EXPECT_EQ(line.reg(aout8), kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ExpectLeadingBlockWorking();
        ExpectNothingOwed();
    }
}

// Every write to a KDV-31 output is refused, or never answered: the write-value action says so,
// the output keeps its value, and the link goes on.
TEST_P(OwedLinesRoad, AWriteValueTheBlockRefusesOrNeverAnswersIsSaid)
{
    const uint16_t out = line.layout(kKdv31).outStart;
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (const WriteFault& c : kWriteFaults) {
        SCOPED_TRACE(c.name);
        line.setReg(out, kOutputs);
        ASSERT_NO_FATAL_FAILURE(Select(kKdv31, kOutputRow));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->FChanGrid0Val[kOutputRow].Value == QStringLiteral("1"); },
                                    kLinkWaitMs));
        responder.onRequest([this, out, fault = c.fault](const Pdu& pdu) {
            if (pdu[0] == 16 && (pdu[1] << 8 | pdu[2]) == out) fault(responder);
            return true;
        });
        ASSERT_NO_FATAL_FAILURE(WriteByHand(0));
        responder.onRequest({});
        EXPECT_EQ(takeTexts(), Texts{c.said});
        EXPECT_EQ(line.reg(out), kOutputs);
        ExpectWatching(false);
    }
    ASSERT_NO_FATAL_FAILURE(Disconnect());
    ExpectLeadingBlockWorking();
}

INSTANTIATE_TEST_SUITE_P(BothLinks, OwedLinesRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
