#pragma once
// Windows-1251 conversions for Qt strings.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Characters with no Windows-1251 form become '?'.
QByteArray toCp1251(const QString& text);
QString fromCp1251(QByteArrayView bytes);

} // namespace platform
