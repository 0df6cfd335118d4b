// The notices that let a screen reader follow a grid: the cursor moving, the focus coming to
// the grid, a shown value changing and rows or columns coming or going. All of it is skipped
// while no reader listens (Qt's accessibility is inactive).
#include "app/grid/ex_grid.h"

#include <QAccessible>
#include <QMetaObject>
#include <algorithm>
#include <climits>

namespace {

using GridAccessible::ChildIndex;

void Notify(TCustomGridView& grid, QAccessible::Event type, int child)
{
    QAccessibleEvent event(&grid, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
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

void TGridAccessibleWatch::RepaintRequested()
{
    if (compareQueued_ || !QAccessible::isActive()) return;
    compareQueued_ = true;
    QMetaObject::invokeMethod(
        &grid_,
        [this] {
            compareQueued_ = false;
            TCustomGridView::Guarded([this] { CompareShown(); });
        },
        Qt::QueuedConnection);
}

// Each cell on screen whose text differs from what it showed at the last comparison is
// announced as a name change (the text is the cell's name), then the whole changed range as
// a data change of the table. Cells that came into view are only noted.
void TGridAccessibleWatch::CompareShown()
{
    if (!QAccessible::isActive() || !grid_.isVisible()) {
        shown_.clear();
        return;
    }
    const TGridCell origin = grid_.VisOrigin();
    const TGridCell size = grid_.VisSize();
    const int fixedCount = grid_.Fixed()->Count();
    std::vector<int> columns;
    for (int col : GridAccessible::ShownColumns(grid_))
        if (col < fixedCount || (col >= origin.Col && col < origin.Col + size.Col)) columns.push_back(col);
    const int rowEnd = std::min(origin.Row + size.Row, grid_.Rows()->Count());

    std::map<std::pair<int, int>, QString> now;
    std::vector<TGridCell> changed;
    for (int row = origin.Row; row < rowEnd; ++row)
        for (int col : columns) {
            const auto key = std::make_pair(row, col);
            const QString text = grid_.GetCellText(GridCell(col, row));
            const auto old = shown_.find(key);
            if (old != shown_.end() && old->second != text) changed.push_back(GridCell(col, row));
            now.emplace(key, text);
        }
    shown_ = std::move(now);
    if (changed.empty()) return;

    const std::vector<int> shownColumns = GridAccessible::ShownColumns(grid_);
    int firstRow = INT_MAX, lastRow = -1, firstColumn = INT_MAX, lastColumn = -1;
    for (const TGridCell& cell : changed) {
        Notify(grid_, QAccessible::NameChanged, ChildIndex(grid_, cell));
        firstRow = std::min(firstRow, cell.Row);
        lastRow = std::max(lastRow, cell.Row);
        const int column = GridAccessible::ShownIndex(shownColumns, cell.Col);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }
    QAccessibleTableModelChangeEvent event(&grid_, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(firstRow);
    event.setLastRow(lastRow);
    event.setFirstColumn(firstColumn);
    event.setLastColumn(lastColumn);
    QAccessible::updateAccessibility(&event);
}

void TGridAccessibleWatch::ModelChanged()
{
    // The grid makes its rows after its columns: a column change may come before there are rows.
    if (!grid_.Rows() || !grid_.Columns()) return;
    const int rows = grid_.Rows()->Count();
    std::vector<int> columns = GridAccessible::ShownColumns(grid_);
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = std::move(columns);
    shown_.clear();
    cursor_ = grid_.CellFocused();
    selected_ = grid_.CellSelected();
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent event(&grid_, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
