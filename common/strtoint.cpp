/*
 * Parses the text by hand: blanks and sign, then the base prefix, then a check that only digits of
 * that base remain, and only then the Qt conversion and range tests. Anything else, including
 * trailing blanks or an empty digit part, gives no value.
 */
#include "common/strtoint.h"

std::optional<int32_t> StrToIntSyntax(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (text.mid(i, 1) == QLatin1String("$")) {
        base = 16;
        i += 1;
    } else if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    const QString digits = text.mid(i);
    // toULongLong would take a sign or blanks of its own: only digits may follow here.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!((u >= u'0' && u <= u'9') || (base == 16 && hexLetter)))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        if (magnitude > UINT32_MAX)
            return std::nullopt;
        const auto value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        // Hexadecimal wraps in 32 bits: "$FFFFFFFF" is -1, and "-$FFFFFFFF" negates that to 1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    }
    // The decimal limits differ by sign: "-2147483648" fits, but "2147483648" does not.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
}
