#pragma once
// TvxReport: prints a tabular data source or exports it to a file through a filter chosen
// by the file's extension. Failures never reach the caller: they become a false result and
// an OnError call.
#include "app/grid/ex_grid_types.h"

#include <QBrush>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPrinter;
class TvxReport;
class TvxExportFilter;

// The user's abort: ends a run with false and no report.
class EvxAbort : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

// A failure with a message for the user.
class EvxError : public std::runtime_error {
public:
    explicit EvxError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

class TvxColumn {
public:
    TvxColumn(const QString& caption, int width) : Width(width), Caption(caption) {}
    virtual ~TvxColumn() = default;

    int Left = 0, Right = 0, Top = 0;
    TAlignment Alignment = taLeftJustify;
    int Width;
    int MaxLength = 0;
    TAlignment TitleAlignment = taLeftJustify;
    QString Caption;
};

using TvxColumns = std::vector<std::unique_ptr<TvxColumn>>;

class TvxCustomBound {
public:
    virtual ~TvxCustomBound() = default;
    TRect Rect;
    QString Text;
    QBrush Brush{Qt::white};
    QFont Font;
    bool PageNumber = false;
    bool DateTime = false;
    QString DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    int Indent = 5;
};

class TvxReportBound : public TvxCustomBound {};
class TvxReportTitle : public TvxCustomBound {};

class TvxDataSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    TvxReport* Report() const { return report_; }
    void SetReport(TvxReport* report) { report_ = report; }

    virtual void Close() {}
    virtual void DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column);
    // The end of the records (EOF is taken by the C library).
    virtual bool Eof() { return true; }
    virtual void First() {}
    virtual QString GetColumnCell(int columnIndex, TvxColumn* column);
    virtual void InitColumns(TvxColumns& columns);
    virtual void Next() {}
    virtual void Open() {}
    virtual int RecordCount() { return 0; }

private:
    TvxReport* report_ = nullptr;
};

using TvxErrorEvent = std::function<void(TvxReport*, const QString&)>;
using TvxPageEvent = std::function<void(TvxReport*, int pageNumber, int pageCount)>;
using TvxProgressEvent = std::function<void(TvxReport*, int percentDone)>;
using TvxFilterFactory = std::function<std::unique_ptr<TvxExportFilter>(TvxReport*)>;

class TvxReport : public QObject {
    Q_OBJECT
public:
    explicit TvxReport(QObject* parent = nullptr);
    ~TvxReport() override;

    TvxDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TvxDataSet* value) { dataSet_ = value; }
    TvxColumns& Columns() { return columns_; }

    TvxReportBound Header;
    TvxReportBound Footer;
    TvxReportTitle Title;
    TColor Color = clWhite;
    QFont Font;
    bool ShowHeader = true;
    // Page margins in 0.01 mm.
    TRect Margins{2500, 1000, 1000, 1000};
    // The printer the report prints on; the report's own one unless set.
    QPrinter* Printer();
    void SetPrinter(QPrinter* printer) { printer_ = printer; }
    // Rows that fitted on a page in the last print.
    int RowsPerPage() const { return rowsPerPage_; }

    TvxErrorEvent OnError;
    TvxErrorEvent OnMessage;
    std::function<void(TvxReport*)> OnInitColumns;
    TvxPageEvent OnPrintPage;
    TvxProgressEvent OnProgress;

    virtual void DoError(const QString& message);
    virtual void DoMessage(const QString& message);
    virtual void DoProgress(int percent);
    virtual void DoPrintPage(int page, int pageCount);
    virtual void DoInitColumns();
    virtual void DoPrint();
    virtual void DoExport(const QString& fileName, const TvxFilterFactory& filter);

    bool PrintReport();
    bool ExportReport(const QString& fileName);
    bool ExportReport(const QString& fileName, const QString& extension);
    bool ExportReport(const QString& fileName, const TvxFilterFactory& filter);

    // The report's Color and Font as they were when the run started.
    void RestoreCellLook();

private:
    bool Run(const std::function<void()>& body);
    void PrintBand(QPainter& painter, TvxCustomBound& band, bool header, int page, int pageCount,
                   const QDateTime& now);
    void PrintTitle(QPainter& painter, int& y, int height);
    void PrintRow(QPainter& painter, int& y, int height);
    void PrintCell(QPainter& painter, const TRect& rect, const QString& text, TAlignment alignment,
                   bool first, bool title);

    QPointer<TvxDataSet> dataSet_;
    TvxColumns columns_;
    std::unique_ptr<QPrinter> ownPrinter_;
    QPrinter* printer_ = nullptr;
    TColor savedColor_ = clWhite;
    QFont savedFont_;
    int rowsPerPage_ = 0;
};

// The decimal separator numbers are written with while an export runs.
extern QChar ReportDecimalSeparator;

// ---- the filter registry ----
void vxRegisterExportFilter(const QString& extension, const QString& displayName, const TvxFilterFactory& filter);
int vxGetExportFiltersList(QStringList& list);
bool vxGetExportFilterClass(const QString& name, TvxFilterFactory& filter);
QString vxGetExportFilterName(const QString& extension);
QString vxGetExportFilterExt(const QString& displayName);
QString vxGetExportDialogFilter();

// Delphi-style date-time patterns (dd.mm.yyyy hh:nn:ss) in Qt's terms.
QString vxQtDateTimeFormat(const QString& pattern);
