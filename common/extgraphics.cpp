/*
 * Draws classic-look control parts with QPainter: dotted drag rectangles made by XOR with a
 * checkerboard, button frames built from DrawEdge calls, combo and ellipsis buttons, and font
 * measures. Drag rectangles on a window live in one overlay child, which keeps the list of shown
 * rectangles so that toggling the same rectangle again removes it. The themed button variants call
 * platform::drawThemedElement when themes are on and the classic drawing otherwise.
 */
#include "common/extgraphics.h"

#include "platform/theme_services.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace common {
namespace {

// 8 x 8 checkerboard: black where x and y are both even or both odd. Inverting with it
// (XOR with white) touches only the white squares.
QImage makeCheckerboard(bool invertBlackSquares)
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, ((x + y) % 2 == 0) == invertBlackSquares ? 0xFFFFFFFFu : 0xFF000000u);
    return image;
}

// A painter's default colours put the pattern's black squares in black (kept) and its white
// ones in white (inverted); the window form paints white text on black, which swaps them.
void invertCheckerboard(QPainter& painter, const QRect& rect, bool invertBlackSquares)
{
    static const QImage plain = makeCheckerboard(false);
    static const QImage swapped = makeCheckerboard(true);
    painter.save();
    // A fixed brush origin ties the squares to painter coordinates, so the same rectangle drawn
    // twice lines up.
    painter.setBrushOrigin(0, 0);
    // XOR with black keeps a pixel and with white inverts it, so a second drawing restores the
    // picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(rect, QBrush(invertBlackSquares ? swapped : plain));
    painter.restore();
}

// Holds the drag rectangles shown over a window and repaints them above its children.
class ResizeRectOverlay : public QWidget {
public:
    explicit ResizeRectOverlay(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("zelk_resize_rect_overlay"));
        // No mouse input and no background fill leave the window below usable and visible.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        raise();
        show();
    }

    void toggle(const QRect& rect)
    {
        // An equal rectangle is taken out and anything else is added, so only an exact repeat
        // erases.
        if (!rects_.removeOne(rect))
            rects_.append(rect);
        setGeometry(parentWidget()->rect());
        raise();
        setVisible(!rects_.isEmpty());
        parentWidget()->update(rect);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (const QRect& rect : rects_)
            invertCheckerboard(painter, rect, true);
    }

private:
    QList<QRect> rects_;
};

// One 1-pixel ring side per edge flag, in the order the classic tool-bar button uses.
constexpr unsigned kLeftTop = BF_LEFT | BF_TOP;
constexpr unsigned kRightBottom = BF_RIGHT | BF_BOTTOM;

void shrinkRightBottom(QRect& rect, unsigned flags)
{
    if (flags & BF_BOTTOM)
        rect.setBottom(rect.bottom() - 1);
    if (flags & BF_RIGHT)
        rect.setRight(rect.right() - 1);
}

void drawBlackDot(QPainter& painter, int x, int y)
{
    PatBltBlack(painter, x, y, 2, 2);
}

void drawEllipsisDots(QPainter& painter, int x, int y)
{
    drawBlackDot(painter, x, y);
    drawBlackDot(painter, x - 3, y);
    drawBlackDot(painter, x + 3, y);
}

void drawRaisedButtonFace(QPainter& painter, const QRect& rect, bool pressed)
{
    QRect frame = rect;
    DrawEdge(painter, frame, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed ? BF_FLAT : 0));
}

} // namespace

void PaintResizeRect(QWidget* window, const QRect& rect)
{
    if (!window)
        return;
    auto* overlay = window->findChild<ResizeRectOverlay*>(QStringLiteral("zelk_resize_rect_overlay"),
                                                          Qt::FindDirectChildrenOnly);
    if (!overlay)
        overlay = new ResizeRectOverlay(window);
    overlay->toggle(rect);
}

void PaintResizeRectDC(QPainter& painter, const QRect& rect)
{
    invertCheckerboard(painter, rect, false);
}

void PaintToolBarBtnFrame(QPainter& painter, const QRect& rect, bool pressed)
{
    PaintToolBarBtnFrameEx(painter, rect, pressed, BF_RECT);
}

void PaintToolBarBtnFrameEx(QPainter& painter, const QRect& rect, bool pressed, unsigned edgeFlags)
{
    const unsigned outer = pressed ? BDR_SUNKENOUTER : BDR_RAISEDOUTER;
    const unsigned inner = pressed ? BDR_SUNKENINNER : BDR_RAISEDINNER;
    // Only the side bits count; BF_MIDDLE, BF_FLAT and the other options are dropped.
    const unsigned flags = edgeFlags & BF_RECT;
    QRect r = rect;
    // No BF_ADJUST is passed, so r is shrunk by hand. Each call draws one side pair: the outer
    // ring gets its right and bottom from the outer kind and its left and top from the inner kind,
    // and the inner ring the other way round.
    DrawEdge(painter, r, outer, flags & ~kLeftTop);
    shrinkRightBottom(r, flags);
    DrawEdge(painter, r, inner, flags & ~kRightBottom);
    if (flags & BF_TOP)
        r.setTop(r.top() + 1);
    if (flags & BF_LEFT)
        r.setLeft(r.left() + 1);
    DrawEdge(painter, r, inner, flags & ~kLeftTop);
    shrinkRightBottom(r, flags);
    DrawEdge(painter, r, outer, flags & ~kRightBottom);
}

void PaintScrollBtnFrame(QPainter& painter, const QRect& rect, bool pressed)
{
    PaintScrollBtnFrameEx(painter, rect, pressed, BF_RECT);
}

void PaintScrollBtnFrameEx(QPainter& painter, const QRect& rect, bool pressed, unsigned edgeFlags)
{
    if (!pressed) {
        PaintToolBarBtnFrameEx(painter, rect, false, edgeFlags);
        return;
    }
    QRect r = rect;
    // Pressed, only a flat sunken outer edge is drawn on the asked sides.
    DrawEdge(painter, r, BDR_SUNKENOUTER, (edgeFlags & BF_RECT) | BF_FLAT);
}

void PaintComboBoxBtn(QPainter& painter, const QRect& rect, bool pressed)
{
    DrawComboBoxFrameControl(painter, rect, pressed);
}

void PaintComboBoxBtn2(QPainter& painter, const QRect& rect, bool pressed)
{
    drawRaisedButtonFace(painter, rect, pressed);
    const int w = rect.width();
    // c centres the arrow, 1 pixel further when pressed, and o moves it 1 left for an even width:
    // width 16 unpressed gives c = 7, o = -1 and the arrow at left + 4, top + 6.
    const int c = w / 2 - 1 + (pressed ? 1 : 0);
    const int o = (w % 2 != 0) ? 0 : -1;
    // The button is square: the arrow's height is placed by the width too.
    DrawDownArrow(painter, rect.left() + c - 2 + o, rect.top() + c - 1);
}

void PaintComboBoxBtn3(QPainter& painter, const QRect& rect, bool pressed, bool hot)
{
    if (!platform::themesEnabled()) {
        PaintComboBoxBtn2(painter, rect, pressed);
        return;
    }
    const auto element = pressed ? platform::ThemedElement::DropDownButtonPressed
                         : hot   ? platform::ThemedElement::DropDownButtonHot
                                 : platform::ThemedElement::DropDownButtonNormal;
    // The paint device is passed as the widget when it is one; otherwise the cast gives null.
    platform::drawThemedElement(painter, element, rect, dynamic_cast<const QWidget*>(painter.device()));
}

void PaintEllipsisBtn(QPainter& painter, const QRect& rect, bool pressed)
{
    drawRaisedButtonFace(painter, rect, pressed);
    // As with the combo arrow, the dot row's height is placed by the width.
    const int c = rect.width() / 2 - 1 + (pressed ? 1 : 0);
    drawEllipsisDots(painter, rect.left() + c, rect.top() + c);
}

void PaintEllipsisBtn3(QPainter& painter, const QRect& rect, bool pressed, bool hot)
{
    if (!platform::themesEnabled()) {
        PaintEllipsisBtn(painter, rect, pressed);
        return;
    }
    const auto element = pressed ? platform::ThemedElement::PushButtonPressed
                         : hot   ? platform::ThemedElement::PushButtonHot
                                 : platform::ThemedElement::PushButtonNormal;
    platform::drawThemedElement(painter, element, rect, dynamic_cast<const QWidget*>(painter.device()));
    const int shift = pressed ? 1 : 0;
    // Unlike the classic button, the dots are centred on the height as well, 1 pixel further when
    // pressed.
    drawEllipsisDots(painter, rect.left() + rect.width() / 2 - 1 + shift,
                     rect.top() + rect.height() / 2 - 1 + shift);
}

int GetFontHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

int GetFontWidth(const QFont& font, int count)
{
    const QFontMetrics metrics(font);
    // The overhang is how far a slanted or emboldened "0" reaches past its advance.
    const int overhang = qMax(0, -metrics.rightBearing(QLatin1Char('0')));
    // The overhang is added once, not per character, plus 4: an advance of 8, an overhang of 1 and
    // count 5 give 7 * 5 + 1 + 4 = 40.
    return (metrics.horizontalAdvance(QLatin1Char('0')) - overhang) * count + overhang + 4;
}

} // namespace common
