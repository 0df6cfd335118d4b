/*
 * Formats numbers and packed dates for the calibration log. FormatDecimal takes fifteen
 * significant digits and the exponent from printf's %e output. It rounds them by hand at the last
 * wanted decimal and builds the integer and fraction parts digit by digit, so only the passed
 * separator depends on the locale. A packed date-time keeps years from 1980, month and day in the
 * high 16 bits, and hour, minute and halved seconds in the low 16.
 */
#include "app/service/clbrlog_format.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace service {
namespace {

constexpr int kSignificantDigits = 15;
constexpr int kExponentFormFrom = 18;

// Significant digits d0 d1 ... of |value| and the power of ten of d0.
struct Digits {
    std::string digits;
    int exponent = 0;
};

Digits significantDigits(double value)
{
    char text[40];
    // "%.14e" prints one digit, a point, 14 digits and the exponent. 1234.5 gives
    // "1.23450000000000e+03", so the digits are "123450000000000", and atoi at offset 17 reads
    // "+03" as 3.
    std::snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, std::fabs(value));
    Digits d;
    d.digits.push_back(text[0]);
    d.digits.append(text + 2, kSignificantDigits - 1);
    d.exponent = std::atoi(text + kSignificantDigits + 2);
    return d;
}

bool allZero(const std::string& digits)
{
    return digits.find_first_not_of('0') == std::string::npos;
}

QString exponentForm(std::string digits, int exponent, const QString& separator)
{
    // Trailing zeros are removed, keeping the first digit, which is nonzero for any value from
    // 1E18 up.
    digits.erase(digits.find_last_not_of('0') + 1);
    QString text = QString(QChar::fromLatin1(digits[0]));
    if (digits.size() > 1)
        text += separator + QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
    return text + QLatin1Char('E') + QString::number(exponent);
}

// Rounds the digits to keep of them (half away from zero); a carry out of the first digit
// adds a leading one and raises the integer digit count.
void roundDigits(std::string& digits, int keep, int& integerDigits)
{
    if (keep >= int(digits.size()))
        return;
    // With keep below 0, the rounding digit is one of the implied leading zeros, so nothing rounds
    // up.
    const bool up = keep >= 0 && digits[size_t(keep)] >= '5';
    digits.resize(size_t(std::max(keep, 0)));
    if (!up)
        return;
    int i = int(digits.size()) - 1;
    for (; i >= 0 && digits[size_t(i)] == '9'; --i)
        digits[size_t(i)] = '0';
    if (i >= 0) {
        ++digits[size_t(i)];
    } else {
        // 0.00006 to four decimals: integerDigits is -4 and keep is 0. The digit 6 rounds the
        // emptied digits up to "1" and integerDigits becomes -3, so the fraction reads 0001.
        digits.insert(digits.begin(), '1');
        ++integerDigits;
    }
}

} // namespace

std::optional<QString> FormatDecimal(double value, int minDecimals, int maxDecimals, const QString& separator)
{
    if (!std::isfinite(value))
        return std::nullopt;
    Digits d = significantDigits(value);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (d.exponent >= kExponentFormFrom)
        return sign + exponentForm(d.digits, d.exponent, separator);

    // This is zero or less for values below 1; digitAt then reads the positions outside the
    // digits, leading or trailing, as zeros.
    int integerDigits = d.exponent + 1;
    roundDigits(d.digits, integerDigits + maxDecimals, integerDigits);
    const auto digitAt = [&](int index) {
        return index >= 0 && index < int(d.digits.size()) ? QChar::fromLatin1(d.digits[size_t(index)]) : QLatin1Char('0');
    };
    QString integer;
    for (int i = 0; i < integerDigits; ++i)
        integer += digitAt(i);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString fraction;
    for (int i = 0; i < maxDecimals; ++i)
        fraction += digitAt(integerDigits + i);
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A value that rounds to nothing, such as -0.00001 to four decimals, gets no minus sign.
    QString text = allZero(d.digits) ? QString() : sign;
    text += integer;
    if (!fraction.isEmpty())
        text += separator + fraction;
    return text;
}

std::optional<QDateTime> FileDateToDateTime(uint32_t packed)
{
    const uint32_t date = packed >> 16;
    const uint32_t time = packed & 0xFFFF;
    // Month 0, day 0, or a seconds field of 30 or more is invalid, so packed 0 gives no date.
    const QDate day(int(1980 + (date >> 9)), int((date >> 5) & 0x0F), int(date & 0x1F));
    const QTime clock(int(time >> 11), int((time >> 5) & 0x3F), int((time & 0x1F) * 2));
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    return QDateTime(day, clock);
}

uint32_t DateTimeToFileDate(const QDateTime& when)
{
    const QDate day = when.date();
    const QTime clock = when.time();
    const uint32_t date = uint32_t(day.year() - 1980) << 9 | uint32_t(day.month()) << 5 | uint32_t(day.day());
    // Odd seconds are halved downwards, so 59 seconds comes back as 58.
    const uint32_t time = uint32_t(clock.hour()) << 11 | uint32_t(clock.minute()) << 5 | uint32_t(clock.second() / 2);
    return date << 16 | time;
}

QString PackedDateText(uint32_t packed, const QString& fallback)
{
    const std::optional<QDateTime> when = FileDateToDateTime(packed);
    return when ? when->toString(QStringLiteral("dd.MM.yy")) : fallback;
}

QString CenterText(const QString& text, int width)
{
    QString result = text;
    for (bool front = true; result.size() < width; front = !front)
        result = front ? QLatin1Char(' ') + result : result + QLatin1Char(' ');
    return result;
}

} // namespace service
