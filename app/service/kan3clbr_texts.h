/*
 * Collects the fixed user-visible strings of the KAN-3 calibration form. Each is an inline const
 * QString, giving one shared object for every file that includes it. The rules use the two fit
 * prefixes, which Calculate places before the fit code's own text, and UnknownError when that code
 * has none. They also use FitDone, shown only in expert mode, and NoCalibrator, shown when a
 * read-back code exceeds the DAC range.
 */
#pragma once
// The texts of the generic calibration form, of its KAN-3 rules and of the KAN-3 driver.
#include <QString>
#include <QStringList>

namespace service::KAN3Texts {

inline const QString Caption = QStringLiteral("Калибровка KAN-3");
inline const QString CaptionPrefix = QStringLiteral("Калибровка KAN-3: ");
inline const QString NoHooks = QStringLiteral("StartClbr() or init_cgf() is NULL. My error 1");

inline const QString AdcGroup = QStringLiteral(" Диапазон АЦП-ЦАП ");
inline const QString CurrentGroup = QStringLiteral(" Текущее значение АЦП ");
inline const QString DeltaLabel = QStringLiteral("Макс. относительная погрешность, %");
inline const QString DacLabel = QStringLiteral("ЦАП:");
inline const QString AdcLabel = QStringLiteral("АЦП:");
inline const QString ChanLabel = QStringLiteral("Канал:");
inline const QString ScanDacCoef = QStringLiteral("Коэффициенты текущего преобразов. ЦАП");
inline const QString ScanAdcCoef = QStringLiteral("Коэффициенты текущего преобразов. АЦП");
inline const QString CalcDacCoef = QStringLiteral("Коэффициенты корректир. преобразов. ЦАП");
inline const QString CalcAdcCoef = QStringLiteral("Коэффициенты корректир. преобразов. АЦП");

// The four group titles spanning the grid columns below them.
inline const QStringList Bands = {QStringLiteral("№"), QStringLiteral("Эталон"),
                                  QStringLiteral("Отсканированные значения"), QStringLiteral("Отн. погрешность, %")};
// Seven headers, one for each of columns 0..6 that CellText fills.
inline const QStringList Columns = {QStringLiteral("№"),      QStringLiteral("ФВ"),  QStringLiteral("ФВ ЦАП"),
                                    QStringLiteral("ФВ АЦП"), QStringLiteral("ЦАП"), QStringLiteral("АЦП"),
                                    QStringLiteral("Канал")};

inline const QString DacFitPrefix = QStringLiteral("Ошибка расчета коэффициентов корректирующего преобразования ЦАП. ");
inline const QString AdcFitPrefix = QStringLiteral("Ошибка расчета коэффициентов корректирующего преобразования АЦП. ");
inline const QString UnknownError = QStringLiteral("Неизвестная ошибка");
inline const QString FitDone = QStringLiteral("Calibrate OK");
inline const QString NoCalibrator = QStringLiteral("К каналу не подключен калибратор или канал неисправен.");

} // namespace service::KAN3Texts
