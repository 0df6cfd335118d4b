/*
 * Presents the rows of a grid view as report records, with row_ as a zero-based cursor and grid_ a
 * guarded pointer, so a missing or destroyed grid reads as an empty set that is already at Eof.
 * Report columns come from the grid's visible columns. Cell text and cell drawing each pass
 * through an optional event, so the owner can change the text or the drawing.
 */
#include "app/grid/vx_gridview.h"

bool TvxGVDataSet::Eof() { return !grid_ || row_ >= grid_->Rows()->Count(); }

void TvxGVDataSet::Next()
{
    // Stops at the row count, so calling Next at Eof leaves the cursor there.
    if (grid_ && row_ < grid_->Rows()->Count()) ++row_;
}

int TvxGVDataSet::RecordCount() { return grid_ ? grid_->Rows()->Count() : 0; }

void TvxGVDataSet::InitColumns(TvxColumns& columns)
{
    if (!grid_) return;
    for (int i = 0; i < grid_->Columns()->Count(); ++i) {
        TCustomGridColumn* column = grid_->Columns()->Columns(i);
        if (!column->Visible()) continue;
        auto c = std::make_unique<TvxGVColumn>(column, column->Caption(), column->Width());
        c->TitleAlignment = column->Alignment();
        if (UseHeaderTitles)
            if (TGridHeaderSection* title = column->GetTitle()) {
                c->TitleAlignment = title->Alignment();
                c->Caption = title->Caption();
            }
        columns.push_back(std::move(c));
    }
}

QString TvxGVDataSet::GetColumnCell(int columnIndex, TvxColumn* column)
{
    auto* gv = dynamic_cast<TvxGVColumn*>(column);
    if (!grid_ || Eof() || !gv) return TvxDataSet::GetColumnCell(columnIndex, column);
    // Addresses the cell by the grid column's own Index rather than columnIndex, because
    // InitColumns skips hidden columns and the two indexes can differ.
    const TGridCell cell = GridCell(gv->Column->Index(), row_);
    QString text = grid_->Cells(cell.Col, cell.Row);
    if (OnGetColumnCell) OnGetColumnCell(grid_, cell, text);
    return text;
}

void TvxGVDataSet::DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column)
{
    TvxDataSet::DrawColumnCell(rect, columnIndex, defaultDrawing, column);
    auto* gv = dynamic_cast<TvxGVColumn*>(column);
    if (!gv || !OnDrawCell || !grid_) return;
    TRect r = rect;
    OnDrawCell(grid_, GridCell(gv->Column->Index(), row_), r, defaultDrawing);
}
