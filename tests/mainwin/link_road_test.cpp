// The main window connected to the simulated line, offscreen: over Modbus TCP on the real
// port inside the private network namespace, and over a pseudo-terminal standing for COM1.
// Connecting, watching a block's live values, leaving, and the failures on the way.
#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/maintexts.h"
#include "common/ex_controls.h"
#include "iocard/card_tables.h"
#include "platform/serial_port.h"
#include "platform/text.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/road_fixture.h"
#include "tests/netns/netns_addresses.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr int kWatchedPosition = 4;

class Road : public RoadFixture {};

using Texts = std::vector<QString>;

// The first input channel of a block and a value for it that the view shows as `shown`.
struct ChannelValue {
    int row = -1;
    std::vector<std::pair<uint16_t, uint16_t>> regs;  // register, value
    QString shown;
};

ChannelValue InputValue(const zelksim::Line& line, int position)
{
    const TCardParams& card = cardTableByType(line.type(position))->params;
    const uint16_t base = line.layout(position).inStart;
    for (int i = 0; i < card.ChanCount; ++i) {
        const TChanParams& c = card.Chans[i];
        if (c.Dir != kChanIn) continue;
        const uint16_t r = uint16_t(base + c.RegOffset);
        switch (c.ValType) {
        case kValDiscrete: return {i, {{r, c.BitMask}}, QStringLiteral("1")};
        case kValWord:
        case kValInt: return {i, {{r, uint16_t(0x0123 & (c.BitMask ? c.BitMask : 0xFFFF))}}, QString()};
        case kValLong: return {i, {{r, 0x0001}, {uint16_t(r + 1), 0x0002}}, QStringLiteral("65538")};
        default: break;
        }
    }
    return {};
}

} // namespace

TEST_P(Road, ConnectWatchABlockAndDisconnect)
{
    TForm1& f = *form;
    const uint16_t before0881 = line.reg(0x0881);
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(linkState(), MainTexts::LinkWorking);
    EXPECT_FALSE(f.Action(TMainAction::TransStart)->isEnabled());
    EXPECT_TRUE(f.Action(TMainAction::TransStop)->isEnabled());
    // Exactly the entry requests, then the heartbeat of the idle service mode.
    const std::vector<Pdu> entry{readPdu(0x08A4, 85), readPdu(0x088C, 8),    readPdu(0x0881, 1),
                                 writePdu(0x0881, {50}), writePdu(0x0880, {7}), readPdu(0x0885, 1)};
    std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    ASSERT_GE(log.size(), entry.size());
    EXPECT_EQ(std::vector<Pdu>(log.begin(), log.begin() + long(entry.size())), entry);
    // The tree shows the line.
    for (int p = 0; p < kLinePositions; ++p) {
        const CardTable* t = line.type(p) ? cardTableByType(line.type(p)) : nullptr;
        const QString expected = QStringLiteral("%1: ").arg(p) +
                                 (t ? platform::fromCp1251(t->params.Name) : QStringLiteral("(Нет блока)"));
        EXPECT_EQ(node(p)->text(0), expected) << p;
    }

    // Selecting a block polls exactly its two areas (and the position status now and then).
    const zelksim::SlotLayout areas = line.layout(kWatchedPosition);
    f.TreeCard->setCurrentItem(node(kWatchedPosition));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StatPanels[0]->text() == MainTexts::StepPolling; }, kLinkWaitMs));
    responder.takeLog();
    const size_t until = responder.requestCount() + 10;
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requestCount() >= until; }, kLinkWaitMs));
    log = responder.takeLog();
    std::set<Pdu> seen(log.begin(), log.end());
    const std::set<Pdu> polled{readPdu(areas.inStart, areas.inCount), readPdu(areas.outStart, areas.outCount),
                               readPdu(0x088C, 8)};
    seen.erase(readPdu(0, 0));
    EXPECT_TRUE(std::includes(polled.begin(), polled.end(), seen.begin(), seen.end()));
    EXPECT_TRUE(seen.count(readPdu(areas.inStart, areas.inCount)));

    // A value changed in the simulator appears in the grid, bold, then plain.
    ChannelValue v = InputValue(line, kWatchedPosition);
    ASSERT_GE(v.row, 0);
    for (const auto& [r, value] : v.regs) line.setReg(r, value);
    if (v.shown.isEmpty()) v.shown = QString::number(v.regs.front().second);
    const _TChanGrid0Val& row = f.FChanGrid0Val[size_t(v.row)];
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.Value == v.shown; }, kLinkWaitMs)) << row.Value.toStdString();
    EXPECT_NE(row.ChangeTick, 0u);
    EXPECT_EQ(f.ChanGrid0->Cells(2, v.row), v.shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.ChangeTick == 0; }, kLinkWaitMs));

    // Disconnecting restores the block's working mode.
    f.TransStopExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(line.reg(0x0881), before0881);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0885), 6);
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_EQ(node(1)->text(0), "1: ?");
    EXPECT_TRUE(f.Action(TMainAction::TransStart)->isEnabled());
    const QString log1 = LogText();
    EXPECT_TRUE(log1.contains(QStringLiteral("Ведущий блок: ") + f.FConnectionText)) << log1.toStdString();
    EXPECT_TRUE(log1.contains(QStringLiteral("Количество каналов: 0"))) << log1.toStdString();
}

TEST_P(Road, ClosingTheWindowWhileConnectedLeavesServiceModeFirst)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kLinkWaitMs));
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_EQ(form->FHost.FCardLibCount, 0);
}

// Faults each on the link where they cost least: a silent TCP peer takes 16 × 1500 ms.
class RoadRtu : public Road {};

TEST_P(RoadRtu, ASilentBlockIsALostLinkAndTheWindowStaysUsable)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    responder.silenceNext(1000000);
    // 16 exchanges without an answer, 4t = 120 ms each.
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(takeTexts(), Texts{MainTexts::LinkLost});
    EXPECT_EQ(linkState(), MainTexts::Disconnected);
    EXPECT_TRUE(form->Action(TMainAction::TransStart)->isEnabled());
    EXPECT_EQ(ComThread, nullptr);
    EXPECT_EQ(TcpThread, nullptr);
}

TEST_P(Road, AnExceptionAnswerDuringTheModeSwitchEndsTheLink)
{
    responder.exceptionNext(1000000);
    form->TransStartExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(takeTexts(), Texts{MainTexts::SwitchFailure});
    EXPECT_EQ(linkState(), MainTexts::Disconnected);
    EXPECT_FALSE(form->FLink->SessionUp());
}

TEST_P(Road, TheSimulatorGoingAwayEndsTheLink)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    if (GetParam() == Link::Tcp) tcp.stop();
    else pty.stop();
    ASSERT_TRUE(waitForLinkEnd());
    // The worker reports its own failure; the timer adds nothing when it knows that.
    const Texts shown = takeTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown.front(), MainTexts::LinkLost);
    EXPECT_EQ(linkState(), MainTexts::Disconnected);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, Road, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

class RoadTcp : public Road {};

TEST_P(RoadTcp, ARefusedConnectionSaysSoAtOnce)
{
    address = netns::kSecondInterface;  // nothing listens there
    form->TransStartExecute();
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(takeTexts(), Texts{MainTexts::CannotConnect});
    EXPECT_TRUE(form->Action(TMainAction::TransStart)->isEnabled());
    EXPECT_FALSE(TcpLinkOpen);
}

TEST_P(RoadTcp, ConnectingAgainAsksBeforeBreakingTheConnection)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    answer = platform::IdNo;
    form->TransStartExecute();
    EXPECT_EQ(takeTexts(), Texts{MainTexts::BreakConnection});
    EXPECT_TRUE(timerRunning());
    EXPECT_TRUE(form->FLink->SessionUp());

    // Yes leaves service mode first; the dialog then cancelled leaves the window without a link.
    answer = platform::IdYes;
    dialogCancelled = true;
    form->TransStartExecute();
    EXPECT_EQ(takeTexts(), Texts{MainTexts::BreakConnection});
    ASSERT_TRUE(waitForLinkEnd());
    EXPECT_EQ(line.reg(0x0880), 6);
}

INSTANTIATE_TEST_SUITE_P(Tcp, RoadTcp, ::testing::Values(Link::Tcp), linkName);
INSTANTIATE_TEST_SUITE_P(Rtu, RoadRtu, ::testing::Values(Link::Rtu), linkName);
