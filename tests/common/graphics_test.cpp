/*
 * Checks the painting helpers of common/extgraphics by drawing into off-screen RGB32 images and
 * testing single pixels, whole images or the bounding box of the black pixels. Before each test
 * the fixture installs a palette with a different grey for Light, Midlight, Button, Dark and
 * Shadow, and the Windows style. After the test it restores the palette it saved. paint() gives
 * every drawing a fresh image filled with kBackground, so a pixel still holding that colour was
 * not touched. blackBox() reduces a glyph to its extent, so the pressed and released forms can be
 * compared by their offset.
 */
#include "common/extgraphics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace common;

namespace {

// Fill colour of every paint() image; a test compares a pixel with it to show that the drawing
// left that pixel alone.
constexpr QRgb kBackground = 0xFF336699;

// Each call starts from a new image, so two calls with the same draw can be compared with == as
// whole images.
QImage paint(const QSize& size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The bounding box of the black pixels.
QRect blackBox(const QImage& image)
{
    // Starts as a null rect; the union of a null rect with a 1x1 rect is that rect, so the first
    // black pixel sets the box, and an image without black gives an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == 0xFF000000u)
                box |= QRect(x, y, 1, 1);
    return box;
}

class Graphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QPalette palette;
        // Each role gets its own grey, so an exact pixel value tells which role painted it, e.g.
        // 0xFFDDDDDD can only come from Midlight.
        palette.setColor(QPalette::Light, QColor(0xFFFFFF));
        palette.setColor(QPalette::Midlight, QColor(0xDDDDDD));
        palette.setColor(QPalette::Button, QColor(0xC0C0C0));
        palette.setColor(QPalette::Dark, QColor(0x808080));
        palette.setColor(QPalette::Shadow, QColor(0x404040));
        QApplication::setPalette(palette);
        // Every SetUp sets the Windows style again, so a test that calls useThemes changes the
        // style only until the next test starts.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    // Fusion makes the themed ...Btn3 painters take a path that draws differently from the classic
    // ones.
    static void useThemes() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    QPalette saved_;
};

} // namespace

TEST_F(Graphics, ResizeRectangleTogglesACheckerboard)
{
    QImage image(20, 12, QImage::Format_RGB32);
    // Each pixel's colour comes from its coordinates and stays in range (x 19 gives red 190, y 11
    // gives green 220), so an inverted pixel cannot equal its original.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 20, 77));
    const QImage original = image;
    const QRect rect(2, 3, 9, 5);
    {
        QPainter painter(&image);
        PaintResizeRectDC(painter, rect);
    }
    // White squares (x + y odd) are inverted, black ones kept, nothing outside touched.
    EXPECT_EQ(image.pixel(3, 4), original.pixel(3, 4) ^ 0x00FFFFFFu);
    // At (3, 3) x + y = 6, which is even, so this is a kept square.
    EXPECT_EQ(image.pixel(3, 3), original.pixel(3, 3));
    // x 1 lies left of the rectangle, which starts at x 2.
    EXPECT_EQ(image.pixel(1, 3), original.pixel(1, 3));
    // The rectangle covers x 2 to 10 (2 + 9 - 1), so x 11 is the first column outside it.
    EXPECT_EQ(image.pixel(11, 4), original.pixel(11, 4));
    {
        QPainter painter(&image);
        // Inverting twice gives back the original bits, so a second call on the same rect erases
        // the first one and every pixel must match again.
        PaintResizeRectDC(painter, rect);
    }
    EXPECT_EQ(image, original);
}

TEST_F(Graphics, ResizeRectangleOverAWindow)
{
    QWidget window;
    window.resize(60, 40);
    window.setAutoFillBackground(true);
    window.show();
    const QImage before = window.grab().toImage();
    // Draws straight onto the shown window; processEvents lets the change reach the widget before
    // the next grab.
    PaintResizeRect(&window, QRect(5, 5, 30, 20));
    QApplication::processEvents();
    const QImage drawn = window.grab().toImage();
    EXPECT_NE(drawn, before);
    // (0, 0) lies outside QRect(5, 5, 30, 20), so it must not change.
    EXPECT_EQ(drawn.pixel(0, 0), before.pixel(0, 0));
    PaintResizeRect(&window, QRect(5, 5, 30, 20));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window.grab().toImage(), before);
}

TEST_F(Graphics, ToolBarAndScrollButtonFrames)
{
    const QSize size(10, 8);
    // No edge asked for: nothing drawn.
    const QImage none = paint(size, [](QPainter& p) { PaintToolBarBtnFrameEx(p, QRect(0, 0, 10, 8), false, 0); });
    // The image of an empty drawing is the reference for "nothing painted".
    EXPECT_EQ(none, paint(size, [](QPainter&) {}));

    const QImage raised = paint(size, [](QPainter& p) { PaintToolBarBtnFrame(p, QRect(0, 0, 10, 8), false); });
    EXPECT_EQ(raised.pixel(0, 4), 0xFFFFFFFFu); // inner light, outermost on the left
    EXPECT_EQ(raised.pixel(1, 4), 0xFFDDDDDDu); // outer light inside it
    EXPECT_EQ(raised.pixel(9, 4), 0xFF404040u); // outer shadow at the right
    EXPECT_EQ(raised.pixel(8, 4), 0xFF808080u); // inner shadow inside it
    // y 7 is the bottom row of the 10 x 8 rect, so the outer shadow also runs along the bottom.
    EXPECT_EQ(raised.pixel(4, 7), 0xFF404040u);
    EXPECT_EQ(raised.pixel(4, 4), kBackground); // the middle is not filled

    const QImage sunken = paint(size, [](QPainter& p) { PaintToolBarBtnFrame(p, QRect(0, 0, 10, 8), true); });
    // Sunken swaps the roles: Shadow on the left and Light on the right.
    EXPECT_EQ(sunken.pixel(0, 4), 0xFF404040u);
    EXPECT_EQ(sunken.pixel(9, 4), 0xFFFFFFFFu);

    // Only the right side asked for.
    const QImage right =
        paint(size, [](QPainter& p) { PaintToolBarBtnFrameEx(p, QRect(0, 0, 10, 8), false, BF_RIGHT); });
    EXPECT_EQ(right.pixel(9, 4), 0xFF404040u);
    EXPECT_EQ(right.pixel(0, 4), kBackground);
    // The top row is also left alone when only the right edge is asked for.
    EXPECT_EQ(right.pixel(4, 0), kBackground);

    // Pressed scroll button: one flat shadow line; released: the tool-bar frame.
    const QImage pressed = paint(size, [](QPainter& p) { PaintScrollBtnFrame(p, QRect(0, 0, 10, 8), true); });
    // Dark is on both sides, and the pixel just inside stays background, so the pressed frame is
    // one pixel thick.
    EXPECT_EQ(pressed.pixel(0, 4), 0xFF808080u);
    EXPECT_EQ(pressed.pixel(9, 4), 0xFF808080u);
    EXPECT_EQ(pressed.pixel(1, 4), kBackground);
    // The released scroll frame must match the raised tool-bar frame pixel for pixel.
    EXPECT_EQ(paint(size, [](QPainter& p) { PaintScrollBtnFrame(p, QRect(0, 0, 10, 8), false); }), raised);
}

TEST_F(Graphics, ComboArrowRunsAndPressedGlyphsMoveByOnePixel)
{
    // 16 pixels wide: c = 7, o = -1: runs of 7, 5, 3, 1 from (4, 6) down.
    const QImage combo = paint({16, 16}, [](QPainter& p) { PaintComboBoxBtn2(p, QRect(0, 0, 16, 16), false); });
    // Runs of 7, 5, 3 and 1 starting at (4, 6) give a box 7 wide (x 4 to 10) and 4 high (y 6 to
    // 9).
    EXPECT_EQ(blackBox(combo), QRect(4, 6, 7, 4));
    // The last run is a single pixel at the centre of the first run, 4 + 3 = 7; its left neighbour
    // must stay clear.
    EXPECT_EQ(combo.pixel(7, 9), 0xFF000000u);
    EXPECT_NE(combo.pixel(6, 9), 0xFF000000u);
    // Button colour below the arrow shows that the whole face is filled, not only the glyph.
    EXPECT_EQ(combo.pixel(3, 12), 0xFFC0C0C0u); // the face is filled

    const struct {
        const char* name;
        std::function<void(QPainter&, bool)> draw;
    } glyphs[] = {
        {"combo 2", [](QPainter& p, bool down) { PaintComboBoxBtn2(p, QRect(0, 0, 15, 15), down); }},
        {"combo", [](QPainter& p, bool down) { PaintComboBoxBtn(p, QRect(0, 0, 15, 15), down); }},
        {"ellipsis", [](QPainter& p, bool down) { PaintEllipsisBtn(p, QRect(0, 0, 15, 15), down); }},
    };
    for (const auto& glyph : glyphs) {
        const QRect up = blackBox(paint({15, 15}, [&](QPainter& p) { glyph.draw(p, false); }));
        const QRect down = blackBox(paint({15, 15}, [&](QPainter& p) { glyph.draw(p, true); }));
        // An empty box would make the offset check meaningless, so the test stops at that glyph.
        ASSERT_FALSE(up.isEmpty()) << glyph.name;
        // Pressing must move the whole black extent by exactly one pixel right and one down.
        EXPECT_EQ(down, up.translated(1, 1)) << glyph.name;
    }
    // Three 2 x 2 dots, 3 pixels apart.
    EXPECT_EQ(blackBox(paint({15, 15}, [](QPainter& p) { PaintEllipsisBtn(p, QRect(0, 0, 15, 15), false); })),
              QRect(3, 6, 8, 2));
}

TEST_F(Graphics, ThemedButtonsFallBackToTheClassicOnes)
{
    const QRect rect(0, 0, 17, 17);
    for (bool pressed : {false, true}) {
        // With the last argument true, the themed forms must give exactly the classic images, both
        // up and down.
        EXPECT_EQ(paint({17, 17}, [&](QPainter& p) { PaintComboBoxBtn3(p, rect, pressed, true); }),
                  paint({17, 17}, [&](QPainter& p) { PaintComboBoxBtn2(p, rect, pressed); }));
        EXPECT_EQ(paint({17, 17}, [&](QPainter& p) { PaintEllipsisBtn3(p, rect, pressed, true); }),
                  paint({17, 17}, [&](QPainter& p) { PaintEllipsisBtn(p, rect, pressed); }));
    }
    useThemes();
    const QImage themed = paint({17, 17}, [&](QPainter& p) { PaintEllipsisBtn3(p, rect, false, false); });
    // Under Fusion, with the last argument false, the themed ellipsis must differ from the classic
    // one.
    EXPECT_NE(themed, paint({17, 17}, [&](QPainter& p) { PaintEllipsisBtn(p, rect, false); }));
    EXPECT_EQ(themed.pixel(7, 7), 0xFF000000u); // the dots centred by width and height
    // The themed combo button must paint something, shown by comparing it with an untouched image.
    EXPECT_NE(paint({17, 17}, [&](QPainter& p) { PaintComboBoxBtn3(p, rect, false, false); }),
              paint({17, 17}, [](QPainter&) {}));
}

TEST_F(Graphics, FontMeasures)
{
    // If the family is missing Qt substitutes another font; every expectation is measured against
    // QFontMetrics of this same font, so it holds whatever font is chosen.
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QFontMetrics metrics(font);
    EXPECT_EQ(GetFontHeight(font), metrics.ascent() + metrics.descent());
    const int none = GetFontWidth(font, 0);
    EXPECT_GE(none, 4); // the overhang + 4
    const int digit = GetFontWidth(font, 1) - none;
    // The width grows by the same step for each digit: with base b for zero digits and step d,
    // eight digits give b + 8d.
    EXPECT_EQ(GetFontWidth(font, 8), none + 8 * digit);
    // The step per digit is positive and at most the advance of the character '0'.
    EXPECT_LE(digit, metrics.horizontalAdvance(QLatin1Char('0')));
    EXPECT_GT(digit, 0);
}
