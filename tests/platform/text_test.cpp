/*
 * Checks that QString conversion to code page 1251 matches the byte-string conversion, that
 * characters outside the code page each become '?', and that all 256 byte values survive a round
 * trip.
 */
#include "platform/text.h"

#include "platform/cp1251.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Cp1251Text, QtStringsConvertLikeTheByteForm)
{
    const QString text = QStringLiteral("Файлы конфигурации (*.cfg) № 1, Ёлка, ёж");
    const QByteArray bytes = toCp1251(text);
    EXPECT_EQ(bytes.toStdString(), utf8ToCp1251(text.toStdString()));
    EXPECT_EQ(fromCp1251(bytes), text);
    EXPECT_EQ(toCp1251(QStringLiteral("a漢😀b")), QByteArray("a??b"));

    QByteArray every(256, '\0');
    for (int i = 0; i < 256; ++i)
        every[i] = static_cast<char>(i);
    EXPECT_EQ(toCp1251(fromCp1251(every)), every);
}
