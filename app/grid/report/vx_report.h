#pragma once
// TvxReport: turns a tabular data source into a printed report or, through an export filter
// chosen by the file's extension, into a file. Failures never reach the caller as
// exceptions: a run returns false and hands the text to OnError.
#include "app/grid/ex_grid_types.h"

#include <QChar>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QFileDevice;
class QPainter;
class QPrinter;
class TvxReport;
class TvxDataSet;
class TvxExportFilter;

// The failure kind a run turns into an OnError call.
class EvxError : public std::runtime_error {
public:
    explicit EvxError(const QString& message);
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// A file that could not be opened or written, with the system's reason.
EvxError vxWriteError(const QFileDevice& file);
EvxError vxWriteError(const QString& fileName, const QString& reason);
// Writes all of bytes. A short write is followed by another for the rest, so that a
// failure (a full disk) is told by the write that fails and carries its reason.
void vxWriteAll(QFileDevice& file, const QByteArray& bytes);

// A user's abort: the run ends with false and no report.
class EvxAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

using TvxErrorEvent = std::function<void(TvxReport* sender, const QString& errorMsg)>;
using TvxPageEvent = std::function<void(TvxReport* sender, int pageNumber, int pageCount)>;
using TvxProgressEvent = std::function<void(TvxReport* sender, int percentDone)>;
using TvxNotifyEvent = std::function<void(TvxReport* sender)>;

// The band look shared by header, footer and title.
class TvxCustomBound {
public:
    virtual ~TvxCustomBound() = default;

    TRect Rect;
    QString Text;
    TColor BrushColor = clWhite;
    QFont Font;
    bool PageNumber = false;
    bool DateTime = false;
    QString DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    // Millimetres between the band and the table.
    int Indent = 5;
};

class TvxReportBound : public TvxCustomBound {};

class TvxReportTitle : public TvxCustomBound {
public:
    TvxReportTitle() { BrushColor = 0xC0C0C0; }
};

class TvxColumn {
public:
    TvxColumn(const QString& caption, int width) : Width(width), Caption(caption) {}
    virtual ~TvxColumn() = default;

    int Left = 0;
    int Right = 0;
    int Top = 0;
    TAlignment Alignment = taLeftJustify;
    int Width = 0;
    int MaxLength = 0;
    TAlignment TitleAlignment = taLeftJustify;
    QString Caption;
};

class TvxColumns {
public:
    int Count() const { return int(items_.size()); }
    TvxColumn* operator[](int index) const { return items_.at(size_t(index)).get(); }
    TvxColumn* Add(std::unique_ptr<TvxColumn> column);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TvxColumn>> items_;
};

// The abstract data source: columns first, then the rows one by one.
class TvxDataSet : public QObject {
public:
    explicit TvxDataSet(QObject* owner = nullptr) : QObject(owner) {}

    // The report running this data set; null outside a run.
    TvxReport* Report() const { return report_; }
    void SetReport(TvxReport* report) { report_ = report; }

    virtual void Close() {}
    // The report's Color and Font go back to what they were when the run started.
    virtual void DrawColumnCell(const TRect& rect, int columnIndex, bool& defaultDrawing, TvxColumn* column);
    // At the end of the records (the usual EOF, a macro of the C library).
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

// Makes a filter for a report; the registry holds one beside each extension.
using TvxExportFilterClass = std::unique_ptr<TvxExportFilter> (*)(TvxReport* report);

class TvxReport : public QObject {
public:
    explicit TvxReport(QObject* owner = nullptr);
    ~TvxReport() override;

    TvxDataSet* DataSet() const { return dataSet_; }
    // Cleared by itself when the data set goes away.
    void SetDataSet(TvxDataSet* value) { dataSet_ = value; }
    TvxColumns& Columns() { return columns_; }
    TvxReportBound& Header() { return header_; }
    TvxReportBound& Footer() { return footer_; }
    TvxReportTitle& Title() { return title_; }

    // The printer a print goes to, set up by the caller; the report's own one by default.
    QPrinter* Printer();
    void SetPrinter(QPrinter* printer) { printer_ = printer; }
    // The printer's canvas while a print runs (an OnDrawCell handler may draw on it), else null.
    QPainter* Canvas() const { return canvas_; }

    TColor Color = clWhite;
    QFont Font;
    bool ShowHeader = true;
    // Page margins in 0.01 mm.
    TRect Margins{2500, 1000, 1000, 1000};

    TvxErrorEvent OnError;
    TvxErrorEvent OnMessage;
    TvxNotifyEvent OnInitColumns;
    TvxPageEvent OnPrintPage;
    TvxProgressEvent OnProgress;

    virtual void DoError(const QString& message);
    virtual void DoExport(const QString& fileName, TvxExportFilterClass filterClass);
    virtual void DoInitColumns();
    virtual void DoMessage(const QString& message);
    virtual void DoPrint();
    virtual void DoPrintPage(int page, int pageCount);
    virtual void DoProgress(int percent);
    virtual bool ExportReport(const QString& fileName);
    virtual bool ExportReport(const QString& fileName, const QString& extension);
    virtual bool ExportReport(const QString& fileName, TvxExportFilterClass filterClass);
    virtual bool PrintReport();

    // The colour and font of the run's start; the data set restores them before each cell.
    TColor SavedColor() const { return savedColor_; }
    const QFont& SavedFont() const { return savedFont_; }

private:
    friend class TvxReportPrinter;
    // Saves Color and Font for a run and restores them when it ends, whatever happens.
    class SavedLook {
    public:
        explicit SavedLook(TvxReport& report) : report_(report)
        {
            report_.savedColor_ = report_.Color;
            report_.savedFont_ = report_.Font;
        }
        ~SavedLook()
        {
            report_.Color = report_.savedColor_;
            report_.Font = report_.savedFont_;
        }
        SavedLook(const SavedLook&) = delete;
        SavedLook& operator=(const SavedLook&) = delete;

    private:
        TvxReport& report_;
    };

    // Runs one print or export with the data set open and reports its failure.
    bool Run(const std::function<void()>& body);

    QPointer<TvxDataSet> dataSet_;
    TvxColumns columns_;
    TvxReportBound header_;
    TvxReportBound footer_;
    TvxReportTitle title_;
    TColor savedColor_ = clWhite;
    QFont savedFont_;
    QPrinter* printer_ = nullptr;
    std::unique_ptr<QPrinter> ownPrinter_;
    QPainter* canvas_ = nullptr;
};

// ---- filter registry ----

// The decimal separator of numbers while an export runs.
extern QChar ReportDecimalSeparator;

void vxRegisterExportFilter(const QString& extension, const QString& displayName, TvxExportFilterClass filterClass);
// Appends the display names the list lacks; returns the number of registered entries.
int vxGetExportFiltersList(QStringList& list);
// By extension (a leading "." is dropped), then by display name; letter case ignored.
bool vxGetExportFilterClass(const QString& name, TvxExportFilterClass& filterClass);
QString vxGetExportFilterName(const QString& extension);
QString vxGetExportFilterExt(const QString& displayName);
// "name (*.a; *.b)|*.a; *.b|..." for a file dialog.
QString vxGetExportDialogFilter();

// A date and time in the report's format words: d dd m mm yy yyyy h hh n nn s ss z zzz, "m"
// after "h" meaning minutes; text in quotes is copied.
QString vxFormatDateTime(const QString& format, const class QDateTime& value);
