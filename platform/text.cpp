/*
 * Converts between Qt strings and Windows-1251 bytes one character at a time through the cp1251
 * lookup functions. Because toUcs4 joins surrogate pairs, each character yields exactly one byte.
 */
#include "platform/text.h"

#include "platform/cp1251.h"

#include <QList>

namespace platform {

QByteArray toCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (uint codePoint : text.toUcs4())
        out.append(cp1251FromCodePoint(codePoint));
    return out;
}

QString fromCp1251(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char byte : bytes)
        out.append(QChar(cp1251ToCodePoint(static_cast<unsigned char>(byte))));
    return out;
}

} // namespace platform
