#pragma once
// The classic (unthemed) look of standard window parts: 3-D edges, frame controls and
// black pattern runs, drawn with QPainter in the colours of the palette.
#include <QPalette>
#include <QRect>

class QPainter;

namespace common {

// Edge kinds (combinable: one outer, one inner).
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;

// Sides and options of an edge.
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr unsigned BF_MIDDLE = 0x0800;
inline constexpr unsigned BF_ADJUST = 0x2000;
inline constexpr unsigned BF_FLAT = 0x4000;
inline constexpr unsigned BF_MONO = 0x8000;

// The palette to draw with: the painted widget's, else the application's.
QPalette paletteOf(const QPainter& painter);

// Draws the asked edges on the asked sides of rect; with BF_ADJUST rect shrinks by the
// edges drawn. Left and top lines go first, so the right and bottom ones own the corners.
void DrawEdge(QPainter& painter, QRect& rect, unsigned edge, unsigned flags);

// A black run of pixels, as a BLACKNESS pattern blit.
void PatBltBlack(QPainter& painter, int x, int y, int width, int height);

// The down arrow of a combo button, black runs of 7, 5, 3 and 1 pixels from (x, y) down.
void DrawDownArrow(QPainter& painter, int x, int y);

// The classic scroll-bar parts of the system's frame controls.
void DrawComboBoxFrameControl(QPainter& painter, const QRect& rect, bool pushed);
void DrawSizeGripFrameControl(QPainter& painter, const QRect& rect);

} // namespace common
