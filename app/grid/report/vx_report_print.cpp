// Printing a report: page layout in printer pixels, bands, title row and data rows.
#include "app/grid/report/vx_report.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace {

// The product is taken in 64 bits, so margins in 0.01 mm times page pixels cannot overflow int,
// and a zero divisor gives 0. A 2500 left margin on a 210 mm page of 4960 px gives 2500*4960/210 =
// 59047, and /100 = 590 px.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int((int64_t(a) * b) / c); }

int textFlags(TAlignment alignment)
{
    return int(ToQtAlignment(alignment)) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs;
}

// Single-line text with the ellipsis at the end when it does not fit.
void drawText(QPainter& painter, const TRect& area, const QString& text, TAlignment alignment)
{
    const QRect rect = ToQRect(area);
    // The text is cut to the rectangle's width with a trailing ellipsis, so a long cell never
    // spills into its neighbour.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width(), Qt::TextExpandTabs);
    painter.drawText(rect, textFlags(alignment), shown);
}

// The inset is 2 px on the left, top and right and 1 px at the bottom, which keeps text off the
// grid lines that drawCell draws at Right-1 and Bottom-1.
TRect textArea(const TRect& r) { return {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 1}; }

// Pixels of a font are the screen's, 96 to the inch (Qt's device-independent pixel).
constexpr double kScreenDpi = 96.0;

// The font as it is drawn on the printer: one sized in pixels was made for the screen and
// keeps its size in points on paper rather than becoming as many of the printer's far smaller
// pixels (11 of them are 0.7 pt at 1200 dpi).
QFont printerFont(const QFont& font)
{
    // A font sized in points is already right for paper. A 16 px font becomes 16*72/96 = 12 pt.
    if (font.pixelSize() <= 0)
        return font;
    QFont printed = font;
    printed.setPointSizeF(font.pixelSize() * 72.0 / kScreenDpi);
    return printed;
}

} // namespace

// One print run; lives for the duration of DoPrint.
class TvxReportPrinter {
public:
    // The time is taken once, so the date in every band of every page is the same.
    TvxReportPrinter(TvxReport& report, QPrinter& printer, QPainter& painter)
        : report_(report), printer_(printer), painter_(painter), now_(QDateTime::currentDateTime())
    {
    }

    void Print();

private:
    int textHeight(const QFont& font) const { return QFontMetrics(printerFont(font), &printer_).height(); }
    void layout();
    void newPage();
    void drawBand(TvxReportBound& band, bool header);
    void drawTitle();
    void drawRow();
    void drawCell(const TRect& rect, TColor color, const QFont& font, const QString& text, TAlignment alignment,
                  bool firstColumn, bool title);

    TvxReport& report_;
    QPrinter& printer_;
    QPainter& painter_;
    const QDateTime now_;
    // The gaps are in printer pixels, and y_ is the top of the next row or title line on the
    // current page.
    int headerGap_ = 0;
    int footerGap_ = 0;
    int rowHeight_ = 0;
    int titleHeight_ = 0;
    int pageCount_ = 1;
    int page_ = 1;
    int y_ = 0;
};

void TvxReportPrinter::layout()
{
    const int hPixels = printer_.width();
    const int vPixels = printer_.height();
    const int hMm = std::max(printer_.widthMM(), 1);
    const int vMm = std::max(printer_.heightMM(), 1);
    const int resolution = printer_.resolution();
    const QPageLayout pageLayout = printer_.pageLayout();
    // The painter's origin is the printable area, not the paper's edge. Margins are measured from
    // the paper's edge, so the offset of the printable area is subtracted from each edge.
    const QRect full = pageLayout.fullRectPixels(resolution);
    const QRect paint = pageLayout.paintRectPixels(resolution);
    const int hOffset = paint.left() - full.left();
    const int vOffset = paint.top() - full.top();

    const TRect& m = report_.Margins;
    TRect page;
    page.Left = mulDiv(m.Left, hPixels, hMm) / 100 - hOffset;
    page.Top = mulDiv(m.Top, vPixels, vMm) / 100 - vOffset;
    // The right and bottom edges are the full paper size less the margin, shifted into painter
    // coordinates like the left and top.
    page.Right = full.width() - mulDiv(m.Right, hPixels, hMm) / 100 - hOffset;
    page.Bottom = full.height() - mulDiv(m.Bottom, vPixels, vMm) / 100 - vOffset;

    TvxReportBound& header = report_.Header();
    TvxReportBound& footer = report_.Footer();
    header.Rect = page;
    header.Rect.Bottom = page.Top + textHeight(header.Font);
    footer.Rect = page;
    footer.Rect.Top = page.Bottom - textHeight(footer.Font);
    // Indent is in millimetres, turned into pixels by the page's pixels per millimetre: 5 mm on
    // 4960 px over 210 mm gives 118 px.
    headerGap_ = mulDiv(header.Indent, vPixels, vMm);
    footerGap_ = mulDiv(footer.Indent, vPixels, vMm);

    TvxColumns& columns = report_.Columns();
    // The 3 px added to the text height leaves room for the 2 px top inset and the bottom grid
    // line.
    rowHeight_ = textHeight(report_.Font) + 3;
    titleHeight_ = columns.Count() == 0 ? 0 : textHeight(report_.Title().Font) + 3;

    double widthSum = 0;
    for (int i = 0; i < columns.Count(); ++i)
        widthSum += columns[i]->Width;
    // Column widths only set the proportions that fill the page width. Widths 100 and 300 on 4000
    // px become 1000 and 3000. With widths summing to 0 the scale is 1, and every column ends up
    // zero wide.
    const double scale = widthSum == 0 ? 1.0 : double(page.Right - page.Left) / widthSum;
    int x = page.Left;
    for (int i = 0; i < columns.Count(); ++i) {
        TvxColumn* column = columns[i];
        column->Left = x;
        column->Right = x + int(scale * column->Width);
        column->Top = 0;
        x = column->Right;
    }

    const int tableHeight = footer.Rect.Top - footerGap_ - header.Rect.Bottom - headerGap_ -
                            (report_.ShowHeader ? titleHeight_ : 0);
    // A page too small for one row between the bands still carries one row (over the footer's
    // gap) rather than making the page count meaningless.
    const int rowsPerPage = std::max(tableHeight / rowHeight_, 1);
    const int records = report_.DataSet()->RecordCount();
    // This is a rounded-up division: 95 records at 40 rows a page give 3 pages. No records, or a
    // negative count, still give one page.
    pageCount_ = records <= 0 ? 1 : (records + rowsPerPage - 1) / rowsPerPage;
}

void TvxReportPrinter::Print()
{
    layout();
    TvxDataSet* dataSet = report_.DataSet();
    const int records = dataSet->RecordCount();
    const TvxReportBound& header = report_.Header();
    const TvxReportBound& footer = report_.Footer();

    // Each page starts its rows below the header band and its gap. drawTitle then moves y_ past
    // the title line.
    y_ = header.Rect.Bottom + headerGap_;
    page_ = 1;
    int row = 1;
    dataSet->First();
    drawBand(report_.Header(), true);
    drawTitle();
    while (!dataSet->Eof()) {
        drawRow();
        // Progress is the share of rows drawn, so the last row reports 100. A data set that
        // reports no records gets no progress calls.
        if (records != 0)
            report_.DoProgress(mulDiv(row, 100, records));
        ++row;
        dataSet->Next();
        // The break is checked after Next and only while rows remain. A table that fills its last
        // page exactly therefore gets no empty extra page. The current page's footer is drawn
        // before the page is turned.
        if (y_ + rowHeight_ > footer.Rect.Top - footerGap_ && !dataSet->Eof()) {
            drawBand(report_.Footer(), false);
            ++page_;
            newPage();
            y_ = header.Rect.Bottom + headerGap_;
            drawBand(report_.Header(), true);
            drawTitle();
        }
    }
    drawBand(report_.Footer(), false);
}

void TvxReportPrinter::newPage()
{
    if (!printer_.newPage())
        throw EvxError(QStringLiteral("Ошибка печати"));
}

void TvxReportPrinter::drawBand(TvxReportBound& band, bool header)
{
    // OnPrintPage is called once per page as the header is drawn, even when the header has nothing
    // to show.
    if (header)
        report_.DoPrintPage(page_, pageCount_);
    // A band with no text, page number or date is neither filled nor drawn.
    if (band.Text.isEmpty() && !band.PageNumber && !band.DateTime)
        return;
    painter_.fillRect(ToQRect(band.Rect), ToQColor(band.BrushColor));
    const TRect area = textArea(band.Rect);

    const QString pageText = QStringLiteral("Страница %1 из %2").arg(page_).arg(pageCount_);
    const QString dateText = vxFormatDateTime(band.DateTimeFormat, now_);
    QString right;
    // With both a page number and a date set, the later assignment wins. The header shows the page
    // number and the footer shows the date.
    if (header) {
        if (band.DateTime)
            right = dateText;
        if (band.PageNumber)
            right = pageText;
    } else {
        if (band.PageNumber)
            right = pageText;
        if (band.DateTime)
            right = dateText;
    }

    painter_.setFont(printerFont(band.Font));
    painter_.setPen(QColor(Qt::black));
    const QFontMetrics metrics = painter_.fontMetrics();
    // The room for the left text is what remains after the right text, three spaces and 10 px.
    const int room = area.Width() - metrics.horizontalAdvance(right + QStringLiteral("   ")) - 10;
    QString left = band.Text;
    // Each pass drops four characters and adds "...", one character shorter per pass. The loop
    // stops at 10 characters, and drawText's elision covers what still does not fit.
    while (left.size() > 10 && metrics.horizontalAdvance(left, Qt::TextExpandTabs) > room)
        left = left.left(left.size() - 4) + QStringLiteral("...");

    drawText(painter_, area, left, taLeftJustify);
    drawText(painter_, area, right, taRightJustify);
}

void TvxReportPrinter::drawTitle()
{
    // Without ShowHeader there is no title line, and layout leaves titleHeight_ out of the rows
    // per page to match.
    if (!report_.ShowHeader)
        return;
    TvxColumns& columns = report_.Columns();
    const TvxReportTitle& title = report_.Title();
    for (int i = 0; i < columns.Count(); ++i) {
        const TvxColumn* column = columns[i];
        drawCell({column->Left, y_, column->Right, y_ + titleHeight_}, title.BrushColor, title.Font, column->Caption,
                 column->TitleAlignment, i == 0, true);
    }
    y_ += titleHeight_;
}

void TvxReportPrinter::drawRow()
{
    TvxColumns& columns = report_.Columns();
    TvxDataSet* dataSet = report_.DataSet();
    for (int i = 0; i < columns.Count(); ++i) {
        TvxColumn* column = columns[i];
        const TRect rect{column->Left, y_, column->Right, y_ + rowHeight_};
        bool defaultDrawing = true;
        // The default hook restores the saved Color and Font before each cell. An override may set
        // them for this cell, or draw on Canvas itself and clear defaultDrawing.
        dataSet->DrawColumnCell(rect, i, defaultDrawing, column);
        // The painter's font is set from whatever Font the hook left, even when the hook drew the
        // cell itself.
        painter_.setFont(printerFont(report_.Font));
        if (defaultDrawing)
            drawCell(rect, report_.Color, report_.Font, dataSet->GetColumnCell(i, column), column->Alignment, i == 0,
                     false);
    }
    y_ += rowHeight_;
}

void TvxReportPrinter::drawCell(const TRect& rect, TColor color, const QFont& font, const QString& text,
                                TAlignment alignment, bool firstColumn, bool title)
{
    painter_.fillRect(ToQRect(rect), ToQColor(color));
    painter_.setFont(printerFont(font));
    painter_.setPen(QColor(Qt::black));
    drawText(painter_, textArea(rect), text, alignment);
    const int right = rect.Right - 1;
    const int bottom = rect.Bottom - 1;
    // Only the first column draws a left line, because each cell draws its own right edge, which
    // is the next cell's left. Only the title draws a top line, because each row's bottom line is
    // the next row's top.
    if (firstColumn)
        painter_.drawLine(rect.Left, rect.Top, rect.Left, bottom);
    if (title)
        painter_.drawLine(rect.Left, rect.Top, right, rect.Top);
    painter_.drawLine(right, rect.Top, right, bottom);
    painter_.drawLine(rect.Left, bottom, right, bottom);
}

void TvxReport::DoPrint()
{
    if (!dataSet_)
        return;
    // Color and Font come back to their values from before the print, even when the print fails.
    SavedLook look(*this);
    QPrinter* printer = Printer();
    printer->setDocName(title_.Text);
    QPainter painter;
    if (!painter.begin(printer))
        throw EvxError(QStringLiteral("Ошибка печати"));
    // canvas_ points at the painter only while the pages are drawn, so an OnDrawCell handler finds
    // null at any other time.
    canvas_ = &painter;
    try {
        TvxReportPrinter(*this, *printer, painter).Print();
    } catch (...) {
        canvas_ = nullptr;
        printer->abort();
        painter.end();
        throw;
    }
    canvas_ = nullptr;
    // Ending the painter sends the job to the printer; a false result is a print failure.
    if (!painter.end())
        throw EvxError(QStringLiteral("Ошибка печати"));
}
