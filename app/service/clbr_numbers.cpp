#include "app/service/clbr_numbers.h"

#include <QLocale>
#include <cmath>

#include "app/service/clbrlog_format.h"

namespace service {

QString FormatNumber(double value, int maxDecimals)
{
    return FormatDecimal(value, 0, maxDecimals, QLocale().decimalPoint()).value_or(QString());
}

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

uint32_t DateTimeToFileDate(const QDateTime& when)
{
    const QDate day = when.date();
    const QTime clock = when.time();
    const uint32_t date = uint32_t(((day.year() - 1980) << 9) | (day.month() << 5) | day.day());
    const uint32_t time = uint32_t((clock.hour() << 11) | (clock.minute() << 5) | (clock.second() / 2));
    return (date << 16) | time;
}

QString PreviousClbrDateText(uint32_t packed)
{
    const std::optional<QDateTime> when = FileDateToDateTime(packed);
    return QStringLiteral("Дата предыдущей калибровки канала: ") +
           (when ? when->toString(QStringLiteral("dd.MM.yyyy.")) : QStringLiteral("--.--.----."));
}

} // namespace service
