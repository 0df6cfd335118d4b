// The calibration log's window over a log that cannot be read: it says so and shows nothing.
#include "app/service/clbrlog_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "tests/dialog_test_helpers.h"

TEST(ClbrLogWindowTest, ALogThatCannotBeReadIsSaidAndNoWindowShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QApplication::setApplicationName(QStringLiteral("Настройка блоков ZELK"));
    QWidget owner;
    MessageRecorder boxes;
    const QString missing = dir.filePath(QStringLiteral("ZELQSetup/ZELKSetup.rep"));
    service::ShowClbrLog(owner, missing);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Настройка блоков ZELK"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не удается открыть файл ") + missing + QLatin1Char('.'));
    EXPECT_EQ(boxes.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(owner.findChild<service::TClbrLogWindow*>(), nullptr);
}
