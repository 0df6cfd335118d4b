// Speed of the grid: geometry of a full page at the top and at the end of 10,000 rows, a full
// repaint, and a repaint whose values all changed, each beside Qt's own table view.
//
// The platform is offscreen unless QT_QPA_PLATFORM says otherwise; reader_bus.sh runs the
// benchmark under X with the accessibility bus and a listening reader.
#include "app/grid/ex_grid.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "grid_benchmark";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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

QString CellText(int col, int row, int generation = 0)
{
    return QStringLiteral("R%1 C%2 #%3").arg(row).arg(col).arg(generation);
}

// A 1920 x 1080 grid of 10,000 rows x 12 columns, shown.
void ShowGrid(TGridView& grid)
{
    for (int i = 0; i < kCols; ++i) grid.Columns()->Add()->SetWidth(150);
    grid.Rows()->SetCount(kRows);
    grid.resize(1920, 1080);
    grid.show();
}

// One full repaint of the grid.
void RepaintGrid(benchmark::State& state)
{
    App();
    TGridView grid;
    ShowGrid(grid);
    grid.OnGetCellText = [](TCustomGridView*, const TGridCell& c, QString& v) { v = CellText(c.Col, c.Row); };
    QApplication::processEvents();
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

class TableModel : public QAbstractTableModel {
public:
    // Every value changes; the view is told of the rows given.
    void Change(int firstRow, int lastRow)
    {
        ++generation;
        emit dataChanged(index(firstRow, 0), index(lastRow, kCols - 1), {Qt::DisplayRole});
    }
    int generation = 0;

    int rowCount(const QModelIndex& = {}) const override { return kRows; }
    int columnCount(const QModelIndex& = {}) const override { return kCols; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return CellText(index.column(), index.row(), generation);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return QStringLiteral("C%1").arg(section);
    }
};

// The same page through Qt's own table view, its rows as high as the grid's.
void ShowTableView(QTableView& view, TableModel& model)
{
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setMinimumSectionSize(17);
    view.verticalHeader()->setDefaultSectionSize(17);
    view.horizontalHeader()->setDefaultSectionSize(150);
    view.resize(1920, 1080);
    view.show();
}

void RepaintTableView(benchmark::State& state)
{
    App();
    TableModel model;
    QTableView view;
    ShowTableView(view, model);
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

QPlatformAccessibility* PlatformAccessibility()
{
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
}

// With the argument 1, Qt's accessibility is switched on in the process as a reader would
// switch it on, but no reader gets the notices (unless one already listens). The label says
// which it was. True when switched on here, to be switched off after.
bool SetUpReader(benchmark::State& state)
{
    const bool listening = QAccessible::isActive();
    const bool switchOn = state.range(0) == 1 && !listening && PlatformAccessibility();
    if (switchOn) PlatformAccessibility()->setActive(true);
    state.SetLabel(listening ? "reader" : switchOn ? "accessibility on, no reader" : "no reader");
    return switchOn;
}

void TearDownReader(bool switchedOn)
{
    if (switchedOn) PlatformAccessibility()->setActive(false);
}

// One repaint of the grid after every value on screen changed, and the notices it sends.
void RepaintChangingGrid(benchmark::State& state)
{
    App();
    TGridView grid;
    ShowGrid(grid);
    int generation = 0;
    grid.OnGetCellText = [&generation](TCustomGridView*, const TGridCell& c, QString& v) {
        v = CellText(c.Col, c.Row, generation);
    };
    const bool switchedOn = SetUpReader(state);
    QApplication::processEvents();
    for (auto _ : state) {
        ++generation;
        grid.InvalidateGrid();
        grid.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["cells"] = grid.VisSize().Row * grid.VisSize().Col;
    TearDownReader(switchedOn);
}

// The same through Qt's own table view, told of the change of the rows on screen.
void RepaintChangingTableView(benchmark::State& state)
{
    App();
    TableModel model;
    QTableView view;
    ShowTableView(view, model);
    const bool switchedOn = SetUpReader(state);
    QApplication::processEvents();
    const int lastRow = view.rowAt(view.viewport()->height() - 1);
    for (auto _ : state) {
        model.Change(0, lastRow < 0 ? kRows - 1 : lastRow);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["cells"] = (lastRow + 1) * kCols;
    TearDownReader(switchedOn);
}

} // namespace

BENCHMARK(GeometryPass)->Arg(0)->Arg(9990)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintTableView)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintChangingGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintChangingTableView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
