#pragma once
// The export filters a report writes files with, one class per format.
#include "app/grid/report/vx_report.h"

#include <QByteArray>
#include <QChar>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// How an export keeps the file it replaces under the backup name.
enum class TvxBackup {
    None,    // there was no file
    Linked,  // a second name of the file: it keeps its own name as well
    Moved,   // moved to the backup name (the file system has no second names)
};

class TvxExportFilter {
public:
    explicit TvxExportFilter(TvxReport* report) : report_(report) {}
    virtual ~TvxExportFilter() = default;

    TvxReport* Report() const { return report_; }

    virtual void DoError(const QString& message);
    virtual void DoMessage(const QString& message);
    virtual void DoProgress(int percent);
    virtual QString MaskCellText(const QString& text) { return text; }
    // Keeps an existing target file under its backup name, an older backup being deleted
    // first; fails with the system's reason. Where the file system allows it the backup is a
    // second name of the file, which keeps its own name until the new file takes it over.
    virtual TvxBackup CreateBakFile(const QString& fileName);
    // Undoes CreateBakFile when the new file could not take the target's place.
    void RestoreBakFile(const QString& fileName, TvxBackup backup);
    virtual void ExportReport(const QString& /*fileName*/) {}

protected:
    // Puts the file that write makes at fileName, keeping the previous one as its backup.
    // Every format writes its files this way, to a device without a buffer of its own.
    void PutFile(const QString& fileName, const std::function<void(QFileDevice& file)>& write);
    // Calls row for every record from the first, reporting progress after each unless told not
    // to (a pass that only reads ahead of the one that writes).
    void ForEachRecord(const std::function<void()>& row, bool progress = true);
    // The number of records, counted through the data set.
    int CountRecords();
    // The masked cell texts of the current record.
    QStringList RecordTexts();
    QStringList MaskedTitles();
    // The colour the data set leaves in the report for one cell of the current record.
    TColor CellColor(int column);

private:
    TvxReport* report_;
};

template <class Filter>
std::unique_ptr<TvxExportFilter> vxFilterClass(TvxReport* report)
{
    return std::make_unique<Filter>(report);
}

// Tab-separated lines in Windows-1251, CR LF after each; texts are not quoted.
class TvxTXTExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;
    void ExportReport(const QString& fileName) override;

    QChar Separator = QChar(9);
};

class TvxCSVExportFilter : public TvxTXTExportFilter {
public:
    explicit TvxCSVExportFilter(TvxReport* report) : TvxTXTExportFilter(report) { Separator = QLatin1Char(','); }
    QString MaskCellText(const QString& text) override;
};

namespace vxooxml {
struct Table;
}

// The spreadsheet and word-processor filters: the table is written as Office Open XML;
// the older formats are converted from that by the office application.
class TvxOfficeExportFilter : public TvxExportFilter {
public:
    using TvxExportFilter::TvxExportFilter;

protected:
    struct Format {
        const char* directExtension;   // written without the office application
        const char* convertFilter;     // the office application's filter for the older format
        const char* missingMessage;    // no office application to convert with
        void (*write)(QFileDevice& file, const vxooxml::Table& table);
        // The sheet of the older format (0: not a sheet); the office application would drop
        // whatever lies beyond it without a word.
        int convertRows = 0;
        int convertColumns = 0;
    };
    void Export(const QString& fileName, const Format& format, int maxColumns);
};

class TvxXLSExportFilter : public TvxOfficeExportFilter {
public:
    using TvxOfficeExportFilter::TvxOfficeExportFilter;
    void ExportReport(const QString& fileName) override;
};

class TvxDOCExportFilter : public TvxOfficeExportFilter {
public:
    using TvxOfficeExportFilter::TvxOfficeExportFilter;
    QString MaskCellText(const QString& text) override;
    void ExportReport(const QString& fileName) override;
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
    void ExportReport(const QString& fileName) override;
    // A column caption made into an attribute name unique among the columns before it.
    QString MaskColTitle(int columnIndex, const QString& caption);
};

// The web address of the filters' makers, in the HTML and XML files.
extern const char* const vxHomeUrl;

// Registers the filters above; the registry does it on first use.
void vxRegisterStandardFilters();

// ---- shared by the filters ----

// The wait cursor while a filter reads or writes, where there is a screen to show it.
class TvxBusyCursor {
public:
    TvxBusyCursor();
    ~TvxBusyCursor();
    TvxBusyCursor(const TvxBusyCursor&) = delete;
    TvxBusyCursor& operator=(const TvxBusyCursor&) = delete;

private:
    bool shown_ = false;
};

// Lines written to an open file in Windows-1251 as they are made, each ended with CR LF,
// under the busy cursor. Failures raise EvxError.
class TvxLineWriter {
public:
    explicit TvxLineWriter(QFileDevice& file);

    void Line(const QString& line);
    void Finish();

private:
    void flush();

    TvxBusyCursor busy_;
    QFileDevice& file_;
    QByteArray pending_;
};
// RRGGBB of a colour, upper-case hexadecimal.
QString vxColorHex(TColor color);
