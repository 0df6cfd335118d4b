#include "common/strtoint.h"

#include <gtest/gtest.h>

TEST(StrToIntSyntaxTest, ReadsTheClassLibrarySyntax)
{
    const std::pair<QString, std::optional<int32_t>> cases[] = {
        {"0", 0},
        {"15", 15},
        {"+15", 15},
        {"-1", -1},
        {"  42", 42},                 // leading blanks are skipped
        {"42 ", std::nullopt},        // trailing ones are not
        {"$10", 16},
        {"0x10", 16},
        {"0XfF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},            // hexadecimal may use all 32 bits
        {"$100000000", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"١٢", std::nullopt},         // digits of other scripts are not decimal digits here
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToIntSyntax(text), value) << text.toStdString();
}
