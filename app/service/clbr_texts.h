/*
 * Holds the fixed Russian texts of the KHT-7 and KWT-7 calibration dialogs and their drivers as
 * inline constants, so every file that includes the header shares one definition of each. In the
 * action texts, the letter after the ampersand is the mnemonic for Qt menus and buttons.
 */
#pragma once
// The texts the KHT-7 and KWT-7 calibration dialogs and drivers show.
#include <QString>

namespace service::ClbrTexts {

inline const QString ReadError = QStringLiteral("Ошибка чтения данных");

// The drivers (with the channel operations' texts of chanservice_texts.h).
inline const QString EnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки блока. Возможно, режим блока не является рабочим.");
// This is the status of each coefficient write step in the drivers; their entry and read steps
// time out with EnterTimeout above.
inline const QString WriteStatus = QStringLiteral("Запись коэффициентов");

// Both dialogs.
inline const QString GroupCurrent = QStringLiteral(" Текущее значение ");
// Both group headings carry a space at each end as part of their text.
inline const QString GroupClbr = QStringLiteral(" Калибровка ");
inline const QString Direct = QStringLiteral("Прямое:");
inline const QString Converted = QStringLiteral("Преобр.:");
// TClbrForm passes this text to MakeAction for EditVal; the ampersand itself is not drawn.
inline const QString EditValText = QStringLiteral("&Изменить значение");
inline const QString RstValText = QStringLiteral("С&брос значения");
inline const QString RstAllValText = QStringLiteral("Сб&рос всех значений");
// Texts ending in an ellipsis open another dialog: ParamBtn opens the parameters dialog, and
// LoadParam and SaveParam open the file dialogs.
inline const QString ParamBtnText = QStringLiteral("&Параметры...");
inline const QString LoadParamText = QStringLiteral("&Загрузить параметры...");
inline const QString SaveParamText = QStringLiteral("Со&хранить параметры...");
inline const QString ScanStartText = QStringLiteral("&Сканирование");
inline const QString ScanStartMenuText = QStringLiteral("&Сканировать значение");
inline const QString ScanStopText = QStringLiteral("С&топ");
inline const QString PreviousClbDateText = QStringLiteral("Д&ата предыдущей калибравки канала");
// OK and Cancel are made as actions like the rest, so ActionButton can put them on buttons that
// follow their state.
inline const QString OkText = QStringLiteral("OK");
inline const QString CancelText = QStringLiteral("Отмена");

// KHT-7.
inline const QString ColMode = QStringLiteral("Режим");
inline const QString ColRange = QStringLiteral("Диапазон");
inline const QString ColRefGroup = QStringLiteral("Эталон");
inline const QString ColRef = QStringLiteral("ФВ");
inline const QString ColMeasureGroup = QStringLiteral("Измерение, Ом");
inline const QString ColMin = QStringLiteral("Мин.");
inline const QString ColMax = QStringLiteral("Макс.");
inline const QString ColErrGroup = QStringLiteral("Отн. погрешность, %");
inline const QString ColErrCur = QStringLiteral("Текущая");
inline const QString ColErrNew = QStringLiteral("Новая");
// View and the mode labels end in a colon, as Direct and Converted do, while the column captions
// do not.
inline const QString View = QStringLiteral("Вид:");
inline const QString ViewCurrent = QStringLiteral("Текущее преобразование");
inline const QString ViewNew = QStringLiteral("Новое преобразование");
inline const QString ModeA = QStringLiteral("Режим работы а:");
inline const QString ModeB = QStringLiteral("Режим работы b:");
inline const QString ModeC = QStringLiteral("Режим работы c:");
inline const QString KHT7Caption = QStringLiteral("Калибровка KHT-7: ");
// Each no-semaphore text names its block's thread and, unlike the sentences around it, is in
// English.
inline const QString KHT7NoSemaphore = QStringLiteral("Can't open shared memory semaphore (KHT-7 thread), terminate");
inline const QString ChannelModeError = QStringLiteral("Ошибка текущего режима канала карты.");
// Begins with ChannelModeError's sentence and adds that the range cannot be switched.
inline const QString RangeBadState =
    QStringLiteral("Ошибка текущего режима канала карты. Невозможно переключить диапазон.");
// RangeCode1, RangeCode2 and RangeScanFailed begin with a space, so each reads on when appended
// after other text.
inline const QString RangeCode1 = QStringLiteral(" Невозможно переключить диапазон. Код ошибки 1.");
inline const QString RangeCode2 = QStringLiteral(" Невозможно переключить диапазон. Код ошибки 2.");
inline const QString RangeLockFailed = QStringLiteral("Semaphoe TimeOut Невозможно переключить диапазон.");
inline const QString RangeScanFailed = QStringLiteral(" Невозможно переключить диапазон.");
// The unit texts begin with a space, so a unit appended to a number stays apart from it.
inline const QString Ohm = QStringLiteral(" Ом");

// KWT-7.
inline const QString KWT7Caption = QStringLiteral("Калибровка KWT-7: ");
inline const QString KWT7NoSemaphore = QStringLiteral("Can't open shared memory semaphore (KWT-7 thread), terminate");
inline const QString ChannelBroken = QStringLiteral("Невозможно вычислить коэффициенты, Канал неисправен.");
inline const QString LibraryMissing = QStringLiteral("Файл динамической библиотеки calibrate.dll не найден.");
inline const QString FitFailed = QStringLiteral("Невозможно рассчитать коэффициенты.");
inline const QString MainInput = QStringLiteral("Основной");
// The %1 placeholder is meant to be filled with the point number by QString::arg.
inline const QString ColdPoint = QStringLiteral("Холодного спая (точка %1)");
inline const QString MilliVolt = QStringLiteral(" мВ");
inline const QString ColSensor = QStringLiteral("Датчик");
inline const QString ColMinGroup = QStringLiteral("Мин. значение");
inline const QString ColMaxGroup = QStringLiteral("Макс. значение");
inline const QString ColCurrent = QStringLiteral("Текущее");
inline const QString ColNew = QStringLiteral("Новое");
inline const QString ThermoSensor = QStringLiteral("Датчик термопары");
inline const QString ColdSensor = QStringLiteral("Датчик холодного спая");
inline const QString ThermoCoefs = QStringLiteral("Коэффициенты преобразования датчика  термопары");
inline const QString ColdCoefs = QStringLiteral("Коэффициенты преобразования датчика холодного спая");
// Like the other labels, the two conversion headings end in a colon.
inline const QString CurrentConversion = QStringLiteral("Текущее преобразование:");
inline const QString NewConversion = QStringLiteral("Новое преобразование:");

} // namespace service::ClbrTexts
