/*
 * Holds the labels, page titles, action captions and message texts as C++17 inline constants.
 * Every file that includes this header refers to one shared object per text rather than its own
 * copy. Nothing here is computed.
 */
#pragma once
// The texts the KAM-3 dialog and the generic calibration form share.
#include <QString>
#include <QStringList>

namespace service::AnalogClbrTexts {

// The Min/Max pair labels the two edits of a range group; the calibration form uses both for its
// ADC range and its physical range.
inline const QString MinLabel = QStringLiteral("Мин.:");
inline const QString MaxLabel = QStringLiteral("Макс.:");
inline const QString PhGroup = QStringLiteral(" Физический диапазон ");
inline const QString ClbrGroup = QStringLiteral(" Калибровка  ");
inline const QString Page1 = QStringLiteral("Таблица калибровки");
inline const QString Page2 = QStringLiteral("Таблица расчета");
inline const QString ScanViewLabel = QStringLiteral("&Вид:");
// The two entries of the scan view combo, listed in the combo's item order with index 0 first.
inline const QStringList ScanViewItems = {QStringLiteral("Точные значения"), QStringLiteral("Текущее преобразование")};
// Labels of the B and C coefficient edits in every DAC and ADC coefficient group on both pages.
inline const QString BLabel = QStringLiteral("B:");
inline const QString CLabel = QStringLiteral("C:");

// Actions.
inline const QString AddVal = QStringLiteral("&Добавить значение");
inline const QString DelVal = QStringLiteral("&Удалить значение");
inline const QString DelAllVal = QStringLiteral("Удалить вс&е значения");
inline const QString Calculate = QStringLiteral("&Расчет коэффициентов");

// The refusal shown when a fit is asked for with fewer than three scanned values.
inline const QString TooFewPoints =
    QStringLiteral("Расчет коэффициентов невозможен. Количество отсканированных значений должно быть не менее 3.");
inline const QString WriteQuestion = QStringLiteral("Записать коэффициенты в канал блока?");
inline const QString DeleteQuestion = QStringLiteral("Удалить значение №");
inline const QString DeleteAllQuestion = QStringLiteral("Вы действительно хотите удалить все калибровочные значения?");
inline const QString ResetAllQuestion = QStringLiteral("Вы действительно хотите сбросить все отсканированные значения?");
inline const QString WrongNumber = QStringLiteral(" - неверное вещественное значение.");
inline const QString NoSemaphore = QStringLiteral("Can't open MB shared memory semaphore (calibrate thread), terminate");

} // namespace service::AnalogClbrTexts
