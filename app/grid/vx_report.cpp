/*
 * Prints a data set as a paginated table or exports it through a filter looked up by file
 * extension or display name. The public print and export calls go through Run, which opens the
 * data set, runs the body and closes it, and turns an abort or std::exception into a false result.
 * Run ties the data set to the report for that time. DoPrint and DoExport save Color and Font
 * first. The data set can then restyle single cells, and RestoreCellLook puts the saved look back.
 * Filters live in one static registry, which is filled with the standard filters on first use.
 */
#include "app/grid/vx_report.h"

#include "app/grid/vx_filters.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

// Only '.' changes anything: ExportReport then switches the default locale to C for the run; any
// other value leaves the default locale as it is.
QChar ReportDecimalSeparator = QLatin1Char('.');

// ---- data set ----

void TvxDataSet::DrawColumnCell(const TRect&, int, bool&, TvxColumn*)
{
    // Each cell starts from the Color and Font saved at run start, so styling set for one cell
    // does not leak into the next.
    if (report_) report_->RestoreCellLook();
}

// The base data set gives empty cell text and adds no columns.
QString TvxDataSet::GetColumnCell(int, TvxColumn*) { return {}; }
void TvxDataSet::InitColumns(TvxColumns&) {}

// ---- registry ----

namespace {

struct FilterEntry {
    QString extension;
    QString displayName;
    TvxFilterFactory factory;
};

std::vector<FilterEntry>& Registry()
{
    static std::vector<FilterEntry> entries;
    // The flag is set before the standard filters are registered, so a call back into Registry()
    // during that registration returns the same vector and does not register again.
    static bool registered = false;
    if (!registered) {
        registered = true;
        vxRegisterStandardFilters();
    }
    return entries;
}

} // namespace

void vxRegisterExportFilter(const QString& extension, const QString& displayName, const TvxFilterFactory& filter)
{
    Registry().push_back({extension, displayName, filter});
}

// Adds each non-empty display name once; the count returned is every registry entry, including
// unnamed ones and repeated names.
int vxGetExportFiltersList(QStringList& list)
{
    for (const FilterEntry& e : Registry())
        if (!e.displayName.isEmpty() && !list.contains(e.displayName)) list << e.displayName;
    return int(Registry().size());
}

bool vxGetExportFilterClass(const QString& name, TvxFilterFactory& filter)
{
    // Extensions are tried before display names, both ignoring case; ".XLSX" becomes "XLSX" and
    // matches an entry registered as "xlsx".
    const QString key = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
    for (const FilterEntry& e : Registry())
        if (e.extension.compare(key, Qt::CaseInsensitive) == 0) {
            filter = e.factory;
            return true;
        }
    for (const FilterEntry& e : Registry())
        if (e.displayName.compare(key, Qt::CaseInsensitive) == 0) {
            filter = e.factory;
            return true;
        }
    return false;
}

QString vxGetExportFilterName(const QString& extension)
{
    for (const FilterEntry& e : Registry())
        if (e.extension.compare(extension, Qt::CaseInsensitive) == 0) return e.displayName;
    return {};
}

QString vxGetExportFilterExt(const QString& displayName)
{
    for (const FilterEntry& e : Registry())
        if (e.displayName.compare(displayName, Qt::CaseInsensitive) == 0) return e.extension;
    return {};
}

// Entries sharing a display name are merged, e.g. "Table" with xls and xlsx gives "Table (*.xls;
// *.xlsx)|*.xls; *.xlsx"; groups are joined by '|' in first-registration order.
QString vxGetExportDialogFilter()
{
    QStringList names;
    QList<QStringList> patterns;
    for (const FilterEntry& e : Registry()) {
        if (e.displayName.isEmpty()) continue;
        int i = int(names.indexOf(e.displayName));
        if (i < 0) {
            names << e.displayName;
            patterns << QStringList();
            i = int(names.size()) - 1;
        }
        patterns[i] << QStringLiteral("*.") + e.extension;
    }
    QString result;
    for (int i = 0; i < names.size(); ++i) {
        const QString p = patterns[i].join(QStringLiteral("; "));
        if (!result.isEmpty()) result += QLatin1Char('|');
        result += names[i] + QStringLiteral(" (") + p + QStringLiteral(")|") + p;
    }
    return result;
}

// Only lowercase m and n are mapped: "dd.mm.yyyy hh:nn:ss" becomes "dd.MM.yyyy hh:mm:ss".
QString vxQtDateTimeFormat(const QString& pattern)
{
    QString out;
    for (QChar c : pattern) {
        if (c == QLatin1Char('m')) out += QLatin1Char('M');
        else if (c == QLatin1Char('n')) out += QLatin1Char('m');
        else out += c;
    }
    return out;
}

// ---- report ----

TvxReport::TvxReport(QObject* parent) : QObject(parent)
{
    Title.Brush = QBrush(QColor(0xC0, 0xC0, 0xC0));
}

TvxReport::~TvxReport() = default;

QPrinter* TvxReport::Printer()
{
    // The printer given through SetPrinter takes priority; otherwise a high-resolution printer is
    // made once and kept for the report's lifetime.
    if (printer_) return printer_;
    if (!ownPrinter_) ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return ownPrinter_.get();
}

void TvxReport::DoError(const QString& message)
{
    if (OnError) OnError(this, message);
}

void TvxReport::DoMessage(const QString& message)
{
    if (OnMessage) OnMessage(this, message);
}

void TvxReport::DoProgress(int percent)
{
    if (OnProgress) OnProgress(this, percent);
}

void TvxReport::DoPrintPage(int page, int pageCount)
{
    if (OnPrintPage) OnPrintPage(this, page, pageCount);
}

void TvxReport::DoInitColumns()
{
    // The data set fills the columns first, so the OnInitColumns handler sees them and can adjust
    // them.
    columns_.clear();
    if (dataSet_) dataSet_->InitColumns(columns_);
    if (OnInitColumns) OnInitColumns(this);
}

void TvxReport::RestoreCellLook()
{
    Color = savedColor_;
    Font = savedFont_;
}

bool TvxReport::Run(const std::function<void()>& body)
{
    // Callers check for a data set before calling Run.
    TvxDataSet* dataSet = dataSet_;
    dataSet->SetReport(this);
    bool ok = false;
    try {
        struct Close {
            TvxDataSet* d;
            // The guard sits inside the try block, so the data set is closed and unlinked before
            // any handler below runs. Errors thrown by Close are swallowed.
            ~Close()
            {
                try {
                    d->Close();
                } catch (...) {
                }
                d->SetReport(nullptr);
            }
        } close{dataSet};
        dataSet->Open();
        body();
        ok = true;
    } catch (const EvxAbort&) {
        // An abort ends the run quietly; other std::exception types, EvxError among them, reach
        // OnError. Any other exception type is not caught here.
        return false;
    } catch (const std::exception& error) {
        DoError(QString::fromUtf8(error.what()));
        return false;
    }
    return ok;
}

bool TvxReport::PrintReport()
{
    if (!dataSet_) return false;
    return Run([this] {
        DoInitColumns();
        DoPrint();
    });
}

bool TvxReport::ExportReport(const QString& fileName) { return ExportReport(fileName, QString()); }

bool TvxReport::ExportReport(const QString& fileName, const QString& extension)
{
    QString ext = extension;
    if (ext.isEmpty()) {
        // QFileInfo::suffix takes the text after the last dot, so "out.tar.gz" looks up ".gz".
        const QString suffix = QFileInfo(fileName).suffix();
        ext = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    }
    TvxFilterFactory filter;
    if (!vxGetExportFilterClass(ext, filter)) {
        DoError(QStringLiteral("Неизвестный тип файла \"%1\"").arg(ext));
        return false;
    }
    return ExportReport(fileName, filter);
}

bool TvxReport::ExportReport(const QString& fileName, const TvxFilterFactory& filter)
{
    if (!dataSet_ || !filter) return false;
    return Run([&] {
        // Numbers are written with the report's decimal separator during the run.
        const QLocale saved;
        struct Restore {
            QLocale locale;
            ~Restore() { QLocale::setDefault(locale); }
        } restore{saved};
        if (ReportDecimalSeparator == QLatin1Char('.')) QLocale::setDefault(QLocale::c());
        DoInitColumns();
        DoExport(fileName, filter);
    });
}

void TvxReport::DoExport(const QString& fileName, const TvxFilterFactory& filter)
{
    if (!dataSet_ || !filter) return;
    // Saved so that DrawColumnCell and the guard below can restore the cell look after per-cell
    // changes.
    savedColor_ = Color;
    savedFont_ = Font;
    struct Restore {
        TvxReport* r;
        ~Restore() { r->RestoreCellLook(); }
    } restore{this};
    // The filter object lives only for this one export.
    std::unique_ptr<TvxExportFilter> f = filter(this);
    f->ExportReport(fileName);
}

// ---- printing ----

namespace {

int TextHeight(const QFont& font, QPaintDevice* device) { return QFontMetrics(font, device).height(); }

// Any alignment other than right or center is drawn left-aligned.
int AlignFlags(TAlignment a)
{
    return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

// TRect holds edges, QRect an origin and size.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

} // namespace

void TvxReport::DoPrint()
{
    if (!dataSet_) return;
    savedColor_ = Color;
    savedFont_ = Font;
    struct Restore {
        TvxReport* r;
        ~Restore() { r->RestoreCellLook(); }
    } restore{this};
    const QDateTime now = QDateTime::currentDateTime();
    QPrinter* printer = Printer();
    printer->setDocName(Title.Text);
    // Full-page mode makes the device coordinates cover the whole sheet, so the margins computed
    // below are the only offset.
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer)) throw EvxError(QStringLiteral("Не удается начать печать."));
    try {
        const int mmX = std::max(printer->widthMM(), 1);
        const int mmY = std::max(printer->heightMM(), 1);
        const int pxX = printer->width();
        const int pxY = printer->height();
        // Margins are in 0.01 mm: a 2500 margin on a 210 mm, 4960 px wide page gives
        // 2500*4960/210/100 = 590 px.
        auto toX = [&](int v) { return int(static_cast<long long>(v) * pxX / mmX / 100); };
        auto toY = [&](int v) { return int(static_cast<long long>(v) * pxY / mmY / 100); };
        const TRect page{toX(Margins.Left), toY(Margins.Top), pxX - toX(Margins.Right), pxY - toY(Margins.Bottom)};
        Header.Rect = {page.Left, page.Top, page.Right, page.Top + TextHeight(Header.Font, printer)};
        Footer.Rect = {page.Left, page.Bottom - TextHeight(Footer.Font, printer), page.Right, page.Bottom};
        // Indent is in whole millimetres: 5 on a 297 mm, 7016 px high page gives 118 px.
        const int headerGap = int(static_cast<long long>(Header.Indent) * pxY / mmY);
        const int footerGap = int(static_cast<long long>(Footer.Indent) * pxY / mmY);
        const int rowHeight = TextHeight(Font, printer) + 3;
        const int titleHeight = columns_.empty() ? 0 : TextHeight(Title.Font, printer) + 3;
        long long widthSum = 0;
        for (const auto& c : columns_) widthSum += c->Width;
        // Column widths are relative: widths 100, 200 and 100 on a 2000 px page give scale 5, so
        // the columns are 500, 1000 and 500 px wide. Rights are truncated to whole pixels.
        const double scale = widthSum == 0 ? 1.0 : double(page.Width()) / double(widthSum);
        int x = page.Left;
        for (const auto& c : columns_) {
            c->Left = x;
            c->Right = x + int(scale * c->Width);
            c->Top = 0;
            x = c->Right;
        }
        // The title row is subtracted only when ShowHeader is set, matching PrintTitle, which
        // draws nothing otherwise.
        const int room = Footer.Rect.Top - footerGap - Header.Rect.Bottom - headerGap - (ShowHeader ? titleHeight : 0);
        // A page too small for one row still prints one row on each page.
        rowsPerPage_ = std::max(room / std::max(rowHeight, 1), 1);
        const int records = dataSet_->RecordCount();
        // 45 records at 20 rows per page give (45+19)/20 = 3 pages; an empty data set still counts
        // as one page.
        const int pageCount = records == 0 ? 1 : (records + rowsPerPage_ - 1) / rowsPerPage_;

        int y = Header.Rect.Bottom + headerGap;
        int pageNo = 1;
        int row = 1;
        dataSet_->First();
        PrintBand(painter, Header, true, pageNo, pageCount, now);
        PrintTitle(painter, y, titleHeight);
        while (!dataSet_->Eof()) {
            PrintRow(painter, y, rowHeight);
            if (records != 0) DoProgress(int(static_cast<long long>(row) * 100 / records));
            ++row;
            dataSet_->Next();
            // The break is checked after Next, so a page is turned only if the next row would
            // cross the footer gap and a record remains. The last page therefore never ends with
            // an empty break.
            if (y + rowHeight > Footer.Rect.Top - footerGap && !dataSet_->Eof()) {
                PrintBand(painter, Footer, false, pageNo, pageCount, now);
                ++pageNo;
                printer->newPage();
                y = Header.Rect.Bottom + headerGap;
                PrintBand(painter, Header, true, pageNo, pageCount, now);
                PrintTitle(painter, y, titleHeight);
            }
        }
        PrintBand(painter, Footer, false, pageNo, pageCount, now);
        painter.end();
    } catch (...) {
        // The print job is cancelled before the painter is released, and the error is passed on to
        // Run.
        printer->abort();
        painter.end();
        throw;
    }
}

void TvxReport::PrintBand(QPainter& painter, TvxCustomBound& band, bool header, int page, int pageCount,
                          const QDateTime& now)
{
    // Headers are drawn once per page, so OnPrintPage fires once for each page before that page's
    // content.
    if (header) DoPrintPage(page, pageCount);
    if (band.Text.isEmpty() && !band.PageNumber && !band.DateTime) return;
    painter.fillRect(ToQRect(band.Rect), band.Brush);
    const QRect area(band.Rect.Left + 2, band.Rect.Top + 2, band.Rect.Width() - 4, band.Rect.Height() - 3);
    const QString pageText = QStringLiteral("Страница %1 из %2").arg(page).arg(pageCount);
    const QString dateText = now.toString(vxQtDateTimeFormat(band.DateTimeFormat));
    QString right;
    if (header) {
        if (band.DateTime) right = dateText;
        // When both are set, the header shows the page number and the footer shows the date.
        if (band.PageNumber) right = pageText;
    } else {
        if (band.PageNumber) right = pageText;
        if (band.DateTime) right = dateText;
    }
    painter.setFont(band.Font);
    const QFontMetrics fm(band.Font, painter.device());
    QString left = band.Text;
    // Room is kept for the right text, three spaces and 10 px.
    const int limit = area.width() - fm.horizontalAdvance(right + QStringLiteral("   ")) - 10;
    while (left.size() > 10 && fm.horizontalAdvance(left) > limit) left = left.left(left.size() - 4) + QStringLiteral("...");
    painter.setPen(Qt::black);
    const int flags = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextHideMnemonic | Qt::AlignVCenter;
    painter.drawText(area, flags | Qt::AlignLeft, fm.elidedText(left, Qt::ElideRight, area.width()));
    if (!right.isEmpty()) painter.drawText(area, flags | Qt::AlignRight, right);
}

void TvxReport::PrintCell(QPainter& painter, const TRect& rect, const QString& text, TAlignment alignment,
                          bool first, bool title)
{
    // The text area is inset 2 px on the left, top and right and 1 px above the bottom line, so it
    // stays clear of the borders.
    const QRect area(rect.Left + 2, rect.Top + 2, rect.Width() - 4, rect.Height() - 3);
    const QFontMetrics fm(painter.font(), painter.device());
    painter.drawText(area, Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextHideMnemonic | Qt::AlignVCenter |
                               AlignFlags(alignment),
                     fm.elidedText(text, Qt::ElideRight, std::max(area.width(), 0)));
    const QColor line = painter.pen().color();
    // Lines use the pen colour. The left edge is drawn only for the first column and the top only
    // for titles; right and bottom edges are always drawn, so neighbouring cells share one line.
    if (first) painter.fillRect(rect.Left, rect.Top, 1, rect.Height(), line);
    if (title) painter.fillRect(rect.Left, rect.Top, rect.Width(), 1, line);
    painter.fillRect(rect.Right - 1, rect.Top, 1, rect.Height(), line);
    painter.fillRect(rect.Left, rect.Bottom - 1, rect.Width(), 1, line);
}

void TvxReport::PrintTitle(QPainter& painter, int& y, int height)
{
    if (!ShowHeader) return;
    painter.setFont(Title.Font);
    painter.setPen(Qt::black);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const TvxColumn& c = *columns_[i];
        const TRect r{c.Left, y, c.Right, y + height};
        // The fill takes only the brush colour, so a pattern on Title.Brush is not drawn here.
        painter.fillRect(ToQRect(r), Title.Brush.color());
        PrintCell(painter, r, c.Caption, c.TitleAlignment, i == 0, true);
    }
    y += height;
}

void TvxReport::PrintRow(QPainter& painter, int& y, int height)
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        TvxColumn& c = *columns_[i];
        const TRect r{c.Left, y, c.Right, y + height};
        bool defaultDrawing = true;
        // The data set may draw the cell itself and clear defaultDrawing, or change the report's
        // Color and Font for this cell; the font and pen are set from the report after the call,
        // so those changes apply.
        dataSet_->DrawColumnCell(r, int(i), defaultDrawing, &c);
        painter.setFont(Font);
        painter.setPen(Qt::black);
        if (defaultDrawing) {
            painter.fillRect(ToQRect(r), ToQColor(Color));
            PrintCell(painter, r, dataSet_->GetColumnCell(int(i), &c), c.Alignment, i == 0, false);
        }
    }
    y += height;
}
