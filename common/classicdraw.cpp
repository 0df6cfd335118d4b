/*
 * Draws classic bevelled frames and frame controls with a QPainter, taking colours from the
 * palette of the painted widget, or the application's palette otherwise. DrawEdge draws an outer
 * ring, then an inner ring inside it, on a working rectangle that each ring shrinks. It then fills
 * what is left when asked, and hands the shrunken rectangle back only with BF_ADJUST. The combo
 * box button and the size grip are built from DrawEdge and plain fills.
 */
#include "common/classicdraw.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace common {
namespace {

// The system colours of the classic look, taken from the palette.
struct EdgeColors {
    QColor lightTop;
    QColor rightBottom;
};

EdgeColors outerColors(const QPalette& palette, unsigned edge, unsigned flags)
{
    // BF_MONO wins over BF_FLAT, and both override the raised or sunken choice, giving one colour
    // to all sides.
    if (flags & BF_MONO)
        return {palette.color(QPalette::WindowText), palette.color(QPalette::WindowText)};
    if (flags & BF_FLAT)
        return {palette.color(QPalette::Dark), palette.color(QPalette::Dark)};
    // Without the raised bit the sunken colours are used; DrawEdge calls this only when an outer
    // bit is set.
    if (edge & BDR_RAISEDOUTER)
        return {palette.color(QPalette::Midlight), palette.color(QPalette::Shadow)};
    return {palette.color(QPalette::Dark), palette.color(QPalette::Light)};
}

EdgeColors innerColors(const QPalette& palette, unsigned edge, unsigned flags)
{
    if (flags & BF_MONO)
        return {palette.color(QPalette::Base), palette.color(QPalette::Base)};
    if (flags & BF_FLAT)
        return {palette.color(QPalette::Button), palette.color(QPalette::Button)};
    if (edge & BDR_RAISEDINNER)
        return {palette.color(QPalette::Light), palette.color(QPalette::Dark)};
    return {palette.color(QPalette::Shadow), palette.color(QPalette::Midlight)};
}

// One 1-pixel ring (or part of it) just inside rect; rect shrinks by the sides drawn.
void drawRing(QPainter& painter, QRect& rect, const EdgeColors& colors, unsigned flags)
{
    // An empty rectangle is left as it is and nothing is drawn.
    if (rect.isEmpty())
        return;
    if (flags & BF_LEFT)
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colors.lightTop);
    if (flags & BF_TOP)
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colors.lightTop);
    // QRect::right() and bottom() are the last pixel inside the rectangle, so these lines lie
    // within it.
    if (flags & BF_RIGHT)
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colors.rightBottom);
    if (flags & BF_BOTTOM)
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colors.rightBottom);
    // With all four sides, a 10×10 rectangle at (0,0) becomes 8×8 at (1,1).
    rect.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0,
                (flags & BF_BOTTOM) ? -1 : 0);
}

} // namespace

QPalette paletteOf(const QPainter& painter)
{
    // Painting on a pixmap or image has no widget, so the application palette is used.
    if (const auto* widget = dynamic_cast<const QWidget*>(painter.device()))
        return widget->palette();
    return QApplication::palette();
}

void DrawEdge(QPainter& painter, QRect& rect, unsigned edge, unsigned flags)
{
    const QPalette palette = paletteOf(painter);
    // Works on a copy, so the caller's rectangle changes only under BF_ADJUST.
    QRect inner = rect;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
        drawRing(painter, inner, outerColors(palette, edge, flags), flags);
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
        drawRing(painter, inner, innerColors(palette, edge, flags), flags);
    // The fill is skipped when the rings have used up the whole rectangle.
    if ((flags & BF_MIDDLE) && !inner.isEmpty())
        painter.fillRect(inner, palette.color((flags & BF_MONO) ? QPalette::Base : QPalette::Button));
    if (flags & BF_ADJUST)
        rect = inner;
}

void PatBltBlack(QPainter& painter, int x, int y, int width, int height)
{
    painter.fillRect(QRect(x, y, width, height), Qt::black);
}

void DrawDownArrow(QPainter& painter, int x, int y)
{
    // Rows 7, 5, 3 and 1 pixels wide, each starting one pixel further right and down, form a
    // triangle 7 wide and 4 tall.
    for (int row = 0; row < 4; ++row)
        PatBltBlack(painter, x + row, y + row, 7 - 2 * row, 1);
}

void DrawComboBoxFrameControl(QPainter& painter, const QRect& rect, bool pushed)
{
    QRect frame = rect;
    DrawEdge(painter, frame, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pushed ? BF_FLAT : 0));
    // A pushed button is flat and its arrow moves one pixel right and down.
    const int shift = pushed ? 1 : 0;
    // Centres the arrow: in a 17-pixel-wide rectangle at left 0 it starts at x 5 and ends at x 11.
    DrawDownArrow(painter, rect.left() + (rect.width() - 7) / 2 + shift,
                  rect.top() + (rect.height() - 4) / 2 + shift);
}

void DrawSizeGripFrameControl(QPainter& painter, const QRect& rect)
{
    const QPalette palette = paletteOf(painter);
    painter.fillRect(rect, palette.color(QPalette::Button));
    const int size = qMin(rect.width(), rect.height());
    const int right = rect.right();
    const int bottom = rect.bottom();
    // Three grooves from the corner outwards: a light line above two shadow lines each.
    for (int distance = 3; distance + 1 < size; distance += 4) {
        const struct {
            int offset;
            QColor color;
        } lines[] = {{0, palette.color(QPalette::Dark)},
                     {1, palette.color(QPalette::Dark)},
                     {2, palette.color(QPalette::Light)}};
        for (const auto& line : lines) {
            // Offsets 0, 1 and 2 put the two dark lines at distance − 2 and distance − 1 and the
            // light one at distance, each a diagonal cutting off the corner.
            const int d = distance + line.offset - 2;
            if (d < 0 || d >= size)
                continue;
            painter.setPen(line.color);
            painter.drawLine(right - d, bottom, right, bottom - d);
        }
    }
}

} // namespace common
