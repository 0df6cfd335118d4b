// The notices that let a screen reader follow a grid: the cursor moving, the focus coming to
// the grid, a shown value changing and rows or columns coming or going. All of it is skipped
// while no reader listens (Qt's accessibility is inactive).
#include "app/grid/ex_grid.h"

#include <QAccessible>
#include <QMetaObject>
#include <algorithm>

namespace {

using GridAccessible::ChildIndex;

void Notify(TCustomGridView& grid, QAccessible::Event type, int child)
{
    QAccessibleEvent event(&grid, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

std::vector<int> VisibleColumns(const TCustomGridView& grid)
{
    std::vector<int> shown;
    const TGridColumns& columns = *grid.Columns();
    for (int c = 0; c < columns.Count(); ++c)
        if (columns.Columns(c)->Visible()) shown.push_back(c);
    return shown;
}

} // namespace

TGridAccessibleWatch::TGridAccessibleWatch(TCustomGridView& grid) : grid_(grid) { GridAccessible::InstallFactory(); }

// The cell that lost the selection, the one that has it now and, when the grid has the
// focus, the focus on it: what Qt's own item views tell of a current-item change.
void TGridAccessibleWatch::CursorMoved()
{
    const TGridCell old = cursor_;
    const bool wasSelected = selected_;
    cursor_ = grid_.CellFocused();
    selected_ = grid_.CellSelected();
    if (!QAccessible::isActive()) return;
    const int before = wasSelected ? ChildIndex(grid_, old) : -1;
    const int now = ChildIndex(grid_, cursor_);
    if (before >= 0 && (before != now || !selected_)) Notify(grid_, QAccessible::SelectionRemove, before);
    if (now < 0) return;
    if (selected_) Notify(grid_, QAccessible::Selection, now);
    if (grid_.hasFocus()) Notify(grid_, QAccessible::Focus, now);
}

// Qt tells of the grid's own focus after its focus-in handler; the cell follows it.
void TGridAccessibleWatch::FocusEntered()
{
    if (!QAccessible::isActive()) return;
    QMetaObject::invokeMethod(
        &grid_,
        [this] {
            const int now = ChildIndex(grid_, grid_.CellFocused());
            if (now >= 0 && grid_.hasFocus() && QAccessible::isActive()) Notify(grid_, QAccessible::Focus, now);
        },
        Qt::QueuedConnection);
}

// Called for every cell painted, so it stays a comparison of two texts; the paint's text is
// shared, not copied. Cells that came into view are only noted.
void TGridAccessibleWatch::CellPainted(const TGridCell& cell, const QString& text)
{
    if (!QAccessible::isActive()) {
        // What was noted while a reader listened may be stale when the next one comes.
        if (shownTop_ >= 0) ForgetShown();
        return;
    }
    const TGridCell origin = grid_.VisOrigin();
    const int rows = grid_.VisSize().Row;
    const int cols = grid_.Columns()->Count();
    if (origin.Row != shownTop_ || rows != shownRows_ || cols != shownCols_) {
        ForgetShown();
        shownTop_ = origin.Row;
        shownRows_ = rows;
        shownCols_ = cols;
        shown_.resize(size_t(rows) * size_t(cols));
    }
    const int row = cell.Row - shownTop_;
    if (row < 0 || row >= shownRows_ || cell.Col < 0 || cell.Col >= shownCols_) return;
    Shown& shown = shown_[size_t(row) * size_t(shownCols_) + size_t(cell.Col)];
    const bool changed = shown.known && shown.text != text;
    shown.text = text;
    shown.known = true;
    if (!changed) return;
    if (IsCellEqual(cell, grid_.CellFocused())) {
        changedCursor_ = cell;
    } else {
        firstRow_ = std::min(firstRow_, cell.Row);
        lastRow_ = std::max(lastRow_, cell.Row);
        firstCol_ = std::min(firstCol_, cell.Col);
        lastCol_ = std::max(lastCol_, cell.Col);
    }
    if (announceQueued_) return;
    announceQueued_ = true;
    QMetaObject::invokeMethod(
        &grid_, [this] { TCustomGridView::Guarded([this] { AnnounceChanges(); }); }, Qt::QueuedConnection);
}

void TGridAccessibleWatch::AnnounceChanges()
{
    announceQueued_ = false;
    const TGridCell changedCursor = changedCursor_;
    const int firstRow = firstRow_, lastRow = lastRow_, firstCol = firstCol_, lastCol = lastCol_;
    DropChanges();
    if (!QAccessible::isActive()) return;
    const int cursorChild = ChildIndex(grid_, changedCursor);
    if (cursorChild >= 0) Notify(grid_, QAccessible::NameChanged, cursorChild);
    if (lastRow < 0) return;
    // The shown columns run in the grid's order: the range's ends are its shown ends.
    const auto first = std::lower_bound(columns_.begin(), columns_.end(), firstCol);
    const auto last = std::upper_bound(columns_.begin(), columns_.end(), lastCol);
    if (first >= last) return;
    QAccessibleTableModelChangeEvent event(&grid_, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(firstRow);
    event.setLastRow(lastRow);
    event.setFirstColumn(int(first - columns_.begin()));
    event.setLastColumn(int(last - columns_.begin()) - 1);
    QAccessible::updateAccessibility(&event);
}

void TGridAccessibleWatch::ForgetShown()
{
    shown_.clear();
    shownTop_ = -1;
    shownRows_ = shownCols_ = 0;
}

void TGridAccessibleWatch::DropChanges()
{
    changedCursor_ = GridCell(-1, -1);
    firstRow_ = firstCol_ = INT_MAX;
    lastRow_ = lastCol_ = -1;
}

void TGridAccessibleWatch::ModelChanged()
{
    if (!grid_.Columns()) return;
    std::vector<int> columns = VisibleColumns(grid_);
    // The grid makes its rows after its columns: a column change may come before there are rows.
    const int rows = grid_.Rows() ? grid_.Rows()->Count() : -1;
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = std::move(columns);
    ForgetShown();
    DropChanges();
    if (rows < 0) return;
    cursor_ = grid_.CellFocused();
    selected_ = grid_.CellSelected();
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent event(&grid_, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
