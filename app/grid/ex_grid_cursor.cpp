// The cell cursor: where a move lands, how a new position is checked, announced and
// scrolled into view, and the focus it shows.
#include "app/grid/ex_grid.h"

#include "platform/theme_services.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

// Moves the grid's cell cursor and shows where it stands. SetCursor is the single path for a move:
// UpdateSelection clamps the requested cell into the grid and, through GetCursorCell with
// goSelect, onto a cell that takes the cursor. LeaveCursorCell then fires the changing event and
// closes the edit; it may alter the target or throw to refuse the move. After that, cellFocused_
// and cellSelected_ are stored between HideCursor and ShowCursor, and Change is announced. Moves
// that handlers ask for while the cursor is leaving wait in cursorRequest_ and are replayed
// afterwards. The focus helpers decide whether to repaint the focus rectangle or show the editor,
// whether the grid holds focus, and FindText searches cell texts row by row.
bool TCustomGridView::IsCellAcceptCursor(const TGridCell& cell)
{
    if (!IsCellValid(cell)) return false;
    // A cell takes the cursor only outside the fixed columns and in a column with TabStop. The
    // handler may overturn that answer either way, but it is never asked about an invalid cell.
    bool accept = cell.Col >= Fixed()->Count() && Columns()->Columns(cell.Col)->TabStop();
    if (OnCellAcceptCursor) OnCellAcceptCursor(this, cell, accept);
    return accept;
}

TGridCell TCustomGridView::GetCursorCell(const TGridCell& cell, TGridCursorOffset offset)
{
    // On an empty grid lastCol and lastRow are -1. The searches then find no acceptable cell and
    // the starting cell comes back.
    const int fixedCount = Fixed()->Count();
    const int lastCol = Columns()->Count() - 1;
    const int lastRow = Rows()->Count() - 1;
    auto accepts = [this](int col, int row) { return IsCellAcceptCursor(GridCell(col, row)); };
    // Searches a column range in one row, in the given direction.
    auto inRow = [&](int row, int from, int to, int step, TGridCell& found) {
        // The direction sets the bound test: with step 1 the loop walks up to `to`, with -1 it
        // walks down to it. A start already past `to` runs no iteration. `found` is written only
        // on success, so a failed search leaves the caller's value in place.
        for (int c = from; step > 0 ? c <= to : c >= to; c += step)
            if (accepts(c, row)) {
                found = GridCell(c, row);
                return true;
            }
        return false;
    };
    // Same as inRow, but the search runs down or up one column.
    auto inCol = [&](int col, int from, int to, int step, TGridCell& found) {
        for (int r = from; step > 0 ? r <= to : r >= to; r += step)
            if (accepts(col, r)) {
                found = GridCell(col, r);
                return true;
            }
        return false;
    };
    // Every directional case starts from `cell`, so a move that finds no acceptable cell leaves
    // the cursor where it stood.
    TGridCell found = cell;
    switch (offset) {
    // Clamping the start keeps the search out of the fixed columns. For example, with fixedCount 1
    // and Col 3 it tries columns 2 and then 1, and stops there.
    case goLeft: inRow(cell.Row, std::max(cell.Col - 1, fixedCount), fixedCount, -1, found); break;
    case goRight: inRow(cell.Row, std::min(cell.Col + 1, lastCol), lastCol, 1, found); break;
    case goUp: inCol(cell.Col, std::max(cell.Row - 1, 0), 0, -1, found); break;
    case goDown: inCol(cell.Col, std::min(cell.Row + 1, lastRow), lastRow, 1, found); break;
    case goPageUp: {
        // A page is one row less than VisSize().Row, and at least 1: with 10 it jumps 9 rows, with
        // 0 or 1 it jumps 1. If the landing row refuses, the search keeps going in the same
        // direction up to the edge; it does not come back towards the start.
        const int step = std::max(VisSize().Row - 1, 1);
        inCol(cell.Col, std::max(cell.Row - step, 0), 0, -1, found);
        break;
    }
    case goPageDown: {
        const int step = std::max(VisSize().Row - 1, 1);
        inCol(cell.Col, std::min(cell.Row + step, lastRow), lastRow, 1, found);
        break;
    }
    // Home and End take the first or last acceptable cell of the row, searching from the far edge
    // inward.
    case goHome: inRow(cell.Row, fixedCount, lastCol, 1, found); break;
    case goEnd: inRow(cell.Row, lastCol, fixedCount, -1, found); break;
    // This takes the topmost accepting cell of the leftmost column that has one. Only columns up
    // to the current one and rows up to the current one are looked at, so the current cell itself
    // is the last candidate.
    case goGridHome:
        for (int c = fixedCount; c <= cell.Col; ++c)
            if (inCol(c, 0, cell.Row, 1, found)) break;
        break;
    // This mirrors goGridHome from the bottom-right corner back towards the current cell.
    case goGridEnd:
        for (int c = lastCol; c >= cell.Col; --c)
            if (inCol(c, lastRow, cell.Row, -1, found)) break;
        break;
    // These search the same column from its top or bottom edge, never past the current row.
    case goGridTop: inCol(cell.Col, 0, cell.Row, 1, found); break;
    case goGridBottom: inCol(cell.Col, lastRow, cell.Row, -1, found); break;
    case goSelect: {
        // goSelect corrects a clamped cell that does not take the cursor. It searches back towards
        // the focused cell, first along the row and then along the column, and otherwise keeps the
        // cursor where it is. For example, with the focus in column 2 and a refused request in
        // column 6, columns 6, 5, 4, 3 and 2 of that row are tried.
        if (accepts(cell.Col, cell.Row)) return cell;
        TGridCell c;
        if (cell.Col < cellFocused_.Col) {
            if (inRow(cell.Row, std::max(cell.Col, fixedCount), cellFocused_.Col, 1, c)) return c;
        } else if (cell.Col > cellFocused_.Col) {
            if (inRow(cell.Row, std::min(cell.Col, lastCol), cellFocused_.Col, -1, c)) return c;
        }
        if (cell.Row < cellFocused_.Row) {
            if (inCol(cell.Col, std::max(cell.Row, 0), cellFocused_.Row, 1, c)) return c;
        } else if (cell.Row > cellFocused_.Row) {
            if (inCol(cell.Col, std::min(cell.Row, lastRow), cellFocused_.Row, -1, c)) return c;
        }
        return cellFocused_;
    }
    case goFirst:
        // This scans rows from the top for the first acceptable column. If there is none, the
        // focused cell is returned, not `cell`.
        for (int r = 0; r <= lastRow; ++r)
            if (inRow(r, fixedCount, lastCol, 1, found)) return found;
        return cellFocused_;
    case goNext: {
        // The search goes on after the cell in reading order and wraps to the start of each
        // following row. With RowSelect the rest of the current row is skipped. Running off the
        // last row returns cellFocused_.
        int row = cell.Row;
        int from = cell.Col + 1;
        if (RowSelect()) {
            ++row;
            from = fixedCount;
        }
        for (; row <= lastRow; ++row, from = fixedCount)
            if (inRow(row, std::max(from, fixedCount), lastCol, 1, found)) return found;
        return cellFocused_;
    }
    case goPrev: {
        int row = cell.Row;
        int from = cell.Col - 1;
        if (RowSelect()) {
            --row;
            from = lastCol;
        }
        for (; row >= 0; --row, from = lastCol)
            if (inRow(row, std::min(from, lastCol), fixedCount, -1, found)) return found;
        return cellFocused_;
    }
    }
    // Only the directional cases reach here; every other case returns on its own.
    return found;
}

void TCustomGridView::UpdateSelection(TGridCell& cell, bool& selected)
{
    // Selection survives only while both rows and columns exist, and AlwaysSelected forces it on.
    // On an empty grid the clamps below leave Col and Row at -1.
    selected = (selected || AlwaysSelected()) && Rows()->Count() > 0 && Columns()->Count() > 0;
    cell.Col = std::max(cell.Col, Fixed()->Count());
    cell.Col = std::max(cell.Col, 0);
    cell.Col = std::min(cell.Col, Columns()->Count() - 1);
    cell.Row = std::max(cell.Row, 0);
    cell.Row = std::min(cell.Row, Rows()->Count() - 1);
    cell = GetCursorCell(cell, goSelect);
}

void TCustomGridView::SetCursor(TGridCell cell, bool selected, bool visible)
{
    // The handlers of the changing event and of the stored edit run while the cursor still
    // stands on the cell it leaves. A move they ask for is made once this one is done: made at
    // once it would leave the same cell again, storing the same edit, without end.
    if (cursorLeaving_) {
        cursorRequest_ = TCursorRequest{cell, selected, visible};
        return;
    }
    // Clamping first means the comparison below is made against the final cell.
    UpdateSelection(cell, selected);
    // If nothing changes, no event fires; the cell is only scrolled into view when asked.
    if (IsCellEqual(cell, cellFocused_) && selected == cellSelected_) {
        if (visible) MakeCellVisible(cellFocused_, false);
        return;
    }
    // The changing handler may rewrite cell and selected, or throw to refuse the move; a throw
    // skips everything below.
    LeaveCursorCell(cell, selected);
    // Hiding before and showing after repaints both the old and the new focus areas, because
    // InvalidateFocus reads cellFocused_ at the moment it is called.
    if (!IsCellEqual(cell, cellFocused_)) {
        HideCursor();
        cellFocused_ = cell;
        cellSelected_ = selected;
        if (visible) MakeCellVisible(cellFocused_, false);
        ShowCursor();
    } else if (selected != cellSelected_) {
        if (Editing()) {
            ShowEdit();
        } else {
            HideCursor();
            cellSelected_ = selected;
            if (visible) MakeCellVisible(cellFocused_, false);
            ShowCursor();
        }
    }
    // Accessibility and Change hear of the move only after it is stored, so handlers read the new
    // position.
    accessibleWatch_.CursorMoved();
    Change(cellFocused_, cellSelected_);
    if (cursorRequest_) {
        // The request is cleared before the nested call, so it runs once. It passes through every
        // check again and may queue a move of its own.
        const TCursorRequest request = *std::exchange(cursorRequest_, std::nullopt);
        SetCursor(request.Cell, request.Selected, request.Visible);
    }
}

void TCustomGridView::LeaveCursorCell(TGridCell& cell, bool& selected)
{
    // The rollback restores cursorLeaving_ even when an exception escapes, and SetCursor queues
    // any call made in between. Tips are cancelled and editing ends only when the cell itself
    // changes, so a change of selection alone keeps the edit open.
    const QScopedValueRollback leaving(cursorLeaving_, true);
    try {
        Changing(cell, selected);
        if (!IsCellEqual(cell, cellFocused_)) {
            CancelCellTips();
            SetEditing(false);
        }
    } catch (...) {
        // A refused edit stops the move, and the moves asked for meanwhile with it.
        cursorRequest_.reset();
        // Rethrown so that SetCursor stops before storing the new cell.
        throw;
    }
}

void TCustomGridView::UpdateCursor()
{
    // A focus that is still valid and acceptable is reapplied without scrolling, which re-runs the
    // selection clamp. Otherwise the cell is clamped; if nothing nearer the focus takes the
    // cursor, the first acceptable cell of the grid is used and the move is scrolled into view.
    TGridCell cell = cellFocused_;
    bool selected = cellSelected_;
    if (IsCellValid(cell) && IsCellAcceptCursor(cell)) {
        SetCursor(cell, selected, false);
        return;
    }
    const TGridCell before = cell;
    UpdateSelection(cell, selected);
    if (IsCellEqual(cell, before)) cell = GetCursorCell(cell, goFirst);
    SetCursor(cell, cellSelected_, true);
}

void TCustomGridView::Changing(TGridCell& cell, bool& selected)
{
    if (OnChanging) OnChanging(this, cell, selected);
}

void TCustomGridView::Change(const TGridCell& cell, bool selected)
{
    if (OnChange) OnChange(this, cell, selected);
}

void TCustomGridView::CellClick(const TGridCell& cell, TShiftState shift, int x, int y)
{
    if (OnCellClick) OnCellClick(this, cell, shift, x, y);
}

void TCustomGridView::CheckClick(const TGridCell& cell)
{
    if (OnCheckClick) OnCheckClick(this, cell);
}

bool TCustomGridView::IsFocusAllowed() const
{
    // The focus rectangle shows only when selection is allowed and no editor covers the cell, with
    // RowSelect exempt from the editor rule. Otherwise ShowCursor and HideCursor show or hide the
    // editor instead.
    return AllowSelect() && (RowSelect() || !(Editing() || AlwaysEdit()));
}

void TCustomGridView::ShowCursor()
{
    if (IsFocusAllowed()) InvalidateFocus();
    else ShowEdit();
}

void TCustomGridView::HideCursor()
{
    if (IsFocusAllowed()) InvalidateFocus();
    else HideEdit();
}

// The focus rectangle is part of the paint pass; showing or hiding it is a repaint.
void TCustomGridView::ShowFocus()
{
    if (IsFocusAllowed()) InvalidateFocus();
}

void TCustomGridView::HideFocus()
{
    if (IsFocusAllowed()) InvalidateFocus();
}

void TCustomGridView::InvalidateFocus()
{
    // With RowSelect the row's first non-fixed cell is the reference. Its union with GetFocusRect
    // covers the whole area the focus may paint.
    const TGridCell reference = RowSelect() ? GridCell(Fixed()->Count(), cellFocused_.Row) : cellFocused_;
    TRect r = UnionRect(GetFocusRect(), GetCellRect(reference));
    if (HighlightFocusRow()) {
        r.Left = 0;
        r.Right = width();
    }
    InvalidateRect(r);
    // With themes on, the highlighted focus column's header strip is repainted as well.
    if (HighlightFocusCol() && ShowHeader() && platform::themesEnabled()) {
        TRect h = GetColumnRect(cellFocused_.Col);
        h.Top = 0;
        h.Bottom = GetHeaderHeight();
        InvalidateRect(h);
    }
}

// True when the grid, or any of its children such as its editor, is the focus widget of its window
// or of the application; each parent chain is walked to find out.
bool TCustomGridView::IsActiveControl() const
{
    // The window's own focus child is its active control also while another window is
    // active (the application's focus widget is then none or elsewhere).
    for (const QWidget* focus : {window()->focusWidget(), QApplication::focusWidget()})
        for (const QWidget* w = focus; w; w = w->parentWidget())
            if (w == this) return true;
    return false;
}

void TCustomGridView::UpdateFocus()
{
    if (IsActiveControl()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only a visible, enabled grid that accepts focus takes it. With AlwaysEdit the existing
    // editor is refreshed too.
    if (isVisible() && focusPolicy() != Qt::NoFocus && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        if (AlwaysEdit() && edit_) UpdateEdit(true);
    }
}

bool TCustomGridView::AcquireFocus()
{
    // A grid that cannot take focus reports success so that callers go on. Otherwise the result
    // says whether the focus actually arrived.
    if (focusPolicy() == Qt::NoFocus || !isEnabled() || !isVisible()) return true;
    UpdateFocus();
    return IsActiveControl();
}

// (-1, -1) stands for no click position.
void TCustomGridView::ResetClickPos() { clickPos_ = GridCell(-1, -1); }

bool TCustomGridView::FindText(const QString& text, const TGridCell& start, TFindOptions options, TGridCell& found)
{
    // The search never looks in the start row: it begins at the next row down, or the next row up
    // when frDown is off. Each row is scanned left to right, fixed columns included, skipping
    // zero-width columns. On failure `found` stays (-1, -1).
    found = GridCell(-1, -1);
    const bool down = options.Contains(frDown);
    const bool matchCase = options.Contains(frMatchCase);
    const bool wholeWord = options.Contains(frWholeWord);
    const QString upperText = text.toUpper();
    auto matches = [&](const QString& cell) {
        // An empty cell would be contained in any text, so empty cells never match.
        if (cell.isEmpty()) return false;
        // The cell's text is looked for inside the search text.
        if (wholeWord) return matchCase ? cell == text : cell.compare(text, Qt::CaseInsensitive) == 0;
        return matchCase ? text.contains(cell) : upperText.contains(cell.toUpper());
    };
    const int step = down ? 1 : -1;
    for (int row = start.Row + step; row >= 0 && row < Rows()->Count(); row += step)
        for (int col = 0; col < Columns()->Count(); ++col) {
            if (Columns()->Columns(col)->Width() == 0) continue;
            if (matches(Cells(col, row))) {
                found = GridCell(col, row);
                return true;
            }
        }
    return false;
}
