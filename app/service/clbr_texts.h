#pragma once
// The texts the KHT-7 and KWT-7 calibration dialogs and drivers show.
#include <QString>

namespace service::ClbrTexts {

inline const QString ReadError = QStringLiteral("Ошибка чтения данных");
inline const QString SemaphoreTimeOut = QStringLiteral("Semaphoe TimeOut");
inline const QString WrongNumber = QStringLiteral(" - неверное вещественное значение.");

// KHT-7.
inline const QString KHT7Caption = QStringLiteral("Калибровка KHT-7: ");
inline const QString KHT7NoSemaphore = QStringLiteral("Can't open shared memory semaphore (KHT-7 thread), terminate");
inline const QString ChannelModeError = QStringLiteral("Ошибка текущего режима канала карты.");
inline const QString RangeBadState =
    QStringLiteral("Ошибка текущего режима канала карты. Невозможно переключить диапазон.");
inline const QString RangeCode1 = QStringLiteral(" Невозможно переключить диапазон. Код ошибки 1.");
inline const QString RangeCode2 = QStringLiteral(" Невозможно переключить диапазон. Код ошибки 2.");
inline const QString RangeLockFailed = QStringLiteral("Semaphoe TimeOut Невозможно переключить диапазон.");
inline const QString RangeScanFailed = QStringLiteral(" Невозможно переключить диапазон.");
inline const QString Ohm = QStringLiteral(" Ом");

// KWT-7.
inline const QString KWT7Caption = QStringLiteral("Калибровка KWT-7: ");
inline const QString KWT7NoSemaphore = QStringLiteral("Can't open shared memory semaphore (KWT-7 thread), terminate");
inline const QString ChannelBroken = QStringLiteral("Невозможно вычислить коэффициенты, Канал неисправен.");
inline const QString LibraryMissing = QStringLiteral("Файл динамической библиотеки calibrate.dll не найден.");
inline const QString FitFailed = QStringLiteral("Невозможно рассчитать коэффициенты.");
inline const QString MainInput = QStringLiteral("Основной");
inline const QString ColdPoint = QStringLiteral("Холодного спая (точка %1)");
inline const QString MilliVolt = QStringLiteral(" мВ");

} // namespace service::ClbrTexts
