#pragma once
// The window on a link to the simulated line, with what the roads of what a link owes the blocks
// share: the blocks' inputs set, their outputs, the line's records, the dialogs a command opens,
// a line lost under a dialog, a KAN-3 scan cut by a lost line, and the link's end.
#include "app/link/cardcommands.h"
#include "app/link/mbfunc.h"
#include "app/link/owed_line.h"
#include "app/service/kan3_out_in.h"
#include "tests/front_box.h"
#include "tests/mainwin/chan_road_fixture.h"
#include "tests/sim/service_blocks.h"

#include <QAction>

namespace {

constexpr uint16_t kOwn0881 = 0x1234;       // the simulated leading block's own value
constexpr uint16_t kOutput8Before = 1234;   // KAN-3's set-point output O+7 (AOUT8) before a calibration
constexpr int kAout1Row = 9, kAout8Row = 16;
constexpr int kLin4Row = 3;                 // KHT-7 input 4, registers 6 and 7
constexpr double kKam3Input = 1500;
constexpr uint16_t kUserValue = 777;  // what the user writes to AOUT8 by hand
constexpr uint8_t kGatewayTargetFailed = 0x0B;
constexpr double kKht7Input = 123456;

class OwedRoadWindow : public ChanRoad {
protected:
    void SetUp() override
    {
        ChanRoad::SetUp();
        line.withBlock(kKam3, [](zelksim::Block& b) {
            dynamic_cast<zelksim::Kam3Block&>(b).inputs().set(kKam3Row, {kKam3Input, 1, 0, 0});
        });
        line.withBlock(kKht7, [](zelksim::Block& b) {
            dynamic_cast<zelksim::TempBlock&>(b).inputs().set(kLin4Row, {kKht7Input, 1, 0, 0});
        });
    }

    uint16_t Out(int position, int k) const { return line.layout(position).outStart + k; }
    static QString LineOf(Link link)
    {
        return link == Link::Tcp ? TOwedLine::TcpLine(QString::fromStdString(netns::kLeadingBlock))
                                 : TOwedLine::RtuLine(QStringLiteral("COM1"), 1);
    }
    QString ThisLine() const { return LineOf(TheLink()); }
    static Link OtherLink(Link link) { return link == Link::Tcp ? Link::Rtu : Link::Tcp; }
    // The dialog the script meets is closed if the script leaves it open.
    void InDialog(const std::function<void(QDialog*)>& script)
    {
        whenShown([script] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            script(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
    }
    // The dialog shows the loss, which the link control would take for a lost link.
    void LoseLineUnderDialog()
    {
        LoseLine();
        ASSERT_TRUE(QTest::qWaitFor([&] { return linkState() == MainTexts::LinkError; }, kLinkWaitMs));
    }
    // The channel grid shows the row's value as the block in working mode gives it.
    void ExpectValue(int position, int row, const QString& value)
    {
        ASSERT_NO_FATAL_FAILURE(Select(position, row));
        const _TChanGrid0Val& shown = form->FChanGrid0Val[size_t(row)];
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.Value == value; }, kLinkWaitMs)) << shown.Value.toStdString();
    }
    void Disconnect()
    {
        form->TransStopExecute();
        ASSERT_TRUE(waitForLinkEnd());
        EXPECT_EQ(line.reg(0x0880), 6);
    }
    // A KAN-3 calibration of AOUT1, its scan started, is cut by a lost line, and cancelled.
    void LoseUnderAKan3Scan()
    {
        const uint16_t setPoint = Out(kKan3, 7);
        ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout1Row));
        InDialog([&](QDialog* dialog) {
            auto* d = As<service::TCalibrateKAN3>(dialog);
            ASSERT_TRUE(d);
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->Actions.ScanStart->isEnabled(); }, kLinkWaitMs));
            clickWithMouse(Button(dialog, "ScanStartButton"));
            // The scan drives the output.
            ASSERT_TRUE(QTest::qWaitFor([&] { return line.reg(setPoint) != kOutput8Before; }, kLinkWaitMs));
            ASSERT_NO_FATAL_FAILURE(LoseLineUnderDialog());
            clickWithMouse(d->CancelButton);
        });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    }
    // A link in service mode whose KAN-3 scan is cut by a lost line, the line back afterwards.
    void CutAKan3Scan()
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(LoseUnderAKan3Scan());
        ASSERT_TRUE(waitForLinkEnd());
        ASSERT_TRUE(InService(kKan3));
        ASSERT_EQ(line.reg(0x0881), kServiceValue0881);
        LineBack();
        takeTexts();
    }
    // Writes that reach a line (this one, or another of the same modules) for the position's
    // outputs, from now on.
    std::vector<Pdu> WritesTo(int position) { return WritesTo(position, responder); }
    std::vector<Pdu> WritesTo(int position, zelksim::Responder& at)
    {
        const zelksim::SlotLayout l = line.layout(position);
        std::vector<Pdu> writes;
        for (const Pdu& p : at.takeLog())
            if (p[0] == 16 && (p[1] << 8 | p[2]) >= l.outStart && (p[1] << 8 | p[2]) < l.outStart + l.outCount)
                writes.push_back(p);
        return writes;
    }
    // As another master on the line: the KAN-3 block leaves its calibration and AOUT8 is set.
    void PutRightElsewhere(uint16_t setPoint)
    {
        for (const Pdu& pdu : {writePdu(Out(kKan3, 8), {CmdLeave}), writePdu(Out(kKan3, 7), {setPoint})})
            line.handlePdu(pdu.data(), pdu.size());
    }
    // The write-value dialog on the selected output: the value typed and "Записать" clicked.
    void WriteByHand(uint16_t value)
    {
        InDialog([value](QDialog* dialog) {
            auto* d = qobject_cast<service::TformSetVal*>(dialog);
            ASSERT_TRUE(d);
            d->Edit2->setText(QString::number(value));
            clickWithMouse(d->Button1);
        });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::SetValue));
    }
    void WriteAout8(uint16_t value)
    {
        ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout8Row));
        ASSERT_NO_FATAL_FAILURE(WriteByHand(value));
        ASSERT_TRUE(QTest::qWaitFor([&] { return line.reg(Out(kKan3, 7)) == value; }, kLinkWaitMs));
    }
    // The AOUT1 calibration opened until it has sent AOUT8 a set-point of its own, then cancelled
    // (after beforeCancel, when given).
    void OpenAndCancelAKan3Calibration(const std::function<void()>& beforeCancel = {})
    {
        ASSERT_NO_FATAL_FAILURE(Select(kKan3, kAout1Row));
        const uint16_t aout8 = Out(kKan3, 7);
        InDialog([&](QDialog* dialog) {
            auto* d = As<service::TCalibrateKAN3>(dialog);
            ASSERT_TRUE(d);
            responder.takeLog();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const std::vector<Pdu> log = responder.takeLog();
                    return std::any_of(log.begin(), log.end(), [&](const Pdu& p) {
                        return p.size() == 8 && p[0] == 16 && (p[1] << 8 | p[2]) == aout8
                               && (p[6] << 8 | p[7]) != kOutput8Before;
                    });
                },
                kLinkWaitMs));
            if (beforeCancel) beforeCancel();
            clickWithMouse(d->CancelButton);
        });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    }
    // The leading block after a link's end: working mode, its own 0x0881.
    void ExpectLeadingBlockWorking()
    {
        EXPECT_EQ(line.reg(0x0880), 6);
        EXPECT_EQ(line.reg(0x0881), kOwn0881);
    }
    // The next link to the line the records were made on gives everything back: the KAN-3 out of
    // its calibration with AOUT8 as before, the leading block working, nothing said or kept.
    void ExpectEverythingGivenBack()
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_FALSE(InService(kKan3));
        EXPECT_EQ(line.reg(Out(kKan3, 7)), kOutput8Before);
        ASSERT_NO_FATAL_FAILURE(Disconnect());
        ExpectLeadingBlockWorking();
        EXPECT_EQ(takeTexts(), Texts{});
        ExpectNothingOwed();
    }
    void ExpectNothingOwed()
    {
        EXPECT_TRUE(Leaves(Link::Rtu).empty());
        EXPECT_TRUE(Leaves(Link::Tcp).empty());
        EXPECT_FALSE(TOwedLine(LineOf(Link::Rtu)).Owed0881());
        EXPECT_FALSE(TOwedLine(LineOf(Link::Tcp)).Owed0881());
    }
    // What channel operations left owed on a port's line.
    std::vector<TOwedLeave> Leaves(Link link) const { return TOwedLine(LineOf(link)).Leaves(); }
    // The question a link to the same configuration asks of what is kept for a port's line now.
    static QString SameConfigurationAsked(Link link)
    {
        const TOwedLine kept(LineOf(link));
        return MainTexts::SameConfigurationFound({LineOf(link), kept.Owed0881(), kept.Leaves()});
    }
};

} // namespace
