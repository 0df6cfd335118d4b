/*
 * Shared constants for the KAM-3 calibration dialog: its captions, group titles, combo items and
 * grid headers; `inline` gives each one a single instance however many files include the header.
 */
#pragma once
// The texts of the KAM-3 calibration dialog and its driver.
#include <QString>
#include <QStringList>

namespace service::KAM3Texts {

inline const QString Caption = QStringLiteral("Калибровка KAM-3");
// Ends with a colon and a space, so a name can be appended directly to form the window title.
inline const QString CaptionPrefix = QStringLiteral("Калибровка KAM-3: ");

inline const QString AdcGroup = QStringLiteral(" Диапазон АЦП ");
inline const QString CurrentGroup = QStringLiteral(" Текущее значение ");
inline const QString CalcViewLabel = QStringLiteral("&Преобразование:");
// The item order is the combo index: item 0 is the direct transform and item 1 the linear one, as
// CalcCombo in the rules counts them.
inline const QStringList CalcViewItems = {QStringLiteral("Прямое"), QStringLiteral("Линейное")};
inline const QString DeltaLabel = QStringLiteral("Максимальная относительная погрешность, %");
inline const QString ScanCoefLabel = QStringLiteral("Коэффициенты текущего преобразования");
inline const QString CalcCoefLabel = QStringLiteral("Коэффициенты корректирующего преобразования");

// Grid headers: the upper level, then the columns of ValGr and CalcGr.
inline const QStringList Bands = {QStringLiteral("№"), QStringLiteral("Эталон"), QStringLiteral("Параметры канала")};
// Six headers in each list, one per column, matching kKAM3Columns. ValColumns and CalcColumns
// differ only in columns 2 and 3, the minimum and maximum readings.
inline const QStringList ValColumns = {QStringLiteral("№"),        QStringLiteral("ФВ"),
                                       QStringLiteral("ФВ Мин."),  QStringLiteral("ФВ Макс."),
                                       QStringLiteral("Абс. погр."), QStringLiteral("Отн. погр. %")};
inline const QStringList CalcColumns = {QStringLiteral("№"),     QStringLiteral("ФВ"),
                                        QStringLiteral("Мин."),  QStringLiteral("Макс."),
                                        QStringLiteral("Абс. погр."), QStringLiteral("Отн. погр. %")};

inline const QString FitDone = QStringLiteral("Calibeete err = 0");

} // namespace service::KAM3Texts
