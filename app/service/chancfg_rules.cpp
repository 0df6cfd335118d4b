/*
 * Converts between a channel's packed parameter slot and the per-item choices of the KHT-7 and
 * KWT-7 dialogs, and builds the texts based on those choices. A 32-bit slot splits into a filter
 * code and a 16-bit word, and the word splits into four 4-bit fields. Each field becomes a list
 * index, or -1 when it lies past the end of its list. The KHT-7 rules also keep the enabling of
 * the resistance and current groups in step with the connection, output and resistance choices.
 * Check, Params and Describe turn a state back into a refusal text, a slot and a log line.
 */
#include "app/service/chancfg_rules.h"

#include "app/service/clbrlog_format.h"

namespace service {
namespace {

// Bits 4 * field to 4 * field + 3 of the word.
int nibble(uint16_t word, int field)
{
    // Field 0 is the lowest four bits; for word 0x0321, fields 0, 1 and 2 are 1, 2 and 3.
    return (word >> (4 * field)) & 0x0F;
}

uint16_t nibbles(int n0, int n1, int n2, int n3)
{
    // The inverse of nibble for four fields: nibbles(1, 2, 3, 0) gives 0x0321. Each value must be
    // 0 to 15, or it spills into the neighbouring field.
    return uint16_t(n0 | n1 << 4 | n2 << 8 | n3 << 12);
}

// The nibble as an item of a list of count items, -1 above it.
int itemOf(int value, int count)
{
    // Negative values are not tested here; nibble never yields one.
    return value < count ? value : -1;
}

// The chosen item's text followed by tail, or the text for none.
QString itemText(const QStringList& items, int item, const QString& tail, const QString& none)
{
    // Any index outside the list, including -1, gives none, and tail is then not added.
    return item >= 0 && item < items.size() ? items[item] + tail : none;
}

const QString kComma = QStringLiteral(", ");
const QString kNoDate = QStringLiteral("--.--.----");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

// ---- the parameter slot and the filter ----

TChanParamSlot TChanParamSlot::FromSlot(uint32_t slot)
{
    // For example, slot 0x0321000F gives FilterCode 0x000F and Word 0x0321.
    return {uint16_t(slot & 0xFFFF), uint16_t(slot >> 16)};
}

uint32_t TChanParamSlot::ToSlot() const
{
    return uint32_t(FilterCode) | uint32_t(Word) << 16;
}

QStringList TChanFilter::Items()
{
    return {QStringLiteral("470 Гц"),  QStringLiteral("242 Гц"),  QStringLiteral("123 Гц"),
            QStringLiteral("62 Гц"),   QStringLiteral("50 Гц"),   QStringLiteral("39 Гц"),
            QStringLiteral("33,2 Гц"), QStringLiteral("20,5 Гц"), QStringLiteral("16,7 Гц"),
            QStringLiteral("12,5 Гц"), QStringLiteral("10 Гц"),   QStringLiteral("8,33 Гц"),
            QStringLiteral("6,25 Гц"), QStringLiteral("4,17 Гц")};
}

// Code 8 is skipped, so codes 1 to 7 map to items 0 to 6 and codes 9 to 15 to items 7 to 13; code
// 9 is item 7 and code 15 is item 13.
int TChanFilter::ItemOf(uint16_t code)
{
    if (code >= 1 && code <= 7)
        return code - 1;
    if (code >= 9 && code <= 15)
        return code - 2;
    return -1;
}

uint16_t TChanFilter::CodeOf(int item)
{
    // The inverse of ItemOf for items 0 to 13: item 6 is code 7 and item 7 is code 9. Item -1
    // gives code 0, which ItemOf reads back as -1.
    return uint16_t(item <= 6 ? item + 1 : item + 2);
}

// ---- dates ----

QString TChanCfgDates::PreviousNote(uint32_t dateSlot)
{
    const std::optional<QDateTime> when = FileDateToDateTime(dateSlot);
    return QStringLiteral("Дата предыдущей настройки канала: ") + (when ? when->toString(kDateFormat) : kNoDate)
           + QLatin1Char('.');
}

bool TChanCfgDates::HasPreviousDate(uint32_t dateSlot)
{
    return FileDateToDateTime(dateSlot).has_value();
}

QString TChanCfgDates::Prefix(uint32_t dateSlot)
{
    const std::optional<QDateTime> when = FileDateToDateTime(dateSlot);
    return when ? Prefix(*when) : kNoDate + QStringLiteral(": ");
}

QString TChanCfgDates::Prefix(const QDateTime& when)
{
    return when.toString(kDateFormat) + QStringLiteral(": ");
}

// ---- KHT-7 ----

QStringList TKHT7CfgRules::TypeItems()
{
    return {QStringLiteral("Медь W100 = 1,4280"), QStringLiteral("Медь W100 = 1,4260"),
            QStringLiteral("Никель W100    = 1,6170"), QStringLiteral("Платина W100 = 1,3850"),
            QStringLiteral("Платина W100 = 1,3910")};
}

QStringList TKHT7CfgRules::ConnectItems()
{
    return {QStringLiteral("Четырёхпроводная"), QStringLiteral("Трёхпроводная")};
}

QStringList TKHT7CfgRules::OutputItems()
{
    return {QStringLiteral("Температура"), QStringLiteral("Сопротивление")};
}

QStringList TKHT7CfgRules::ResistanceItems()
{
    return {QStringLiteral("50   Ом"), QStringLiteral("100 Ом"), QStringLiteral("500 Ом")};
}

QStringList TKHT7CfgRules::CurrentItems()
{
    return {QStringLiteral("210 мкА"), QStringLiteral("1 мА")};
}

namespace {
// Item indices within ConnectItems, OutputItems and ResistanceItems that the rules below test.
constexpr int kFourWire = 0;
constexpr int kThreeWire = 1;
constexpr int kTemperature = 0;
constexpr int kResistance = 1;
constexpr int k500Ohm = 2;
} // namespace

TKHT7CfgState TKHT7CfgRules::FromParams(TChanParamSlot params)
{
    TKHT7CfgState state;
    state.Filter = TChanFilter::ItemOf(params.FilterCode);
    state.Type = itemOf(nibble(params.Word, 1), int(TypeItems().size()));
    // Field 2 holds the resistance as item + 1. Zero means no resistance and therefore resistance
    // output; for example, field 2 = 2 gives temperature output with resistance item 1.
    const int r0 = nibble(params.Word, 2);
    state.Output = r0 != 0 ? kTemperature : kResistance;
    state.ResistanceEnabled = r0 != 0;
    state.Resistance = r0 != 0 ? itemOf(r0 - 1, int(ResistanceItems().size())) : 0;
    const int wiring = nibble(params.Word, 0);
    state.Connect = itemOf(wiring, int(ConnectItems().size()));
    // The current has three cases. An unknown wiring leaves it unset but enabled. 500 Ohm or
    // four-wire forces item 0 and disables it. Otherwise field 3 is read as the item.
    if (state.Connect < 0) {
        state.Current = -1;
        state.CurrentEnabled = true;
    } else if (state.Resistance == k500Ohm || state.Connect == kFourWire) {
        state.Current = 0;
        state.CurrentEnabled = false;
    } else {
        state.Current = itemOf(nibble(params.Word, 3), int(CurrentItems().size()));
        state.CurrentEnabled = true;
    }
    return state;
}

// Four-wire resets and disables the current. Three-wire enables it unless 500 Ohm is chosen, and
// keeps whatever current item was there.
void TKHT7CfgRules::ChooseConnect(TKHT7CfgState& state, int item)
{
    state.Connect = item;
    if (item == kFourWire) {
        state.Current = 0;
        state.CurrentEnabled = false;
    } else {
        state.CurrentEnabled = state.Resistance != k500Ohm;
    }
}

// Resistance output disables the resistance group but keeps its chosen item; the current group is
// not touched.
void TKHT7CfgRules::ChooseOutput(TKHT7CfgState& state, int item)
{
    state.Output = item;
    state.ResistanceEnabled = item != kResistance;
}

// The current stays selectable only for three-wire wiring below 500 Ohm; any other combination
// resets it to item 0 and disables it.
void TKHT7CfgRules::ChooseResistance(TKHT7CfgState& state, int item)
{
    state.Resistance = item;
    if (state.Connect == kThreeWire && item != k500Ohm) {
        state.CurrentEnabled = true;
    } else {
        state.Current = 0;
        state.CurrentEnabled = false;
    }
}

// Only the first gap found is reported, checked in this order: filter, type, output, resistance
// for temperature output, connection, and current for three-wire.
QString TKHT7CfgRules::Check(const TKHT7CfgState& state)
{
    if (state.Filter < 0)
        return QStringLiteral("Не указан фильтр.");
    if (state.Type < 0)
        return QStringLiteral("Не указан тип датчика.");
    if (state.Output < 0)
        return QStringLiteral("Не указан вид выходного значения.");
    if (state.Output == kTemperature && state.Resistance < 0)
        return QStringLiteral("Не указано сопротивление датчика.");
    if (state.Connect < 0)
        return QStringLiteral("Не указан тип подключения.");
    if (state.Connect == kThreeWire && state.Current < 0)
        return QStringLiteral("Не указан ток в цепи датчика.");
    return QString();
}

TChanParamSlot TKHT7CfgRules::Params(const TKHT7CfgState& state)
{
    // Reverses FromParams: field 2 is resistance + 1 for temperature output and 0 for resistance
    // output, and field 3 is 0 for four-wire. For example, filter 13, type 3, three-wire,
    // temperature, resistance 1 and current 1 give filter code 15 and word 0x1231.
    const int r0 = state.Output == kTemperature ? state.Resistance + 1 : 0;
    const int current = state.Connect == kFourWire ? 0 : state.Current;
    return {TChanFilter::CodeOf(state.Filter), nibbles(state.Connect, state.Type, r0, current)};
}

QString TKHT7CfgRules::Describe(const TKHT7CfgState& state)
{
    // Each part falls back to a question-mark text when its item is -1 or out of range; resistance
    // output writes dashes in place of the resistance.
    QString text = itemText(TChanFilter::Items(), state.Filter, kComma, QStringLiteral("Фильтр ?, "));
    text += itemText(TypeItems(), state.Type, kComma, QStringLiteral("Датчик ?, "));
    if (state.Output == kTemperature)
        text += QStringLiteral("Вых. - Температура, ")
                + itemText(ResistanceItems(), state.Resistance, kComma, QStringLiteral(" ?, "));
    else if (state.Output == kResistance)
        text += QStringLiteral("Вых. - Сопротивление, ---, ");
    else
        text += QStringLiteral("Вых. ?, ?, ");
    text += itemText(ConnectItems(), state.Connect, kComma, QStringLiteral("Тип поключеня ?, "));
    // The current is described even for four-wire wiring, where the rules keep it at item 0.
    return text + itemText(CurrentItems(), state.Current, QStringLiteral("."), QStringLiteral("Ток ?."));
}

// ---- KWT-7 ----

QStringList TKWT7CfgRules::TypeItems()
{
    return {QStringLiteral("ТПП (R)"),   QStringLiteral("ТПП (S)"),   QStringLiteral("ТПР (B)"),
            QStringLiteral("ТЖК (J)"),   QStringLiteral("ТМК (T)"),   QStringLiteral("ТХКн (E)"),
            QStringLiteral("ТХА (K)"),   QStringLiteral("ТНН (N)"),   QStringLiteral("ТВР (A-1)"),
            QStringLiteral("ТВР (A-2)"), QStringLiteral("ТВР (A-3)"), QStringLiteral("ТХК (L)"),
            QStringLiteral("ТМК (M)")};
}

QStringList TKWT7CfgRules::OutputItems()
{
    return {QStringLiteral("Напряжение"), QStringLiteral("Температура")};
}

QStringList TKWT7CfgRules::ControlSensorItems()
{
    return {QStringLiteral("Канал 1"), QStringLiteral("Канал 2"), QStringLiteral("Канал 3"), QStringLiteral("Канал 4")};
}

// No dependencies between choices here: field 0 is the cold-junction channel, field 1 the type and
// field 2 the output, while field 3 is ignored.
TKWT7CfgState TKWT7CfgRules::FromParams(TChanParamSlot params)
{
    TKWT7CfgState state;
    state.Filter = TChanFilter::ItemOf(params.FilterCode);
    state.Type = itemOf(nibble(params.Word, 1), int(TypeItems().size()));
    state.Output = itemOf(nibble(params.Word, 2), int(OutputItems().size()));
    state.ControlSensor = itemOf(nibble(params.Word, 0), int(ControlSensorItems().size()));
    return state;
}

// Only the first gap is reported, checked in this order: filter, type, output, cold-junction
// channel.
QString TKWT7CfgRules::Check(const TKWT7CfgState& state)
{
    if (state.Filter < 0)
        return QStringLiteral("Не указан фильтр.");
    if (state.Type < 0)
        return QStringLiteral("Не указан типа датчика.");
    if (state.Output < 0)
        return QStringLiteral("Не указано выходное значение.");
    if (state.ControlSensor < 0)
        return QStringLiteral("Не указан канал датчика холодного спая.");
    return QString();
}

TChanParamSlot TKWT7CfgRules::Params(const TKWT7CfgState& state)
{
    // Field 3 is always written as 0. For example, channel 1, type 6, temperature (item 1) and
    // filter 13 give word 0x0161 and code 15.
    return {TChanFilter::CodeOf(state.Filter), nibbles(state.ControlSensor, state.Type, state.Output, 0)};
}

QString TKWT7CfgRules::Describe(const TKWT7CfgState& state)
{
    QString text = itemText(TChanFilter::Items(), state.Filter, kComma, QStringLiteral("Фильтр ?, "));
    text += itemText(TypeItems(), state.Type, kComma, QStringLiteral("Датчик ?, "));
    // The output texts are written out here rather than taken from OutputItems, in the same item
    // order.
    text += itemText({QStringLiteral("Вых. - Напряжение"), QStringLiteral("Вых. - Температура")}, state.Output, kComma,
                     QStringLiteral("Вых. ?, "));
    // The channel text ends the line with no tail; an unset channel gives a question mark instead.
    return text + QStringLiteral("Д. Хол. спая - ")
           + itemText(ControlSensorItems(), state.ControlSensor, QString(), QStringLiteral("? "));
}

} // namespace service
