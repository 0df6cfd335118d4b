#pragma once
// The export filters of the report: tab-separated and comma-separated text, HTML and XML
// (Windows-1251), spreadsheet and word-processor documents.
#include "app/grid/vx_report.h"

#include <functional>

class TvxExportFilter {
public:
    explicit TvxExportFilter(TvxReport* report) : Report(report) {}
    virtual ~TvxExportFilter() = default;
    TvxExportFilter(const TvxExportFilter&) = delete;
    TvxExportFilter& operator=(const TvxExportFilter&) = delete;

    TvxReport* Report;

    virtual void DoError(const QString& message);
    virtual void DoMessage(const QString& message);
    virtual void DoProgress(int percent);
    virtual QString MaskCellText(const QString& text) { return text; }
    // Moves an existing file to its backup name; fails the export when that fails.
    virtual void CreateBakFile(const QString& fileName);
    virtual void ExportReport(const QString&) {}

protected:
    // Runs body for every record with its row number (from 1), reporting progress.
    void ForEachRecord(const std::function<void(int row)>& body);
    // The masked cell texts of the current record.
    QStringList MaskedRow();
    QStringList MaskedTitles();
    // Writes the lines as Windows-1251, each ended by CR LF.
    static void SaveLines(const QString& fileName, const QStringList& lines);
};

class TvxTXTExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    QChar Separator = QLatin1Char('\t');
    void ExportReport(const QString& fileName) override;
};

class TvxCSVExportFilter : public TvxTXTExportFilter {
public:
    explicit TvxCSVExportFilter(TvxReport* report) : TvxTXTExportFilter(report) { Separator = QLatin1Char(','); }
    QString MaskCellText(const QString& text) override;
};

class TvxHTMLExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    QString MaskCellText(const QString& text) override;
    void ExportReport(const QString& fileName) override;
};

class TvxXMLExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    QString MaskCellText(const QString& text) override;
    virtual QString MaskColTitle(int index, const QString& caption);
    void ExportReport(const QString& fileName) override;
};

class TvxXLSExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    void ExportReport(const QString& fileName) override;
};

class TvxDOCExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    QString MaskCellText(const QString& text) override { return text.isEmpty() ? QStringLiteral(" ") : text; }
    void ExportReport(const QString& fileName) override;
};

// The office application that converts documents to the older formats (.xls, .doc):
// returns its program, or an empty text when none is installed. Tests replace it.
using TvxOfficeLocator = std::function<QString()>;
void vxSetOfficeLocator(TvxOfficeLocator locator);
// Longest time a conversion may take, in milliseconds.
extern int vxOfficeTimeLimit;

void vxRegisterStandardFilters();
