#pragma once
// The register map window's texts.
#include <QString>

namespace MbRegTexts {
inline const QString Caption = QStringLiteral("Карта регистров Modbus");
inline const QString Block = QStringLiteral("Блок");
inline const QString Channel = QStringLiteral("Канал");
inline const QString Register = QStringLiteral("Регистр");
inline const QString Bit = QStringLiteral("Бит");
inline const QString Save = QStringLiteral("&Сохранить...");
inline const QString Print = QStringLiteral("&Печать...");
inline const QString Close = QStringLiteral("&Закрыть");
inline const QString NoMemory = QStringLiteral("Недостаточно памяти.");
// Between the main window's caption and the rest of a caption.
inline const QString CaptionSeparator = QStringLiteral(" - ");
} // namespace MbRegTexts
