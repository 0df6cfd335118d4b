// The window closed, as its title bar closes it, while a box that the link's tick shows is up,
// over Modbus TCP (inside the private network namespace) and a pseudo-terminal standing for COM1,
// with real boxes in their own event loops: the question whether another line's records are this
// block's, the question whether a KAN-3's AOUT8 is given its value back, the give-back's report of
// what it could not give back, the leading block found with the service value in 0x0881, the
// leave's end that could not write back its own value, a lost link and a leave's time-out. The
// close waits until the tick has returned; then the block leaves service mode and the window
// closes. So does the application's quit (a session's end) while such a box is up. Under the
// sanitizers nothing is used after the window has let it go. And the question's default (Enter,
// Escape, the box closed) leaves another line's records where they are.
#include "app/service/chanservice_texts.h"
#include "tests/mainwin/owed_road_fixture.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <set>

namespace {

// Answers the real boxes as they come up, from inside their own event loops: the first whose text
// is the target's gets the script, every other one its default button. Keeps every text shown.
class BoxScript {
public:
    BoxScript(QString target, std::function<void(QMessageBox*)> script)
        : target_(std::move(target)), script_(std::move(script))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    std::vector<QString> texts;
    bool played = false;

private:
    void Look()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || seen_.count(box)) continue;
            seen_.insert(box);
            texts.push_back(box->text());
            if (!played && box->text() == target_) {
                played = true;
                script_(box);
            } else {
                clickWithMouse(box->defaultButton() ? box->defaultButton() : box->buttons().first());
            }
        }
    }

    const QString target_;
    const std::function<void(QMessageBox*)> script_;
    QTimer timer_;
    std::set<QPointer<QMessageBox>> seen_;
};

class TickBoxClose : public OwedRoadWindow {
protected:
    void SetUp() override
    {
        OwedRoadWindow::SetUp();
        line.setReg(0x0881, kOwn0881);
        line.setReg(Out(kKan3, 7), kOutput8Before);
    }

    // What the cases start from, their boxes recorded by the hook; then the boxes come up for real.
    void RealBoxes() { platform::setMessageBoxHook({}); }

    // A script that closes the window as its title bar does while the box is up, and answers the box
    // with the button: the close is held.
    std::function<void(QMessageBox*)> CloseThenPress(QMessageBox::StandardButton button)
    {
        return [this, button](QMessageBox* box) {
            QCloseEvent event;
            QCoreApplication::sendEvent(form->windowHandle(), &event);
            heldOpen = form->isVisible();
            clickWithMouse(box->button(button));
        };
    }
    void ExpectClosed()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kLinkWaitMs)) << linkState().toStdString();
        EXPECT_TRUE(heldOpen) << "the close waits until the tick has returned";
        EXPECT_EQ(form->FHost.FCardLibCount, 0);
    }
    // The link was lost on the other port in service mode: its line keeps the block's own 0x0881.
    void LostOverTheOtherPort()
    {
        dialogLink = OtherLink(TheLink());
        ASSERT_NO_FATAL_FAILURE(Connect());
        LoseLine();
        ASSERT_TRUE(waitForLinkEnd());
        LineBack();
        takeTexts();
        dialogLink.reset();
    }

    bool heldOpen = false;
};

TEST_P(TickBoxClose, TheQuestionWhetherAnotherLinesRecordsAreThisBlocks)
{
    ASSERT_NO_FATAL_FAILURE(LostOverTheOtherPort());
    BoxScript boxes(SameConfigurationAsked(OtherLink(TheLink())), CloseThenPress(QMessageBox::Yes));
    RealBoxes();
    form->TransStartExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_TRUE(boxes.played);
    ExpectLeadingBlockWorking();
    ExpectNothingOwed();
}

TEST_P(TickBoxClose, TheQuestionWhetherAout8IsGivenItsValueBack)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const uint16_t driven = line.reg(Out(kKan3, 7));
    const Pdu leave = writePdu(Out(kKan3, 8), {CmdLeave});
    line.handlePdu(leave.data(), leave.size());
    BoxScript boxes(service::chantext::SetPointQuestion(kKan3, driven, kOutput8Before), CloseThenPress(QMessageBox::Yes));
    RealBoxes();
    form->TransStartExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_TRUE(boxes.played);
    EXPECT_EQ(line.reg(Out(kKan3, 7)), kOutput8Before);
    ExpectLeadingBlockWorking();
    ExpectNothingOwed();
}

TEST_P(TickBoxClose, TheGiveBacksReportOfWhatItCouldNotGiveBack)
{
    ASSERT_NO_FATAL_FAILURE(CutAKan3Scan());
    const zelksim::SlotLayout l = line.layout(kKan3);
    responder.onRequest([this, l](const Pdu& pdu) {
        const int start = pdu[1] << 8 | pdu[2];
        if (pdu[0] == 16 && start >= l.outStart && start < l.outStart + l.outCount)
            responder.exceptionNext(1, kGatewayTargetFailed);
        return true;
    });
    const QString report = service::chantext::OwedReport(
        {service::chantext::OwedPosition(kKan3, service::kTypeKAN3, kOutput8Before)}, {});
    BoxScript boxes(report, CloseThenPress(QMessageBox::Ok));
    RealBoxes();
    form->TransStartExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_TRUE(boxes.played);
    ExpectLeadingBlockWorking();
    EXPECT_TRUE(InService(kKan3));
    EXPECT_EQ(Leaves(TheLink()).size(), 1u);
}

// Found with the service value and nothing kept for it: the leave cannot write back its own value,
// and says so at its end, the close going on.
TEST_P(TickBoxClose, TheLeadingBlockFoundWithTheServiceValue)
{
    line.setReg(0x0881, kServiceValue0881);
    BoxScript boxes(MainTexts::ServiceValueFound({}), CloseThenPress(QMessageBox::Ok));
    RealBoxes();
    form->TransStartExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_EQ(boxes.texts, (Texts{MainTexts::ServiceValueFound({}), MainTexts::ServiceValueLeft}));
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0881), kServiceValue0881);
}

TEST_P(TickBoxClose, TheLeavesEndThatCouldNotWriteBackTheBlocksOwnValue)
{
    line.setReg(0x0881, kServiceValue0881);
    BoxScript boxes(MainTexts::ServiceValueLeft, CloseThenPress(QMessageBox::Ok));
    RealBoxes();
    ASSERT_NO_FATAL_FAILURE(Connect());
    form->TransStopExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_EQ(boxes.texts, (Texts{MainTexts::ServiceValueFound({}), MainTexts::ServiceValueLeft}));
    EXPECT_EQ(line.reg(0x0880), 6);
}

// A link that failed has nothing more to leave: the window closes once the tick has returned.
// The block refuses every request from now on, and the link is lost.
TEST_P(TickBoxClose, ALostLink)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    BoxScript boxes(MainTexts::LinkLost, CloseThenPress(QMessageBox::Ok));
    RealBoxes();
    responder.exceptionNext(1000000);
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_TRUE(boxes.played);
}

// The block takes every request but those of the leave, which it neither carries out nor answers,
// until the leave's time-out. A serial time unit of 100 ms keeps the failed exchanges of the leave
// below a lost link's count.
TEST_P(TickBoxClose, ALeavesTimeOut)
{
    baudCode = 6;
    ASSERT_NO_FATAL_FAILURE(Connect());
    BoxScript boxes(MainTexts::LeaveTimeout, CloseThenPress(QMessageBox::Ok));
    RealBoxes();
    responder.onRequest([this](const Pdu& pdu) {
        if (pdu[0] == 16 && (pdu[1] << 8 | pdu[2]) >= 0x0880) responder.cutNext(1);
        return true;
    });
    form->TransStopExecute();
    ASSERT_NO_FATAL_FAILURE(ExpectClosed());
    EXPECT_TRUE(boxes.played);
    EXPECT_EQ(line.reg(0x0880), 7);
}

// The application quits while the box is up, as at a session's end: the box goes unanswered, the
// tick returns, and the window then closes as a user closes it, the block leaving service mode.
TEST_P(TickBoxClose, TheApplicationQuitsWhileTheBoxIsUp)
{
    line.setReg(0x0881, kServiceValue0881);
    BoxScript boxes(MainTexts::ServiceValueFound({}), [](QMessageBox*) { QCoreApplication::quit(); });
    RealBoxes();
    QTimer::singleShot(0, form.get(), [this] { form->TransStartExecute(); });
    QApplication::exec();
    EXPECT_TRUE(boxes.played);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->FHost.FCardLibCount, 0);
    EXPECT_EQ(line.reg(0x0880), 6);
}

// Enter, Escape and the box closed answer the question No: the records stay with their line, and
// the leave writes back what this block holds.
TEST_P(TickBoxClose, TheQuestionsDefaultLeavesTheRecordsWhereTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(LostOverTheOtherPort());
    const QString asked = SameConfigurationAsked(OtherLink(TheLink()));
    const std::pair<const char*, std::function<void(QMessageBox*)>> ways[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"closed", [](QMessageBox* box) {
             QCloseEvent event;
             QCoreApplication::sendEvent(box->windowHandle(), &event);
         }},
    };
    RealBoxes();
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        BoxScript boxes(asked, way);
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_TRUE(boxes.played);
        EXPECT_EQ(TOwedLine(LineOf(OtherLink(TheLink()))).Owed0881(), kOwn0881);
        form->TransStopExecute();
        ASSERT_TRUE(waitForLinkEnd());
        EXPECT_EQ(line.reg(0x0881), kServiceValue0881);
        EXPECT_EQ(boxes.texts, (Texts{asked, MainTexts::ServiceValueFound({{LineOf(OtherLink(TheLink())), kOwn0881, {}}}),
                                      MainTexts::ServiceValueLeft}));
    }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, TickBoxClose, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
