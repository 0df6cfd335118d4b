#pragma once
// Integers typed by the user, in the class library's syntax: leading blanks, an optional
// sign, then decimal digits, or hexadecimal ones after "$" or "0x". Decimal must fit 32 bits
// signed; hexadecimal may use all 32 bits (and wraps into the negative range).
#include <QString>
#include <cstdint>
#include <optional>

std::optional<int32_t> StrToIntSyntax(const QString& text);
