#pragma once
// TvxGVDataSet: the report's data source over a grid view, row by row in the grid's order.
#include "app/grid/ex_grid.h"
#include "app/grid/report/vx_report.h"

#include <QPointer>
#include <functional>

class TvxGVDataSet;

using TvxGVTextEvent = std::function<void(TvxGVDataSet* sender, const TGridCell& cell, QString& value)>;
using TvxGVDrawCellEvent =
    std::function<void(TvxGVDataSet* sender, const TGridCell& cell, TRect& rect, bool& defaultDrawing)>;

// A report column showing one grid column.
class TvxGVColumn : public TvxColumn {
public:
    TvxGVColumn(const QString& caption, int width, TCustomGridColumn* column)
        : TvxColumn(caption, width), Column(column) {}
    TCustomGridColumn* Column;
};

class TvxGVDataSet : public TvxDataSet {
public:
    explicit TvxGVDataSet(QObject* owner = nullptr) : TvxDataSet(owner) {}

    TCustomGridView* GridView() const { return gridView_; }
    // Forgotten by itself when the grid goes away.
    void SetGridView(TCustomGridView* value) { gridView_ = value; }
    bool UseHeaderTitles = false;

    TvxGVDrawCellEvent OnDrawCell;
    TvxGVTextEvent OnGetColumnCell;

    void DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column) override;
    bool Eof() override;
    void First() override { row_ = 0; }
    QString GetColumnCell(int columnIndex, TvxColumn* column) override;
    void InitColumns(TvxColumns& columns) override;
    void Next() override;
    int RecordCount() override;

private:
    int gridColumnOf(TvxColumn* column) const;

    QPointer<TCustomGridView> gridView_;
    int row_ = 0;
};
