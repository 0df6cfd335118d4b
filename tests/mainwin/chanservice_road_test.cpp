// The channel operations of the main window on a link to the simulated line, offscreen: over
// Modbus TCP on the real port inside the private network namespace, and over a
// pseudo-terminal standing for COM1. The parameters of KHT-7 and KWT-7 channels set through
// their dialogs, a value written to a KDV-31 output (also at 1200 baud), and a time-out that
// sends the worker back to block polling with the window still usable.
#include "app/grid/ex_grid.h"
#include "app/service/chancfgform.h"
#include "app/service/radiogroup.h"
#include "app/service/setvalform.h"
#include "tests/dialog_test_helpers.h"
#include "tests/double_click_interval.h"
#include "tests/mainwin/chan_road_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void ChooseKwt7Parameters(service::TFormKWT7Cfg& d)
{
    d.FilterGroup->Button(13)->click();        // code 15
    d.TypeGroup->Button(3)->click();           // J
    d.OutputValGroup->Button(1)->click();      // temperature
    d.ControlSensorGroup->Button(2)->click();  // channel 3
}

TEST_P(ChanRoad, SetKht7AndKwt7ChannelParameters)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    struct Case {
        int position;
        const char* logTitle;
        std::function<void()> choose;  // in the dialog, then OK
        uint16_t filter, word;
    };
    const Case cases[] = {
        {kKht7, "Параметры канала KHT-7: ",
         [] {
             auto* d = Modal<service::TFormKHT7Cfg>();
             ASSERT_TRUE(d);
             d->FilterGroup->Button(0)->click();       // code 1
             d->TypeGroup->Button(3)->click();         // Pt 1,3850
             d->OutputValGroup->Button(0)->click();    // temperature
             d->ResistanceGroup->Button(1)->click();   // 100 Ohm: bits 8-11 = 2
             d->ConnectTypeGroup->Button(0)->click();  // four wires: no current
             d->OKButton->click();
         },
         1, 0x0230},
        {kKwt7, "Параметры канала KWT-7: ",
         [] {
             auto* d = Modal<service::TFormKWT7Cfg>();
             ASSERT_TRUE(d);
             ChooseKwt7Parameters(*d);
             d->OKButton->click();
         },
         15, 0x0132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logTitle);
        ASSERT_NO_FATAL_FAILURE(Select(c.position, kRow));
        whenShown(c.choose);
        ASSERT_NO_FATAL_FAILURE(Run(TMainAction::CfgChan));
        const zelksim::StoredWords w = Stored(c.position);
        EXPECT_EQ(w[7], c.filter);
        EXPECT_EQ(w[8], c.word);
        EXPECT_NE(w[9], 0xFFFF) << "the date of the change is written with them";
        EXPECT_FALSE(InService(c.position));
        EXPECT_EQ(takeTexts(), Texts{});
        ExpectWatching();
        const QString entry = QString::fromUtf8(c.logTitle) + QStringLiteral("Блок %1, ").arg(c.position) +
                              form->FChanGrid0Val[kRow].Name;
        EXPECT_EQ(form->FChanCaption, QStringLiteral("Блок %1, ").arg(c.position) + form->FChanGrid0Val[kRow].Name);
        EXPECT_TRUE(LogText().contains(entry)) << LogText().toStdString();
    }
}

TEST_P(ChanRoad, WriteAValueToAKdv31Output)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    WriteOneBitThenTheSameValue();
}

// A double click on the button that closes a channel's dialog: the first click writes and
// closes it, the second press lands on the main window's channel grid, on the channel's row or
// below the rows. It is a single press there: it selects what a click selects and opens nothing
// (a double click on a channel would calibrate it).
TEST_P(ChanRoad, TheSecondPressOfADoubleClickThatClosedADialogStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const LongDoubleClickInterval interval;
    const struct {
        const char* name;
        int position, row;
        TMainAction action;
        QPushButton* (*closingButton)();  // of the dialog shown, ready to be pressed
        bool belowTheRows;
    } cases[] = {
        {"write-value dialog, on the row", kKan3, kKan3OutputRow, TMainAction::SetValue,
         [] { return Modal<service::TformSetVal>()->Button1; }, false},
        {"KWT-7 channel parameters, below the rows", kKwt7, kRow, TMainAction::CfgChan,
         [] {
             auto* d = Modal<service::TFormKWT7Cfg>();
             ChooseKwt7Parameters(*d);
             return d->OKButton;
         },
         true},
    };
    TGridView* grid = form->ChanGrid0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Select(c.position, c.row));
        const TRect cell = grid->GetCellRect(GridCell(1, c.row));
        const int y = c.belowTheRows ? grid->GetRowRect(grid->Rows()->Count() - 1).Bottom + 5 : cell.Top + 5;
        ASSERT_LT(y, grid->viewport()->height());
        const QPoint target = grid->viewport()->mapToGlobal(QPoint(cell.Left + 5, y));
        whenShown([&] {
            QPushButton* button = c.closingButton();
            // The dialog stands with its button over that point of the grid.
            QWidget* dialog = button->window();
            dialog->move(dialog->pos() + target - button->mapToGlobal(button->rect().center()));
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->mapToGlobal(button->rect().center()) == target; }));
            const QPoint at = button->mapTo(dialog, button->rect().center());
            QTest::mousePress(dialog->windowHandle(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, {}, at);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the click did not close the dialog";
                dialog->close();
            }
        });
        ASSERT_NO_FATAL_FAILURE(Run(c.action));
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

        // Whatever opens now is noted and closed.
        QStringList opened;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        watch.start(10);
        const QPoint at = form->mapFromGlobal(target);
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at);
        watch.stop();
        EXPECT_EQ(opened, QStringList{});
        EXPECT_EQ(grid->CellSelected(), !c.belowTheRows);
        EXPECT_EQ(grid->Row(), c.row);
        EXPECT_EQ(takeTexts(), Texts{});
        ExpectWatching();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ChanRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// 1200 baud: its time unit, answers as slow as such a line gives them, and the fixed wait as long
// as it is. One polling cycle outlasts the wait, and the write must still reach the block.
class ChanRoadSlowRtu : public ChanRoad {};

TEST_P(ChanRoadSlowRtu, WriteAValueAt1200Baud)
{
    baudCode = 0;
    form->SetSleepFunction({});
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_EQ(form->FLink->TimeUnit(), 300);
    responder.delayNext(1000000, 150);
    WriteOneBitThenTheSameValue();
}

INSTANTIATE_TEST_SUITE_P(Rtu, ChanRoadSlowRtu, ::testing::Values(Link::Rtu), linkName);

// A step that times out: the worker is held at its next pause, between cycles or before it
// takes in the answer to the leave write, until the time-out has been shown. The link stays
// healthy and the block cannot leave parameter mode within the step's deadline, however
// loaded the machine.
class ChanRoadTcp : public ChanRoad {
protected:
    void SetUp() override
    {
        ChanRoad::SetUp();
        const std::thread::id window = std::this_thread::get_id();
        form->SetSleepFunction([this, window](int ms) {
            if (std::this_thread::get_id() != window)
                PassWorkerGate();
            TenthSleep(ms);
        });
    }
    // A test that failed before the time-out lets the worker go, so that the link can end.
    void TearDown() override
    {
        HoldWorker(false);
        ChanRoad::TearDown();
    }
    void HoldWorker(bool hold)
    {
        {
            std::lock_guard lock(gateMutex);
            workerHeld = hold;
        }
        gateOpened.notify_all();
    }

private:
    // At most a minute, so that a test whose time-out never comes fails instead of hanging.
    void PassWorkerGate()
    {
        std::unique_lock lock(gateMutex);
        gateOpened.wait_for(lock, std::chrono::minutes(1), [&] { return !workerHeld; });
    }

    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool workerHeld = false;
};

TEST_P(ChanRoadTcp, ATimeOutSendsTheWorkerBackToBlockPollingAndTheWindowStaysUsable)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Select(kKht7, kRow));
    whenShown([&] {
        HoldWorker(true);
        Modal<service::TFormKHT7Cfg>()->CancelButton->click();
    });
    std::atomic<bool> inParamsAtTimeOut{false};
    onBox = [&](const QString& text) {
        if (text != kLeaveTimeout)
            return;
        inParamsAtTimeOut = InService(kKht7);
        HoldWorker(false);
    };
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::CfgChan));
    EXPECT_EQ(takeTexts(), Texts{kLeaveTimeout});
    EXPECT_TRUE(inParamsAtTimeOut);
    ExpectWatching();
    EXPECT_TRUE(form->Action(TMainAction::TransStop)->isEnabled());

    // The same operation runs to its end now.
    onBox = {};
    whenShown([&] { Modal<service::TFormKHT7Cfg>()->CancelButton->click(); });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::CfgChan));
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_FALSE(InService(kKht7));
    ExpectWatching();
}

INSTANTIATE_TEST_SUITE_P(Tcp, ChanRoadTcp, ::testing::Values(Link::Tcp), linkName);

} // namespace
