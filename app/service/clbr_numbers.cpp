/*
 * Formats the numbers and calibration dates the dialogs show.
 */
#include "app/service/clbr_numbers.h"

#include <QLocale>

#include "app/service/clbrlog_format.h"

namespace service {

QString FormatNumber(double value, int maxDecimals)
{
    // Uses no fixed decimals, at most maxDecimals, and the locale's point; no value gives an empty
    // string.
    return FormatDecimal(value, 0, maxDecimals, QLocale().decimalPoint()).value_or(QString());
}

QString PreviousClbrDateText(uint32_t packed)
{
    // A date that cannot be unpacked shows dashes.
    const std::optional<QDateTime> when = FileDateToDateTime(packed);
    return QStringLiteral("Дата предыдущей калибровки канала: ") +
           (when ? when->toString(QStringLiteral("dd.MM.yyyy.")) : QStringLiteral("--.--.----."));
}

} // namespace service
