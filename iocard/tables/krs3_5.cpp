/*
 * Describes block type 68 as fourteen integer inputs and fourteen integer outputs, each channel n
 * at register n of its area, so each area is fourteen registers; the names come from the monitor
 * table and controlName.
 */
#include "iocard/card_tables.h"

namespace {
// Indexed by input channel number; its fourteen entries match the loop bound in rows.
constexpr std::string_view kMonitorNames[14] = {
    "Служебный канал контроля значения CMD",
    "Служебный канал контроля значения MODE",
    "Служебный канал контроля значения PWM1-T1",
    "Служебный канал контроля значения PWM1-T0",
    "Служебный канал контроля значения PWM2-T1",
    "Служебный канал контроля значения PWM2-T0",
    "Служебный канал контроля значения PWM3-T1",
    "Служебный канал контроля значения PWM3-T0",
    "Служебный канал контроля значения PWM4-T1",
    "Служебный канал контроля значения PWM4-T0",
    "Служебный канал контроля значения PWM5-T1",
    "Служебный канал контроля значения PWM5-T0",
    "Служебный канал контроля значения PWM6-T1",
    "Служебный канал контроля значения PWM6-T0",
};

// Channels 0 and 1 have names of their own; from 2 on, even numbers take one name and odd numbers
// the other, so channels 2 to 13 form six pairs.
std::string_view controlName(uint32_t n)
{
    if (n == 0)
        return "Канал управления ШИМ";
    if (n == 1)
        return "Канал режимов ШИМ";
    return n % 2 == 0 ? "Длительность импульса канала ШИМ, х100 мкс"
                      : "Длительность паузы между импульсами канала ШИМ, х100 мкс";
}

std::vector<CardRow> rows()
{
    std::vector<CardRow> rows;
    for (uint32_t n = 0; n < 14; ++n)
        rows.push_back({kChanIn, kValInt, n, 0, n, 0, kMonitorNames[n]});
    for (uint32_t n = 0; n < 14; ++n)
        rows.push_back({kChanOut, kValInt, n, 0, n, 0, controlName(n)});
    return rows;
}
} // namespace

const CardTable& cardTableKRS3_5()
{
    static const CardTable table(68, kRoleIo, "KRS-3-5",
        "Блок вывода сигналов ШИМ, 6 программируемых каналов ШИМ 0.15-5000 Гц, 5-30 В, 500 мА", 14, 14, rows());
    return table;
}
