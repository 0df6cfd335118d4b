#pragma once
// A data set over a table held in memory, and a report wired to record what it reports.
#include "app/grid/report/vx_report.h"
#include "tests/qt_printers.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class TableDataSet : public TvxDataSet {
public:
    QStringList Captions;
    std::vector<QStringList> Rows;
    // Lets a test colour a cell as a form's OnDrawCell handler would (row and column from 0).
    std::function<void(TvxReport*, int row, int column)> Paint;
    int Opened = 0;
    int Closed = 0;
    // The cell read, counted from 1 since the data set was opened, that fails as a broken
    // source would; 0 for none.
    int FailingRead = 0;

    void Open() override
    {
        ++Opened;
        reads_ = 0;
    }
    void Close() override { ++Closed; }
    void InitColumns(TvxColumns& columns) override
    {
        for (const QString& caption : Captions)
            columns.Add(std::make_unique<TvxColumn>(caption, 64));
    }
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    bool Eof() override { return row_ >= int(Rows.size()); }
    int RecordCount() override { return int(Rows.size()); }
    QString GetColumnCell(int column, TvxColumn*) override
    {
        if (++reads_ == FailingRead)
            throw EvxError(QStringLiteral("Запись %1 не читается").arg(row_));
        return Rows[size_t(row_)][column];
    }
    void DrawColumnCell(const TRect& rect, int column, bool& defaultDrawing, TvxColumn* col) override
    {
        TvxDataSet::DrawColumnCell(rect, column, defaultDrawing, col);
        if (Paint && Report())
            Paint(Report(), row_, column);
    }

private:
    int row_ = 0;
    int reads_ = 0;
};

// The small table of the golden files: a quote, a comma, a tab, "<", an empty cell and
// Cyrillic text; the cell of the second record's third column is red.
inline void FillSample(TableDataSet& data)
{
    data.Captions = {QStringLiteral("Блок"), QStringLiteral("Текст, \"сказано\""), QStringLiteral("Значение")};
    data.Rows = {
        {QStringLiteral("1"), QStringLiteral("Он сказал \"да\""), QStringLiteral("a,b")},
        {QStringLiteral("2"), QStringLiteral("tab\there"), QStringLiteral("<x> & 'y'")},
        {QStringLiteral("3"), QString(), QStringLiteral("Канал")},
    };
    data.Paint = [](TvxReport* report, int row, int column) {
        if (row == 1 && column == 2)
            report->Color = RGBColor(255, 0, 0);
    };
}

struct ReportFixture : ::testing::Test {
    QTemporaryDir dir;
    TableDataSet data;
    TvxReport report;
    QStringList errors;
    std::vector<int> progress;

    ReportFixture()
    {
        report.SetDataSet(&data);
        report.Header().Text = QStringLiteral("Карта & <регистров>");
        report.OnError = [this](TvxReport*, const QString& message) { errors.append(message); };
        report.OnProgress = [this](TvxReport*, int percent) { progress.push_back(percent); };
    }

    QString path(const QString& name) const { return dir.filePath(name); }
};

inline QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
