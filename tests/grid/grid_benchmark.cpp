// Speed of the grid: geometry of a full page at the top and at the end of 10,000 rows.
#include "app/grid/ex_grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "grid_benchmark";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication::setStyle("Windows");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// One geometry pass over the visible page: scroll ranges, the visible area, every visible
// cell's rectangle and a hit test in it.
void GeometryPass(benchmark::State& state)
{
    App();
    TGridView grid;
    for (int i = 0; i < 12; ++i) grid.Columns()->Add()->SetWidth(100);
    grid.Rows()->SetCount(10000);
    grid.resize(1920, 1080);
    grid.show();
    grid.VertScrollBar()->SetPosition(int(state.range(0)));
    for (auto _ : state) {
        grid.UpdateScrollBars();
        grid.UpdateVisOriginSize();
        long long sum = 0;
        for (int r = grid.TopRow(); r < grid.TopRow() + grid.VisibleRowCount(); ++r)
            for (int c = grid.LeftCol(); c < grid.LeftCol() + grid.VisibleColCount(); ++c) {
                const TRect rect = grid.GetCellRect(GridCell(c, r));
                sum += grid.GetCellAt(rect.Left, rect.Top).Row;
            }
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int kRows = 10000;
constexpr int kCols = 12;

QString CellText(int col, int row) { return QStringLiteral("R%1 C%2").arg(row).arg(col); }

// One full repaint of a 1920 x 1080 grid of 10,000 rows x 12 columns.
void RepaintGrid(benchmark::State& state)
{
    App();
    TGridView grid;
    for (int i = 0; i < kCols; ++i) grid.Columns()->Add()->SetWidth(150);
    grid.Rows()->SetCount(kRows);
    grid.OnGetCellText = [](TCustomGridView*, const TGridCell& c, QString& v) { v = CellText(c.Col, c.Row); };
    grid.resize(1920, 1080);
    grid.show();
    QApplication::processEvents();
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

class TableModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return kRows; }
    int columnCount(const QModelIndex& = {}) const override { return kCols; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return CellText(index.column(), index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return QStringLiteral("C%1").arg(section);
    }
};

// The same page through Qt's own table view, for comparison.
void RepaintTableView(benchmark::State& state)
{
    App();
    TableModel model;
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(18);
    view.horizontalHeader()->setDefaultSectionSize(150);
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

} // namespace

BENCHMARK(GeometryPass)->Arg(0)->Arg(9990)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintTableView)->Unit(benchmark::kMillisecond);
