// A double click counts only in the window that took its first press.
#include "platform/double_click.h"
#include "tests/double_click_interval.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that writes down the presses and double clicks it gets.
class PressLog : public QWidget {
public:
    // Both windows get the same geometry, so both clicks land on the same spot and only the window
    // differs. show() creates the window handle that Click() sends to.
    explicit PressLog(std::vector<std::string>& log) : log_(log)
    {
        setGeometry(100, 100, 200, 150);
        show();
    }

protected:
    void mousePressEvent(QMouseEvent*) override { log_.push_back("press"); }
    void mouseDoubleClickEvent(QMouseEvent*) override { log_.push_back("double"); }

private:
    // The log is held by reference, so the vector must outlive the window, as the test's
    // declaration order ensures.
    std::vector<std::string>& log_;
};

void Click(QWidget* window)
{
    const QPoint at(50, 40);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

TEST(DoubleClick, CountsOnlyInTheWindowOfItsFirstPress)
{
    platform::installDoubleClickFilter();
    const LongDoubleClickInterval interval;
    enum class Second { SameWindow, OtherWindow, OtherWindowAfterTheFirstClosed };
    const struct {
        const char* name;
        Second second;
        std::vector<std::string> first, other;  // what each window got
    } cases[] = {
        {"both in one window", Second::SameWindow, {"press", "double"}, {}},
        {"the second in another window", Second::OtherWindow, {"press"}, {"press"}},
        {"the first window closed by the first click", Second::OtherWindowAfterTheFirstClosed, {"press"}, {"press"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first, other;
        // The first window is held in a unique_ptr so the third case can destroy it between the
        // clicks.
        auto firstWindow = std::make_unique<PressLog>(first);
        PressLog otherWindow(other);
        Click(firstWindow.get());
        if (c.second == Second::OtherWindowAfterTheFirstClosed) firstWindow.reset();
        // In the SameWindow case the pointer was never reset, so it is still valid here.
        Click(c.second == Second::SameWindow ? firstWindow.get() : &otherWindow);
        // Outside the same-window case, the second click arrives as a plain press and not as a
        // double click.
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(other, c.other);
    }
}
