#pragma once
// The grid as a table to assistive technology (screen readers): the interfaces Qt's
// accessibility asks for, registered once for the program, and the notices of what changes
// on screen. A painted grid has no items of its own, so the cells are made up on demand from
// the grid's columns, rows and cell texts.
#include "app/grid/ex_grid_types.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

class TCustomGridView;

namespace GridAccessible {

// Makes every grid of the program (and of a plug-in holding its own copy of the grid) answer
// as a table; later calls do nothing. The registration is taken back when the copy unloads.
void InstallFactory();

// The grid columns a reader sees, in order: hidden columns are left out.
std::vector<int> ShownColumns(const TCustomGridView& grid);
// Where a grid column stands among the shown ones; -1 when hidden or out of range.
int ShownIndex(const std::vector<int>& shown, int col);

// The child index of a cell among the table's children (the header cells first, then the
// cells row by row); -1 for a cell the reader does not see.
int ChildIndex(const TCustomGridView& grid, const TGridCell& cell);

} // namespace GridAccessible

// What assistive technology has been told of one grid: where the cursor was and the texts the
// cells on screen showed, so that a cursor move or a changed value is announced once. Does
// nothing while no reader listens.
class TGridAccessibleWatch {
public:
    explicit TGridAccessibleWatch(TCustomGridView& grid);

    // The cursor cell or its selection has changed.
    void CursorMoved();
    // The grid took the focus: its current cell is announced after the grid itself.
    void FocusEntered();
    // Part of the grid is to be painted anew: the shown texts are compared once the events
    // in hand are done, so that a burst of repaint requests costs one comparison.
    void RepaintRequested();
    // Rows or columns came or went: the cells told of before are gone.
    void ModelChanged();

private:
    void CompareShown();

    TCustomGridView& grid_;
    TGridCell cursor_{-1, -1};
    bool selected_ = false;
    bool compareQueued_ = false;
    // The table's shape as last told: row count and shown grid columns.
    int rows_ = -1;
    std::vector<int> columns_;
    // Shown text by (row, grid column) of the cells on screen at the last comparison.
    std::map<std::pair<int, int>, QString> shown_;
};
