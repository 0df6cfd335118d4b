// What the KAM-3 and KAN-3 dialogs share: the line fit's codes, the register conversions and
// the previous calibration date.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "app/service/analog_clbr.h"
#include "app/service/calibrate_call.h"
#include "tests/service/not_a_number.h"

namespace {

using namespace service;

// Infinity checks that an infinite coefficient is refused and that an infinite register value
// saturates like a finite one beyond the range.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the table: what the stub fit returns, the status it writes, whether it writes the two
// coefficients c and b, and the code FitLine is expected to report.
struct FitCase {
    const char* name;
    int32_t result;
    int32_t status;
    bool writes;
    double c, b;
    int32_t code;
};

class FitLineCodes : public testing::TestWithParam<FitCase> {};

TEST_P(FitLineCodes, GivesTheCodeTheDialogsReport)
{
    const FitCase& c = GetParam();
    // The stub checks that FitLine passes all three points and asks for two coefficients, then
    // plays the library's outcome, writing the offset into coef[0] and the slope into coef[1].
    const TFitFunction fit = [&](int32_t n, const TClbrPoint*, int32_t m, double* coef, double, int32_t* status) {
        EXPECT_EQ(n, 3);
        EXPECT_EQ(m, 2);
        *status = c.status;
        if (c.writes) {
            coef[0] = c.c;
            coef[1] = c.b;
        }
        return c.result;
    };
    const TLineFit line = FitLine(fit, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0.5);
    EXPECT_EQ(line.Code, c.code);
    // C and B are compared only when the fit succeeded; the test expects nothing of them for any
    // other code.
    if (c.code == 0) {
        EXPECT_EQ(line.C, c.c);
        EXPECT_EQ(line.B, c.b);
    }
}

// Traced cases: a nonzero result wins over the status (InvalidInput gives -1 although status is
// 3); a nonzero status wins over written coefficients (MethodNoMemory gives -2); 1e39 exceeds the
// largest single-precision value while 3.4e38 does not; no coefficients written gives
// kFitNoSolution; both library lookup failures become kFitNoLibrary.
INSTANTIATE_TEST_SUITE_P(
    Table, FitLineCodes,
    testing::Values(FitCase{"Fitted", 0, 0, true, 0.5, 2, 0},
                    FitCase{"NotFinite", 0, 0, true, kNaN, 2, kFitNoSolution},
                    FitCase{"Infinite", 0, 0, true, 0, kInf, kFitNoSolution},
                    FitCase{"BeyondSingle", 0, 0, true, 1e39, 1, kFitNoSolution},
                    FitCase{"LargestSingle", 0, 0, true, 3.4e38, 1, 0},
                    FitCase{"NoMethodFound", 0, 0, false, 0, 0, kFitNoSolution},
                    FitCase{"MethodFailed", 0, -3, false, 0, 0, -3},
                    FitCase{"MethodNoMemory", 0, -2, true, 1, 1, -2},
                    FitCase{"InvalidInput", -1, 3, false, 0, 0, -1},
                    FitCase{"NoMemory", -2, 0, false, 0, 0, -2},
                    FitCase{"LibraryMissing", kCalibrateMissing, 0, false, 0, 0, kFitNoLibrary},
                    FitCase{"NoExport", kCalibrateNoExport, 0, false, 0, 0, kFitNoLibrary}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(FitCodeText, NamesTheLibraryCodes)
{
    // FitCodeText has text only for the library's negative codes, and it shows the absolute value
    // as the error code; 2 and 0 give an empty string.
    EXPECT_EQ(FitCodeText(-3), QStringLiteral("Ошибка расчета. Код ошибки 3."));
    EXPECT_EQ(FitCodeText(-2), QStringLiteral("Недостаточно памяти для расчета. Код ошибки 2."));
    EXPECT_EQ(FitCodeText(-1), QStringLiteral("Некорректные входные данные. Код ошибки 1."));
    EXPECT_EQ(FitCodeText(2), QString());
    EXPECT_EQ(FitCodeText(0), QString());
}

TEST(RegisterFields, TruncateTowardZeroAndSaturate)
{
    struct Case {
        double value;
        uint16_t u16;
        int16_t i16;
        uint16_t dac;
    };
    // Traced rows: 4096 fits both 16-bit fields but TruncToRange clamps it to 4095; 65535.9
    // truncates to 65535 unsigned but saturates to 32767 signed; -0.9 truncates toward zero to 0;
    // NaN becomes 0 in all three; both infinities saturate.
    const Case cases[] = {
        {12.7, 12, 12, 12},           {-12.7, 0, -12, 0},          {-0.9, 0, 0, 0},
        {4095.9, 4095, 4095, 4095},   {4096, 4096, 4096, 4095},    {65535.9, 65535, 32767, 4095},
        {70000, 65535, 32767, 4095},  {-40000, 0, -32768, 0},      {kNaN, 0, 0, 0},
        {kInf, 65535, 32767, 4095},   {-kInf, 0, -32768, 0},       {1e300, 65535, 32767, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TruncToU16(c.value), c.u16);
        EXPECT_EQ(TruncToI16(c.value), c.i16);
        EXPECT_EQ(TruncToRange(c.value, 0, 4095), c.dac);
    }
}

// PutSingleBE writes the single's most significant byte first, and SingleFromWords takes the high
// word before the low word.
TEST(Singles, TravelHighByteFirst)
{
    uint8_t bytes[4] = {};
    PutSingleBE(bytes, 1.5f);  // 0x3FC00000
    EXPECT_EQ(bytes[0], 0x3F);
    EXPECT_EQ(bytes[1], 0xC0);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(SingleFromWords(0x3FC0, 0x0000), 1.5f);
}

TEST(PrevClbrDate, TellsADateFromNone)
{
    // The high 16 bits are the date word (years since 1980 << 9, month << 5, day), and the low 16
    // bits are the time word (hour << 11, minute << 5), which gives 15.03.2024 10:30.
    const uint32_t valid = (uint32_t((2024 - 1980) << 9 | 3 << 5 | 15) << 16) | (10 << 11 | 30 << 5);
    // The high word is zero, so the month field is 0.
    const uint32_t noDate = 0x00001234;  // month 0
    const QString prefix = QStringLiteral("Дата предыдущей калибровки канала: ");
    struct Case {
        uint32_t packed;
        uint32_t kept;
        QString text;
    };
    // Both 0 and all ones mean never set: there is no text and Packed is 0. A value with month 0
    // is also stored as 0, but it is shown with dashes.
    const Case cases[] = {
        {0, 0, QString()},
        {0xFFFFFFFF, 0, QString()},
        {valid, valid, prefix + QStringLiteral("15.03.2024.")},
        {noDate, 0, prefix + QStringLiteral("--.--.----.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const TPrevClbrDate date = PrevClbrDate(c.packed);
        EXPECT_EQ(date.Packed, c.kept);
        EXPECT_EQ(date.Text, c.text);
    }
}

TEST(TypedCoef, RefusesWhatSinglePrecisionCannotHold)
{
    // TypedCoef reads with the default locale, so setting it to C makes "." the decimal separator
    // in the strings below.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TypedCoef(QStringLiteral("1.25")), 1.25);
    EXPECT_EQ(TypedCoef(QStringLiteral("-3e38")), -3e38);
    // Text that is not a number, empty text, and a number beyond single precision all give an
    // empty result. EditNumber reads empty text as 0.
    EXPECT_FALSE(TypedCoef(QStringLiteral("1e39")));
    EXPECT_FALSE(TypedCoef(QStringLiteral("abc")));
    EXPECT_FALSE(TypedCoef(QString()));
    EXPECT_EQ(EditNumber(QString()), 0.0);
    EXPECT_EQ(EditNumber(QStringLiteral("0.25")), 0.25);
}

} // namespace

namespace {

// The KAM-3 fit as the program makes it: readings spread around a line in codes.
TEST(FitLineWithTheLibrary, FindsTheLineThroughTheScannedRanges)
{
    // The real library is called from the folder given by the build's ZELK_CALIBRATE_DIR define.
    const service::TFitFunction fit = [](int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol,
                                         int32_t* status) {
        return service::CallCalibrateIn(ZELK_CALIBRATE_DIR, n, points, m, coef, tol, status);
    };
    // reference = 1.01 × reading - 7.6, each point scanned over two codes
    std::vector<TClbrPoint> points;
    // Each point spans raw ± 1, so its midpoint is raw. For raw 760 the reference is 1.01 × 760 -
    // 7.6 = 760.0.
    for (double raw : {760.0, 1520.0, 2280.0, 3040.0, 3800.0})
        points.push_back({raw - 1, raw + 1, 1.01 * raw - 7.6});
    const service::TLineFit line = service::FitLine(fit, points, 1.52);
    ASSERT_EQ(line.Code, 0);
    EXPECT_NEAR(line.B, 1.01, 1e-3);
    EXPECT_NEAR(line.C, -7.6, 1.6);
    // Each midpoint, run through the fitted line, must land within the tolerance given to the fit.
    for (const TClbrPoint& p : points)
        EXPECT_NEAR(line.B * (p.Min + p.Max) / 2 + line.C, p.Ref, 1.52);
}

} // namespace
