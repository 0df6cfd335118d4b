/*
 * Feeds a report from a grid view row by row: row_ walks the grid's rows, InitColumns makes a
 * report column for each visible grid column, and cell text and drawing map each report column
 * back to its grid column before calling the optional hooks. Without a grid view the set is empty.
 */
#include "app/grid/report/vx_gridview.h"

#include "app/grid/ex_grid_header.h"

int TvxGVDataSet::RecordCount() { return gridView_ ? gridView_->Rows()->Count() : 0; }

bool TvxGVDataSet::Eof() { return !gridView_ || row_ >= gridView_->Rows()->Count(); }

void TvxGVDataSet::Next()
{
    // Stops at Count, so calls after the end leave row_ unchanged.
    if (gridView_ && row_ < gridView_->Rows()->Count())
        ++row_;
}

void TvxGVDataSet::InitColumns(TvxColumns& columns)
{
    if (!gridView_)
        return;
    TGridColumns* gridColumns = gridView_->Columns();
    for (int i = 0; i < gridColumns->Count(); ++i) {
        TCustomGridColumn* gridColumn = gridColumns->Columns(i);
        if (!gridColumn->Visible())
            continue;
        // With UseHeaderTitles, a header section's caption and alignment replace the column's own
        // when the column has one.
        TGridHeaderSection* title = UseHeaderTitles ? gridColumn->GetTitle() : nullptr;
        auto column = std::make_unique<TvxGVColumn>(title ? title->Caption() : gridColumn->Caption(),
                                                    gridColumn->Width(), gridColumn);
        column->TitleAlignment = title ? title->Alignment() : gridColumn->Alignment();
        columns.Add(std::move(column));
    }
}

int TvxGVDataSet::gridColumnOf(TvxColumn* column) const
{
    auto* gvColumn = dynamic_cast<TvxGVColumn*>(column);
    // -1 for columns not made by InitColumns or without a grid column; callers then leave the grid
    // out.
    return gvColumn && gvColumn->Column ? gvColumn->Column->Index() : -1;
}

QString TvxGVDataSet::GetColumnCell(int columnIndex, TvxColumn* column)
{
    const int gridColumn = gridColumnOf(column);
    if (!gridView_ || Eof() || gridColumn < 0)
        return TvxDataSet::GetColumnCell(columnIndex, column);
    QString value = gridView_->Cells(gridColumn, row_);
    if (OnGetColumnCell)
        OnGetColumnCell(this, GridCell(gridColumn, row_), value);
    return value;
}

void TvxGVDataSet::DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column)
{
    TvxDataSet::DrawColumnCell(rect, columnIndex, defaultDrawing, column);
    const int gridColumn = gridColumnOf(column);
    if (gridColumn < 0 || !OnDrawCell)
        return;
    TRect cellRect = rect;
    OnDrawCell(this, GridCell(gridColumn, row_), cellRect, defaultDrawing);
}
