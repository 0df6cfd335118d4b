#pragma once
// Number, date and column formatting of the calibration log.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace service {

// The log's line end, as the Windows tools that read it expect.
inline const QString kCrLf = QStringLiteral("\r\n");

// The value with at least one integer digit and minDecimals to maxDecimals decimals
// ("0.0####" is 1 and 5), rounded half away from zero on its fifteen significant digits, as
// the class library's pattern formatting does; from 1E18 on it is written in exponent form
// ("1.5E20"). Empty when the value is no finite number.
std::optional<QString> FormatDecimal(double value, int minDecimals, int maxDecimals, const QString& separator);

// A packed file date-time (date word high, time word low); empty when either half is no
// valid date or time.
std::optional<QDateTime> FileDateToDateTime(uint32_t packed);

// The packed file date-time of a moment from 1980 to 2107 (seconds rounded down to even).
uint32_t DateTimeToFileDate(const QDateTime& when);

// "dd.mm.yy" of a packed file date-time, or the fallback.
QString PackedDateText(uint32_t packed, const QString& fallback);

// Blanks put alternately in front and behind (front first) until the text has width characters.
QString CenterText(const QString& text, int width);

} // namespace service
