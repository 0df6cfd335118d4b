/*
 * Tests of the themed controls and window helpers. They cover the size grip that holds the form's
 * bottom-right corner and resizes the form when dragged, the group box caption and frame under
 * both styles, splitter handle painting, tree view hover, window lookup and topmost and hung
 * queries, and menu separator removal. Every test starts in the Fusion style. classic() switches
 * the whole application to the Windows style partway through a test, so widgets built or grabbed
 * after it are painted under that style. Pixel checks compare grabs of real widgets, either with
 * each other or with fixed colours.
 */
#include "common/ex_controls.h"
#include "common/extwin32.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <QMenu>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// The application style is global, so SetUp sets it back to Fusion before each test; otherwise a
// test that called classic() would leave its style to the next test.
class Controls : public ::testing::Test {
protected:
    static void classic() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows"))); }
    static void themed() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
    void SetUp() override { themed(); }
};

// Converting to RGB32 lets pixel() values be compared with 0xFFrrggbb constants, and lets grabs of
// different widgets compare equal pixel for pixel.
QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(Controls, SizeGripKeepsToTheBottomRightCorner)
{
    QWidget form;
    form.resize(200, 150);
    auto* grip = new TSizeGrip(&form);
    grip->move(10, 10); // placed anywhere
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(grip->geometry().bottomRight(), form.rect().bottomRight());
    EXPECT_GT(grip->width(), 0);

    // SetBounds gives a 30 by 12 size, and the grip keeps its bottom-right on the 320 by 240 form:
    // x = 320 - 30 = 290, y = 240 - 12 = 228. The hit square is the height wide at the right end,
    // so its x is 30 - 12 = 18.
    form.resize(320, 240);
    QApplication::processEvents();
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(319, 239));
    grip->SetBounds(0, 0, 30, 12);
    EXPECT_EQ(grip->geometry(), QRect(290, 228, 30, 12));
    EXPECT_EQ(grip->hitRect(), QRect(18, 0, 12, 12)); // the square at the right end
}

TEST_F(Controls, DraggingTheGripResizesTheWindow)
{
    QWidget form;
    form.resize(200, 150);
    auto* grip = new TSizeGrip(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The drag starts inside the hit square and moves by (30, 20), so the 200 by 150 form becomes
    // 230 by 170 and the grip follows the new corner.
    const QPoint inside = grip->hitRect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, inside);
    QTest::mouseMove(grip, inside + QPoint(30, 20));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, inside + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(230, 170));
    EXPECT_EQ(grip->geometry().bottomRight(), form.rect().bottomRight());
}

TEST_F(Controls, GroupBoxCaptionRectangle)
{
    TThemedGroupBox box;
    box.resize(200, 80);
    EXPECT_TRUE(box.captionRect().isEmpty());

    // The caption width is measured on the text without the accelerator ampersand. It sits 8
    // pixels in from the left, or 8 in from the right when the direction is right to left.
    box.setTitle(QStringLiteral("&Параметры"));
    const QFontMetrics metrics(box.font());
    const int width = metrics.horizontalAdvance(QStringLiteral("Параметры"));
    EXPECT_EQ(box.captionRect(), QRect(8, 0, width, metrics.height()));

    box.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(box.captionRect(), QRect(200 - width - 8, 0, width, metrics.height()));
}

TEST_F(Controls, ThemedGroupBoxFrame)
{
    QWidget page;
    page.resize(200, 100);
    auto* plain = new QWidget(&page);
    plain->setGeometry(0, 0, 100, 100);
    auto* box = new TThemedGroupBox(&page);
    box->setGeometry(100, 0, 100, 100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The first row the frame reaches, down the middle of the box.
    const QImage background = grabbed(*plain);
    auto frameTop = [&] {
        const QImage image = grabbed(*box);
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(50, y) != background.pixel(50, y))
                return y;
        return -1;
    };
    // How far in from the left the style draws its ring: it is as far down from the top of
    // the frame's rectangle.
    auto frameLeft = [&] {
        const QImage image = grabbed(*box);
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, 80) != background.pixel(x, 80))
                return x;
        return -1;
    };
    // Without a caption the frame's rectangle begins at the top; with one, half the
    // caption's height down.
    const int ring = frameLeft();
    ASSERT_GE(ring, 0);
    EXPECT_EQ(frameTop(), ring);
    // With a caption, the frame's top edge moves down by half the caption height, here read from
    // captionRect rather than from font metrics.
    box->setTitle(QStringLiteral("ab"));
    EXPECT_EQ(frameTop(), box->captionRect().height() / 2 + ring);

    // The caption's band is left clear of the frame.
    const QImage image = grabbed(*box);
    const QRect caption = box->captionRect();
    for (int x = caption.right() + 1; x < 100; ++x)
        EXPECT_EQ(image.pixel(x, 0), background.pixel(x, 0)) << x;
}

TEST_F(Controls, ClassicGroupBoxFrame)
{
    classic();
    TThemedGroupBox box(QStringLiteral("Связь"));
    QPalette palette = box.palette();
    palette.setColor(QPalette::Light, QColor(0xFFFFFF));
    palette.setColor(QPalette::Dark, QColor(0x808080));
    palette.setColor(QPalette::Window, QColor(0xC0C0C0));
    box.setPalette(palette);
    box.resize(120, 60);
    const QImage image = grabbed(box);
    // In the classic look a dark line has a light line one pixel right or below it. The top line
    // lies at half the font height minus one, so it runs through the middle of the caption band.
    const int top = QFontMetrics(box.font()).height() / 2 - 1;
    EXPECT_EQ(image.pixel(0, 30), 0xFF808080u);   // shadow frame
    EXPECT_EQ(image.pixel(1, 30), 0xFFFFFFFFu);   // highlight one pixel right and down
    EXPECT_EQ(image.pixel(60, 59), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(60, 58), 0xFF808080u);
    EXPECT_EQ(image.pixel(100, top), 0xFF808080u);
    EXPECT_EQ(image.pixel(100, top + 1), 0xFFFFFFFFu);

    // The caption is drawn over the control's colour, hiding the frame behind it.
    box.setTitle(QStringLiteral("    "));
    EXPECT_EQ(grabbed(box).pixel(9, top), 0xFFC0C0C0u);
}

TEST_F(Controls, SplitterWithoutBevelPaintsLikeThePlainSplitter)
{
    // Both splitters are built the same way, so their handles at index 1 can be compared as grabs.
    auto build = [](QSplitter& splitter) {
        splitter.addWidget(new QLabel(QStringLiteral("left")));
        splitter.addWidget(new QLabel(QStringLiteral("right")));
        splitter.setHandleWidth(6);
        splitter.resize(200, 80);
        splitter.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    };
    QSplitter plain;
    build(plain);
    TThemedSplitter themedSplitter;
    int painted = 0;
    // OnPaint counts calls. Without a bevel the handle must look like the plain one and the
    // callback must never run. With a bevel both of those change.
    themedSplitter.OnPaint = [&](TThemedSplitter* sender, QPainter&) {
        EXPECT_EQ(sender, &themedSplitter);
        ++painted;
    };
    build(themedSplitter);
    ASSERT_FALSE(themedSplitter.Beveled());
    const QImage reference = grabbed(*plain.handle(1));
    EXPECT_EQ(grabbed(*themedSplitter.handle(1)), reference);
    EXPECT_EQ(painted, 0);

    themedSplitter.SetBeveled(true);
    const QImage beveled = grabbed(*themedSplitter.handle(1));
    EXPECT_NE(beveled, reference);
    EXPECT_GT(painted, 0);

    // Themes off: the plain painting again, bevel or not.
    classic();
    QSplitter plainClassic;
    build(plainClassic);
    EXPECT_EQ(grabbed(*themedSplitter.handle(1)), grabbed(*plainClassic.handle(1)));
}

TEST_F(Controls, TreeViewTakesTheExplorerLookOnlyWithThemes)
{
    TThemedTreeView withThemes;
    withThemes.ensurePolished();
    EXPECT_TRUE(withThemes.viewport()->testAttribute(Qt::WA_Hover));

    // Under the classic style the tree view's hover attribute and mouse tracking must match a
    // plain QTreeWidget polished under the same style.
    classic();
    TThemedTreeView withoutThemes;
    withoutThemes.ensurePolished();
    QTreeWidget plain;
    plain.ensurePolished();
    EXPECT_EQ(withoutThemes.viewport()->testAttribute(Qt::WA_Hover), plain.viewport()->testAttribute(Qt::WA_Hover));
    EXPECT_EQ(withoutThemes.hasMouseTracking(), plain.hasMouseTracking());
}

TEST_F(Controls, OwnWindows)
{
    TThemedGroupBox window(QStringLiteral("box"));
    window.setWindowTitle(QStringLiteral("Параметры"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(common::GetWindowClass(&window), QStringLiteral("TThemedGroupBox"));
    EXPECT_EQ(common::GetWindowText(&window), QStringLiteral("Параметры"));
    // The user-interface thread is the main thread: its id is the process id.
    EXPECT_EQ(common::FindVisibleWindows(::getpid()), 1);
    QWidget* found = nullptr;
    EXPECT_TRUE(common::FindThreadWindow(::getpid(), QStringLiteral("TThemedGroupBox"), found));
    EXPECT_EQ(found, &window);
    EXPECT_FALSE(common::FindThreadWindow(::getpid(), QStringLiteral("TSizeGrip"), found));

    EXPECT_FALSE(common::IsTopMostWindow(&window));
    common::SetTopMostWindow(nullptr, &window, true, false);
    EXPECT_TRUE(common::IsTopMostWindow(&window));
    EXPECT_TRUE(window.isVisible());
    common::SetTopMostWindow(nullptr, &window, false, false);
    EXPECT_FALSE(common::IsTopMostWindow(&window));

    // Asked from a worker: a user-interface thread that runs its loop answers in time.
    EXPECT_FALSE(common::IsHungWindow(&window)); // our own thread's window never counts as hung
    // The worker's query only gets an answer while this thread runs its event loop, so the loop
    // spins until answer is set.
    std::atomic<int> answer{-1};
    std::thread asking([&] { answer = common::IsHungWindow(&window) ? 1 : 0; });
    while (answer < 0)
        QApplication::processEvents();
    asking.join();
    EXPECT_EQ(answer, 0);
    // Here join blocks the main thread and no events are processed, so the query from the worker
    // finds the window hung. The processEvents call after it lets the loop run again before the
    // window goes.
    std::thread blocked([&] { answer = common::IsHungWindow(&window) ? 1 : 0; });
    blocked.join(); // the loop does not run meanwhile
    EXPECT_EQ(answer, 1);
    QApplication::processEvents();
}

TEST_F(Controls, DeletingAMenuSeparator)
{
    QMenu menu;
    menu.addAction(QStringLiteral("a"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("b"));
    QAction* second = menu.addSeparator();
    menu.addAction(QStringLiteral("c"));
    // The index counts separators only, not actions. The menu has two separators, so index 2 finds
    // none. After the first is deleted, the second becomes separator 0 and sits at action position
    // 2.
    EXPECT_FALSE(common::DeleteMenuSeparator(&menu, 2));
    EXPECT_TRUE(common::DeleteMenuSeparator(&menu, 0));
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions().at(2), second);
    EXPECT_TRUE(common::DeleteMenuSeparator(&menu, 0));
    EXPECT_EQ(menu.actions().size(), 3);
}
