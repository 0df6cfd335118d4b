// Speed of the grid: geometry of a full page at the top and at the end of 10,000 rows.
#include "app/grid/ex_grid.h"

#include <QApplication>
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

} // namespace

BENCHMARK(GeometryPass)->Arg(0)->Arg(9990)->Unit(benchmark::kMicrosecond);
