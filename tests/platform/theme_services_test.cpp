/*
 * Tests the theme services under the Fusion and Windows styles. Themes count as on under Fusion
 * and off under Windows. Under Fusion, each themed element must leave opaque pixels in a small
 * transparent image, and the paired states of each control must look different. A border must
 * leave the middle of its rectangle untouched, and a group box frame must begin as far below its
 * rectangle's top as it begins right of its left side. Each test keeps a StyleGuard, because
 * QApplication::setStyle changes the style for every test that runs afterwards.
 */
#include "platform/theme_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

using namespace platform;

namespace {

// Restores the application style the test run started with.
class StyleGuard {
public:
    // Stores the style's name rather than the style object, because the destructor builds a new
    // style from that name.
    StyleGuard() : name_(QApplication::style()->name()) {}
    ~StyleGuard() { QApplication::setStyle(QStyleFactory::create(name_)); }

private:
    QString name_;
};

QImage draw(ThemedElement element)
{
    // A transparent 40 by 24 canvas, so any pixel whose alpha is not zero was painted by the
    // element.
    QImage image(40, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Draws inside a 2-pixel margin, so the element fits within the image.
    drawThemedElement(painter, element, image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// Scans row by row and returns at the first pixel with a non-zero alpha; a fully transparent image
// gives false.
bool anythingDrawn(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

TEST(ThemeServices, ClassicStyleMeansThemesOff)
{
    StyleGuard guard;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_TRUE(themesEnabled());
    QApplication::setStyle(QStyleFactory::create("Windows"));
    EXPECT_FALSE(themesEnabled());
}

TEST(ThemeServices, DrawsEveryElementAndTheStatesDiffer)
{
    StyleGuard guard;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const ThemedElement all[] = {
        ThemedElement::PushButtonNormal,     ThemedElement::PushButtonHot,         ThemedElement::PushButtonPressed,
        ThemedElement::DropDownButtonNormal, ThemedElement::DropDownButtonHot,     ThemedElement::DropDownButtonPressed,
        ThemedElement::TreeViewGlyphClosed,  ThemedElement::TreeViewGlyphOpened,   ThemedElement::HeaderItemNormal,
        ThemedElement::HeaderItemHot,        ThemedElement::HeaderItemPressed,     ThemedElement::GroupBoxFrame,
        ThemedElement::Gripper,              ThemedElement::EditTextNormal,
    };
    for (ThemedElement element : all)
        EXPECT_TRUE(anythingDrawn(draw(element))) << static_cast<int>(element);

    // The normal and pressed images are compared pixel for pixel, so a style that draws both
    // states the same fails here.
    EXPECT_NE(draw(ThemedElement::PushButtonNormal), draw(ThemedElement::PushButtonPressed));
    EXPECT_NE(draw(ThemedElement::DropDownButtonNormal), draw(ThemedElement::DropDownButtonPressed));
    EXPECT_NE(draw(ThemedElement::TreeViewGlyphClosed), draw(ThemedElement::TreeViewGlyphOpened));
    EXPECT_NE(draw(ThemedElement::HeaderItemNormal), draw(ThemedElement::HeaderItemPressed));

    QImage border(40, 24, QImage::Format_ARGB32);
    border.fill(Qt::transparent);
    QPainter painter(&border);
    paintThemedBorder(painter, border.rect());
    // The painter is ended before any pixel is read, so all of its drawing has reached the image.
    painter.end();
    EXPECT_TRUE(anythingDrawn(border));
    // (20, 12) is the centre of the 40 by 24 image, well inside the border.
    EXPECT_EQ(qAlpha(border.pixel(20, 12)), 0) << "a border leaves the inside alone";
}

TEST(ThemeServices, GroupBoxFrameStartsAtTheTopOfItsRectangle)
{
    StyleGuard guard;
    // The frame's ring is as far from the rectangle's top as from its left, in every style
    // and whether or not the box has a caption of its own.
    QGroupBox untitled;
    QGroupBox titled(QStringLiteral("Связь"));
    for (const char* styleName : {"Fusion", "Windows"}) {
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(styleName)));
        // A null widget is included, so the frame is also checked when it is drawn with no widget
        // at all.
        for (const QWidget* widget : {static_cast<const QWidget*>(nullptr), static_cast<const QWidget*>(&untitled),
                                      static_cast<const QWidget*>(&titled)}) {
            QImage image(60, 80, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            const QRect rect(5, 10, 50, 60);
            drawThemedElement(painter, ThemedElement::GroupBoxFrame, rect, widget);
            painter.end();
            int top = 0;
            // Walks down column 30 to the first opaque pixel. With the rectangle at y 10, a ring
            // drawn at its top gives top = 10 and an offset of 0.
            while (top < image.height() && qAlpha(image.pixel(30, top)) == 0)
                ++top;
            int left = 0;
            // Walks along row 50 from the left to the first opaque pixel. With the rectangle at x
            // 5, a ring at its edge gives left = 5, so both offsets are 0 and they match.
            while (left < image.width() && qAlpha(image.pixel(left, 50)) == 0)
                ++left;
            EXPECT_EQ(top - rect.top(), left - rect.left()) << styleName << " " << widget;
            for (int y = 0; y < rect.top(); ++y)
                EXPECT_EQ(qAlpha(image.pixel(30, y)), 0) << "nothing above the rectangle";
        }
    }
}
