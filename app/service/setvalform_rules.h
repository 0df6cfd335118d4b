#pragma once
// What the write-value dialog decides without its widgets: which channels it edits and how,
// the value it shows, the texts it accepts, and the register value it gives back.
#include <QString>
#include <cstdint>
#include <optional>

namespace service {

struct TformSetValRules {
    // A discrete channel is one bit of its register, a word channel the whole register.
    enum class Kind { None = 0, Discrete = 1, Word = 2 };
    // Value type 1 is discrete, 2 and 4 are words; the dialog is not shown for the others.
    static Kind KindOf(int32_t valType);

    static uint16_t ShownValue(Kind kind, uint16_t current, uint16_t mask);
    // The new value a typed text gives: "0" or "1" for a discrete channel, an integer from
    // -32768 to 65535 for a word channel (negative ones in two's complement); empty when the
    // text is refused (shown red).
    static std::optional<uint16_t> Parse(Kind kind, const QString& text);
    // The register value to write: for a discrete channel only the channel's bits change.
    static uint16_t Result(Kind kind, uint16_t current, uint16_t mask, uint16_t newValue);
    // What OK shows for a refused text.
    static QString RefusalText(Kind kind);
};

struct TformSetValTexts {
    static inline const QString Caption = QStringLiteral("Запись значения");
    static inline const QString CurrentLabel = QStringLiteral("&Текущее значение:");
    static inline const QString NewGroup = QStringLiteral(" &Новое значение ");
    static inline const QString NewValueName = QStringLiteral("Новое значение");
    static inline const QString Warning =
        QStringLiteral("ВНИМАНИЕ: новое значение будет немедленно установлено на физический выход выбранного канала.");
    static inline const QString Write = QStringLiteral("&Записать");
    static inline const QString DiscreteRefused = QStringLiteral("Значение дискретного канала должно быть 0 или 1.");
    static inline const QString WordRefused = QStringLiteral("Введено недопустимое значение.");
};

} // namespace service
