// The calibration log's window: over a log that cannot be read it says so and shows nothing;
// over a log it is what a screen reader takes for a viewer's window.
#include "app/service/clbrlog_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "platform/text.h"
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

// Read as a screen reader reads it: a window named by its caption, holding one read-only text
// that is the log and that has the focus once the window is up.
TEST(ClbrLogWindowTest, TheWindowHoldsTheLogAsReadOnlyTextForScreenReaders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("ZELKSetup.rep"));
    const QString entries = QStringLiteral("Калибровка KAM-3 - Блок 1, AIN1\n\nКалибровка KHT-7 - Блок 2, RTD1\n");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::toCp1251(QString(entries).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    file.close();
    QWidget owner;
    MessageRecorder boxes;
    service::ShowClbrLog(owner, log);
    auto* window = owner.findChild<service::TClbrLogWindow*>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("ZELKSetup.rep - Журнал калибровки"));
    ASSERT_EQ(root->childCount(), 1);
    QAccessibleInterface* text = root->child(0);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Журнал калибровки"));
    EXPECT_TRUE(text->state().readOnly);
    EXPECT_FALSE(text->state().editable);
    EXPECT_TRUE(text->state().focused);
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), entries);
    EXPECT_TRUE(boxes.shown.isEmpty());
}
