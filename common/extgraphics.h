#pragma once
// Small standard pieces of the user interface drawn on a painter: the dotted drag rectangle,
// tool-bar and scroll-button frames, combo-box and ellipsis buttons; and font measures.
// Rectangles are Qt rectangles (width() = right - left of the system's form).
#include "common/classicdraw.h"

#include <QFont>
#include <QRect>

class QPainter;
class QWidget;

namespace common {

// The dotted rectangle over a window's content; painting the same rectangle twice
// restores the window (it toggles a checkerboard inversion).
void PaintResizeRect(QWidget* window, const QRect& rect);
// The checkerboard inversion on a painter (a raster device: image or widget backing store).
void PaintResizeRectDC(QPainter& painter, const QRect& rect);

// Edge flags: BF_LEFT, BF_TOP, BF_RIGHT, BF_BOTTOM (classicdraw.h).
void PaintToolBarBtnFrame(QPainter& painter, const QRect& rect, bool pressed);
void PaintToolBarBtnFrameEx(QPainter& painter, const QRect& rect, bool pressed, unsigned edgeFlags);
void PaintScrollBtnFrame(QPainter& painter, const QRect& rect, bool pressed);
void PaintScrollBtnFrameEx(QPainter& painter, const QRect& rect, bool pressed, unsigned edgeFlags);

void PaintComboBoxBtn(QPainter& painter, const QRect& rect, bool pressed);
void PaintComboBoxBtn2(QPainter& painter, const QRect& rect, bool pressed);
void PaintComboBoxBtn3(QPainter& painter, const QRect& rect, bool pressed, bool hot);
void PaintEllipsisBtn(QPainter& painter, const QRect& rect, bool pressed);
void PaintEllipsisBtn3(QPainter& painter, const QRect& rect, bool pressed, bool hot);

// Pixel height of the font on the screen (ascent + descent).
int GetFontHeight(const QFont& font);
// Room for count digits: (width of "0" - overhang) * count + overhang + 4.
int GetFontWidth(const QFont& font, int count);

} // namespace common
