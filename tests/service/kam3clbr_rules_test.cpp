// The KAM-3 calibration dialog's rules: ranges, point scans, readings, the fit and OK.
#include <gtest/gtest.h>

#include <QLocale>
#include <bit>
#include <cfloat>
#include <limits>

#include "app/service/kam3clbr_rules.h"
#include "tests/service/clbr_fake_fit.h"
#include "tests/service/not_a_number.h"

namespace {

using namespace service;


// ---- Range correction ----

struct RangeCase {
    // Label that the instantiation's name generator turns into the test's name, so each label must
    // be unique and a valid identifier.
    const char* name;
    int adcMin, adcMax;
    double phMin, phMax;
    // Expected ends; ignored when defaults is set, because the test then checks the four default
    // values and returns.
    int wantAdcMax;
    double wantPhMax;
    // Set where the input cannot be corrected, so all four fields must come back as 760, 3800, 4
    // and 20.
    bool defaults;
};

class KAM3RangeCorrection : public testing::TestWithParam<RangeCase> {};

TEST_P(KAM3RangeCorrection, RaisesTheEndOnceOrTakesTheDefaults)
{
    const RangeCase& c = GetParam();
    TKAM3Params p;
    p.AdcMin = c.adcMin;
    p.AdcMax = c.adcMax;
    p.PhMin = c.phMin;
    p.PhMax = c.phMax;
    // Only the maximum ends are expected to move: after correction both minimums must still equal
    // the inputs.
    CorrectKAM3Ranges(p);
    if (c.defaults) {
        EXPECT_EQ(p.AdcMin, 760);
        EXPECT_EQ(p.AdcMax, 3800);
        EXPECT_EQ(p.PhMin, 4.0);
        EXPECT_EQ(p.PhMax, 20.0);
        return;
    }
    EXPECT_EQ(p.AdcMin, c.adcMin);
    EXPECT_EQ(p.AdcMax, c.wantAdcMax);
    EXPECT_EQ(p.PhMin, c.phMin);
    EXPECT_EQ(p.PhMax, c.wantPhMax);
}

// Extremes for the integer edge cases: a minimum of INT_MAX leaves no larger integer, so that case
// expects the defaults instead.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Cases include AdcEqual, where 1000/1000 must become 1001, and AdcNegative, where -50/-10 must
// become 1. Huge, NaN and infinite pH ends all fall back to the defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, KAM3RangeCorrection,
    testing::Values(RangeCase{"Valid", 760, 3800, 4, 20, 3800, 20, false},
                    RangeCase{"AdcEqual", 1000, 1000, 4, 20, 1001, 20, false},
                    RangeCase{"AdcBelow", 1000, 500, 4, 20, 1001, 20, false},
                    RangeCase{"AdcNegative", -50, -10, 4, 20, 1, 20, false},
                    RangeCase{"AdcBothPositive", 5, 10, 4, 20, 10, 20, false},
                    RangeCase{"AdcNegativeBelow", -5, -9, 4, 20, 1, 20, false},
                    RangeCase{"AdcFarBelow", 2000000000, kIntMin, 4, 20, 2000000001, 20, false},
                    RangeCase{"AdcAtTop", kIntMax, 5, 4, 20, 0, 0, true},
                    RangeCase{"PhBelow", 760, 3800, 4, 3.5, 3800, 4.5, false},
                    RangeCase{"PhEqual", 760, 3800, 4, 4, 3800, 5, false},
                    RangeCase{"PhNegative", 760, 3800, -3, -0.5, 3800, 0.5, false},
                    RangeCase{"PhFarBelow", 760, 3800, 5.25, -1e9, 3800, 6, false},
                    RangeCase{"PhMinHuge", 760, 3800, 1e300, 20, 0, 0, true},
                    RangeCase{"PhMaxHugeNegative", 760, 3800, 4, -1e300, 0, 0, true},
                    RangeCase{"PhNaN", 760, 3800, 4, kNaN, 0, 0, true},
                    RangeCase{"PhInfinite", 760, 3800, 4, std::numeric_limits<double>::infinity(), 0, 0, true}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// ---- Parameters ----

TEST(KAM3Params, ValueCountPicksThePoints)
{
    struct Case {
        // The count is stored as text, so "-1" and "40" test how the reader handles a count that
        // is negative or too large.
        const char* count;  // nullptr: no key
        std::vector<double> want;
    };
    std::vector<double> sixteen;
    for (int n = 0; n < 16; ++n)
        sixteen.push_back(n);
    // No key and "-1" both give the five default points 4 to 20, and "0" gives none. "40" is cut
    // to the sixteen stored values 0 to 15.
    const Case cases[] = {
        {nullptr, {4, 8, 12, 16, 20}},
        {"-1", {4, 8, 12, 16, 20}},
        {"0", {}},
        {"3", {0, 1, 7}},  // Value2 missing: PhMin + 2 + 1
        {"40", sixteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count ? c.count : "none");
        FakeStore store;
        store.values[QStringLiteral("PhMin")] = QStringLiteral("4");
        // Stores Value0 to Value39 as their own index, except that Value2 is left out in the
        // three-point case so the fallback for a missing key is tested.
        for (int n = 0; n < 40; ++n)
            if (n != 2 || c.want.size() != 3)
                store.values[QStringLiteral("Value%1").arg(n)] = QString::number(n);
        if (c.count)
            store.values[QStringLiteral("ValueCount")] = QString::fromLatin1(c.count);
        TKAM3Params p;
        p.Read(store);
        EXPECT_EQ(p.Values, c.want);
    }
}

TEST(KAM3Params, WritesTheKeysInTheirOrder)
{
    FakeStore store;
    TKAM3Params p;
    // The other fields keep their defaults, so the written list also shows those defaults: 760,
    // 3800, 4, 20, 0.1 and 15000.
    p.Values = {4.5, 9};
    p.Write(store);
    // ValueCount comes before the values, and each value is written in its shortest form, for
    // example 4.5 and 9.
    const std::vector<QString> want = {"AdcMin=760", "AdcMax=3800",   "PhMin=4",       "PhMax=20",    "MaxDelta=0.1",
                                       "MaxScanTime=15000", "ValueCount=2", "Value0=4.5", "Value1=9"};
    EXPECT_EQ(store.written, want);
}

// ---- The dialog's rules ----

class KAM3Rules : public testing::Test {
protected:
    // The rules get the fake's fit function. fit is declared before rules, so it is built first,
    // and that order must be kept.
    KAM3Rules() : rules(fit.Function()) {}
    void SetUp() override
    {
        // Uses the C locale so numbers are parsed and printed with a point. One test switches to
        // Russian, which is why TearDown resets it.
        QLocale::setDefault(QLocale::c());
        TKAM3Params params;
        params.MaxScanTime = 1000;  // four readings per point
        rules.Initialise(params);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Builds one block reading. The default C of 0 and B of 1 leave the raw code unchanged.
    TKAM3Sample Sample(uint16_t raw, float c = 0, float b = 1)
    {
        TKAM3Sample s;
        s.Raw = raw;
        // bit_cast stores the float's exact bit pattern, so other tests can also put all-ones or
        // NaN words into these fields.
        s.CBits = std::bit_cast<uint32_t>(c);
        s.BBits = std::bit_cast<uint32_t>(b);
        return s;
    }
    // Scans the row with the readings until the scan time ends it.
    void Scan(int row, std::initializer_list<uint16_t> raws)
    {
        // An ASSERT in a void helper returns only from the helper. The calling test goes on and
        // reports the failure.
        ASSERT_TRUE(rules.SelectRow(row));
        rules.ScanStart();
        for (uint16_t raw : raws)
            rules.Tick(Sample(raw));
        // Stop is called even when the readings have already used up the scan time.
        rules.ScanStop();
    }
    void ScanFirstThree()
    {
        // Scans the first three rows near 760, 1520 and 2280 codes. Three is the fewest points a
        // fit accepts.
        Scan(0, {759, 761});
        Scan(1, {1519, 1521});
        Scan(2, {2280});
    }

    FakeFit fit;
    TKAM3ClbrRules rules;
};

TEST_F(KAM3Rules, ScanTimeEndsThePointAndMovesOn)
{
    // Without SelectRow the scan uses row 0, where Initialise leaves the cursor.
    rules.ScanStart();
    for (int tick = 0; tick < 3; ++tick)
        rules.Tick(Sample(uint16_t(759 + tick)));
    EXPECT_TRUE(rules.Scanning());
    rules.Tick(Sample(765));
    // The fourth reading uses up the 1000 scan time, so the point ends without ScanStop.
    EXPECT_FALSE(rules.Scanning());
    EXPECT_TRUE(rules.Point(0).Scanned);
    EXPECT_EQ(rules.Point(0).ScanMin, 759);
    EXPECT_EQ(rules.Point(0).ScanMax, 765);
    // The point keeps the lowest and highest reading it saw, and the cursor moves to the next row.
    EXPECT_EQ(rules.Row(), 1);
    // After the last row the cursor wraps to row 0.
    Scan(4, {3800});
    EXPECT_EQ(rules.Row(), 0);
}

TEST_F(KAM3Rules, APointCountsAsScannedOnlyAfterAReading)
{
    rules.ScanStart();
    // A scan stopped before any reading leaves the point unscanned, but the cursor still moves on.
    rules.ScanStop();
    EXPECT_FALSE(rules.Point(0).Scanned);
    // Column 2 of the reading grid shows the measured value and stays empty while the point is
    // unscanned.
    EXPECT_EQ(rules.CellText(kValGrid, 0, 2), QString());
    EXPECT_EQ(rules.Row(), 1);
    // A point scanned before keeps its range when a further scan sees nothing.
    Scan(1, {1520});
    // The empty second scan must not clear the first scan's range of 1520.
    Scan(1, {});
    EXPECT_TRUE(rules.Point(1).Scanned);
    EXPECT_EQ(rules.Point(1).ScanMin, 1520);
}

TEST_F(KAM3Rules, CurrentCoefficientsOfANeverCalibratedChannel)
{
    struct Case {
        uint32_t c, b;
        QString textC, textB;
    };
    // An all-ones word, or a NaN in either word, makes both coefficients show as the identity. The
    // NaN row shows that even a valid B of 1.25 is then shown as 1.0.
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, "0.0", "1.0"},
        {std::bit_cast<uint32_t>(2.5f), std::bit_cast<uint32_t>(1.25f), "2.5", "1.25"},
        {0x7FC00000, std::bit_cast<uint32_t>(1.25f), "0.0", "1.0"},  // NaN
    };
    for (const Case& c : cases) {
        // Initialises again so each case starts before the coefficients have been read.
        rules.Initialise(TKAM3Params{});
        TKAM3Sample s = Sample(760);
        s.CBits = c.c;
        s.BBits = c.b;
        // The coefficients are taken from a reading even when no scan is running.
        rules.Tick(s);
        EXPECT_EQ(rules.ScanCText(), c.textC);
        EXPECT_EQ(rules.ScanBText(), c.textB);
        // Read once: later words do not change them.
        rules.Tick(Sample(760, 9, 9));
        EXPECT_EQ(rules.ScanCText(), c.textC);
    }
}

TEST_F(KAM3Rules, ReadErrorIsReportedOncePerEpisodeAndDropsTheScan)
{
    rules.ScanStart();
    rules.Tick(Sample(760));
    TKAM3Sample bad = Sample(760);
    // A slot fault while scanning ends the scan without recording the point. The cursor stays on
    // row 0, and Start stays off while the fault lasts.
    bad.SlotFault = true;
    EXPECT_EQ(rules.Tick(bad).Message, QStringLiteral("Ошибка чтения данных"));
    EXPECT_FALSE(rules.Scanning());
    EXPECT_FALSE(rules.Point(0).Scanned);
    EXPECT_EQ(rules.Row(), 0);
    EXPECT_FALSE(rules.Enabling().ScanStart);
    bad.SlotFault = false;
    // A reading with a nonzero error count is still a failed read in the same episode, so it gives
    // no second message.
    bad.ErrorCount = 4;
    EXPECT_EQ(rules.Tick(bad).Message, QString());
    // A clean reading ends the episode, so the next failure, an exception reply, is reported
    // again.
    rules.Tick(Sample(760));
    bad.ErrorCount = 0;
    bad.ExceptionReply = true;
    EXPECT_EQ(rules.Tick(bad).Message, QStringLiteral("Ошибка чтения данных"));
}

TEST_F(KAM3Rules, ReadingsThroughTheCurrentCoefficients)
{
    // The block adds 19 codes (0.1 mA) to every raw reading.
    rules.Tick(Sample(0, 19, 1));
    // At 3040 codes over 16 mA, 19 codes are 0.1 mA. So 760 plus 19 is 779 codes, which shows as
    // 4.1 mA.
    Scan(0, {760});
    EXPECT_EQ(rules.CellText(kValGrid, 0, 2), QStringLiteral("4.1"));
    // Column 5 is the error as a percent of the span: 0.1 / 16 × 100 = 0.625. That is above the
    // default 0.1, so the cell is red.
    EXPECT_EQ(rules.CellText(kValGrid, 0, 5), QStringLiteral("0.625"));
    EXPECT_EQ(rules.ScanDeltaText(), QStringLiteral("0.625"));
    EXPECT_TRUE(rules.CellRed(kValGrid, 0, 5));
    EXPECT_FALSE(rules.CellRed(kValGrid, 0, 4));
    // View 0 shows the raw code without the coefficients: 760 is 4.0 mA, there is no delta, and no
    // cell is red.
    rules.SetScanView(0);
    EXPECT_EQ(rules.CellText(kValGrid, 0, 2), QStringLiteral("4.0"));
    EXPECT_EQ(rules.ScanDeltaText(), QString());
    EXPECT_FALSE(rules.CellRed(kValGrid, 0, 5));
    EXPECT_EQ(rules.DirectText(), QStringLiteral("4.0"));
    EXPECT_EQ(rules.ConvText(), QStringLiteral("4.1"));
}

TEST_F(KAM3Rules, FitGetsTheScannedPointsInCodes)
{
    Scan(0, {759, 761});
    Scan(2, {2280});
    Scan(4, {3799, 3801});
    // The third and fourth values of the answer come back as C and B, as CalcCText and CalcBText
    // show.
    fit.answers = {{0, 0, 0.5, 1.0}};
    EXPECT_TRUE(rules.Calculate().empty());
    ASSERT_EQ(fit.calls.size(), 1u);
    const std::vector<TClbrPoint>& p = fit.calls[0];
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].Min, 759);
    EXPECT_EQ(p[0].Max, 761);
    // References go to the fit in codes: 4, 12 and 20 mA become 760, 2280 and 3800 across the 760
    // to 3800 code range.
    EXPECT_DOUBLE_EQ(p[0].Ref, 760);
    EXPECT_DOUBLE_EQ(p[1].Ref, 2280);
    EXPECT_DOUBLE_EQ(p[2].Ref, 3800);
    // The tolerance is half of MaxDelta (0.1 %) of the 3040-code span, which is 1.52 codes.
    EXPECT_DOUBLE_EQ(fit.tolerances[0], 3040 * 0.5 * 0.1 * 0.01);
    EXPECT_TRUE(rules.Fitted());
    EXPECT_EQ(rules.CalcCText(), QStringLiteral("0.5"));
    EXPECT_EQ(rules.CalcBText(), QStringLiteral("1.0"));
    EXPECT_TRUE(rules.CoefValid());
    // 759 + 0.5 codes, 2.5 codes below the reference.
    EXPECT_EQ(rules.CellText(kCalcGrid, 0, 2), QStringLiteral("3.99737"));
    EXPECT_EQ(rules.CellText(kCalcGrid, 1, 2), QString());  // not scanned
}

TEST_F(KAM3Rules, FitRefusals)
{
    struct Case {
        const char* name;
        FakeFit::Answer answer;
        QString message;
        bool editsCleared;
    };
    const Case cases[] = {
        {"BeyondSingle", {0, 0, 1e39, 1}, "Ошибка расчета. Код ошибки 3.", true},
        {"NotFinite", {0, 0, 0, kNaN}, "Ошибка расчета. Код ошибки 3.", true},
        {"MethodFailed", {0, -3, 0, 1}, "Ошибка расчета. Код ошибки 3.", true},
        {"InvalidInput", {-1, 2, 0, 1}, "Некорректные входные данные. Код ошибки 1.", true},
        {"NoMemory", {-2, 0, 0, 1}, "Недостаточно памяти для расчета. Код ошибки 2.", true},
        {"OtherCode", {0, -7, 0, 1}, "", true},
        {"LibraryMissing", {-100, 0, 0, 1}, "Файл динамической библиотеки calibrate.dll не найден.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules.Initialise(TKAM3Params{});
        ScanFirstThree();
        // A successful fit is done first, so each case shows whether a refusal throws away a fit
        // that already exists.
        fit.answers = {{0, 0, 0.25, 1}};
        rules.Calculate();
        fit.answers = {c.answer};
        const std::vector<TClbrMessage> messages = rules.Calculate();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, c.message);
        EXPECT_FALSE(messages[0].Warning);
        // Every refusal clears the fitted coefficients except a missing library, which keeps the
        // previous fit and lets Accept still return it.
        EXPECT_EQ(rules.CalcCText().isEmpty(), c.editsCleared);
        EXPECT_EQ(rules.Fitted(), !c.editsCleared);
        EXPECT_EQ(rules.Accept().has_value(), !c.editsCleared);
    }
}

TEST_F(KAM3Rules, FitNeedsThreeScannedPoints)
{
    Scan(0, {760});
    Scan(1, {1520});
    // With only two points scanned the rules return a warning and do not call the fit.
    const std::vector<TClbrMessage> messages = rules.Calculate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Warning);
    EXPECT_TRUE(fit.calls.empty());
    EXPECT_FALSE(rules.Fitted());
    EXPECT_FALSE(rules.CoefValid());
}

TEST_F(KAM3Rules, ExpertModeReportsASuccessfulFit)
{
    ScanFirstThree();
    rules.ToggleExpert();
    const std::vector<TClbrMessage> messages = rules.Calculate();
    ASSERT_EQ(messages.size(), 1u);
    // In expert mode even a successful fit returns a message.
    EXPECT_EQ(messages[0].Text, QStringLiteral("Calibeete err = 0"));
}

TEST_F(KAM3Rules, CoefficientEditsHoldOnlyWhatTheBlockCanTake)
{
    ScanFirstThree();
    // Page 1 is the page where the computed coefficients can be edited.
    rules.SetPage(1);
    struct Case {
        QString c, b;
        bool valid;
    };
    // A value must parse and fit a single float: 1e39 is too large, while -3e38 is still accepted.
    const Case cases[] = {{"0.5", "1.01", true}, {"0.5", "1e39", false}, {"", "1", false},
                          {"x", "1", false},     {"-3e38", "2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b.toStdString());
        // Because of && short-circuiting, B is not set when the C text is rejected.
        EXPECT_EQ(rules.SetCalcCoefText(false, c.c) && rules.SetCalcCoefText(true, c.b), c.valid);
        EXPECT_EQ(rules.CoefValid(), c.valid);
        EXPECT_EQ(rules.Enabling().OkButton, c.valid);
        EXPECT_EQ(rules.Accept().has_value(), c.valid);
    }
}

TEST_F(KAM3Rules, IdentityTransformIsTextWithAComma)
{
    ScanFirstThree();
    // View 0 shows the identity transform with a comma. In the C locale that text does not parse,
    // so the coefficients are invalid.
    rules.SetCalcView(0);
    EXPECT_EQ(rules.CalcCText(), QStringLiteral("0,0"));
    EXPECT_FALSE(rules.CoefValid());
    QLocale::setDefault(QLocale(QLocale::Russian));
    // Once the Russian locale is set, the same text reads as 0.0. The cell then shows the raw 759
    // as 4 − 1/190 mA, written with a comma.
    rules.SetCalcView(0);
    EXPECT_TRUE(rules.CoefValid());
    EXPECT_EQ(rules.CellText(kCalcGrid, 0, 2), QStringLiteral("3,99474"));
}

TEST_F(KAM3Rules, OkFillsThePayloadAndTheLogRecord)
{
    // The current coefficients C = 19 and B = 1 are what the log records as ScanC and ScanB.
    rules.Tick(Sample(0, 19, 1));
    ScanFirstThree();
    fit.answers = {{0, 0, -19, 1}};
    rules.Calculate();
    const auto coef = rules.Accept();
    ASSERT_TRUE(coef);
    // The payload is zeroed and only its first 14 bytes are checked, one by one, with the index
    // printed when a byte differs.
    uint8_t payload[44] = {};
    // The value uses the packed date-time format of file_date.h.
    const uint32_t now = 0x58A45C21;  // date 0x58A4, time 0x5C21
    TKAM3ClbrRules::FillPayload(payload, *coef, now);
    const uint8_t want[14] = {0, 0, 0xC1, 0x98, 0, 0, 0x3F, 0x80, 0, 0, 0x21, 0x5C, 0xA4, 0x58};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(payload[i], want[i]) << i;
    rules.SetScanView(0);
    TClbrLogRecord record;
    rules.FillRecord(record, *coef);
    EXPECT_EQ(record.CalcC, -19);
    EXPECT_EQ(record.CalcB, 1);
    EXPECT_EQ(record.ScanC, 19);
    EXPECT_EQ(record.ScanB, 1);
    // Row 0 reads 761 + 19 = 780 codes, 20 above the 760 reference: 20 / 3040 × 100 = 0.65789.
    EXPECT_EQ(record.ScanDelta, 0.65789);  // through the current coefficients whatever the view
    EXPECT_EQ(record.AdcMin, 760);
    EXPECT_EQ(record.PhMax, 20);
}

TEST_F(KAM3Rules, HandTypedReadingsInExpertMode)
{
    // Column 2 holds the measured value, and only expert mode lets it be typed.
    EXPECT_FALSE(rules.CellEditable(2));
    rules.ToggleExpert();
    EXPECT_TRUE(rules.CellEditable(2));
    QString message;
    EXPECT_TRUE(rules.SetCellText(0, 2, QStringLiteral("3.9"), message));
    EXPECT_FALSE(rules.Point(0).Scanned);
    // Column 3 is the second reading. Text that does not parse is refused, and the message repeats
    // the text.
    EXPECT_FALSE(rules.SetCellText(0, 3, QStringLiteral("4.1x"), message));
    EXPECT_EQ(message, QStringLiteral("4.1x - неверное вещественное значение."));
    EXPECT_TRUE(rules.SetCellText(0, 3, QStringLiteral("4.1"), message));
    EXPECT_TRUE(rules.Point(0).Scanned);
    // At 190 codes per mA, 3.9 mA is 760 − 19 = 741 and 4.1 mA is 779.
    EXPECT_DOUBLE_EQ(rules.Point(0).ScanMin, 741);
    EXPECT_DOUBLE_EQ(rules.Point(0).ScanMax, 779);
    // A new reference leaves the point unscanned.
    EXPECT_TRUE(rules.SetCellText(0, 1, QStringLiteral("5"), message));
    EXPECT_FALSE(rules.Point(0).Scanned);
    EXPECT_EQ(rules.Point(0).Ref, 5);
}

TEST_F(KAM3Rules, PointTableEdits)
{
    Scan(1, {1520});
    Scan(2, {2280});
    ASSERT_TRUE(rules.SelectRow(0));
    // Deleting row 0 moves the later rows up, so the scanned point with reference 8 becomes row 0.
    rules.DelVal();
    EXPECT_EQ(rules.PointCount(), 4);
    EXPECT_EQ(rules.Row(), 0);
    EXPECT_TRUE(rules.Point(0).Scanned);
    EXPECT_EQ(rules.Point(0).Ref, 8);
    ASSERT_TRUE(rules.SelectRow(3));
    rules.DelVal();
    // Deleting the last row moves the cursor to the new last row.
    EXPECT_EQ(rules.Row(), 2);
    for (int n = rules.PointCount(); n < kKAM3MaxPoints; ++n)
        EXPECT_EQ(rules.AddVal(), n);
    EXPECT_EQ(rules.AddVal(), -1);
    EXPECT_FALSE(rules.Enabling().AddVal);
    rules.RstAllVal();
    EXPECT_FALSE(rules.Point(0).Scanned);
    rules.DelAllVal();
    EXPECT_EQ(rules.PointCount(), 0);
    EXPECT_FALSE(rules.Enabling().ScanStart);
    // Deleting every point empties the parameters' value list as well.
    EXPECT_EQ(rules.Params().Values.size(), 0u);
}

TEST_F(KAM3Rules, RangeEditsKeepAValidRange)
{
    struct Case {
        TKAM3Range edit;
        QString text;
        bool accepted;
    };
    // An edit is refused when it would leave a minimum at or above its maximum, or when the text
    // is empty or not a number.
    const Case cases[] = {
        {kPhMinEdit, "25", false}, {kPhMaxEdit, "-1", false}, {kPhMaxEdit, "abc", false},
        {kAdcMinEdit, "3800", false}, {kAdcMaxEdit, "", false}, {kAdcMaxEdit, "4000", true},
        {kPhMinEdit, "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(rules.SetRangeText(c.edit, c.text), c.accepted);
    }
    EXPECT_EQ(rules.RangeText(kAdcMaxEdit, true), QStringLiteral("4000"));
    EXPECT_EQ(rules.RangeText(kPhMinEdit, true), QStringLiteral("0"));
    // Refused edits leave the parameters unchanged.
    EXPECT_EQ(rules.Params().PhMax, 20);
}

TEST_F(KAM3Rules, EnablingFollowsPageScanAndEditing)
{
    TKAM3Enabling e = rules.Enabling();
    // Before any reading, Calculate and OK are off.
    EXPECT_TRUE(e.ScanStart && e.AddVal && e.ParamBtn && !e.ScanStop && !e.OkButton && !e.Calculate);
    rules.ScanStart();
    e = rules.Enabling();
    EXPECT_TRUE(e.ScanStop && e.BusyCursor && !e.ScanStart && !e.AddVal && !e.ParamBtn);
    EXPECT_FALSE(rules.CanChangePage());
    // While a scan runs, the row and the page cannot change.
    EXPECT_FALSE(rules.SelectRow(2));
    rules.Tick(Sample(760));
    rules.ScanStop();
    EXPECT_TRUE(rules.Enabling().Calculate);
    // While a cell is being edited, every action that would change the points is disabled.
    rules.SetEditing(true);
    e = rules.Enabling();
    EXPECT_FALSE(e.AddVal || e.ScanStart || e.Calculate || e.ParamBtn);
    EXPECT_FALSE(rules.CanChangePage());
    rules.SetEditing(false);
    // On the coefficient page only Calculate and the parameters stay active until there is a fit.
    rules.SetPage(1);
    e = rules.Enabling();
    EXPECT_TRUE(e.Calculate && e.ParamBtn && !e.ScanStart && !e.AddVal && !e.OkButton);
}

TEST_F(KAM3Rules, PreviousDateForTheLog)
{
    // An all-ones word counts as no previous calibration: the result is 0 and the text is empty.
    EXPECT_EQ(rules.SetPrevDate(0xFFFFFFFF), 0.0);
    EXPECT_EQ(rules.PrevDateText(), QString());
    const uint32_t packed = 0x58A45C21;
    EXPECT_EQ(rules.SetPrevDate(packed), double(packed));
    EXPECT_EQ(rules.PrevDateText(), QStringLiteral("Дата предыдущей калибровки канала: 04.05.2024."));
}

} // namespace
