#pragma once
// What the KHT-7 and KWT-7 calibration dialogs share: numbers shown with the locale's decimal
// separator (typed ones are read by StrToFloat), and the calibration dates the blocks keep.
#include <QString>
#include <cstdint>

namespace service {

// "0.###" (maxDecimals 3) or "0.####" (4) with the locale's separator; empty for no number.
QString FormatNumber(double value, int maxDecimals);

// "Дата предыдущей калибровки канала: " with the packed date as "dd.mm.yyyy." or "--.--.----.".
QString PreviousClbrDateText(uint32_t packed);

} // namespace service
