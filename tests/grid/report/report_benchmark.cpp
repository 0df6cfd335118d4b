// Export speed: 50,000 records of 8 columns to a workbook and to comma-separated text.
#include "app/grid/report/vx_report.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 50000;
// Each export reads 50,000 x 8 = 400,000 cells.
constexpr int kColumns = 8;

// Cell texts made on demand, a mix of numbers and words as a register map has them.
class GeneratedDataSet : public TvxDataSet {
public:
    void InitColumns(TvxColumns& columns) override
    {
        for (int c = 0; c < kColumns; ++c)
            columns.Add(std::make_unique<TvxColumn>(QStringLiteral("Столбец %1").arg(c), 64));
    }
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    // First must be called before reading, since row_ only counts up from there until Eof turns
    // true at kRows.
    bool Eof() override { return row_ >= kRows; }
    int RecordCount() override { return kRows; }
    QString GetColumnCell(int column, TvxColumn*) override
    {
        // Even columns hold a distinct number (row 2, column 4 gives 20). Odd columns hold text
        // with a comma and quotes, so every such CSV field needs quoting.
        return column % 2 == 0 ? QString::number(row_ * kColumns + column)
                               : QStringLiteral("Канал %1, \"вход\"").arg(row_ % 16);
    }

private:
    int row_ = 0;
};

void Export(benchmark::State& state, const char* name)
{
    QTemporaryDir dir;
    GeneratedDataSet data;
    TvxReport report;
    report.SetDataSet(&data);
    report.Header().Text = QStringLiteral("Карта регистров");
    const QString target = dir.filePath(QLatin1String(name));
    // Each iteration writes the same target, so from the second one on a file already exists
    // there.
    for (auto _ : state) {
        if (!report.ExportReport(target))
            state.SkipWithError("export failed");
    }
    // Reports the rate in records, counting kRows for each iteration.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ExportXlsx(benchmark::State& state) { Export(state, "map.xlsx"); }
void BM_ExportCsv(benchmark::State& state) { Export(state, "map.csv"); }

BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

} // namespace
