#pragma once
// The window on a link to the simulated line, with what the channel-operation roads share:
// running a channel row's command, the dialog it opens, the position's service state, and the
// watching mode the window returns to.
#include "app/service/setvalform.h"
#include "tests/dialog_test_helpers.h"
#include "tests/mainwin/road_fixture.h"
#include "tests/sim/service_blocks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

constexpr int kKdv31 = 1, kKht7 = 2, kKan3 = 5, kKam3 = 8, kKwt7 = 9;  // positions in the default line
constexpr int kRow = 1;                                       // an input channel of the temperature blocks
constexpr int kKam3Row = 1;                                   // KAM-3 input channel 1
constexpr int kOutputRow = 3;                                 // a KDV-31 output
constexpr int kKan3OutputRow = 11;                            // a KAN-3 output: written and calibrated
constexpr uint16_t kOutputs = 0x2AAA;
const QString kLeaveTimeout =
    QStringLiteral("Таймаут выхода из режима калибровки блока. Возможно, режим блока не является рабочим.");

using Texts = std::vector<QString>;

inline QAbstractButton* Button(QDialog* dialog, const char* name)
{
    auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_TRUE(button) << name;
    return button;
}

template <typename T> T* As(QDialog* dialog)
{
    auto* d = qobject_cast<T*>(dialog);
    EXPECT_TRUE(d);
    return d;
}

// The expert key in the grid of the page shown, and numbers typed into the edits of the new
// coefficients.
// expert: the dialog is in the expert mode already.
inline void TypeAsExpert(TGridView* grid, bool expert, std::initializer_list<QLineEdit*> edits)
{
    if (!expert) QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    for (QLineEdit* edit : edits)
        QTest::keyClicks(edit, QStringLiteral("1"));
}

// The transport is the deriving test's to name, as in RoadWindow.
class ChanRoadWindow : public RoadWindow {
protected:
    void SetUp() override
    {
        windowSleep = TenthSleep;
        RoadWindow::SetUp();
    }
    // The pauses of the worker and the fixed waits of the operations, a tenth as long.
    static void TenthSleep(int ms) { QThread::msleep(ulong(ms ? std::max(1, ms / 10) : 0)); }

    // Runs an action of the selected channel as its command does, once it is enabled.
    void Run(TMainAction action)
    {
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(action)->isEnabled());
        form->Action(action)->trigger();
    }
    template <typename T>
    static T* Modal()
    {
        return qobject_cast<T*>(QApplication::activeModalWidget());
    }
    // The window is back in the watching mode: the timer runs, no channel is busy, the block is
    // polled. pollTarget: the channel operations give the channel back with target 48, the
    // write-value action with the state that was current before.
    void ExpectWatching(bool pollTarget = true)
    {
        EXPECT_TRUE(form->LinkControlTimer->isActive());
        EXPECT_FALSE(form->FChannelBusy);
        EXPECT_EQ(linkState(), MainTexts::LinkWorking);
        EXPECT_TRUE(blockPolled());
        if (pollTarget) {
            EXPECT_EQ(shared(&TMbSharedMemory::Target), 48);
        }
    }
    zelksim::StoredWords Stored(int position)
    {
        zelksim::StoredWords w{};
        line.withBlock(position, [&](zelksim::Block& b) { w = dynamic_cast<zelksim::PairBlock&>(b).stored(kRow); });
        return w;
    }
    // The position's block is in a service state of its own (calibration or parameters).
    bool InService(int position)
    {
        bool on = false;
        line.withBlock(position, [&](zelksim::Block& b) {
            if (auto* pair = dynamic_cast<zelksim::PairBlock*>(&b)) on = pair->inService();
            if (auto* kan3 = dynamic_cast<zelksim::Kan3Block*>(&b)) on = kan3->inService();
        });
        return on;
    }

    // Clears one output bit of the KDV-31 block through the write-value dialog, then confirms
    // the value unchanged.
    void WriteOneBitThenTheSameValue()
    {
        const uint16_t out = line.layout(kKdv31).outStart;
        line.setReg(out, kOutputs);
        ASSERT_NO_FATAL_FAILURE(Select(kKdv31, kOutputRow));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->FChanGrid0Val[kOutputRow].Value == QStringLiteral("1"); },
                                    kLinkWaitMs));
        responder.takeLog();

        // Only the channel's register is written, always with the same value, the other bits kept.
        QString shown;
        whenShown([&] {
            auto* d = Modal<service::TformSetVal>();
            ASSERT_TRUE(d);
            shown = d->Edit1->text();
            d->Edit2->setText(QStringLiteral("0"));
            d->Button1->click();
        });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::SetValue));
        EXPECT_EQ(shown, QStringLiteral("1"));
        // Once the worker has taken the write, it sends it in its next cycle at the latest.
        const uint16_t expected = kOutputs & ~(1u << kOutputRow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return line.reg(out) == expected; }, kLinkWaitMs));
        ExpectWatching(false);
        int writes = 0;
        for (const Pdu& p : responder.takeLog()) {
            if (p[0] != 16) continue;
            ++writes;
            EXPECT_EQ(p, writePdu(out, {expected}));
        }
        EXPECT_GE(writes, 1);

        // The same value again sends nothing.
        whenShown([&] { Modal<service::TformSetVal>()->Button1->click(); });
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::SetValue));
        const size_t until = responder.requestCount() + 6;
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requestCount() >= until; }, kLinkWaitMs));
        for (const Pdu& p : responder.takeLog())
            EXPECT_NE(p[0], 16);
        EXPECT_EQ(line.reg(out), expected);
        EXPECT_EQ(takeTexts(), Texts{});
    }
};

class ChanRoad : public ChanRoadWindow, public ::testing::WithParamInterface<Link> {
protected:
    Link TheLink() const override { return GetParam(); }
};

} // namespace
