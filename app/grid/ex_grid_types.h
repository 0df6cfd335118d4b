#pragma once
// Value types shared by the grid control, its sub-objects and its users.
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>


// Half-open rectangle in client pixels: Right and Bottom lie outside.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
bool IsRectEmpty(const TRect& r);
bool PtInRect(const TRect& r, TPoint p);
// False and an empty rectangle when the two do not overlap.
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty operand is ignored.
TRect UnionRect(const TRect& a, const TRect& b);
// As the window system does it: only a side that b covers completely is cut.
TRect SubtractRect(const TRect& a, const TRect& b);
TRect OffsetRect(const TRect& r, int dx, int dy);
TRect InflateRect(const TRect& r, int dx, int dy);
class QRect;
QRect ToQRect(const TRect& r);

// Colours stay symbolic until drawn: a value with the top bit set names a system colour.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
// Plain colours are 0x00BBGGRR.
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor RGBColor(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
// A system colour becomes the plain colour the application's palette gives it.
TColor ColorToRGB(TColor color);
class QColor;
QColor ToQColor(TColor color);

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
// The horizontal part of a Qt alignment.
Qt::AlignmentFlag ToQtAlignment(TAlignment alignment);
// Sets r's left and right to a run of width placed in within as text of that alignment is:
// at its left or right edge, or centred (overhanging both sides alike when wider).
void AlignSpan(TRect& r, const TRect& within, int width, TAlignment alignment);
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

// Shift state of a key or mouse event.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;
// The modifier keys, and with buttons the mouse buttons held, of a Qt event.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// A cell address; -1 in either field is "no cell".
struct TGridCell {
    std::int32_t Col = 0;
    std::int32_t Row = 0;
};

inline TGridCell GridCell(int col, int row) { return {col, row}; }
inline bool IsCellEqual(const TGridCell& a, const TGridCell& b) { return a.Col == b.Col && a.Row == b.Row; }
inline bool IsCellEmpty(const TGridCell& c) { return c.Col == -1 || c.Row == -1; }
inline TGridCell OffsetCell(const TGridCell& c, int colOffset, int rowOffset) {
    return {c.Col + colOffset, c.Row + rowOffset};
}

enum TGridEditStyle : std::uint8_t { geSimple, geEllipsis, gePickList, geDataList, geUserDefine };
enum TGridCheckKind : std::uint8_t { gcNone, gcCheckBox, gcRadioButton, gcUserDefine };
enum TGridEditWordWrap : std::uint8_t { ewAuto, ewEnabled, ewDisabled };

// Small sets over enumerations of up to 32 members.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) bits_ |= bit(e);
    }
    constexpr bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
    constexpr TSet& Include(E e) { bits_ |= bit(e); return *this; }
    constexpr TSet& Exclude(E e) { bits_ &= ~bit(e); return *this; }
    constexpr bool operator==(const TSet&) const = default;
    constexpr bool Empty() const { return bits_ == 0; }

private:
    static constexpr std::uint32_t bit(E e) { return 1u << static_cast<unsigned>(e); }
    std::uint32_t bits_ = 0;
};

enum TGridStyle : std::uint8_t { gsHorzLine, gsVertLine, gsFullHorzLine, gsFullVertLine, gsListViewLike, gsDotLines };
using TGridStyles = TSet<TGridStyle>;
enum TGridCursorKey : std::uint8_t { gkArrows, gkTabs, gkReturn, gkMouse, gkMouseMove, gkMouseWheel };
using TGridCursorKeys = TSet<TGridCursorKey>;
enum TGridCursorOffset : std::uint8_t {
    goLeft, goRight, goUp, goDown, goPageUp, goPageDown, goHome, goEnd, goGridHome, goGridEnd,
    goSelect, goFirst, goNext, goPrev, goGridTop, goGridBottom
};
enum TGridCheckStyle : std::uint8_t { csFlat, cs3D, csWin95 };
enum TGridSortDirection : std::uint8_t { gsNone, gsAscending, gsDescending };
enum TGridPaintState : std::uint8_t { psPressed, psHot, psSorted, psFlat, psDontCare };
using TGridPaintStates = TSet<TGridPaintState>;

// Options of a text search: downwards, letter case, whole cell text.
enum TFindOption : std::uint8_t { frDown, frMatchCase, frWholeWord };
using TFindOptions = TSet<TFindOption>;

// The window scroll codes the scroll bars understand.
enum TScrollCode : int {
    SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8
};

using TNotifyEvent = std::function<void(void* sender)>;

class QPainter;

// What a colour event may change: the brush and the font of the cell or section about to
// be drawn. Painter is null when the grid only measures.
struct TGridCanvas {
    QPainter* Painter = nullptr;
    TColor BrushColor = clWindow;
    QFont Font;
    TColor FontColor = clWindowText;
};
