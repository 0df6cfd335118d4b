#pragma once
// The grid as a table to assistive technology (screen readers): the interfaces Qt's
// accessibility asks for, registered once for the program, and the notices of what changes
// on screen. A painted grid has no items of its own, so the cells are made up on demand from
// the grid's columns, rows and cell texts.
#include "app/grid/ex_grid_types.h"

#include <QString>
#include <climits>
#include <vector>

class QAccessibleInterface;
class TCustomGridEdit;
class TCustomGridView;

namespace GridAccessible {

// Makes every grid of the program (and of a plug-in holding its own copy of the grid) answer
// as a table, and its in-place editor as an editable text; later calls do nothing. The
// registration is taken back when the copy unloads.
void InstallFactory();

// The interface of a grid's in-place editor: an editable text whose changes go through the
// editor's own checks.
QAccessibleInterface* EditInterface(TCustomGridEdit* edit);

// The grid columns a reader sees, in order: hidden columns are left out. Kept by the grid
// from one change of its columns to the next.
const std::vector<int>& ShownColumns(const TCustomGridView& grid);
// Where a grid column stands among the shown ones; -1 when hidden or out of range.
int ShownIndex(const std::vector<int>& shown, int col);

// The child index of a cell among the table's children (the header cells first, then the
// cells row by row); -1 for a cell the reader does not see.
int ChildIndex(const TCustomGridView& grid, const TGridCell& cell);

} // namespace GridAccessible

// What assistive technology has been told of one grid: where the cursor was and the texts the
// cells on screen showed when last painted, so that a cursor move or a changed value is
// announced once. Does nothing while no reader listens.
class TGridAccessibleWatch {
public:
    explicit TGridAccessibleWatch(TCustomGridView& grid);

    // The cursor cell or its selection has changed.
    void CursorMoved();
    // The grid took the focus: its current cell is announced after the grid itself.
    void FocusEntered();
    // The paint has just drawn this text in a cell. A text that differs from the one the cell
    // showed before is announced once the events in hand are done: as the cell's new name when
    // it is the cursor cell (the one a reader speaks), the others together as one data change
    // of the table, as Qt's own item views tell of changed values.
    void CellPainted(const TGridCell& cell, const QString& text);
    // Rows or columns came or went: the cells told of before are gone.
    void ModelChanged();

    // The grid columns a reader sees, as of the last change of the columns.
    const std::vector<int>& ShownColumns() const { return columns_; }

private:
    // One cell on screen: its text as last painted, or unknown before its first paint.
    struct Shown {
        QString text;
        bool known = false;
    };
    void ForgetShown();
    void AnnounceChanges();
    void DropChanges();

    TCustomGridView& grid_;
    TGridCell cursor_{-1, -1};
    bool selected_ = false;
    // The table's shape as last told: row count and shown grid columns.
    int rows_ = -1;
    std::vector<int> columns_;
    // The texts of the rows on screen, row by row and every grid column in a row, for the
    // first row on screen and the number of rows and columns they were laid out for; a scroll
    // or a resize starts them anew.
    std::vector<Shown> shown_;
    int shownTop_ = -1;
    int shownRows_ = 0;
    int shownCols_ = 0;
    // Changes painted but not yet announced: the cursor cell, when its text changed, and the
    // rows and grid columns of the others.
    TGridCell changedCursor_{-1, -1};
    int firstRow_ = INT_MAX, lastRow_ = -1, firstCol_ = INT_MAX, lastCol_ = -1;
    bool announceQueued_ = false;
};
