#pragma once
// What the calibration parameters dialog decides without its widgets: how it shows the
// permitted relative error and the maximum scan time, and what OK accepts and writes back.
#include <QString>
#include <cstdint>

#include "platform/message_box.h"

namespace service {

struct TParamClbrRules {
    // Above this many seconds the scan time in ms would not fit 32 bits.
    static constexpr int32_t kMaxScanSeconds = 2147483;

    // The scan time in whole seconds (the remainder dropped).
    static QString ScanTimeText(int32_t maxScanTimeMs);
    // "0.0###" with the locale's separator.
    static QString DeltaText(double maxDelta);

    enum class Field { None, ScanTime, Delta };
    // What OK does with the two texts: refused (the message, its icon and the field that gets
    // the focus), or accepted with the values to write back.
    struct Verdict {
        Field field = Field::None;
        QString message;
        platform::MsgIcon icon = platform::MsgIcon::None;
        int32_t maxScanTime = 0;
        double maxDelta = 0;
    };
    static Verdict Check(const QString& scanTimeText, const QString& deltaText);
};

struct TParamClbrTexts {
    static inline const QString Caption = QStringLiteral("Параметры калибровки");
    static inline const QString DeltaLabel = QStringLiteral("&Допустимая относительная погрешность, %");
    static inline const QString ScanTimeLabel = QStringLiteral("&Максимальное время сканирования, сек.");
    static inline const QString BadInteger = QStringLiteral("Введено недопустимое значение.");
    static inline const QString ScanTooShort = QStringLiteral("Время сканирования не можнт быть менее 1 секунды.");
    static inline const QString BadReal = QStringLiteral("Введено недопустимое вещественное значение.");
};

} // namespace service
