#pragma once
// What the leading block's Modbus RTU parameter dialog decides without its widgets: the speed
// items the interface flags select and the flags they give back, and its texts.
#include <QString>
#include <cstdint>

struct TKsm8RtuParamRules {
    // An interface flag: 1 for 1200 baud, 0 for 38400 baud.
    static constexpr uint8_t kFlag1200 = 1;
    static constexpr uint8_t kFlag38400 = 0;
    static int speedIndex(uint8_t flag);
    static uint8_t speedFlag(int speedIndex);
};

struct TKsm8RtuParamTexts {
    static inline const QString Caption = QStringLiteral("Свойства: Modbus RTU");
    static inline const QString Page = QStringLiteral("Общие");
    static inline const QString Group = QStringLiteral(" Modbus RTU ");
    static inline const QString AddressLabel = QStringLiteral("&Aдрес:"); // the accelerator is the Latin A
    static inline const QString Rs232Label = QStringLiteral("Скорость RS-&232:");
    static inline const QString Rs485Label = QStringLiteral("Скорость RS-&485:");
};
