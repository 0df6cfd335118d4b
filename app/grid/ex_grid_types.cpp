/*
 * Rectangle helpers over the half-open TRect, plus conversions from the grid's shift, alignment,
 * rectangle and colour values to Qt's. Any rectangle with no positive width or height counts as
 * empty, and intersection and union both rely on that test. A symbolic system colour is resolved
 * against the application palette only when it is turned into RGB or a QColor.
 */
#include "app/grid/ex_grid_types.h"

#include <algorithm>

// Zero or negative extent is empty, e.g. {5,0,5,10} has width 0.
bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool PtInRect(const TRect& r, TPoint p)
{
    // Right and Bottom are excluded: in {0,0,10,10} the point (9,9) is inside and (10,0) is not.
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
    dst = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
           std::min(a.Bottom, b.Bottom)};
    // Near edges take the max and far edges the min: {0,0,10,10} with {5,5,20,20} gives
    // {5,5,10,10}; rectangles that only touch, Right 10 against Left 10, give width 0 and so no
    // overlap.
    if (IsRectEmpty(dst)) {
        dst = {};
        return false;
    }
    return true;
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    if (IsRectEmpty(a)) return IsRectEmpty(b) ? TRect{} : b;
    if (IsRectEmpty(b)) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

TRect SubtractRect(const TRect& a, const TRect& b)
{
    TRect inter;
    // A side is cut only when b spans all of a's width or height from one edge: a={0,0,10,10},
    // b={0,0,10,4} gives {0,4,10,10}. A b inside a, over a corner, or as a band through the middle
    // leaves a as it was.
    if (!IntersectRect(inter, a, b)) return a;
    TRect r = a;
    const bool fullWidth = b.Left <= a.Left && b.Right >= a.Right;
    const bool fullHeight = b.Top <= a.Top && b.Bottom >= a.Bottom;
    if (fullWidth && fullHeight) return {};
    if (fullWidth) {
        if (b.Top <= a.Top) r.Top = b.Bottom;
        else if (b.Bottom >= a.Bottom) r.Bottom = b.Top;
    } else if (fullHeight) {
        if (b.Left <= a.Left) r.Left = b.Right;
        else if (b.Right >= a.Right) r.Right = b.Left;
    }
    return r;
}

void AlignSpan(TRect& r, const TRect& within, int width, TAlignment alignment)
{
    if (alignment == taRightJustify) {
        r.Right = within.Right;
        r.Left = within.Right - width;
    } else if (alignment == taCenter) {
        // Integer halving of the difference: width 11 in 0..5 gives Left 0-(6/2) = -3, Right 8;
        // width 3 in 0..10 gives Left 0-(-7/2) = 3, Right 6.
        r.Left = within.Left - (width - within.Width()) / 2;
        r.Right = r.Left + width;
    } else {
        r.Left = within.Left;
        r.Right = within.Left + width;
    }
}

TRect OffsetRect(const TRect& r, int dx, int dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TRect InflateRect(const TRect& r, int dx, int dy)
{
    return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Each modifier and button sets its own bit; ssDouble is never set here.
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

Qt::AlignmentFlag ToQtAlignment(TAlignment alignment)
{
    return alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TColor ColorToRGB(TColor color)
{
    // A plain colour keeps only its low 24 bits, 0x00BBGGRR.
    if ((color & clSystemColor) == 0) return color & 0xFFFFFF;
    const QPalette palette = QGuiApplication::palette();
    QColor c;
    // The low byte picks a palette role; indexes not listed, such as clBtnFace or clScrollBar, get
    // the button colour.
    switch (color & 0xFF) {
    case 5: c = palette.color(QPalette::Active, QPalette::Base); break;
    case 6: case 21: c = palette.color(QPalette::Active, QPalette::Shadow); break;
    case 8: c = palette.color(QPalette::Active, QPalette::Text); break;
    case 13: c = palette.color(QPalette::Active, QPalette::Highlight); break;
    case 14: c = palette.color(QPalette::Active, QPalette::HighlightedText); break;
    case 16: c = palette.color(QPalette::Active, QPalette::Dark); break;
    case 17: c = palette.color(QPalette::Disabled, QPalette::Text); break;
    case 18: c = palette.color(QPalette::Active, QPalette::ButtonText); break;
    case 20: c = palette.color(QPalette::Active, QPalette::Light); break;
    case 22: c = palette.color(QPalette::Active, QPalette::Midlight); break;
    case 23: c = palette.color(QPalette::Active, QPalette::ToolTipText); break;
    case 24: c = palette.color(QPalette::Active, QPalette::ToolTipBase); break;
    default: c = palette.color(QPalette::Active, QPalette::Button); break;
    }
    return RGBColor(c.red(), c.green(), c.blue());
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // Red sits in the lowest byte of TColor, so bytes are read back low to high as red, green,
    // blue.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}
