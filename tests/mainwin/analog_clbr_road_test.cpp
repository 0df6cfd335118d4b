// KAM-3 and KAN-3 calibrations through the main window on a link to the simulated line,
// offscreen: over Modbus TCP on the real port inside the private network namespace, and over
// a pseudo-terminal standing for COM1. The simulated inputs have their own gain, offset and
// noise; the coefficients the blocks keep are checked against the line the test expects
// from them, with the dates and the log entries, and KAN-3's set-point output against what it
// held before.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "tests/dialog_test_helpers.h"
#include "tests/front_box.h"
#include "tests/mainwin/road_fixture.h"
#include "tests/service/short_scans.h"
#include "tests/sim/service_blocks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtEndian>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <bit>
#include <cmath>

namespace {

constexpr int kKan3 = 5, kKam3 = 8;  // positions in the default line
constexpr int kKam3Row = 1;           // input channel 1
constexpr int kKan3Row = 11;          // output channel 2
constexpr int kKan3Channel = 2;
constexpr uint16_t kOutput8 = 1234;   // what KAN-3's set-point output O+7 holds before a calibration

float SingleAt(const uint16_t* words)
{
    return std::bit_cast<float>(uint32_t(words[0]) << 16 | words[1]);
}

class AnalogClbrRoad : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        form->SetSleepFunction([](int ms) { QThread::msleep(ulong(ms ? std::max(1, ms / 10) : 0)); });
        SaveShortAnalogScans();
    }
    uint16_t reg(int address)
    {
        EXPECT_EQ(form->MemorySemaphore->wait(), platform::WaitResult::Signaled);
        const uint16_t value = WireToHost(MbSharedMemory.Regs[address]);
        form->MemorySemaphore->release();
        return value;
    }
    bool blockPolled()
    {
        return QTest::qWaitFor([&] {
            EXPECT_EQ(form->MemorySemaphore->wait(), platform::WaitResult::Signaled);
            const int32_t state = MbSharedMemory.State;
            form->MemorySemaphore->release();
            return state == 52 || state == 54;
        }, kLinkWaitMs);
    }
    // Opens the calibration of the row; the script plays the dialog once it is up, and a dialog
    // a failed script leaves open is closed.
    void OpenCalibration(int position, int row, std::function<void()> script)
    {
        form->TreeCard->setCurrentItem(node(position));
        form->ChanGrid0->SetCursor(GridCell(0, row), true, true);
        ASSERT_TRUE(blockPolled());
        whenShown([script] {
            script();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(TMainAction::ClbrChan)->isEnabled());
        dialogSeen = false;
        form->Action(TMainAction::ClbrChan)->trigger();
        EXPECT_TRUE(dialogSeen) << QStringList(texts.begin(), texts.end()).join(QStringLiteral(" | ")).toStdString();
    }
    // Runs the calibration of the row, after which the window watches the line again.
    void Calibrate(int position, int row, std::function<void()> script)
    {
        ASSERT_NO_FATAL_FAILURE(OpenCalibration(position, row, std::move(script)));
        EXPECT_TRUE(form->LinkControlTimer->isActive());
        EXPECT_FALSE(form->FChannelBusy);
        EXPECT_TRUE(blockPolled());
    }
    bool dialogSeen = false;  // the script met its dialog
    // A click on the grid's cell as the window system delivers it.
    static void clickCell(TGridView* grid, int col, int row)
    {
        const TRect r = grid->GetCellRect(GridCell(col, row));
        const QPoint center((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        const QPoint at = grid->viewport()->mapTo(grid->window(), center);
        QTest::mouseClick(grid->window()->windowHandle(), Qt::LeftButton, {}, at);
    }
    template <typename T> static T* Modal() { return qobject_cast<T*>(QApplication::activeModalWidget()); }
    void setSource(int position, int channel, const zelksim::AnalogSource& source)
    {
        line.withBlock(position, [&](zelksim::Block& b) {
            if (auto* kam = dynamic_cast<zelksim::Kam3Block*>(&b))
                kam->inputs().set(channel, source);
            else
                dynamic_cast<zelksim::Kan3Block&>(b).inputs().set(channel, source);
        });
    }

    // The KAM-3 dialog: the five points scanned from the simulated input, the fit, then OK
    // when it stays within the permitted error and Cancel when it does not.
    void RunKam3(zelksim::AnalogSource source, double& calcDelta)
    {
        ASSERT_NO_FATAL_FAILURE(Calibrate(kKam3, kKam3Row, [this, source, &calcDelta] {
            auto* d = Modal<service::TKAM3_Clbr>();
            ASSERT_TRUE(d);
            dialogSeen = true;
            const int in = line.layout(kKam3).inStart;
            for (int point = 0; point < d->Rules().PointCount(); ++point) {
                zelksim::AnalogSource s = source;
                s.value = 760 + 760 * point;
                setSource(kKam3, kKam3Row, s);
                const double want = source.gain * s.value + source.offset;
                ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(reg(in) - want) <= source.noise + 1; },
                                            kLinkWaitMs));
                d->Actions.ScanStart->trigger();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Rules().Scanning(); }, kLinkWaitMs));
            }
            d->PageControl1->setCurrentIndex(1);
            d->Actions.Calculate->trigger();
            calcDelta = d->Rules().CalcDeltaText().isEmpty() ? 0 : service::EditNumber(d->Rules().CalcDeltaText());
            QTest::mouseClick(calcDelta <= d->Rules().MaxDelta() ? d->OKButton : d->CancelButton, Qt::LeftButton);
        }));
    }
    zelksim::StoredWords kam3Stored()
    {
        zelksim::StoredWords w{};
        line.withBlock(kKam3, [&](zelksim::Block& b) { w = dynamic_cast<zelksim::PairBlock&>(b).stored(kKam3Row); });
        return w;
    }

    // The KAN-3 form: each point output, the current the loop really gives typed in, the fit, OK.
    void RunKan3(zelksim::AnalogSource source)
    {
        line.setReg(uint16_t(line.layout(kKan3).outStart + 7), kOutput8);
        ASSERT_NO_FATAL_FAILURE(Calibrate(kKan3, kKan3Row, [this, source] {
            auto* d = Modal<service::TCalibrateKAN3>();
            ASSERT_TRUE(d);
            dialogSeen = true;
            setSource(kKan3, kKan3Channel, source);
            const int in = line.layout(kKan3).inStart;
            d->Actions.ScanStart->trigger();
            for (int point = 0; point < d->Rules().PointCount(); ++point) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return d->ValGr->Editing() && d->Rules().Row() == point; },
                                            kLinkWaitMs));
                const double output = source.gain * d->Rules().OutputCode() + source.offset;
                ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(reg(in) - output) <= 1; }, kLinkWaitMs));
                const double mA = 16.0 / 3040 * (output - 760) + 4;
                QTest::keyClicks(d->ValGr->Edit(), QLocale().toString(mA, 'f', 5));
                QTest::keyClick(d->ValGr->Edit(), Qt::Key_Return);
                ASSERT_TRUE(QTest::qWaitFor([&] { return d->Rules().Flags(point) & service::kSetCur; }, kLinkWaitMs));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->Rules().ScanState() == 0; }, kLinkWaitMs));
            d->PageControl1->setCurrentIndex(1);
            d->Actions.Calculate->trigger();
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        }));
    }
    void ExpectKan3Written(double gain, double offset)
    {
        std::array<uint16_t, 10> c{};
        line.withBlock(kKan3, [&](zelksim::Block& b) { c = dynamic_cast<zelksim::Kan3Block&>(b).coefficients(kKan3Channel); });
        EXPECT_NEAR(SingleAt(&c[2]), 1 / gain, 2e-3);        // DAC B
        EXPECT_NEAR(SingleAt(&c[0]), -offset / gain, 3);     // DAC C
        EXPECT_NEAR(SingleAt(&c[6]), 1.0, 2e-3);             // ADC B
        EXPECT_NEAR(SingleAt(&c[4]), 0.0, 3);                // ADC C
        EXPECT_NE(c[8], 0xFFFF) << "the date is written with them";
        line.withBlock(kKan3, [&](zelksim::Block& b) { EXPECT_FALSE(dynamic_cast<zelksim::Kan3Block&>(b).inService()); });
        // The set-point output the points drove holds again what it held before.
        EXPECT_EQ(line.reg(uint16_t(line.layout(kKan3).outStart + 7)), kOutput8);
        EXPECT_TRUE(LogText().contains(QStringLiteral("Калибровка KAN-3 - Блок 5, ")));
    }
};

TEST_P(AnalogClbrRoad, Kam3FitWrittenAndANoisyChannelLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    double delta = -1;
    ASSERT_NO_FATAL_FAILURE(RunKam3({0, 1.01, -12, 0}, delta));
    EXPECT_LE(delta, 0.1);
    const zelksim::StoredWords w = kam3Stored();
    // raw = 1.01 × ideal - 12: the new coefficients give ideal = raw / 1.01 + 12 / 1.01.
    EXPECT_NEAR(SingleAt(&w[3]), 1 / 1.01, 1e-3);
    EXPECT_NEAR(SingleAt(&w[1]), 12 / 1.01, 1.6);
    EXPECT_NE(w[6], 0xFFFF) << "the date is written with them";
    EXPECT_TRUE(LogText().contains(QStringLiteral("Калибровка KAM-3 - Блок 8, ")));
    EXPECT_EQ(form->FClbrLogRecord.PrevDate, 0.0);
    EXPECT_NEAR(form->FClbrLogRecord.CalcB, 1 / 1.01, 1e-3);

    // Noise beyond the permitted error: the user cancels, nothing is written or logged, and the
    // next entry reports the date of the first calibration.
    const QString log = LogText();
    ASSERT_NO_FATAL_FAILURE(RunKam3({0, 1.0, 0, 40}, delta));
    EXPECT_GT(delta, 0.1);
    EXPECT_EQ(kam3Stored(), w);
    EXPECT_EQ(LogText(), log);
    // The time and date words travel in the program's own byte order both ways: the block keeps
    // them swapped, and the previous date reads back as the moment of the first OK.
    EXPECT_EQ(uint32_t(form->FClbrLogRecord.PrevDate), uint32_t(qbswap(w[6])) << 16 | qbswap(w[5]));
    EXPECT_TRUE(service::FileDateToDateTime(uint32_t(form->FClbrLogRecord.PrevDate)));
}

TEST_P(AnalogClbrRoad, Kan3ThroughTheHandshakeThenDirectly)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(RunKan3({0, 1.02, -15, 0}));
    ExpectKan3Written(1.02, -15);
    line.withBlock(kKan3, [&](zelksim::Block& b) { dynamic_cast<zelksim::Kan3Block&>(b).setDirectEntry(true); });
    ASSERT_NO_FATAL_FAILURE(RunKan3({0, 0.98, 20, 0}));
    ExpectKan3Written(0.98, 20);
}

// The KAN-3 scan and a click on row 3 while the measured value of row 1 is typed, the click at
// the line's pace and with every answer 300 ms late, within the reply time (over the
// pseudo-terminal at a speed whose time unit, 150 ms, gives 600 ms to the first byte). The value
// is taken and row 1 read; the user's next click comes only once the scan has gone on to row 2
// and opened its editor, as on a loaded machine, whose user is answered late while the scan
// keeps its own time. "Стоп" then ends the scan with row 1 kept, and "Сканирование" starts the
// next.
TEST_P(AnalogClbrRoad, Kan3ScanStopsAndTheNextStartsWhateverThePace)
{
    baudCode = 5;
    ASSERT_NO_FATAL_FAILURE(Connect());
    struct Pace {
        const char* name;
        int lateMs;
    };
    const Pace paces[] = {{"in time", 0}, {"slowed", 300}};
    const auto script = [&] {
        auto* d = Modal<service::TCalibrateKAN3>();
        ASSERT_TRUE(d);
        dialogSeen = true;
        setSource(kKan3, kKan3Channel, {0, 1.0, 0, 0});
        QAbstractButton* start = d->findChild<QAbstractButton*>(QStringLiteral("ScanStartButton"));
        QAbstractButton* stop = d->findChild<QAbstractButton*>(QStringLiteral("ScanStopButton"));
        for (const Pace& pace : paces) {
            SCOPED_TRACE(pace.name);
            ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, kLinkWaitMs))
                << "the next scan cannot start";
            clickWithMouse(start);
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->ValGr->Editing(); }, kLinkWaitMs));
            QTest::keyClicks(d->ValGr->Edit(), QLocale().toString(4.01, 'f', 2));
            responder.delayNext(pace.lateMs ? 1000000 : 0, pace.lateMs);
            clickCell(d->ValGr, 1, 2);
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->Rules().Row() == 1 && d->ValGr->Editing(); }, kLinkWaitMs));
            EXPECT_TRUE(stop->isEnabled()) << "a scan on and no way to stop it";
            clickWithMouse(stop);
            EXPECT_EQ(d->Rules().ScanState(), 0);
            EXPECT_EQ(d->Rules().Flags(0), int(service::kSetCur)) << "row 1 went with the scan";
            EXPECT_EQ(d->Rules().Flags(1), 0);
            responder.delayNext(0, 0);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, kLinkWaitMs)) << "the next scan cannot start";
        clickWithMouse(start);
        EXPECT_NE(d->Rules().ScanState(), 0);
    };
    ASSERT_NO_FATAL_FAILURE(Calibrate(kKan3, kKan3Row, script));
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
}

INSTANTIATE_TEST_SUITE_P(Links, AnalogClbrRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// Over the pseudo-terminal at 38400 baud, the worker pausing as long as it asks: the KAN-3
// deadlines cover the pauses.
class AnalogClbrRealPauses : public AnalogClbrRoad {
protected:
    void SetUp() override
    {
        AnalogClbrRoad::SetUp();
        form->SetSleepFunction({});
    }
};

TEST_P(AnalogClbrRealPauses, Kan3Calibrated)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(RunKan3({0, 1.02, -15, 0}));
    ExpectKan3Written(1.02, -15);
}

INSTANTIATE_TEST_SUITE_P(Rtu, AnalogClbrRealPauses, ::testing::Values(Link::Rtu), linkName);

} // namespace
