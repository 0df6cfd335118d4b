// The per-cell questions behind painting, geometry and editing: each computes the default
// from the grid's and the column's properties and then lets the owner's event change it.
#include "app/grid/ex_grid.h"
#include "platform/theme_services.h"

#include <algorithm>

// Data cells start from the window colour and font, while columns below Fixed()->Count() start
// from the fixed band's. Later steps overwrite earlier ones, so the order is the priority:
// even-row shading, then the cursor-row tint, then the selection colours for data cells, and last
// OnGetCellColors, which may replace any of it.
void TCustomGridView::GetCellColors(const TGridCell& cell, TGridCanvas& canvas)
{
    const bool themes = platform::themesEnabled();
    const bool inCursorRow = cell.Row == cellFocused_.Row;
    // The cursor row is tinted, but not the cursor cell while it is being edited, so the editor's
    // cell keeps its plain colours.
    const bool rowHighlighted = HighlightFocusRow() && inCursorRow &&
                                !(IsCellEqual(cell, cellFocused_) && Editing());
    if (cell.Col < Fixed()->Count()) {
        canvas.BrushColor = Fixed()->Color();
        canvas.Font = Fixed()->Font();
        canvas.FontColor = clWindowText;
        // In the fixed band, both the shading and the row tint apply only when
        // Fixed()->GridColor() is set.
        if (Fixed()->GridColor() && themes && HighlightEvenRows() && IsEvenRow(cell))
            canvas.BrushColor = GetLightenColor(canvas.BrushColor, -4);
        if (Fixed()->GridColor() && rowHighlighted)
            canvas.BrushColor = themes ? GetLightenColor(clBtnFace, 4) : clBtnFace;
        if (GrayReadOnly() && IsCellReadOnly(cell)) canvas.FontColor = clGrayText;
    } else {
        canvas.BrushColor = Color();
        canvas.Font = Font();
        canvas.FontColor = clWindowText;
        if (!isEnabled() || (GrayReadOnly() && IsCellReadOnly(cell))) canvas.FontColor = clGrayText;
        // A selected cursor cell takes the highlight pair while the grid has focus. Without focus
        // it shows the button face unless HideSelection(), in which case it keeps the colours set
        // above. Either way it skips the shading and the row tint.
        if (isEnabled() && IsFocusAllowed() && IsCellHighlighted(cell)) {
            if (hasFocus()) {
                canvas.BrushColor = clHighlight;
                canvas.FontColor = clHighlightText;
            } else if (!HideSelection()) {
                canvas.BrushColor = clBtnFace;
                canvas.FontColor = clWindowText;
            }
        } else {
            if (themes && HighlightEvenRows() && IsEvenRow(cell))
                canvas.BrushColor = GetLightenColor(canvas.BrushColor, -4);
            if (rowHighlighted) canvas.BrushColor = themes ? GetLightenColor(clBtnFace, 4) : clBtnFace;
        }
    }
    if (OnGetCellColors) OnGetCellColors(this, cell, canvas);
}

// True for an odd row number: row 3 gives 3 % 2 = 1 and row 4 gives 0. A negative row such as -1
// also gives a nonzero remainder.
bool TCustomGridView::IsEvenRow(const TGridCell& cell) const { return (cell.Row % 2) != 0; }

// With RowSelect(), every data cell in the cursor row counts as focused; fixed columns never do.
bool TCustomGridView::IsCellFocused(const TGridCell& cell) const
{
    return cell.Row == cellFocused_.Row && (cell.Col == cellFocused_.Col || RowSelect()) &&
           cell.Col >= Fixed()->Count();
}

bool TCustomGridView::IsCellHighlighted(const TGridCell& cell) const
{
    return cellSelected_ && IsCellFocused(cell);
}

// Only the owner supplies text, so with no OnGetCellText handler every cell is empty.
QString TCustomGridView::GetCellText(const TGridCell& cell)
{
    QString value;
    if (OnGetCellText) OnGetCellText(this, cell, value);
    return value;
}

TPoint TCustomGridView::GetCellTextIndent(const TGridCell& cell)
{
    TPoint indent{TextLeftIndent(), TextTopIndent()};
    // A cell with a check box or image gets a left indent of 2 instead of TextLeftIndent(). It
    // also moves one pixel down under a raised (not flat) fixed band, as the check and image
    // indents do.
    if (IsCellHasCheck(cell) || IsCellHasImage(cell)) {
        indent.X = 2;
        if (Fixed()->Count() > 0 && !Fixed()->Flat()) ++indent.Y;
    }
    if (OnGetCellTextIndent) OnGetCellTextIndent(this, cell, indent);
    return indent;
}

int TCustomGridView::GetCellImage(const TGridCell& cell, int& overlayIndex)
{
    overlayIndex = -1;
    if (!Images()) return -1;
    // Only the first image column gets ImageIndexDef() by default. Both events may run and the Ex
    // one runs last, so its index wins. Without Images(), neither event is asked and the result is
    // -1.
    int index = cell.Col == GetFirstImageColumn() ? ImageIndexDef() : -1;
    if (OnGetCellImage) OnGetCellImage(this, cell, index);
    if (OnGetCellImageEx) OnGetCellImageEx(this, cell, index, overlayIndex);
    return index;
}

bool TCustomGridView::IsCellHasImage(const TGridCell& cell)
{
    if (!IsCellValid(cell) || !Images()) return false;
    int overlay = -1;
    return GetCellImage(cell, overlay) != -1;
}

TPoint TCustomGridView::GetCellImageIndent(const TGridCell& cell)
{
    TPoint indent{ImageLeftIndent(), ImageTopIndent()};
    if (Fixed()->Count() > 0 && !Fixed()->Flat()) ++indent.Y;
    if (OnGetCellImageIndent) OnGetCellImageIndent(this, cell, indent);
    return indent;
}

TRect TCustomGridView::GetCellImageRect(const TGridCell& cell)
{
    if (!IsCellHasImage(cell)) return {};
    const TRect r = GetCellRect(cell);
    int left = r.Left;
    if (IsCellHasCheck(cell)) left += GetCheckIndent(cell).X + CheckWidth();
    const TPoint indent = GetCellImageIndent(cell);
    left += indent.X;
    // The image starts after the check box and is cut at the cell's right edge. For example, cell
    // left 10, check indent 2, CheckWidth 13, image indent 3 and image width 16 give left 28 and
    // right min(44, cell right).
    return {left, r.Top + indent.Y, std::min(left + Images()->Width(), r.Right), r.Top + Images()->Height()};
}

TGridCheckKind TCustomGridView::GetCheckKind(const TGridCell& cell)
{
    // Without CheckBoxes(), or for a column index outside the columns, the kind is gcNone, which
    // IsCellHasCheck reads as no check box.
    if (!CheckBoxes() || cell.Col < 0 || cell.Col >= Columns()->Count()) return gcNone;
    TGridCheckKind kind = Columns()->Columns(cell.Col)->CheckKind();
    if (OnGetCheckKind) OnGetCheckKind(this, cell, kind);
    return kind;
}

TAlignment TCustomGridView::GetCheckAlignment(const TGridCell& cell)
{
    if (!CheckBoxes() || cell.Col < 0 || cell.Col >= Columns()->Count()) return taLeftJustify;
    TAlignment alignment = Columns()->Columns(cell.Col)->CheckAlignment();
    if (OnGetCheckAlignment) OnGetCheckAlignment(this, cell, alignment);
    return alignment;
}

bool TCustomGridView::IsCellHasCheck(const TGridCell& cell)
{
    return IsCellValid(cell) && CheckBoxes() && GetCheckKind(cell) != gcNone;
}

TPoint TCustomGridView::GetCheckIndent(const TGridCell& cell)
{
    TPoint indent{CheckLeftIndent(), CheckTopIndent()};
    if (Fixed()->Count() > 0 && !Fixed()->Flat()) ++indent.Y;
    if (GetCheckAlignment(cell) == taCenter && cell.Col >= 0 && cell.Col < Columns()->Count())
        indent.X = (Columns()->Columns(cell.Col)->Width() - CheckWidth()) / 2 - 1;
    if (OnGetCheckIndent) OnGetCheckIndent(this, cell, indent);
    return indent;
}

TRect TCustomGridView::GetCheckRect(const TGridCell& cell)
{
    if (!IsCellHasCheck(cell)) return {};
    const TRect r = GetCellRect(cell);
    const TPoint indent = GetCheckIndent(cell);
    const int left = r.Left + indent.X;
    return {left, r.Top + indent.Y, std::min(left + CheckWidth(), r.Right), r.Top + CheckHeight()};
}

TCheckBoxState TCustomGridView::GetCheckStateEx(const TGridCell& cell, bool& checkEnabled)
{
    checkEnabled = true;
    TCheckBoxState state = cbUnchecked;
    // The Ex event, which can also disable the box, wins; the plain event is asked only when no Ex
    // handler is set. With neither, the box is unchecked and enabled.
    if (OnGetCheckStateEx) OnGetCheckStateEx(this, cell, state, checkEnabled);
    else if (OnGetCheckState) OnGetCheckState(this, cell, state);
    return state;
}

TCheckBoxState TCustomGridView::GetCheckState(const TGridCell& cell)
{
    bool enabled = true;
    return GetCheckStateEx(cell, enabled);
}

void TCustomGridView::GetCheckImage(const TGridCell& cell, QPixmap& checkImage)
{
    if (OnGetCheckImage) OnGetCheckImage(this, cell, checkImage);
}

TSize TCustomGridView::GetSortArrowSize()
{
    return platform::themesEnabled() ? TSize{13, 5} : TSize{8, 5};
}

TRect TCustomGridView::GetFocusRect()
{
    TGridCell reference = cellFocused_;
    TRect r;
    // With RowSelect(), the frame covers the cursor row from the first data column on, and the
    // check and image measured are that column's.
    if (RowSelect()) {
        reference = GridCell(Fixed()->Count(), cellFocused_.Row);
        r = GetRowRect(cellFocused_.Row);
        r.Left = GetColumnLeftRight(Fixed()->Count()).Left;
    } else {
        r = GetCellRect(cellFocused_);
    }
    // Unless ImageHighlight() is set, the frame starts after the reference cell's check box and
    // image. It is also kept from passing that column's right edge: a right edge of 100 and a
    // computed left of 110 give left 100.
    if (!ImageHighlight()) {
        if (IsCellHasCheck(reference)) r.Left += GetCheckIndent(reference).X + CheckWidth();
        if (IsCellHasImage(reference)) r.Left += GetCellImageIndent(reference).X + Images()->Width();
    }
    r.Left = std::min(r.Left, GetColumnLeftRight(reference.Col).Right);
    return r;
}
