// The KAN-3 calibration rules: point codes, the three scan sets, the DAC and ADC fits and OK.
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "app/service/kan3clbr_rules.h"
#include "tests/service/clbr_fake_fit.h"
#include "tests/service/not_a_number.h"

namespace {

using namespace service;


// The argument order differs from the slot order: slots 0 to 3 hold ADC B, ADC C, DAC B and DAC C.
// Word 15 holds the packed date of the last calibration.
TKAN3ChanRecord Record(float dacB = 1, float dacC = 0, float adcB = 1, float adcC = 0)
{
    TKAN3ChanRecord record;
    record.SetSingle(0, adcB);
    record.SetSingle(1, adcC);
    record.SetSingle(2, dacB);
    record.SetSingle(3, dacC);
    record.SetWord(15, 0x58A45C21);
    return record;
}

class KAN3Rules : public testing::Test {
protected:
    // fit is declared before rules, so it is built first, as the constructor needs.
    KAN3Rules() : rules(fit.Function()) {}
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        Start(Record());
    }
    // Loads the record, then the configuration, then starts calibrating. Later tests call it again
    // to reset the rules.
    void Start(const TKAN3ChanRecord& record)
    {
        rules.Start(record);
        TKAN3Params params;
        params.MaxScanTime = 500;  // two readings per point
        rules.InitCfg(params);
        rules.StartClbr();
    }
    TKAN3Tick Tick(uint16_t raw)
    {
        TKAN3Sample s;
        s.Raw = raw;
        return rules.Tick(s);
    }
    // One point of a running scan: the typed value, then two read-back codes.
    TKAN3Tick ScanPoint(const QString& typed, uint16_t lo, uint16_t hi)
    {
        QString message;
        EXPECT_TRUE(rules.SetCellText(rules.Row(), 2, typed, message));
        Tick(lo);
        return Tick(hi);
    }
    // Set 2 of the first three points, each measured 0.01 mA high.
    void ScanInForce()
    {
        // A full scan starting from the cursor returns the row it starts on.
        EXPECT_EQ(rules.ScanStart(false), 0);
        ScanPoint("4.01", 759, 761);
        ScanPoint("8.01", 1519, 1521);
        ScanPoint("12.01", 2279, 2281);
        rules.ScanStop();
    }

    FakeFit fit;
    TKAN3ClbrRules rules;
};

TEST_F(KAN3Rules, DefaultPointsAndTheirCodes)
{
    ASSERT_EQ(rules.PointCount(), 5);
    const uint16_t exact[] = {760, 1520, 2280, 3040, 3800};
    for (int row = 0; row < 5; ++row) {
        // With the identity record, the code sent in force equals the exact code: 190 codes per mA
        // from 760 at 4 mA.
        EXPECT_EQ(rules.Point(row).CodeExact, exact[row]);
        EXPECT_EQ(rules.Point(row).CodeCur, exact[row]);
    }
    EXPECT_EQ(rules.ScanCoefText(kCalcDacB), QStringLiteral("1.0"));
    EXPECT_EQ(rules.PrevDateText(), QStringLiteral("Дата предыдущей калибровки канала: 04.05.2024."));
}

TEST_F(KAN3Rules, CodesInForceSaturateToTheirField)
{
    struct Case {
        float dacB, dacC;
        int16_t cur20;  // the code sent for 20 mA
    };
    // The 20 mA code in force is B × 3800 + C, held to the int16 range: 38000 gives 32767, -4000
    // offsets give -200, and 0.5 × 3800 + 0.7 = 1900.7 comes out as 1900.
    const Case cases[] = {{1, 0, 3800}, {1, -4000, -200}, {10, 0, 32767}, {-10, 0, -32768}, {0.5f, 0.7f, 1900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dacB);
        Start(Record(c.dacB, c.dacC));
        EXPECT_EQ(rules.Point(4).CodeCur, c.cur20);
    }
    // A reference below the range gives the lowest exact code.
    EXPECT_TRUE(rules.SetRangeText(kKan3AdcMin, QStringLiteral("0")));
    // Adding a point needs expert mode.
    rules.ToggleExpert();
    EXPECT_EQ(rules.AddVal(), 5);
    EXPECT_EQ(rules.Point(5).Ref, 0);
    EXPECT_EQ(rules.Point(5).CodeExact, 0);
}

TEST_F(KAN3Rules, ScanRunsThroughThePointsOfASet)
{
    EXPECT_EQ(rules.ScanStart(false), 0);
    // The scan starts waiting for the typed value of the set in force.
    EXPECT_EQ(rules.ScanState(), kSetCur << kWaitShift);
    // The code sent for row 0 is its code in force.
    EXPECT_EQ(rules.OutputCode(), 760);
    // No time counts before the value is typed.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Tick(760).OpenEditRow, -1);
    // Time only counts once a value is typed. The second reading then ends the point and asks the
    // view to open row 1's edit.
    const TKAN3Tick tick = ScanPoint("4.01", 761, 759);
    EXPECT_EQ(tick.OpenEditRow, 1);
    EXPECT_EQ(rules.Flags(0), kSetCur);
    // Index 1 of the reading ranges belongs to the set in force, the set this scan records.
    EXPECT_EQ(rules.Point(0).AdcMin[1], 759);
    EXPECT_EQ(rules.Point(0).AdcMax[1], 761);
    EXPECT_EQ(rules.Row(), 1);
    EXPECT_EQ(rules.OutputCode(), 1520);
    EXPECT_EQ(rules.ScanState(), kSetCur << kWaitShift);
    for (const char* typed : {"8", "12", "16"})
        EXPECT_GE(ScanPoint(typed, 1600, 1601).OpenEditRow, 2);
    // The last point wraps the cursor to row 0 and ends the scan.
    EXPECT_EQ(ScanPoint("20", 3800, 3800).OpenEditRow, -1);
    EXPECT_EQ(rules.ScanState(), 0);
    EXPECT_EQ(rules.Row(), 0);
    // Only the first typed value, 4.01 against 4, is off: 0.01 / 16 × 100 = 0.0625.
    EXPECT_EQ(rules.ScanDeltaText(kDeltaDac), QStringLiteral("0.0625"));
}

// The measured value a scan waits for is typed in a cell: every action waits for it but "Стоп",
// also once the scan has gone on to the next row by itself. A typed reference is no scan.
TEST_F(KAN3Rules, AScanWaitingForItsTypedValueKeepsItsStop)
{
    EXPECT_EQ(rules.ScanStart(false), 0);
    rules.SetEditing(true);
    TKAN3Enabling e = rules.Enabling();
    EXPECT_TRUE(e.ScanStop);
    EXPECT_FALSE(e.ScanStart || e.ScanOneStart || e.ParamBtn || e.EditVal || e.RstVal || e.OkButton);
    EXPECT_EQ(ScanPoint("4.01", 760, 761).OpenEditRow, 1);
    // Stop must stay available while a scan runs, even while the next row's value is being edited.
    EXPECT_TRUE(rules.Enabling().ScanStop) << "a scan on and no way to stop it";
    rules.ScanStop();
    rules.SetEditing(false);
    EXPECT_EQ(rules.Flags(0), kSetCur);
    // Stop drops row 1's pending point, but row 0 keeps what it finished.
    EXPECT_EQ(rules.Flags(1), 0);
    e = rules.Enabling();
    EXPECT_TRUE(e.ScanStart);
    EXPECT_FALSE(e.ScanStop);

    rules.ToggleExpert();
    rules.SetEditing(true);
    // In expert mode an open edit is a typed reference, not a scan, so Stop stays off.
    EXPECT_FALSE(rules.Enabling().ScanStop);
}

TEST_F(KAN3Rules, SingleScanStopsAfterItsPoint)
{
    ASSERT_TRUE(rules.SelectRow(2));
    rules.SetScanView(0);
    // View 0 selects the exact set. A single scan starts at the selected row and returns that row.
    EXPECT_EQ(rules.ScanStart(true), 2);
    EXPECT_EQ(rules.ScanState(), kSetExact << kWaitShift | kSingleScan);
    EXPECT_EQ(ScanPoint("12", 2280, 2281).OpenEditRow, -1);
    EXPECT_EQ(rules.ScanState(), 0);
    // After its single point the scan ends, but the cursor still moves on to row 3.
    EXPECT_EQ(rules.Flags(2), kSetExact);
    EXPECT_EQ(rules.Row(), 3);
}

TEST_F(KAN3Rules, FinishingWithoutReadingsDropsTheSet)
{
    struct Case {
        const char* name;
        bool typed;
        int flagsAfter;
    };
    // Row 0 already holds an exact scan.
    const Case cases[] = {{"TypedButNoReadBack", true, kSetExact}, {"NothingTyped", false, kSetExact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Record());
        rules.SetScanView(0);
        rules.ScanStart(true);
        // This single scan gives row 0 its exact set before the scan in force begins.
        ScanPoint("4", 760, 760);
        ASSERT_TRUE(rules.SelectRow(0));
        rules.SetScanView(1);
        rules.ScanStart(true);
        QString message;
        if (c.typed) {
            EXPECT_TRUE(rules.SetCellText(0, 2, QStringLiteral("4.02"), message));
        }
        // Stopping before any read-back drops only the set in force and keeps the exact set.
        rules.ScanStop();
        EXPECT_EQ(rules.Flags(0), c.flagsAfter);
        EXPECT_EQ(rules.ScanState(), 0);
    }
}

// Every point scanned in all three sets, then a scan of one set measures row 0 and waits for
// row 1's value: "Стоп" drops row 1's scan of that set only.
TEST_F(KAN3Rules, AStopWaitingForTheValueKeepsTheOtherSets)
{
    struct Case {
        const char* name;
        int page, view;
        int flagsAfter[5];
    };
    constexpr int all = kAllSets;
    const Case cases[] = {
        {"Exact", 0, 0, {all, all & ~kSetExact, all, all, all}},
        // Row 0's scan in force has dropped every new scan.
        {"InForce", 0, 1, {kSetExact | kSetCur, kSetExact, kSetExact | kSetCur, kSetExact | kSetCur, kSetExact | kSetCur}},
        {"New", 1, 0, {all, kSetExact | kSetCur, all, all, all}},
    };
    // Scans all five rows of the set picked by the current page and view. After row 4 the scan
    // ends by itself.
    const auto scanAll = [this] {
        rules.ScanStart(false);
        for (const char* typed : {"4", "8", "12", "16", "20"})
            ScanPoint(typed, 760, 761);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Record());
        rules.SetScanView(0);
        scanAll();
        rules.SetScanView(1);
        scanAll();
        // A fit is needed before new scans can be recorded on page 1.
        fit.answers = {{0, 0, 0, 1}};
        rules.Calculate();
        rules.SetPage(1);
        scanAll();
        for (int row = 0; row < 5; ++row)
            ASSERT_EQ(rules.Flags(row), all);

        rules.SetPage(c.page);
        rules.SetScanView(c.view);
        // Page 0 with view 0 or 1 picks the exact set or the set in force; page 1 with view 0
        // picks the new set.
        rules.ScanStart(false);
        ScanPoint("4", 760, 761);
        ASSERT_EQ(rules.Row(), 1);
        rules.ScanStop();
        EXPECT_EQ(rules.ScanState(), 0);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(rules.Flags(row), c.flagsAfter[row]) << "row " << row;
    }
}

TEST_F(KAN3Rules, LinkAndCalibratorErrorsAbandonTheScan)
{
    struct Case {
        const char* name;
        TKAN3Sample sample;
        QString message;
    };
    TKAN3Sample fault;
    fault.SlotFault = true;
    TKAN3Sample noCalibrator;
    // A raw reading of 4096 is taken to mean that no calibrator is connected.
    noCalibrator.Raw = 4096;
    const Case cases[] = {{"ReadError", fault, "Ошибка чтения данных"},
                          {"NoCalibrator", noCalibrator, "К каналу не подключен калибратор или канал неисправен."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Record());
        rules.ScanStart(false);
        ScanPoint("4", 760, 760);
        QString message;
        EXPECT_TRUE(rules.SetCellText(1, 2, QStringLiteral("8"), message));
        // One reading toward row 1 is already in when the failure arrives.
        Tick(1520);
        TKAN3Tick tick = rules.Tick(c.sample);
        EXPECT_EQ(tick.Message, c.message);
        EXPECT_TRUE(tick.CloseEdit);
        EXPECT_EQ(rules.ScanState(), 0);
        EXPECT_EQ(rules.Flags(1), 0);
        EXPECT_EQ(rules.Flags(0), kSetCur);  // finished points keep their scans
        // Start stays off until a clean reading ends the failure episode.
        EXPECT_FALSE(rules.Enabling().ScanStart);
        EXPECT_EQ(rules.Tick(c.sample).Message, QString());  // once per episode
        Tick(760);
        EXPECT_TRUE(rules.Enabling().ScanStart);
    }
    // The last raw reading, 760, shows directly as 4 mA.
    EXPECT_EQ(rules.DirectText(), QStringLiteral("4"));
}

TEST_F(KAN3Rules, FitsTheDacThenTheAdc)
{
    ScanInForce();
    // The first answer is for the DAC and the second for the ADC.
    fit.answers = {{0, 0, 10, 0.5}, {0, 0, 1, 1.001}};
    EXPECT_TRUE(rules.Calculate().empty());
    ASSERT_EQ(fit.calls.size(), 2u);
    const TClbrPoint& dac = fit.calls[0][1];
    EXPECT_EQ(dac.Min, 1520);
    EXPECT_EQ(dac.Max, 1520);
    // The typed 8.01 mA gives the reference code: 760 + 4.01 × 190 = 1521.9, while the code sent,
    // 1520, is both Min and Max.
    EXPECT_DOUBLE_EQ(dac.Ref, 1521.9);
    const TClbrPoint& adc = fit.calls[1][2];
    EXPECT_EQ(adc.Min, 2279);
    EXPECT_EQ(adc.Max, 2281);
    // The tolerance is MaxDelta (0.15 %) of the 3040-code span.
    EXPECT_DOUBLE_EQ(fit.tolerances[0], 3040 * 0.15 * 0.01);
    EXPECT_TRUE(rules.Fitted());
    // The DAC coefficients are the inverse of the fitted line: 1/0.5 = 2 and −10/0.5 = −20. The
    // ADC answer is shown as returned.
    EXPECT_EQ(rules.CoefText(kCalcDacB), QStringLiteral("2.0"));
    EXPECT_EQ(rules.CoefText(kCalcDacC), QStringLiteral("-20.0"));
    EXPECT_EQ(rules.CoefText(kCalcAdcB), QStringLiteral("1.001"));
    EXPECT_EQ(rules.CoefText(kCalcAdcC), QStringLiteral("1.0"));
    // The new code is 2 × 760 − 20 = 1500.
    EXPECT_EQ(rules.Point(0).CodeNew, 1500);
    EXPECT_EQ(rules.Point(4).CodeNew, 4095);  // 7580 held to the DAC's range
    rules.SetPage(1);
    ASSERT_TRUE(rules.SelectRow(0));
    // On page 1 the code sent is the point's new code.
    EXPECT_EQ(rules.OutputCode(), 1500);
}

TEST_F(KAN3Rules, NewCodesBelowTheRangeSendZero)
{
    ScanInForce();
    fit.answers = {{0, 0, 1000, 1}, {0, 0, 0, 1}};  // DAC C -1000
    rules.Calculate();
    // 760 − 1000 = −240, which is held at 0.
    EXPECT_EQ(rules.Point(0).CodeNew, 0);
}

TEST_F(KAN3Rules, FitRefusals)
{
    struct Case {
        const char* name;
        std::vector<FakeFit::Answer> answers;
        std::vector<QString> messages;
    };
    const QString dac = QStringLiteral("Ошибка расчета коэффициентов корректирующего преобразования ЦАП. ");
    const QString adc = QStringLiteral("Ошибка расчета коэффициентов корректирующего преобразования АЦП. ");
    const QString code3 = QStringLiteral("Ошибка расчета. Код ошибки 3.");
    const Case cases[] = {
        {"DacFlat", {{0, 0, 1, 0}}, {dac + code3}},
        {"DacBeyondSingle", {{0, 0, 1e39, 1}}, {dac + code3}},
        {"DacInverseBeyondSingle", {{0, 0, 1, 1e-39}}, {dac + code3}},
        {"DacNoMemory", {{0, -2, 0, 1}}, {dac + "Недостаточно памяти для расчета. Код ошибки 2."}},
        {"DacOtherCode", {{0, -9, 0, 1}}, {dac + "Неизвестная ошибка"}},
        {"AdcNotFinite", {{0, 0, 0, 1}, {0, 0, kNaN, 1}}, {adc + code3}},
        {"AdcInvalidInput", {{0, 0, 0, 1}, {-1, 3, 0, 1}}, {adc + "Некорректные входные данные. Код ошибки 1."}},
        {"LibraryMissing",
         {{-100, 0, 0, 1}},
         {"Файл динамической библиотеки calibrate.dll не найден.", dac + "Неизвестная ошибка"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Record());
        ScanInForce();
        fit.answers = c.answers;
        // Clears the fake's record of calls for each case.
        fit.calls.clear();
        const std::vector<TClbrMessage> messages = rules.Calculate();
        ASSERT_EQ(messages.size(), c.messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(messages[i].Text, c.messages[i]);
        // Every refusal clears the fit and its coefficients, so Accept returns nothing.
        EXPECT_FALSE(rules.Fitted());
        EXPECT_EQ(rules.CoefText(kCalcDacB), QString());
        EXPECT_FALSE(rules.Accept());
    }
}

TEST_F(KAN3Rules, FitNeedsThreePointsInForceAndReportsInExpertMode)
{
    rules.ScanStart(false);
    ScanPoint("4", 760, 760);
    ScanPoint("8", 1520, 1520);
    rules.ScanStop();
    std::vector<TClbrMessage> messages = rules.Calculate();
    // Two points in force are too few, so the fit is not called.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Warning);
    EXPECT_TRUE(fit.calls.empty());
    // Scanning the set in force again gives it three points.
    ScanInForce();
    rules.ToggleExpert();
    messages = rules.Calculate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Calibrate OK"));
}

TEST_F(KAN3Rules, NewScansFollowTheFit)
{
    ScanInForce();
    fit.answers = {{0, 0, 0, 1}};
    rules.Calculate();
    rules.SetPage(1);
    ASSERT_TRUE(rules.SelectRow(0));
    EXPECT_EQ(rules.ScanStart(true), 0);
    // After a fit, page 1 scans the new set.
    EXPECT_EQ(rules.ScanState(), kSetNew << kWaitShift | kSingleScan);
    ScanPoint("4", 760, 760);
    EXPECT_EQ(rules.Flags(0), kSetCur | kSetNew);
    // Under the identity fit, the typed 4 against the 760 reading gives no channel error.
    EXPECT_EQ(rules.CalcDeltaText(kDeltaChan), QStringLiteral("0.0"));
    rules.Calculate();  // the same corrections: the new scans stay
    EXPECT_EQ(rules.Flags(0), kSetCur | kSetNew);
    fit.answers = {{0, 0, 0, 1}, {0, 0, 0.5, 1}};
    // A different ADC answer changes the corrections, so the new scans are dropped.
    rules.Calculate();
    EXPECT_EQ(rules.Flags(0), kSetCur);
    // A scan of the set in force drops the fit and every new scan.
    rules.Calculate();
    // No scan is running, so the typed value and its readings change nothing.
    ScanPoint("4", 760, 760);  // nothing waits: ignored
    rules.SetPage(0);
    rules.ScanStart(true);
    // Starting a scan of the set in force throws away the fit.
    EXPECT_FALSE(rules.Fitted());
}

TEST_F(KAN3Rules, CellsShowTheVisibleSet)
{
    rules.ScanStart(true);
    // 765 is 5 codes, or 0.0263 mA, above 760.
    ScanPoint("4.1", 760, 765);  // read back 4.0 and 4.026
    EXPECT_EQ(rules.CellText(0, 0, 2), QStringLiteral("4.1"));
    EXPECT_EQ(rules.CellText(0, 0, 3), QStringLiteral("4.0"));  // the one farther from 4.1
    // The error is 0.1 / 16 × 100 = 0.625 %.
    EXPECT_EQ(rules.CellText(0, 0, 4), QStringLiteral("0.625"));
    EXPECT_TRUE(rules.CellRed(0, 0, 4));
    EXPECT_TRUE(rules.CellRed(0, 0, 5));
    EXPECT_FALSE(rules.CellRed(0, 0, 6));  // 0.164 % against twice 0.15 %
    // The spread of 5 codes is 5 / 3040 × 100 = 0.16447 %.
    EXPECT_EQ(rules.CellText(0, 0, 6), QStringLiteral("0.16447"));
    rules.SetScanView(0);
    // The exact set of row 0 was never scanned, and grid 1 stays empty without a fit.
    EXPECT_EQ(rules.CellText(0, 0, 2), QString());
    EXPECT_FALSE(rules.CellRed(0, 0, 4));
    EXPECT_EQ(rules.CellText(1, 0, 2), QString());  // no fit
}

TEST_F(KAN3Rules, OkWritesTheRecord)
{
    ScanInForce();
    fit.answers = {{0, 0, 10, 0.5}, {0, 0, 1, 1.001}};
    rules.Calculate();
    rules.SetPage(1);
    EXPECT_TRUE(rules.Enabling().OkButton);
    // A value beyond single range is refused and turns OK off.
    EXPECT_FALSE(rules.SetCoefText(kCalcAdcC, QStringLiteral("1e39")));
    EXPECT_FALSE(rules.Enabling().OkButton);
    EXPECT_FALSE(rules.Accept());
    // Leaving the edit puts back the fitted value.
    rules.LeaveCoefEdit(kCalcAdcC);
    EXPECT_EQ(rules.CoefText(kCalcAdcC), QStringLiteral("1.0"));
    const std::optional<TKAN3Coef> coef = rules.Accept();
    ASSERT_TRUE(coef);
    TKAN3ChanRecord record = Record();
    rules.FillRecord(record, *coef, 0x12345678);
    EXPECT_EQ(record.Single(0), 1.001f);
    EXPECT_EQ(record.Single(1), 1.0f);
    EXPECT_EQ(record.Single(2), 2.0f);
    EXPECT_EQ(record.Single(3), -20.0f);
    // Slots 5 and 8 take the range ends AdcMin and PhMax.
    EXPECT_EQ(record.Single(5), 760.0f);
    EXPECT_EQ(record.Single(8), 20.0f);
    // Word 15 takes the date-time passed in, not the record's earlier one.
    EXPECT_EQ(record.Word(15), 0x12345678u);
    EXPECT_EQ(record.Single(10), 0.0f);  // no new scans
    EXPECT_EQ(record.Single(13), float(0.01 / 16 * 100));  // DAC before
    EXPECT_FLOAT_EQ(record.Single(12), float((4.01 - (4 - 16.0 / 3040)) / 16 * 100));  // ADC before: 4.01 against 759
}

TEST_F(KAN3Rules, ExpertModeOpensThePointTable)
{
    TKAN3Enabling e = rules.Enabling();
    EXPECT_FALSE(e.AddVal || e.EditVal || e.DelVal || e.RangeEdits || e.PointItemsVisible);
    EXPECT_TRUE(e.ScanStart && e.ScanOneStart && !e.RstVal);
    rules.ToggleExpert();
    e = rules.Enabling();
    // Range edits stay off while any point exists.
    EXPECT_TRUE(e.AddVal && e.EditVal && e.DelVal && e.PointItemsVisible && !e.RangeEdits);
    rules.DelAllVal();
    // With no points, ranges can be edited but nothing can be scanned.
    EXPECT_TRUE(rules.Enabling().RangeEdits);
    EXPECT_FALSE(rules.Enabling().ScanStart);
}

TEST_F(KAN3Rules, PointTableEdits)
{
    rules.ToggleExpert();
    ASSERT_TRUE(rules.SelectRow(1));
    rules.ScanStart(true);
    ScanPoint("8", 1520, 1520);
    ASSERT_TRUE(rules.SelectRow(0));
    rules.DelVal();
    EXPECT_EQ(rules.PointCount(), 4);
    EXPECT_EQ(rules.Point(0).Ref, 8);
    // The scanned row moves up with its set-in-force flag.
    EXPECT_EQ(rules.Flags(0), kSetCur);
    EXPECT_EQ(rules.Flags(4), 0);
    QString message;
    // A reference outside the range is accepted as text but ignored.
    EXPECT_TRUE(rules.SetCellText(0, 1, QStringLiteral("25"), message));  // outside the range: ignored
    EXPECT_EQ(rules.Point(0).Ref, 8);
    // EditVal clears the selected row's scans so its reference can change.
    rules.EditVal();
    EXPECT_EQ(rules.Flags(0), 0);
    EXPECT_TRUE(rules.SetCellText(0, 1, QStringLiteral("10"), message));
    // (10 − 4) × 190 + 760 = 1900.
    EXPECT_EQ(rules.Point(0).CodeExact, 1900);
    // The letter O makes the text fail to parse.
    EXPECT_FALSE(rules.SetCellText(0, 1, QStringLiteral("1O"), message));
    EXPECT_EQ(message, QStringLiteral("1O - неверное вещественное значение."));
    while (rules.PointCount() < kKAN3MaxPoints)
        EXPECT_GE(rules.AddVal(), 0);
    EXPECT_EQ(rules.AddVal(), -1);
}

TEST(KAN3Params, KeysInTheirOrder)
{
    FakeStore store;
    store.values[QStringLiteral("MaxDelta")] = QStringLiteral("0.2");
    TKAN3Params p;
    p.Read(store);
    EXPECT_EQ(p.MaxDelta, 0.2);
    // A key that is not in the store keeps its default.
    EXPECT_EQ(p.MaxScanTime, 5000);
    p.Write(store);
    // DevDelta is written first, with its default value.
    const std::vector<QString> want = {"DevDelta=0.0001", "MaxDelta=0.2", "MaxScanTime=5000"};
    EXPECT_EQ(store.written, want);
}

} // namespace

namespace {

TEST(KAN3Ranges, EditsKeepAnIncreasingRange)
{
    QLocale::setDefault(QLocale::c());
    FakeFit fit;
    TKAN3ClbrRules rules(fit.Function());
    rules.Start(Record());
    // The default parameters are used, with no point scan time set.
    rules.InitCfg(TKAN3Params{});
    struct Case {
        TKAN3Range edit;
        QString text;
        bool accepted;
    };
    // Each edit applies to the range left by the edits before it. For example, AdcMin 3800 equals
    // AdcMax and is refused, and PhMax 3.9 is below PhMin 4 and is refused.
    const Case cases[] = {
        {kKan3AdcMin, "-5", false},    {kKan3AdcMin, "3800", false}, {kKan3AdcMax, "x", false},
        {kKan3PhMax, "3.9", false},    {kKan3AdcMin, "0", true},     {kKan3AdcMax, "4095", true},
        {kKan3PhMin, "4.123456", true}, {kKan3PhMax, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(rules.SetRangeText(c.edit, c.text), c.accepted);
    }
    EXPECT_EQ(rules.RangeText(kKan3AdcMax, true), QStringLiteral("4095"));
    // The second argument picks the precision: 4.123456 shows as 4.12346 with true and as 4.1235
    // with false.
    EXPECT_EQ(rules.RangeText(kKan3PhMin, true), QStringLiteral("4.12346"));
    EXPECT_EQ(rules.RangeText(kKan3PhMin, false), QStringLiteral("4.1235"));
    // The codes of existing points stay as they were.
    EXPECT_EQ(rules.Point(0).CodeExact, 760);
}

} // namespace
