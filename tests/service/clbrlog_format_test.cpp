/*
 * Checks the log's text helpers against tables of inputs and expected strings. FormatDecimal takes
 * a range of decimal counts and a separator, FileDateToDateTime and PackedDateText take packed
 * dates, and CenterText takes a field width. Each row is run through its function, and a null
 * expected string means the result must be empty.
 */
#include "app/service/clbrlog_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/service/file_date.h"

namespace {

using service::CenterText;
using service::FileDateToDateTime;
using service::FormatDecimal;

// One FormatDecimal row: the value keeps at least minDecimals and at most maxDecimals digits after
// the separator, so zero gives "0.0" with one and "0" with none.
struct DecimalCase {
    double value;
    int minDecimals;
    int maxDecimals;
    const char* separator;
    const char* expected;  // nullptr: not formattable
};

TEST(ClbrLogFormat, DecimalPatterns)
{
    // Trailing zeros are cut back to minDecimals. A carry can add a digit: 9.999996 at five
    // decimals gives 10.0. Values from 1e18 up switch to exponent form with the row's separator.
    // Only fifteen significant digits are kept, so the seventeen-digit integer ends in 600. NaN
    // and both infinities give no text.
    const DecimalCase cases[] = {
        {0, 1, 5, ".", "0.0"},
        {0, 0, 5, ".", "0"},
        {2.5, 0, 5, ",", "2,5"},
        {1.005, 1, 2, ".", "1.01"},             // rounded on fifteen digits, then half away from zero
        {1.000005, 1, 5, ".", "1.00001"},
        {-1.000005, 1, 5, ".", "-1.00001"},
        {0.000006, 1, 5, ".", "0.00001"},
        {0.000004, 1, 5, ".", "0.0"},
        {-0.000004, 1, 5, ".", "0.0"},          // a value that rounds to zero has no sign
        {9.999996, 1, 5, ".", "10.0"},          // the carry adds an integer digit
        {-999.99996, 1, 4, ".", "-1000.0"},
        {123456.5, 0, 0, ".", "123457"},
        {double(0.1f), 1, 4, ".", "0.1"},       // single-precision values print as typed
        {double(-273.15f), 1, 4, ".", "-273.15"},
        {12345678901234567.0, 0, 2, ".", "12345678901234600"},
        {1e18, 1, 5, ".", "1E18"},
        {-1.5e20, 1, 5, ",", "-1,5E20"},
        {double(std::numeric_limits<float>::max()), 1, 5, ".", "3.40282346638529E38"},
        {std::nan(""), 1, 5, ".", nullptr},
        {std::numeric_limits<double>::infinity(), 1, 5, ".", nullptr},
        {-std::numeric_limits<double>::infinity(), 0, 5, ".", nullptr},
    };
    for (const DecimalCase& c : cases) {
        // The separator comes from each row, so the same rules are checked with a comma as well.
        const auto text = FormatDecimal(c.value, c.minDecimals, c.maxDecimals, QString::fromLatin1(c.separator));
        if (!c.expected)
            EXPECT_FALSE(text.has_value()) << c.value;
        else
            EXPECT_EQ(text.value_or(QStringLiteral("<none>")).toStdString(), c.expected) << c.value;
    }
}

TEST(ClbrLogFormat, PackedFileDates)
{
    // The seconds packed here come back in two-second steps: 15 reads as 30 and 29 as 58, so 30
    // would be second 60 and is refused. February 29 of 2023, month 13, day 0, hour 24 and minute
    // 60 are refused too.
    const struct {
        uint32_t packed;
        const char* expected;  // nullptr: no valid date
    } cases[] = {
        {packed(2025, 11, 20, 13, 45, 15), "2025-11-20 13:45:30"},
        {packed(1980, 1, 1, 0, 0, 0), "1980-01-01 00:00:00"},
        {packed(2107, 12, 31, 23, 59, 29), "2107-12-31 23:59:58"},
        {packed(2024, 2, 29, 0, 0, 0), "2024-02-29 00:00:00"},
        {0, nullptr},                                  // never calibrated
        {packed(2023, 2, 29, 0, 0, 0), nullptr},
        {packed(2025, 13, 1, 0, 0, 0), nullptr},
        {packed(2025, 1, 0, 0, 0, 0), nullptr},
        {packed(2025, 1, 1, 24, 0, 0), nullptr},
        {packed(2025, 1, 1, 0, 60, 0), nullptr},
        {packed(2025, 1, 1, 0, 0, 30), nullptr},       // 60 seconds
        {0xFFFFFFFFu, nullptr},
    };
    for (const auto& c : cases) {
        const auto when = FileDateToDateTime(c.packed);
        if (!c.expected)
            EXPECT_FALSE(when.has_value()) << std::hex << c.packed;
        else
            EXPECT_EQ(when.value_or(QDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), c.expected);
    }
    // A valid date gives day.month.two-digit year; the second argument is given back only for 0,
    // so "x" never appears here.
    EXPECT_EQ(service::PackedDateText(packed(2024, 1, 2, 3, 4, 3), QStringLiteral("x")), QStringLiteral("02.01.24"));
    EXPECT_EQ(service::PackedDateText(0, QStringLiteral("--.--.--")), QStringLiteral("--.--.--"));
}

TEST(ClbrLogFormat, CenteringStartsInFront)
{
    // Odd padding puts the extra space in front. "Погр." is five characters in a width of ten, so
    // it gets three spaces before and two after. Text longer than the width comes back whole.
    EXPECT_EQ(CenterText(QStringLiteral("B"), 2), QStringLiteral(" B"));
    EXPECT_EQ(CenterText(QStringLiteral("B"), 3), QStringLiteral(" B "));
    EXPECT_EQ(CenterText(QStringLiteral("Погр."), 10), QStringLiteral("   Погр.  "));
    EXPECT_EQ(CenterText(QStringLiteral("12345678901"), 10), QStringLiteral("12345678901"));  // never cut
}

} // namespace
