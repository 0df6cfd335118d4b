/*
 * Declares the grid-backed data source and its column type, which keeps a link to the grid column
 * it was made from.
 */
#pragma once
// The report's data source over a grid.
#include "app/grid/ex_grid.h"
#include "app/grid/vx_report.h"

class TvxGVColumn : public TvxColumn {
public:
    TvxGVColumn(TCustomGridColumn* column, const QString& caption, int width)
        : TvxColumn(caption, width), Column(column) {}
    // Links back to the grid column, so cells are addressed by the grid's own column index.
    TCustomGridColumn* Column;
};

class TvxGVDataSet : public TvxDataSet {
    Q_OBJECT
public:
    using TvxDataSet::TvxDataSet;

    TCustomGridView* GridView() const { return grid_; }
    void SetGridView(TCustomGridView* grid) { grid_ = grid; }
    bool UseHeaderTitles = false;

    TGridTextEvent OnGetColumnCell;
    TGridDrawCellEvent OnDrawCell;

    void DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column) override;
    bool Eof() override;
    void First() override { row_ = 0; }
    QString GetColumnCell(int columnIndex, TvxColumn* column) override;
    void InitColumns(TvxColumns& columns) override;
    void Next() override;
    int RecordCount() override;

private:
    QPointer<TCustomGridView> grid_;
    // Zero-based row of the current record; First resets it to 0.
    int row_ = 0;
};
