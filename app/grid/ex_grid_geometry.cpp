// Where everything is: areas, column/row/cell rectangles, hit tests, the visible origin
// and size, scroll ranges and repaint requests. Nothing is cached but VisOrigin/VisSize.
#include "app/grid/ex_grid.h"

#include <algorithm>

namespace {

// Both rectangles' extent, where UnionRect would drop an empty one (a column of no width
// still fixes where a range of columns starts or ends).
TRect Extent(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

} // namespace

// Right and Bottom are left + width and top + height; before the window exists the widget's own
// size is used.
TRect TCustomGridView::GetClientRect() const
{
    if (HandleAllocated()) {
        const QRect r = viewport()->rect();
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return {0, 0, width(), height()};
}

int TCustomGridView::GetHeaderHeight() const { return header_->GetHeight(); }

TRect TCustomGridView::GetHeaderRect() const
{
    TRect r = GetClientRect();
    // A hidden header has zero height, so the grid area then starts at the client top.
    r.Bottom = r.Top + (showHeader_ ? GetHeaderHeight() : 0);
    return r;
}

TRect TCustomGridView::GetGridRect() const
{
    TRect r = GetClientRect();
    r.Top = GetHeaderRect().Bottom;
    return r;
}

TRect TCustomGridView::GetFixedRect() const
{
    TRect r = GetGridRect();
    // The fixed area is as wide as the first fixed_->Count() columns; with none,
    // GetColumnsWidth(0, -1) gives 0.
    r.Right = r.Left + GetColumnsWidth(0, fixed_->Count() - 1);
    return r;
}

int TCustomGridView::GetFixedWidth() const { return GetFixedRect().Width(); }
int TCustomGridView::GetGridHeight() const { return GetGridRect().Height(); }

TPoint TCustomGridView::GetGridOrigin() const
{
    // Horizontal scrolling is in pixels and vertical in whole rows; e.g. vertical position 5 with
    // rows 20 high gives Y = -100.
    return {-horzScrollBar_->Position(), -vertScrollBar_->Position() * rows_->Height()};
}

int TCustomGridView::GetColumnsWidth(int col1, int col2) const
{
    const int first = std::max(col1, 0);
    // The range is clamped to existing columns; an empty range sums to 0.
    const int last = std::min(col2, columns_->Count() - 1);
    int sum = 0;
    for (int i = first; i <= last; ++i) sum += columns_->Columns(i)->Width();
    return sum;
}

TRect TCustomGridView::GetColumnLeftRight(int col) const
{
    TRect r;
    const int count = columns_->Count();
    // Out-of-range columns become zero-width edges: before column 0, or after the last column.
    if (count == 0) {
        r.Left = r.Right = GetGridRect().Left;
    } else if (col < 0) {
        r.Left = r.Right = GetColumnLeftRight(0).Left;
    } else if (col >= count) {
        r.Left = r.Right = GetColumnLeftRight(count - 1).Right;
    } else {
        r.Left = GetClientRect().Left + GetColumnsWidth(0, col - 1);
        // Fixed columns stay in place; the others move with the horizontal scroll.
        if (col >= fixed_->Count()) r.Left += GetGridOrigin().X;
        r.Right = r.Left + columns_->Columns(col)->Width();
    }
    return r;
}

TRect TCustomGridView::GetColumnRect(int col) const
{
    TRect r = GetColumnLeftRight(col);
    r.Top = GetRowTopBottom(0).Top;
    // The column spans all rows, including those scrolled out of view.
    r.Bottom = GetRowTopBottom(rows_->Count() - 1).Bottom;
    return r;
}

TRect TCustomGridView::GetColumnsRect(int col1, int col2) const
{
    return Extent(GetColumnRect(col1), GetColumnRect(col2));
}

int TCustomGridView::GetRowsHeight(int row1, int row2) const
{
    if (row2 < row1) return 0;
    // Wide enough for any count the rows allow.
    const long long h = (static_cast<long long>(row2) - row1 + 1) * rows_->Height();
    return int(std::clamp<long long>(h, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

TRect TCustomGridView::GetRowTopBottom(int row) const
{
    TRect r;
    // Row tops come from the row index alone, since every row has the same height.
    r.Top = GetGridRect().Top + GetRowsHeight(0, row - 1) + GetGridOrigin().Y;
    r.Bottom = r.Top + rows_->Height();
    return r;
}

TRect TCustomGridView::GetRowRect(int row) const
{
    TRect r = GetRowTopBottom(row);
    // Taking the smaller left covers the fixed columns when nothing is scrolled, and the
    // scrolled-away part when it is.
    r.Left = std::min(GetClientRect().Left, GetColumnLeftRight(fixed_->Count()).Left);
    r.Right = GetColumnLeftRight(columns_->Count() - 1).Right;
    return r;
}

TRect TCustomGridView::GetRowsRect(int row1, int row2) const
{
    return Extent(GetRowRect(row1), GetRowRect(row2));
}

TRect TCustomGridView::GetCellRect(const TGridCell& cell) const
{
    const TRect lr = GetColumnLeftRight(cell.Col);
    const TRect tb = GetRowTopBottom(cell.Row);
    return {lr.Left, tb.Top, lr.Right, tb.Bottom};
}

TRect TCustomGridView::GetCellsRect(const TGridCell& cell1, const TGridCell& cell2) const
{
    // An inverted range in either direction gives an empty rectangle.
    if (cell2.Col < cell1.Col || cell2.Row < cell1.Row) return {};
    return {GetColumnLeftRight(cell1.Col).Left, GetRowTopBottom(cell1.Row).Top,
            GetColumnLeftRight(cell2.Col).Right, GetRowTopBottom(cell2.Row).Bottom};
}

TRect TCustomGridView::GetEditRect(const TGridCell& cell)
{
    TRect r = GetCellRect(cell);
    // The check box and image take space on the left, grid lines on the right and bottom.
    if (IsCellHasCheck(cell)) r.Left += GetCheckIndent(cell).X + checkWidth_;
    if (IsCellHasImage(cell)) r.Left += GetCellImageIndent(cell).X + images_->Width();
    if (gridLines_) {
        if (gridStyle_.Contains(gsVertLine)) r.Right -= gridLineWidth_;
        if (gridStyle_.Contains(gsHorzLine)) r.Bottom -= gridLineWidth_;
    }
    // Keeps the width from going negative when the indents exceed the cell.
    r.Left = std::min(r.Left, r.Right);
    return r;
}

int TCustomGridView::GetFirstImageColumn() const
{
    // Fixed columns are skipped; -1 when no later column is visible.
    for (int i = fixed_->Count(); i < columns_->Count(); ++i)
        if (columns_->Columns(i)->Visible()) return i;
    return -1;
}

bool TCustomGridView::IsCellValidEx(const TGridCell& cell, bool checkPosition, bool checkVisible) const
{
    const bool colInRange = cell.Col >= 0 && cell.Col < columns_->Count();
    // checkVisible looks only at the column, so a row out of range passes when checkPosition is
    // false.
    if (checkPosition && !(colInRange && cell.Row >= 0 && cell.Row < rows_->Count())) return false;
    if (checkVisible) {
        if (!colInRange) return false;
        const TCustomGridColumn* column = columns_->Columns(cell.Col);
        if (!column->Visible() || column->Width() <= 0) return false;
    }
    return true;
}

bool TCustomGridView::IsCellVisible(const TGridCell& cell, bool partialOK) const
{
    TRect area = GetGridRect();
    // Cells under the fixed columns count as hidden, because the fixed columns are drawn over
    // them.
    if (fixed_->Count() > 0) area.Left = GetFixedRect().Right;
    const TRect r = GetCellRect(cell);
    TRect inter;
    if (!IntersectRect(inter, r, area)) return false;
    return partialOK || inter == r;
}

bool TCustomGridView::IsColumnVisible(int col) const
{
    TRect inter;
    return IntersectRect(inter, GetColumnRect(col), GetGridRect());
}

bool TCustomGridView::IsRowVisible(int row) const
{
    TRect inter;
    return IntersectRect(inter, GetRowRect(row), GetGridRect());
}

// ---- hit tests ----

int TCustomGridView::GetColumnAt(int x, int) const
{
    int left = GetClientRect().Left;
    const int count = columns_->Count();
    const int fixedCount = std::min(fixed_->Count(), count);
    // Fixed columns are tested at their unscrolled places first, so they win over scrolled columns
    // under them; zero-width columns are never hit.
    for (int i = 0; i < fixedCount; ++i) {
        const int w = columns_->Columns(i)->Width();
        if (w > 0 && x >= left && x < left + w) return i;
        left += w;
    }
    left += GetGridOrigin().X;
    for (int i = fixedCount; i < count; ++i) {
        const int w = columns_->Columns(i)->Width();
        if (w > 0 && x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

int TCustomGridView::GetRowAt(int, int y) const
{
    // 64-bit so extreme coordinates cannot overflow; e.g. y 150, grid top 20, origin Y -100 and
    // rows 20 high give d 230, row 11.
    const long long d = static_cast<long long>(y) - GetGridRect().Top - GetGridOrigin().Y;
    if (d < 0 || rows_->Height() <= 0) return -1;
    const long long r = d / rows_->Height();
    return r < rows_->Count() ? int(r) : -1;
}

TGridCell TCustomGridView::GetCellAt(int x, int y) const
{
    const int col = GetColumnAt(x, y);
    const int row = GetRowAt(x, y);
    if (col == -1 || row == -1) return {-1, -1};
    return {col, row};
}

namespace {

TGridHeaderSection* FindSection(TGridHeaderSections* sections, int columnIndex, int level)
{
    for (int i = 0; i < sections->Count(); ++i) {
        TGridHeaderSection* s = sections->Sections(i);
        const bool leaf = !s->HasSubSections();
        // Depth first, a parent before its children: the first section at or after columnIndex on
        // the given level, or any leaf when level is -1.
        if (s->ColumnIndex() >= columnIndex && ((level == -1 && leaf) || s->GetLevel() == level)) return s;
        if (s->SubSections())
            if (TGridHeaderSection* found = FindSection(s->SubSections(), columnIndex, level)) return found;
    }
    return nullptr;
}

TGridHeaderSection* FindSectionAt(TGridHeaderSections* sections, TPoint p)
{
    for (int i = 0; i < sections->Count(); ++i) {
        TGridHeaderSection* s = sections->Sections(i);
        // A visible parent that contains the point is returned before its subsections are
        // searched.
        if (s->GetVisible() && PtInRect(s->GetBoundsRect(), p)) return s;
        if (s->SubSections())
            if (TGridHeaderSection* found = FindSectionAt(s->SubSections(), p)) return found;
    }
    return nullptr;
}

} // namespace

TGridHeaderSection* TCustomGridView::GetHeaderSection(int columnIndex, int level) const
{
    return FindSection(header_->Sections(), columnIndex, level);
}

TGridHeaderSection* TCustomGridView::GetSectionAt(int x, int y) const
{
    return FindSectionAt(header_->Sections(), {x, y});
}

// ---- visible area and scrolling ----

void TCustomGridView::UpdateVisOriginSize()
{
    const int count = columns_->Count();
    if (count == 0) {
        visOrigin_.Col = 0;
        visSize_.Col = 0;
    } else {
        const TRect fixedRect = GetFixedRect();
        const TRect grid = GetGridRect();
        // x starts at the left edge of the first scrolling column; e.g. client left 0, fixed width
        // 50, scroll 120 and columns 100 wide: x goes -70, 30, then 130 >= 50, so the origin is
        // the second scrolling column.
        long long x = GetClientRect().Left + GetFixedWidth() - horzScrollBar_->Position();
        int i = fixed_->Count();
        // Stopping at count - 1 keeps the origin on an existing column.
        while (i < count - 1) {
            x += columns_->Columns(i)->Width();
            if (x >= fixedRect.Right) break;
            ++i;
        }
        visOrigin_.Col = i;
        // Adds columns until the last one counted reaches past the grid's right edge.
        while (i < count - 1 && x < grid.Right) {
            ++i;
            x += columns_->Columns(i)->Width();
        }
        visSize_.Col = i - visOrigin_.Col + 1;
    }
    const int height = rows_->Height();
    if (rows_->Count() <= 0 || height <= 0) {
        visOrigin_.Row = 0;
        visSize_.Row = 0;
    } else {
        visOrigin_.Row = vertScrollBar_->Position();
        const int gridHeight = GetGridHeight();
        // A partly shown last row counts; e.g. height 105 with rows 20 high gives 6, then limited
        // to the rows left.
        int n = gridHeight / height + (gridHeight % height > 0 ? 1 : 0);
        n = std::min(n, rows_->Count() - visOrigin_.Row);
        visSize_.Row = std::max(n, 0);
    }
}

void TCustomGridView::UpdateScrollBars()
{
    LockUpdate();
    // The lock is released on every exit path, without a repaint.
    struct Unlock {
        TCustomGridView* grid;
        ~Unlock() { grid->UnLockUpdate(false); }
    } unlock{this};
    auto vertical = [this] {
        vertScrollBar_->SetLineSize(rows_->Height());
        if (rows_->Count() == 0 || rows_->Height() < 1)
            vertScrollBar_->SetParams(0, 0, 0, 0);
        else
            vertScrollBar_->SetParams(0, rows_->Count() - 1, 1, GetGridHeight() / rows_->Height());
    };
    vertical();
    horzScrollBar_->SetLineSize(1);
    if (columns_->Count() == 0) {
        horzScrollBar_->SetParams(0, 0, 0, 0);
    } else {
        const int fixedWidth = GetFixedWidth();
        // The horizontal range is the scrolling columns' pixel width beyond the fixed part, and
        // the page is the grid width outside the fixed columns.
        horzScrollBar_->SetParams(0, GetColumnsWidth(0, columns_->Count() - 1) - fixedWidth, 8,
                                  GetGridRect().Width() - fixedWidth);
    }
    // Vertical parameters are set again after the horizontal bar, with the grid height as it is
    // then.
    vertical();
}

void TCustomGridView::UpdateScrollPos()
{
    // Both targets first: moving one bar recomputes VisOrigin from the other's old position.
    const int left = GetColumnsWidth(fixed_->Count(), visOrigin_.Col - 1);
    vertScrollBar_->SetPosition(visOrigin_.Row);
    horzScrollBar_->SetPosition(left);
}

void TCustomGridView::MakeCellVisible(const TGridCell& cell, bool partialOK)
{
    if (IsCellVisible(cell, partialOK)) return;
    const TRect g = GetGridRect();
    int dx = 0, dy = 0;
    // With row select only rows are scrolled into view.
    if (!rowSelect_) {
        const TRect c = GetColumnRect(cell.Col);
        const int l = g.Left + GetFixedWidth();
        if (c.Right > g.Right) dx = g.Right - c.Right;
        if (c.Left < l) dx = l - c.Left;
        // A column wider than the scrolling area is aligned to its left edge, overriding the
        // earlier choices.
        if (c.Width() > g.Right - l) dx = l - c.Left;
    }
    const int height = rows_->Height();
    if (height > 0) {
        const TRect r = GetRowRect(cell.Row);
        if (r.Bottom > g.Bottom) dy = g.Bottom - r.Bottom;
        if (r.Top < g.Top) dy = g.Top - r.Top;
        if (r.Height() > g.Height()) dy = g.Top - r.Top;
        const int rest = dy % height;
        dy /= height;
        // Rounds a partial row down a row further; e.g. dy -30 with rows 20 high gives rest -10,
        // dy -1, then -2, so the position rises by 2 and the row's bottom shows.
        if (visSize_.Row > 1 && rest != 0) --dy;
    }
    vertScrollBar_->SetPosition(vertScrollBar_->Position() - dy);
    horzScrollBar_->SetPosition(horzScrollBar_->Position() - dx);
}

// ---- repaint requests ----

void TCustomGridView::InvalidateWindowRect(const TRect& rect)
{
    viewport()->update(ToQRect(rect));
}

void TCustomGridView::InvalidateRect(const TRect& rect)
{
    // Requests made while locked, before the window exists or while hidden are dropped, not
    // queued; UnLockUpdate(true) repaints everything instead.
    if (updateLock_ == 0 && HandleAllocated() && isVisible()) InvalidateWindowRect(rect);
}

namespace {

template <typename F>
void InvalidateClipped(TCustomGridView& grid, const TRect& r, F invalidate)
{
    TRect inter;
    // Clipped to the grid area, so the header is never repainted this way; no overlap means no
    // request.
    if (IntersectRect(inter, r, grid.GetGridRect())) invalidate(inter);
}

} // namespace

void TCustomGridView::InvalidateCell(const TGridCell& cell)
{
    InvalidateClipped(*this, GetCellRect(cell), [this](const TRect& r) { InvalidateRect(r); });
}

void TCustomGridView::InvalidateCheck(const TGridCell& cell)
{
    InvalidateClipped(*this, GetCheckRect(cell), [this](const TRect& r) { InvalidateRect(r); });
}

void TCustomGridView::InvalidateColumn(int col)
{
    InvalidateClipped(*this, GetColumnRect(col), [this](const TRect& r) { InvalidateRect(r); });
}

void TCustomGridView::InvalidateColumns(int col1, int col2)
{
    InvalidateClipped(*this, GetColumnsRect(col1, col2), [this](const TRect& r) { InvalidateRect(r); });
}

void TCustomGridView::InvalidateRow(int row)
{
    InvalidateClipped(*this, GetRowRect(row), [this](const TRect& r) { InvalidateRect(r); });
}

void TCustomGridView::InvalidateRows(int row1, int row2)
{
    InvalidateClipped(*this, GetRowsRect(row1, row2), [this](const TRect& r) { InvalidateRect(r); });
}

// Not clipped, unlike the cell, row and column requests.
void TCustomGridView::InvalidateFixed() { InvalidateRect(GetFixedRect()); }

void TCustomGridView::InvalidateGrid()
{
    // The in-place editor is repainted along with the grid area.
    InvalidateEdit();
    InvalidateRect(GetGridRect());
}

void TCustomGridView::InvalidateHeader()
{
    if (showHeader_) InvalidateRect(GetHeaderRect());
}

void TCustomGridView::InvalidateSection(TGridHeaderSection* section)
{
    if (showHeader_ && section) InvalidateRect(section->GetBoundsRect());
}

void TCustomGridView::InvalidateSection(int columnIndex, int level)
{
    InvalidateSection(GetHeaderSection(columnIndex, level));
}

void TCustomGridView::Invalidate()
{
    if (updateLock_ == 0 && HandleAllocated() && isVisible()) InvalidateWindowRect(GetClientRect());
}

void TCustomGridView::UnLockUpdate(bool redraw)
{
    // Extra unlock calls at zero are ignored.
    if (updateLock_ == 0) return;
    --updateLock_;
    // Repaints only when the last lock is released.
    if (redraw && updateLock_ == 0) Invalidate();
}
