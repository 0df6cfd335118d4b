// GoogleTest under a QApplication on a display of its own with a window manager (Xvfb and
// openbox). Every test is skipped when Xvfb is not installed, and fails, saying why, when the
// display cannot be brought up.
#include "tests/wm/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

namespace {

class DisplayCheck : public ::testing::Environment {
public:
    explicit DisplayCheck(QString failure) : failure_(std::move(failure)) {}
    void SetUp() override
    {
        if (!wm::serverInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();
    }

private:
    QString failure_;
};

} // namespace

int main(int argc, char** argv)
{
    wm::VirtualDisplay display;
    QString failure;
    if (wm::serverInstalled())
        failure = display.start();
    if (!failure.isEmpty() || !wm::serverInstalled())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::AddGlobalTestEnvironment(new DisplayCheck(failure));
        result = RUN_ALL_TESTS();
    }
    display.stop();
    return result;
}
