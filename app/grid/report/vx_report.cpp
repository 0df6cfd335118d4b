/*
 * Holds the run machinery of a report and the helpers around it. Run opens the data set, rebuilds
 * the columns, runs a print or export body and closes the data set. It turns an EvxError or
 * another standard exception into an OnError call and a false result. ExportReport picks a filter
 * factory from a registry keyed by extension or display name. The registry is filled on first use
 * by vxRegisterStandardFilters, and DoExport hands the file to the filter that the factory makes.
 * vxWriteAll and vxWriteError give every writer one way to write bytes and to report the file's
 * reason, and vxFormatDateTime turns format words into date and time text.
 */
#include "app/grid/report/vx_report.h"

#include "app/grid/report/vx_filters.h"

#include <QDateTime>
#include <QFileDevice>
#include <QFileInfo>
#include <QPrinter>
#include <exception>

// The message is kept as a QString beside the std::string that what() returns, so Message gives
// back the exact text without a conversion round trip.
EvxError::EvxError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

EvxError vxWriteError(const QString& fileName, const QString& reason)
{
    return EvxError(QStringLiteral("Не удается записать файл \"%1\": %2").arg(fileName, reason));
}

// Takes the file's own name and Qt's errorString, so the text names the file and gives the reason
// of the call that failed last.
EvxError vxWriteError(const QFileDevice& file)
{
    return vxWriteError(file.fileName(), file.errorString());
}

void vxWriteAll(QFileDevice& file, const QByteArray& bytes)
{
    // A write that returns 0 or -1 ends the loop with an error. A partial write only moves done
    // forward: 100 bytes written as 60 are followed by a call for the remaining 40.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw vxWriteError(file);
        done += written;
    }
}

// Takes ownership of the column. The returned pointer stays valid until Clear, because the vector
// moves only the unique_ptrs when it grows, never the columns.
TvxColumn* TvxColumns::Add(std::unique_ptr<TvxColumn> column)
{
    items_.push_back(std::move(column));
    return items_.back().get();
}

// ---- TvxDataSet ----

void TvxDataSet::DrawColumnCell(const TRect&, int, bool&, TvxColumn*)
{
    // Outside a run report_ is null and nothing is restored.
    if (!report_)
        return;
    report_->Color = report_->SavedColor();
    report_->Font = report_->SavedFont();
}

QString TvxDataSet::GetColumnCell(int, TvxColumn*) { return QString(); }

void TvxDataSet::InitColumns(TvxColumns&) {}

// ---- TvxReport ----

TvxReport::TvxReport(QObject* owner) : QObject(owner) {}

TvxReport::~TvxReport() = default;

// A printer given through SetPrinter wins. Otherwise a high-resolution printer is made on the
// first call and reused for every later print.
QPrinter* TvxReport::Printer()
{
    if (printer_)
        return printer_;
    if (!ownPrinter_)
        ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return ownPrinter_.get();
}

void TvxReport::DoError(const QString& message)
{
    if (OnError)
        OnError(this, message);
}

void TvxReport::DoMessage(const QString& message)
{
    if (OnMessage)
        OnMessage(this, message);
}

void TvxReport::DoProgress(int percent)
{
    if (OnProgress)
        OnProgress(this, percent);
}

void TvxReport::DoPrintPage(int page, int pageCount)
{
    if (OnPrintPage)
        OnPrintPage(this, page, pageCount);
}

void TvxReport::DoInitColumns()
{
    // Cleared on every run, so a data set's InitColumns always starts from an empty list.
    // OnInitColumns runs afterwards, so a handler can change the columns that the data set made.
    columns_.Clear();
    if (dataSet_)
        dataSet_->InitColumns(columns_);
    if (OnInitColumns)
        OnInitColumns(this);
}

bool TvxReport::Run(const std::function<void()>& body)
{
    // Returns false without calling OnError when no data set is set.
    TvxDataSet* dataSet = dataSet_;
    if (!dataSet)
        return false;
    dataSet->SetReport(this);
    std::exception_ptr failure;
    // Open comes before DoInitColumns so that columns can be built from the opened data.
    try {
        dataSet->Open();
        DoInitColumns();
        body();
    } catch (...) {
        failure = std::current_exception();
    }
    // Close runs even when the body failed. A failure from Close is kept only when nothing failed
    // earlier, so the first failure is the one reported.
    try {
        dataSet->Close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The data set is detached before reporting, so DrawColumnCell finds no report outside the
    // run.
    dataSet->SetReport(nullptr);
    if (!failure)
        return true;
    try {
        std::rethrow_exception(failure);
    } catch (const EvxAbort&) {
        return false;
    } catch (const EvxError& e) {
        DoError(e.Message());
    } catch (const std::exception& e) {
        DoError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool TvxReport::PrintReport()
{
    return Run([this] { DoPrint(); });
}

// An empty extension makes the next overload take it from the file name.
bool TvxReport::ExportReport(const QString& fileName) { return ExportReport(fileName, QString()); }

bool TvxReport::ExportReport(const QString& fileName, const QString& extension)
{
    QString ext = extension;
    // The suffix is the text after the last dot: "out.XLSX" gives ".XLSX". "out." ends in a dot
    // and gives ".", while "out" leaves ext empty. Either one fails the lookup unless a filter is
    // registered under that key.
    if (ext.isEmpty()) {
        const QString suffix = QFileInfo(fileName).suffix();
        if (!suffix.isEmpty() || fileName.endsWith(QLatin1Char('.')))
            ext = QLatin1Char('.') + suffix;
    }
    TvxExportFilterClass filterClass = nullptr;
    if (!vxGetExportFilterClass(ext, filterClass)) {
        DoError(QStringLiteral("Неизвестный тип файла \"%1\"").arg(ext));
        return false;
    }
    return ExportReport(fileName, filterClass);
}

bool TvxReport::ExportReport(const QString& fileName, TvxExportFilterClass filterClass)
{
    if (!filterClass)
        return false;
    // Capturing by reference is enough, because Run calls the body before it returns.
    return Run([&] { DoExport(fileName, filterClass); });
}

void TvxReport::DoExport(const QString& fileName, TvxExportFilterClass filterClass)
{
    if (!dataSet_ || !filterClass)
        return;
    // Saves Color and Font now and restores them when DoExport leaves, also by exception, whatever
    // the filter changes.
    SavedLook look(*this);
    std::unique_ptr<TvxExportFilter> filter = filterClass(this);
    filter->ExportReport(fileName);
}

// ---- filter registry ----

QChar ReportDecimalSeparator = QLatin1Char('.');

namespace {

struct FilterEntry {
    QString extension;
    QString displayName;
    TvxExportFilterClass filterClass;
};

// Built lazily on the first lookup. The flag is set before vxRegisterStandardFilters runs, so its
// calls to vxRegisterExportFilter re-enter this function, find the flag set and append to the same
// vector instead of recursing.
std::vector<FilterEntry>& filterRegistry()
{
    static std::vector<FilterEntry> entries;
    static bool registered = false;
    if (!registered) {
        registered = true;
        vxRegisterStandardFilters();
    }
    return entries;
}

} // namespace

void vxRegisterExportFilter(const QString& extension, const QString& displayName, TvxExportFilterClass filterClass)
{
    filterRegistry().push_back({extension, displayName, filterClass});
}

int vxGetExportFiltersList(QStringList& list)
{
    // Entries with an empty display name and repeated names are not appended. The count returned
    // still covers every registered entry.
    const auto& entries = filterRegistry();
    for (const FilterEntry& entry : entries)
        if (!entry.displayName.isEmpty() && !list.contains(entry.displayName))
            list.append(entry.displayName);
    return int(entries.size());
}

bool vxGetExportFilterClass(const QString& name, TvxExportFilterClass& filterClass)
{
    // ".xlsx" and "xlsx" both become "xlsx". All extensions are tried before any display name, and
    // the first match in registration order wins.
    const QString key = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
    const auto& entries = filterRegistry();
    for (const FilterEntry& entry : entries)
        if (entry.extension.compare(key, Qt::CaseInsensitive) == 0) {
            filterClass = entry.filterClass;
            return true;
        }
    for (const FilterEntry& entry : entries)
        if (entry.displayName.compare(key, Qt::CaseInsensitive) == 0) {
            filterClass = entry.filterClass;
            return true;
        }
    return false;
}

QString vxGetExportFilterName(const QString& extension)
{
    // The extension is compared as given, so a leading dot is not dropped here.
    for (const FilterEntry& entry : filterRegistry())
        if (entry.extension.compare(extension, Qt::CaseInsensitive) == 0)
            return entry.displayName;
    return QString();
}

QString vxGetExportFilterExt(const QString& displayName)
{
    for (const FilterEntry& entry : filterRegistry())
        if (entry.displayName.compare(displayName, Qt::CaseInsensitive) == 0)
            return entry.extension;
    return QString();
}

QString vxGetExportDialogFilter()
{
    QStringList names;
    QStringList patterns;
    // Entries that share a display name are grouped into one item, in order of first registration.
    // Two entries "Sheet" with xls and xlsx give "Sheet (*.xls; *.xlsx)|*.xls; *.xlsx". Entries
    // with no display name are left out.
    for (const FilterEntry& entry : filterRegistry()) {
        if (entry.displayName.isEmpty())
            continue;
        const QString pattern = QStringLiteral("*.") + entry.extension;
        const qsizetype group = names.indexOf(entry.displayName);
        if (group < 0) {
            names.append(entry.displayName);
            patterns.append(pattern);
        } else {
            patterns[group] += QStringLiteral("; ") + pattern;
        }
    }
    QString result;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!result.isEmpty())
            result += QLatin1Char('|');
        result += names[i] + QStringLiteral(" (") + patterns[i] + QStringLiteral(")|") + patterns[i];
    }
    return result;
}

// ---- date and time text ----

QString vxFormatDateTime(const QString& format, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes. A quote that is never closed copies the rest
        // of the format and ends the loop.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // A run is the count of equal letters in a row, ignoring case. "yyyy" has a run of 4 and
        // gives the full year, while "yy" gives the last two digits, zero-padded.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lower)
            ++run;
        bool hour = false;
        switch (lower.unicode()) {
        case 'y':
            out += run >= 3 ? QString::number(date.year()) : two(date.year() % 100);
            break;
        case 'm':
            // afterHour is true only when the last format word was h or hh. Literal characters and
            // quoted text skip the update below, so in "hh:mm" the colon keeps it true and mm
            // gives minutes. In "dd.mm" it stays false and mm gives the month.
            if (afterHour)
                out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            else
                out += run >= 2 ? two(date.month()) : QString::number(date.month());
            break;
        case 'd':
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
            break;
        case 'h':
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
            hour = true;
            break;
        case 'n':
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        case 'z':
            // Three or more z give milliseconds padded to three digits; fewer give them unpadded.
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            break;
        default:
            // Any other character is copied as-is, the whole run at once, and afterHour is left
            // unchanged.
            out += QString(run, c);
            i += run;
            continue;
        }
        afterHour = hour;
        i += run;
    }
    return out;
}
