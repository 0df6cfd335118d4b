#pragma once
// The live view's own texts.
#include <QString>

namespace lineview {

inline const QString kTextNoBlock = QStringLiteral("(Нет блока)");
inline const QString kTextSlotUnknown = QStringLiteral("?");
inline const QString kTextValueUnknown = QStringLiteral("?");

} // namespace lineview
