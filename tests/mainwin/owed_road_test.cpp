// What a lost link leaves in the blocks of its line is put right by the next link on that line,
// through the main window on a link to the simulated line, offscreen: over Modbus TCP on the real
// port inside the private network namespace, and over a pseudo-terminal standing for COM1. At
// each moment the line is lost (over TCP the block closes the connection, over the
// pseudo-terminal nothing reaches it any more) and the blocks are found as the loss left them;
// once the line is back, the next link gives back what the program read from them: an I/O block
// its leave and a KAN-3 its set-point output, as soon as the link is in service mode and before
// anything of the line is shown, and the leading block its own 0x0881 at the leave, also after
// the program was started again and over the other port, which finds the same configuration and
// takes the records over once the user says it reaches the same block. A
// KAN-3 calibration gives its set-point output back at every end.
#include "app/service/chancfgform.h"
#include "app/service/kam3clbr_form.h"
#include "tests/mainwin/owed_road_fixture.h"

namespace {

struct Moment {
    // From a link in service mode to the link ended by the loss.
    std::function<void()> lose;
    // The I/O block the loss leaves in its service state, or -1.
    int position = -1;
    // What the loss left, besides (may be empty).
    std::function<void()> left;
    // What the next link has given back once it is in service mode: the registers, then the
    // block's values in the channel grid (may be empty).
    std::function<void()> givenBack;
    // The program is started again before the next link.
    bool restart = false;
};

class OwedRoad : public OwedRoadWindow {
protected:
    void Play(const Moment& m)
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(m.lose());
        ASSERT_TRUE(waitForLinkEnd());
        // The leading block in service mode with the service value, the I/O block switched.
        EXPECT_EQ(line.reg(0x0880), 7);
        EXPECT_EQ(line.reg(0x0881), kServiceValue0881);
        if (m.position >= 0) {
            EXPECT_TRUE(InService(m.position));
        }
        if (m.left) m.left();
        LineBack();
        takeTexts();  // the loss's own boxes

        if (m.restart) {
            ASSERT_NO_FATAL_FAILURE(Restart());
            // The other port finds the same configuration, and the user says it is the same block:
            // its own value is given back over it.
            const QString asked = SameConfigurationAsked(TheLink());
            dialogLink = OtherLink(TheLink());
            ASSERT_NO_FATAL_FAILURE(Connect());
            ASSERT_NO_FATAL_FAILURE(Disconnect());
            EXPECT_EQ(line.reg(0x0881), kOwn0881);
            EXPECT_EQ(takeTexts(), Texts{asked});
            dialogLink.reset();
        }

        ASSERT_NO_FATAL_FAILURE(Connect());
        // Given back before the link shows anything of the line.
        if (m.position >= 0) {
            ASSERT_FALSE(InService(m.position));
        }
        if (m.givenBack) {
            ASSERT_NO_FATAL_FAILURE(m.givenBack());
        }
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        EXPECT_EQ(line.reg(0x0881), kOwn0881);
        EXPECT_EQ(takeTexts(), Texts{});
        const TOwedLine owed(ThisLine());
        EXPECT_FALSE(owed.Owed0881());
        EXPECT_TRUE(owed.Leaves().empty());
    }
};

TEST_P(OwedRoad, LostInServiceModeThenTheProgramStartedAgain)
{
    Play({[&] { LoseLine(); }, -1, {}, {}, true});
}

TEST_P(OwedRoad, LostWhileTheLeaveWritesThe0881Back)
{
    Play({[&] {
              LoseLineAt([](const Pdu& pdu) { return pdu == writePdu(0x0881, {kOwn0881}); });
              form->TransStopExecute();
          },
          -1, {}, {}});
}

TEST_P(OwedRoad, LostDuringTheKam3CoefficientWrite)
{
    const uint16_t out = Out(kKam3, 0);
    Play({[&] {
              ASSERT_NO_FATAL_FAILURE(Select(kKam3, kKam3Row));
              // The first pair that stores a coefficient word.
              LoseLineAt([out](const Pdu& pdu) {
                  return pdu.size() == 10 && pdu[0] == 16 && (pdu[1] << 8 | pdu[2]) == out
                         && (pdu[8] << 8 | pdu[9]) == CodeWord(CmdStore, 0);
              });
              InDialog([](QDialog* dialog) {
                  auto* d = As<service::TKAM3_Clbr>(dialog);
                  ASSERT_TRUE(d);
                  d->PageControl1->setCurrentIndex(1);
                  TypeAsExpert(d->CalcGr, d->Rules().Expert(), {d->CalcBEdit, d->CalcCEdit});
                  // "Записать коэффициенты в канал блока?" is answered Yes.
                  clickWithMouse(d->OKButton);
              });
              ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
          },
          kKam3, {},
          [&] {
              EXPECT_EQ(line.reg(out), 0);
              EXPECT_EQ(line.reg(out + 1), CmdLeave);
              ExpectValue(kKam3, kKam3Row, QString::number(kKam3Input));
          }});
}

TEST_P(OwedRoad, LostUnderAKan3Scan)
{
    const uint16_t setPoint = Out(kKan3, 7);
    line.setReg(setPoint, kOutput8Before);
    Play({[&] { LoseUnderAKan3Scan(); }, kKan3, [&] { EXPECT_NE(line.reg(setPoint), kOutput8Before); },
          [&] {
              EXPECT_EQ(line.reg(setPoint), kOutput8Before);
              EXPECT_EQ(line.reg(Out(kKan3, 8)), CmdLeave);
              ExpectValue(kKan3, kAout8Row, QString::number(kOutput8Before));
          }});
}

TEST_P(OwedRoad, LostUnderKht7ChannelParameters)
{
    Play({[&] {
              ASSERT_NO_FATAL_FAILURE(Select(kKht7, kRow));
              InDialog([&](QDialog* dialog) {
                  ASSERT_NO_FATAL_FAILURE(LoseLineUnderDialog());
                  clickWithMouse(Button(dialog, "CancelButton"));
              });
              ASSERT_NO_FATAL_FAILURE(Run(TMainAction::CfgChan));
          },
          kKht7, {},
          [&] {
              EXPECT_EQ(line.reg(Out(kKht7, 0)), 0);
              EXPECT_EQ(line.reg(Out(kKht7, 1)), CmdLeave);
              ExpectValue(kKht7, kLin4Row, QString::number(kKht7Input));
          }});
}

// The calibration dialog only opened and cancelled, as the window leaves it once its scan timer
// has driven the output: the output holds again what the write-value dialog gave it.
TEST_P(OwedRoad, AKan3CalibrationGivesItsOutputBack)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout8Row));
    ASSERT_NO_FATAL_FAILURE(WriteByHand(kOutput8Before));
    const uint16_t setPoint = Out(kKan3, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.reg(setPoint) == kOutput8Before; }, kLinkWaitMs));

    ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout1Row));
    InDialog([&](QDialog* dialog) {
        auto* d = As<service::TCalibrateKAN3>(dialog);
        ASSERT_TRUE(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->Actions.ScanStart->isEnabled(); }, kLinkWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return line.reg(setPoint) != kOutput8Before; }, kLinkWaitMs));
        clickWithMouse(d->CancelButton);
    });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    EXPECT_FALSE(InService(kKan3));
    EXPECT_EQ(line.reg(setPoint), kOutput8Before);
    ExpectValue(kKan3, kAout8Row, QString::number(kOutput8Before));
    EXPECT_EQ(takeTexts(), Texts{});
}

INSTANTIATE_TEST_SUITE_P(BothLinks, OwedRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
