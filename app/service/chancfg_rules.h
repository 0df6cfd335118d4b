#pragma once
// What the KHT-7 and KWT-7 channel parameter dialogs decide without their widgets: the
// filter list, the configuration word of each kind as chosen items (-1 for none), the
// dependencies between the KHT-7 groups, what OK refuses, and the description texts that
// go into the calibration log.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace service {

// The filter code and configuration word as a channel record's parameter slot holds them.
struct TChanParamSlot {
    uint16_t FilterCode = 0;
    uint16_t Word = 0;

    // The filter code in the slot's low half, the word in its high half.
    static TChanParamSlot FromSlot(uint32_t slot);
    uint32_t ToSlot() const;
};

// The conversion rate: items 0 to 6 are codes 1 to 7, items 7 to 13 codes 9 to 15.
struct TChanFilter {
    static QStringList Items();
    // -1 for the codes 0, 8 and above 15.
    static int ItemOf(uint16_t code);
    static uint16_t CodeOf(int item);
};

// The dates of a run: the previous change as the slot holds it, and now.
struct TChanCfgDates {
    // "Дата предыдущей настройки канала: " and the date, or "--.--.----." for a slot that
    // holds no valid date.
    static QString PreviousNote(uint32_t dateSlot);
    // True when the note names a date: it is then shown before the dialog.
    static bool HasPreviousDate(uint32_t dateSlot);
    // "dd.mm.yyyy: " (or "--.--.----: "), the start of a description text.
    static QString Prefix(uint32_t dateSlot);
    static QString Prefix(const QDateTime& when);
};

struct TKHT7CfgState {
    int Filter = 13;
    int Type = 0;
    int Connect = 0;     // 0 four-wire, 1 three-wire
    int Output = 1;      // 0 temperature, 1 resistance
    int Resistance = -1;
    int Current = 0;
    bool ResistanceEnabled = true;
    bool CurrentEnabled = true;

    bool operator==(const TKHT7CfgState&) const = default;
};

struct TKHT7CfgRules {
    static QStringList TypeItems();
    static QStringList ConnectItems();
    static QStringList OutputItems();
    static QStringList ResistanceItems();
    static QStringList CurrentItems();

    static TKHT7CfgState FromParams(TChanParamSlot params);
    // The user's choices that other groups follow.
    static void ChooseConnect(TKHT7CfgState& state, int item);
    static void ChooseOutput(TKHT7CfgState& state, int item);
    static void ChooseResistance(TKHT7CfgState& state, int item);
    // The message that keeps the dialog open, or an empty text.
    static QString Check(const TKHT7CfgState& state);
    // Only for a state that passed the check.
    static TChanParamSlot Params(const TKHT7CfgState& state);
    static QString Describe(const TKHT7CfgState& state);
};

struct TKWT7CfgState {
    int Filter = 13;
    int Type = 0;
    int Output = 1;          // 0 voltage, 1 temperature
    int ControlSensor = 1;   // the cold-junction sensor's channel

    bool operator==(const TKWT7CfgState&) const = default;
};

struct TKWT7CfgRules {
    static QStringList TypeItems();
    static QStringList OutputItems();
    static QStringList ControlSensorItems();

    static TKWT7CfgState FromParams(TChanParamSlot params);
    static QString Check(const TKWT7CfgState& state);
    static TChanParamSlot Params(const TKWT7CfgState& state);
    static QString Describe(const TKWT7CfgState& state);
};

struct TChanCfgTexts {
    static inline const QString KHT7Caption = QStringLiteral("Параметры канала KHT-7");
    static inline const QString KWT7Caption = QStringLiteral("Параметры канала KWT-7");
    static inline const QString FilterGroup = QStringLiteral(" Частота преобразования ");
    static inline const QString SensorTypeGroup = QStringLiteral(" Тип ТС ");
    static inline const QString ConnectGroup = QStringLiteral(" Схема подключения ТС ");
    static inline const QString OutputGroup = QStringLiteral(" Выходное значение ");
    static inline const QString ResistanceGroup = QStringLiteral(" Сопротивление при 0 °C ");
    static inline const QString CurrentGroup = QStringLiteral(" Ток возбуждения ");
    static inline const QString ThermocoupleGroup = QStringLiteral(" Тип термопары ");
    static inline const QString ControlSensorGroup = QStringLiteral(" Датчик холодного спая ");
};

} // namespace service
