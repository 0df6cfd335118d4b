// The KWT-7 calibration dialog's rules: main input, cold-junction points and their fit.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "app/service/calibrate_call.h"
#include "app/service/kwt7clbr_rules.h"

namespace {

using namespace service;

// Records what the rules pass to the fitting call and scripts its result. With writes false the
// coefficients stay as the caller left them.
struct FitCall {
    int32_t result = 0;
    double c0 = 0, c1 = 0;
    bool writes = true;  // the fit fills the coefficients
    int calls = 0;
    TClbrPoint points[3] = {};
    double tol = 0;
};

class KWT7Rules : public testing::Test {
protected:
    // The rules take the fit as a callable. This one checks that it gets 3 points and 2
    // coefficients, keeps copies of the points and tolerance, and writes c0 to coef[0] and c1 to
    // coef[1].
    KWT7Rules()
        : rules([this](int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol, int32_t*) {
              EXPECT_EQ(n, 3);
              EXPECT_EQ(m, 2);
              ++fit.calls;
              std::copy(points, points + 3, fit.points);
              fit.tol = tol;
              if (fit.writes) {
                  coef[0] = fit.c0;
                  coef[1] = fit.c1;
              }
              return fit.result;
          })
    {
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian));
        // Slots 0 and 1 hold the main B and C, and slots 4 and 5 hold the cold-junction B and C,
        // as Finish below writes them.
        TKWT7ChanRecord record;
        record.SetSingle(0, 1.0f);
        record.SetSingle(1, 0.0f);
        record.SetSingle(4, 1.0f);
        record.SetSingle(5, 0.0f);
        rules.Start(record);
        rules.SetParams(TKWT7Params{});
        rules.ClearRows();
        rules.ResetView();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Scans the row with the main readings (row 0) or cold readings (points).
    QStringList Scan(int row, std::initializer_list<int> raws)
    {
        EXPECT_TRUE(rules.SelectRow(row));
        rules.StartScan();
        for (int raw : raws) {
            TKWT7Sample sample;
            if (row == 0)
                sample.Raw = raw;
            else
                sample.ColdRaw = int16_t(raw);
            rules.Tick(sample);
        }
        return rules.StopScan();
    }
    // Points 1 and 2 are measured first; the coefficients set afterwards are what the fit
    // triggered by point 3 returns.
    void ScanPoints()
    {
        Scan(1, {0, 2});
        Scan(2, {4998, 5002});
        fit.c0 = 1.5;
        fit.c1 = 0.999;
    }

    FitCall fit;
    TKWT7ClbrRules rules;
};

TEST_F(KWT7Rules, MainInputSlopeFromTheAverage)
{
    // Main reference 100000 µV and an average of 99000 µV.
    EXPECT_TRUE(Scan(0, {98000, 100000, 99000}).isEmpty());
    EXPECT_NEAR(rules.Coef(kNewB), 1.0101, 1e-4);
    EXPECT_EQ(rules.Coef(kNewC), 0);
    const TKWT7Row& row = rules.Row(0);
    EXPECT_EQ(row.State, kRowFinished);
    EXPECT_DOUBLE_EQ(row.AbsErrCur, 2000);
    EXPECT_DOUBLE_EQ(row.RelErrCur, 2);
    EXPECT_DOUBLE_EQ(row.NewMax, 100000 * (100000 / 99000.0));
    EXPECT_EQ(rules.CellText(0, kKwtColSensor), "Основной");
    EXPECT_EQ(rules.CellText(0, kKwtColRef), "100 мВ");
    EXPECT_EQ(rules.CellText(0, kKwtColMinCur), "98");
    // Texts show µV as mV: 98000 becomes "98" and 101010.1 becomes "101,01".
    EXPECT_EQ(rules.CellText(0, kKwtColMaxNew), "101,01");
    EXPECT_TRUE(rules.CellRed(0, kKwtColErrCur));
}

TEST_F(KWT7Rules, StopsThatComputeNothing)
{
    struct Case {
        const char* name;
        int row;
        std::vector<int> raws;
        QStringList messages;
    };
    // A zero average reports the faulty channel. A scan with no readings reports nothing, and in
    // both cases the row stays unmeasured.
    const Case cases[] = {
        {"main zero", 0, {0, 0}, {"Невозможно вычислить коэффициенты, Канал неисправен."}},
        {"main no reading", 0, {}, {}},
        {"point no reading", 2, {}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(rules.SelectRow(c.row));
        rules.StartScan();
        for (int raw : c.raws)
            rules.Tick(TKWT7Sample{0, false, false, raw, 0});
        EXPECT_EQ(rules.StopScan(), c.messages) << c.name;
        EXPECT_EQ(rules.Row(c.row).State, kRowNotMeasured) << c.name;
    }
}

TEST_F(KWT7Rules, ThirdPointStartsTheFit)
{
    ScanPoints();
    EXPECT_EQ(fit.calls, 0);
    // The fit runs only when the third point finishes. Each point passes its Min, Max and Ref,
    // with a tolerance of 0.1.
    EXPECT_TRUE(Scan(3, {10010, 10000}).isEmpty());
    ASSERT_EQ(fit.calls, 1);
    EXPECT_EQ(fit.points[1].Min, 4998);
    EXPECT_EQ(fit.points[1].Max, 5002);
    EXPECT_EQ(fit.points[2].Ref, 10000);
    EXPECT_EQ(fit.tol, 0.1);
    // coef[0] becomes the cold-junction C and coef[1] its B, so NewMax is raw * 0.999 + 1.5.
    EXPECT_EQ(rules.Coef(kTempNewC), 1.5);
    EXPECT_EQ(rules.Coef(kTempNewB), 0.999);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(rules.Row(r).State, kRowFitted);
    EXPECT_DOUBLE_EQ(rules.Row(3).NewMax, 10010 * 0.999 + 1.5);
    EXPECT_EQ(rules.CellText(2, kKwtColSensor), "Холодного спая (точка 2)");
    EXPECT_EQ(rules.CellText(2, kKwtColRef), "50 Ом");
    EXPECT_FALSE(rules.CellText(3, kKwtColErrNew).isEmpty());
}

TEST_F(KWT7Rules, FitOutcomes)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t result;
        double c0, c1;
        bool writes;
        const char* message;
        int rowState;  // of the points afterwards
    };
    // Only a clean fit marks the points fitted. A missing library leaves them finished. A refusal,
    // a missing export, coefficients never written, a NaN, or 1e39, which is beyond float range,
    // resets them to unmeasured.
    const Case cases[] = {
        {"fitted", 0, 2, 1, true, "", kRowFitted},
        {"missing library", kCalibrateMissing, 2, 1, true, "Файл динамической библиотеки calibrate.dll не найден.",
         kRowFinished},
        {"refused", -1, 2, 1, false, "Невозможно рассчитать коэффициенты.", kRowNotMeasured},
        {"no export", kCalibrateNoExport, 2, 1, false, "Невозможно рассчитать коэффициенты.", kRowNotMeasured},
        {"nothing found", 0, 0, 0, false, "Невозможно рассчитать коэффициенты.", kRowNotMeasured},
        {"not finite", 0, nan, 1, true, "Невозможно рассчитать коэффициенты.", kRowNotMeasured},
        {"beyond single", 0, 1, 1e39, true, "Невозможно рассчитать коэффициенты.", kRowNotMeasured},
    };
    for (const Case& c : cases) {
        SetUp();
        ScanPoints();
        // Assigning the struct also resets calls and the captured points after ScanPoints.
        fit = {c.result, c.c0, c.c1, c.writes};
        const QStringList messages = Scan(3, {10000});
        EXPECT_EQ(messages.join(""), c.message) << c.name;
        for (int r = 1; r < 4; ++r)
            EXPECT_EQ(rules.Row(r).State, c.rowState) << c.name;
        if (c.rowState != kRowFitted) {
            // The cold-junction B stays at the record's 1 whenever the fit is not accepted.
            EXPECT_EQ(rules.Coef(kTempNewB), 1.0) << c.name;  // unchanged
        }
    }
}

TEST_F(KWT7Rules, ReadErrorStopsTheSelectedRowWhateverItsState)
{
    Scan(0, {99000});
    ASSERT_EQ(rules.Row(0).State, kRowFinished);
    // A failed read resets even a finished row, and stops the timer.
    const TKWT7Tick tick = rules.Tick({4, false, false, 0, 0});
    EXPECT_EQ(tick.Messages, QStringList{"Ошибка чтения данных"});
    EXPECT_FALSE(tick.KeepTimer);
    EXPECT_EQ(rules.Row(0).State, kRowNotMeasured);
    // The exception tick gives no message because the read error was already shown; the good tick
    // then keeps the timer.
    EXPECT_TRUE(rules.Tick({0, true, false, 0, 0}).Messages.isEmpty());  // once until a good reading
    EXPECT_TRUE(rules.Tick({0, false, false, 0, 0}).KeepTimer);
}

// A scan that a read error stops is dropped: its readings, the last values of a line that stopped
// answering, give neither new coefficients nor a cold-junction fit, nor a share of the main
// input's next average.
TEST_F(KWT7Rules, AScanStoppedByAReadErrorIsDropped)
{
    const TKWT7Sample failed{4, false, false, 0, 0};
    Scan(0, {100000});
    ASSERT_EQ(rules.Coef(kNewB), 1.0);
    EXPECT_TRUE(rules.SelectRow(0));
    rules.StartScan();
    // A 50000 reading is followed by the failed tick, which drops the scan.
    rules.Tick({0, false, false, 50000, 0});
    EXPECT_EQ(rules.Tick(failed).Messages, QStringList{"Ошибка чтения данных"});
    EXPECT_EQ(rules.Row(0).State, kRowNotMeasured);
    EXPECT_EQ(rules.Coef(kNewB), 1.0);
    EXPECT_FALSE(rules.Enabling().OkBtn);
    EXPECT_TRUE(Scan(0, {100000}).isEmpty());
    // If 50000 had counted, the average would be 75000 and B would be 100000 / 75000 instead of 1.
    EXPECT_EQ(rules.Coef(kNewB), 1.0) << "the dropped readings went into the average";

    ScanPoints();
    EXPECT_TRUE(rules.SelectRow(3));
    rules.StartScan();
    rules.Tick({0, false, false, 0, 10000});
    EXPECT_EQ(rules.Tick(failed).Messages, QStringList{"Ошибка чтения данных"});
    EXPECT_EQ(rules.Row(3).State, kRowNotMeasured);
    // Point 3's dropped scan never reaches the fit, so the cold-junction B stays 1.
    EXPECT_EQ(fit.calls, 0);
    EXPECT_EQ(rules.Coef(kTempNewB), 1.0);
}

TEST_F(KWT7Rules, LiveValuesAndScanTime)
{
    TKWT7Params params;
    params.MaxScanTime = 750;
    rules.SetParams(params);
    const TKWT7Tick idle = rules.Tick({0, false, false, -12345, -250});
    // Raw main readings are µV shown as mV (-12345 gives -12.345); cold readings are in hundredths
    // (-250 gives -2.5).
    EXPECT_DOUBLE_EQ(idle.MainDirect, -12.345);
    EXPECT_DOUBLE_EQ(idle.ColdDirect, -2.5);
    rules.StartScan();
    // Only the first tick of a scan asks for a repaint.
    EXPECT_TRUE(rules.Tick({0, false, false, 99000, 0}).Repaint);
    EXPECT_FALSE(rules.Tick({0, false, false, 99000, 0}).Repaint);
    const TKWT7Tick last = rules.Tick({0, false, false, 99000, 0});  // 750 ms reached
    EXPECT_TRUE(last.ScanStopped);
    // Three 250 ms ticks reach 750 ms and stop the scan, but the timer keeps running for live
    // values.
    EXPECT_TRUE(last.KeepTimer);
    EXPECT_EQ(rules.Row(0).State, kRowFinished);
}

TEST_F(KWT7Rules, ReferenceEditing)
{
    EXPECT_EQ(rules.RefEditText(0), "100");
    struct Case {
        int row;
        const char* text;
        bool valid;   // shown black while typing
        bool taken;
        double stored;
    };
    // Row 0 is typed in mV and stored in µV; points are stored times 100. "150" is shown red while
    // typing yet still taken, whereas "x" and "-1" leave the stored value as it was.
    const Case cases[] = {
        {0, "100,5", true, true, 100500}, {0, "150", false, true, 150000}, {0, "x", false, false, 100000},
        {1, "12,5", true, true, 1250},   {1, "-1", false, false, 0},      {2, "0", true, true, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(rules.RefTextValid(c.row, c.text), c.valid) << c.text;
        EXPECT_EQ(rules.SetRefText(c.row, c.text), c.taken) << c.text;
        EXPECT_DOUBLE_EQ(c.row == 0 ? rules.Params().Sample : rules.Params().Samples[size_t(c.row - 1)], c.stored)
            << c.text;
    }
    // A finished row's errors follow its reference.
    SetUp();
    Scan(0, {100000});
    EXPECT_TRUE(rules.SetRefText(0, "110"));
    // After a finished row's reference moves to 110 mV, both errors become 110000 - 100000. The
    // new B, computed earlier from 100 mV, is 1.
    EXPECT_DOUBLE_EQ(rules.Row(0).AbsErrCur, 10000);
    EXPECT_DOUBLE_EQ(rules.Row(0).AbsErrNew, 10000);  // the slope stays as computed
    rules.StartScan();
    // During a scan references are locked and another row cannot be selected.
    EXPECT_FALSE(rules.RefEditable(0));
    EXPECT_FALSE(rules.SelectRow(1));
}

TEST_F(KWT7Rules, EnablingAndExpertOk)
{
    TKWT7Enabling idle = rules.Enabling();
    EXPECT_TRUE(idle.ScanStart && idle.CancelBtn && !idle.ScanStop && !idle.OkBtn && !idle.RstVal);
    rules.StartScan();
    TKWT7Enabling scanning = rules.Enabling();
    EXPECT_TRUE(scanning.ScanStop && scanning.BusyCursor);
    EXPECT_FALSE(scanning.OkBtn || scanning.CancelBtn || scanning.PreviousClbDate || scanning.EditVal);
    rules.StopScan();
    rules.ToggleExpert();
    // Expert mode offers OK, but AcceptOk holds only once all four coefficients parse; "abc" keeps
    // it false.
    EXPECT_TRUE(rules.Enabling().OkBtn);
    EXPECT_FALSE(rules.AcceptOk());
    rules.SetCoefText(kNewB, "1,1");
    rules.SetCoefText(kNewC, "2");
    rules.SetCoefText(kTempNewB, "3");
    EXPECT_FALSE(rules.AcceptOk());
    rules.SetCoefText(kTempNewC, "abc");
    EXPECT_FALSE(rules.AcceptOk());
    rules.SetCoefText(kTempNewC, "-4");
    EXPECT_TRUE(rules.AcceptOk());
    TKWT7ChanRecord record;
    rules.Finish(record, 99);
    EXPECT_EQ(record.Single(0), 1.1f);
    EXPECT_EQ(record.Single(1), 2.0f);
    EXPECT_EQ(record.Single(4), 3.0f);
    EXPECT_EQ(record.Single(5), -4.0f);
    // The stamp goes to word 9.
    EXPECT_EQ(record.Word(9), 99u);
}

TEST_F(KWT7Rules, FinishTakesTheLargestPointErrors)
{
    ScanPoints();
    // Point 3 reads up to 10040, a current error of 40 in 10000.
    Scan(3, {10000, 10040});
    Scan(0, {99000});
    TKWT7ChanRecord record;
    rules.Finish(record, 0);
    double errNew = 0, errCur = 0;
    for (int r = 1; r < 4; ++r) {
        errNew = std::max(errNew, rules.Row(r).RelErrNew);
        errCur = std::max(errCur, rules.Row(r).RelErrCur);
    }
    // Slots 6 and 7 take the largest new and current relative errors over the three points. Slots
    // 2 and 3 take the main row's errors.
    EXPECT_EQ(record.Single(6), float(errNew));
    EXPECT_EQ(record.Single(7), float(errCur));
    EXPECT_EQ(record.Single(7), float(0.4));  // 40 of 10000 on point 3
    EXPECT_EQ(record.Single(2), float(rules.Row(0).RelErrNew));
    EXPECT_EQ(record.Single(3), float(rules.Row(0).RelErrCur));
    EXPECT_EQ(record.Single(4), 0.999f);
}

TEST(KWT7Params, SectionKeys)
{
    struct Store {
        QStringList keys;
        double ReadFloat(const QString&, const QString& k, double d) { keys << k; return d; }
        int ReadInteger(const QString&, const QString& k, int d) { keys << k; return d; }
    } store;
    TKWT7Params params;
    params.Read(store);
    // Read asks for the keys in this order and keeps the defaults when the store returns them.
    EXPECT_EQ(store.keys, QStringList({"MaxDelta", "MaxScanTime", "Sample", "Sample1", "Sample2", "Sample3"}));
    EXPECT_EQ(params.Samples[2], 10000);
    EXPECT_EQ(params.Sample, 100000);
}

} // namespace
