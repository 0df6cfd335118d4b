#pragma once
// What the KHT-7 and KWT-7 calibration dialogs share: numbers shown and typed with the
// locale's decimal separator, and the calibration dates the blocks keep.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace service {

// "0.###" (maxDecimals 3) or "0.####" (4) with the locale's separator; empty for no number.
QString FormatNumber(double value, int maxDecimals);
// A finite number typed with the locale's separator (blanks around it allowed).
std::optional<double> ParseNumber(const QString& text);

// The date and time as a packed file date-time (date word high, time word low); seconds are
// kept in two-second steps.
uint32_t DateTimeToFileDate(const QDateTime& when);
// "Дата предыдущей калибровки канала: " with the packed date as "dd.mm.yyyy." or "--.--.----.".
QString PreviousClbrDateText(uint32_t packed);

} // namespace service
