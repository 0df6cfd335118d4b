/*
 * Calibration helpers: FitLine runs the library fit for two coefficients and checks that both fit
 * in a float. The rest convert between text, clamped 16-bit integers and big-endian float bytes,
 * and unpack a stored previous-calibration date.
 */
#include "app/service/analog_clbr.h"

#include <QLocale>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "app/service/calibrate_call.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"

namespace service {

TLineFit FitLine(const TFitFunction& fit, const std::vector<TClbrPoint>& points, double tolerance)
{
    // The library leaves the coefficients untouched when no method found any.
    double coef[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    int32_t status = 0;
    const int32_t result = fit(int32_t(points.size()), points.data(), 2, coef, tolerance, &status);
    if (result == kCalibrateMissing || result == kCalibrateNoExport)
        return {kFitNoLibrary, 0, 0};
    // A nonzero return code wins; otherwise the status the library wrote is used.
    TLineFit line{result != 0 ? result : status, coef[0], coef[1]};
    // Coefficients that are not finite or exceed FLT_MAX, including the NaNs still there when none
    // were written, count as no solution.
    if (line.Code == 0 && !(FitsSingle(line.C) && FitsSingle(line.B)))
        line.Code = kFitNoSolution;
    return line;
}

QString FitCodeText(int32_t code)
{
    switch (code) {
    case -3:
        return QStringLiteral("Ошибка расчета. Код ошибки 3.");
    case -2:
        return QStringLiteral("Недостаточно памяти для расчета. Код ошибки 2.");
    case -1:
        return QStringLiteral("Некорректные входные данные. Код ошибки 1.");
    default:
        return {};
    }
}

bool FitsSingle(double value)
{
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

QString DecimalText(double value, int minDecimals, int maxDecimals)
{
    return FormatDecimal(value, minDecimals, maxDecimals, QLocale().decimalPoint()).value_or(QString());
}

QString Reading(double value)
{
    return DecimalText(value, 1, 5);
}

std::optional<double> TypedCoef(const QString& text)
{
    const std::optional<double> value = StrToFloat(text);
    // A parsed value too large for a float is refused like unparsable text.
    if (value && !FitsSingle(*value))
        return std::nullopt;
    return value;
}

double EditNumber(const QString& text)
{
    return StrToFloat(text).value_or(0.0);
}

uint16_t TruncToRange(double value, uint16_t low, uint16_t high)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // For example, 70000.9 with range 0..65535 truncates to 70000 and gives 65535, and -3.7 gives
    // 0.
    return t <= low ? low : t >= high ? high : uint16_t(t);
}

uint16_t TruncToU16(double value)
{
    return TruncToRange(value, 0, 0xFFFF);
}

int16_t TruncToI16(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    return t <= INT16_MIN ? int16_t(INT16_MIN) : t >= INT16_MAX ? int16_t(INT16_MAX) : int16_t(t);
}

void PutSingleBE(uint8_t* bytes, float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // Most significant byte first: 1.0f, bits 0x3F800000, gives 3F 80 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(bits >> (24 - 8 * i));
}

float SingleFromWords(uint16_t high, uint16_t low)
{
    return std::bit_cast<float>(uint32_t(high) << 16 | low);
}

TPrevClbrDate PrevClbrDate(uint32_t packed)
{
    if (packed == 0 || packed == 0xFFFFFFFFu)
        return {};
    // The packed value is kept only when FileDateToDateTime accepts it; the text is made either
    // way.
    return {FileDateToDateTime(packed) ? packed : 0, PreviousClbrDateText(packed)};
}

} // namespace service
