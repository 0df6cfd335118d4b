/*
 * Turns a report's data set into export files: separated text, CSV, HTML and XML written as
 * Windows-1251 lines, and spreadsheet or word-processing documents built as Office Open XML. Each
 * filter walks the data set from First to Eof, reads cells through GetColumnCell and passes each
 * text through its own MaskCellText. The colour-aware filters call DrawColumnCell and then read
 * Report->Color. Every ExportReport returns at once when there is no data set, and otherwise backs
 * up the target with CreateBakFile before writing. The .xls and .doc formats come from converting
 * a generated document with an external office application, found through a replaceable locator,
 * and vxRegisterStandardFilters maps file extensions to factories of these filters.
 */
#include "app/grid/vx_filters.h"

#include "app/grid/vx_ooxml.h"
#include "common/extfileutils.h"
#include "common/extwin32.h"
#include "platform/text.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>

namespace {

const char kHomeUrl[] = "https://www.vexolant.com/";

// The wait cursor while a file is written.
struct BusyCursor {
    // Sets the override cursor only when a GUI application object exists, so exports run from a
    // process without a QGuiApplication never touch the cursor.
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Restores under the same condition as the constructor, so each override that was set is
    // undone when the scope ends, including when a write throws.
    ~BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
    }
};

// Formats a colour as six upper-case hex digits for use after '#' in HTML; the low byte of
// ColorToRGB's result is printed first as red. For example, 0x00C08040 gives red 40, green 80 and
// blue C0, so "4080C0".
QString RrGgBb(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Reorders the same colour into 0xRRGGBB for the document writers: 0x00C08040 becomes 0x4080C0,
// the number RrGgBb prints as text.
std::uint32_t Rgb24(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Keeps the locator in a function-local static and returns it by reference, so vxSetOfficeLocator
// replaces it for all later exports. The default tries two executable names in turn on the search
// path and returns the first one found, or an empty text when neither is found.
TvxOfficeLocator& OfficeLocator()
{
    static TvxOfficeLocator locator = [] {
        for (const char* name : {"soffice", "libreoffice"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty()) return path;
        }
        return QString();
    };
    return locator;
}

} // namespace

// Used separately for the wait on the office process to start and the wait for it to finish, so
// one conversion may block for up to twice this value; 120000 ms is two minutes.
int vxOfficeTimeLimit = 120000;

void vxSetOfficeLocator(TvxOfficeLocator locator) { OfficeLocator() = std::move(locator); }

// ---- base ----

void TvxExportFilter::DoError(const QString& message)
{
    // Errors, messages and progress are forwarded only when a report is set; otherwise they are
    // dropped without effect.
    if (Report) Report->DoError(message);
}

void TvxExportFilter::DoMessage(const QString& message)
{
    if (Report) Report->DoMessage(message);
}

void TvxExportFilter::DoProgress(int percent)
{
    if (Report) Report->DoProgress(percent);
}

void TvxExportFilter::CreateBakFile(const QString& fileName)
{
    if (common::CreateBakFile(fileName)) return;
    // errno is read straight after the failed call, before building the message could change it;
    // the exception stops the export before anything is written.
    const int code = errno;
    throw EvxError(QStringLiteral("Не удается создать резервную копию файла.\rОшибка %1.\r%2")
                       .arg(code)
                       .arg(common::GetSystemErrorStr(code, {fileName})));
}

void TvxExportFilter::ForEachRecord(const std::function<void(int row)>& body)
{
    // Assumes the report has a data set; every ExportReport checks this before calling.
    TvxDataSet* data = Report->DataSet();
    const int count = data->RecordCount();
    int row = 1;
    // row starts at 1, so the last record reports 100: with 8 records, record 3 reports 3*100/8 =
    // 37. The product is taken in long long so large counts cannot overflow int, and a count of 0
    // or less reports no progress at all.
    for (data->First(); !data->Eof(); data->Next(), ++row) {
        body(row);
        if (count > 0) DoProgress(int(static_cast<long long>(row) * 100 / count));
    }
}

// Reads the current record, so it only makes sense inside ForEachRecord; it gives one text per
// column, in column order, each passed through the filter's MaskCellText.
QStringList TvxExportFilter::MaskedRow()
{
    QStringList texts;
    TvxColumns& columns = Report->Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        texts << MaskCellText(Report->DataSet()->GetColumnCell(int(i), columns[i].get()));
    return texts;
}

// Captions go through the same masking as cells, so separators or markup in a caption are treated
// the same way.
QStringList TvxExportFilter::MaskedTitles()
{
    QStringList texts;
    for (const auto& c : Report->Columns()) texts << MaskCellText(c->Caption);
    return texts;
}

// Builds the whole file in memory as Windows-1251 with CR LF endings and writes it in one call; a
// failed open or a short write throws with Qt's error text.
void TvxExportFilter::SaveLines(const QString& fileName, const QStringList& lines)
{
    BusyCursor busy;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += platform::toCp1251(line);
        bytes += "\r\n";
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EvxError(file.errorString());
}

// ---- text ----

void TvxTXTExportFilter::ExportReport(const QString& fileName)
{
    if (!Report->DataSet()) return;
    CreateBakFile(fileName);
    QStringList lines;
    // One line per record, plus one for the optional title line.
    lines.reserve(Report->DataSet()->RecordCount() + 1);
    if (Report->ShowHeader) lines << MaskedTitles().join(Separator);
    // Fields are joined with Separator: a tab here, and a comma in the CSV subclass, which also
    // overrides MaskCellText to add quoting.
    ForEachRecord([&](int) { lines << MaskedRow().join(Separator); });
    SaveLines(fileName, lines);
}

// Doubles every quote and wraps the field in quotes when it held a quote, a CR, an LF or the
// separator. For example, a"b becomes "a""b", and 5,2 becomes "5,2" with a comma separator, while
// 52 is left unchanged.
QString TvxCSVExportFilter::MaskCellText(const QString& text)
{
    QString result = text;
    const bool quote = text.contains(QLatin1Char('"'));
    if (quote) result.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    if (quote || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(Separator))
        result = QLatin1Char('"') + result + QLatin1Char('"');
    return result;
}

// ---- HTML ----

QString TvxHTMLExportFilter::MaskCellText(const QString& text)
{
    // Escapes the four characters that matter in HTML text and quoted attributes; an empty text
    // becomes one non-breaking space (U+00A0), so an empty cell still shows its box.
    QString result;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': result += QStringLiteral("&quot;"); break;
        case '&': result += QStringLiteral("&amp;"); break;
        case '<': result += QStringLiteral("&lt;"); break;
        case '>': result += QStringLiteral("&gt;"); break;
        default: result += c;
        }
    }
    return result.isEmpty() ? QString(QChar(0xA0)) : result;
}

void TvxHTMLExportFilter::ExportReport(const QString& fileName)
{
    TvxDataSet* data = Report->DataSet();
    if (!data) return;
    CreateBakFile(fileName);
    TvxColumns& columns = Report->Columns();
    // The title comes from outside (a file name, a form's text): it is escaped as well.
    QString title = MaskCellText(Report->Header.Text);
    // MaskCellText turns an empty text into a non-breaking space, so an empty heading is reset to
    // an empty title here.
    if (Report->Header.Text.isEmpty()) title.clear();
    QStringList lines{
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"), QString(),
        QStringLiteral("<html>"), QString(), QStringLiteral("<head>"), QString(),
        QStringLiteral("<title>") + title + QStringLiteral("</title>"), QString(),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"),
        QStringLiteral("<meta name=\"Generator\" content=\"Vexolant HTML Export Filter, v 3.11\">"),
        QStringLiteral("<meta name=\"home-url\" content=\"%1\">").arg(QString::fromLatin1(kHomeUrl)), QString(),
        QStringLiteral("</head>"), QString(), QStringLiteral("<body>"), QString(),
        QStringLiteral("<table cellpadding=\"1\" cellspacing=\"1\" width=\"100%\" bgcolor=\"#000000\">")};
    // The title row uses the same masking as the cells, on a fixed silver background.
    if (Report->ShowHeader) {
        lines << QStringLiteral("  <tr bgcolor=\"#C0C0C0\">");
        for (const auto& c : columns) lines << QStringLiteral("    <th>") + MaskCellText(c->Caption) + QStringLiteral("</th>");
        lines << QStringLiteral("  </tr>");
    }
    // Runs the data set's drawing hook for column i of the current record with an empty rectangle,
    // then reads Report->Color, so the result is whatever colour the hook left there.
    auto cellColor = [&](size_t i) {
        bool defaultDrawing = true;
        data->DrawColumnCell(TRect{}, int(i), defaultDrawing, columns[i].get());
        return Report->Color;
    };
    ForEachRecord([&](int) {
        // If every cell of the record has the same colour, compared through ColorToRGB, that
        // colour is put once on the row. Otherwise each cell gets its own bgcolor, which calls the
        // hook a second time for that cell. A report with no columns gives a row with no colour.
        bool oneColour = true;
        TColor first = clWhite;
        for (size_t i = 0; i < columns.size(); ++i) {
            const TColor c = cellColor(i);
            if (i == 0) first = c;
            else if (ColorToRGB(c) != ColorToRGB(first)) {
                oneColour = false;
                break;
            }
        }
        lines << (oneColour && !columns.empty() ? QStringLiteral("  <tr bgcolor=\"#%1\">").arg(RrGgBb(first))
                                                 : QStringLiteral("  <tr>"));
        for (size_t i = 0; i < columns.size(); ++i) {
            QString cell = QStringLiteral("    <td");
            if (!oneColour) cell += QStringLiteral(" bgcolor=\"#%1\"").arg(RrGgBb(cellColor(i)));
            cell += QLatin1Char('>') + MaskCellText(data->GetColumnCell(int(i), columns[i].get())) + QStringLiteral("</td>");
            lines << cell;
        }
        lines << QStringLiteral("  </tr>");
    });
    lines << QStringLiteral("</table>") << QString() << QStringLiteral("</body>") << QString() << QStringLiteral("</html>");
    SaveLines(fileName, lines);
}

// ---- XML ----

QString TvxXMLExportFilter::MaskCellText(const QString& text)
{
    // Escapes the five XML special characters, the apostrophe included; unlike the HTML filter, an
    // empty text stays empty.
    QString result;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': result += QStringLiteral("&quot;"); break;
        case '\'': result += QStringLiteral("&apos;"); break;
        case '&': result += QStringLiteral("&amp;"); break;
        case '<': result += QStringLiteral("&lt;"); break;
        case '>': result += QStringLiteral("&gt;"); break;
        default: result += c;
        }
    }
    return result;
}

namespace {

// Letters of the Windows-1251 upper half (А to я).
bool IsCyrillicLetter(QChar c)
{
    const QByteArray b = platform::toCp1251(QString(c));
    return b.size() == 1 && static_cast<unsigned char>(b[0]) >= 0xC0 && c != QLatin1Char('?');
}

bool IsLatinLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

QString TvxXMLExportFilter::MaskColTitle(int index, const QString& caption)
{
    // Turns a caption into an attribute name. A first character that is not a Latin or
    // Windows-1251 Cyrillic letter gets an F_ prefix. Any other character outside those letters,
    // ASCII digits, '-', ':' and '_' becomes '_'. Runs of '_' shrink to one, and a trailing '_' is
    // dropped. For example, "1 Sum (net)" becomes F_1_Sum__net_ and then F_1_Sum_net.
    QString s = caption;
    if (!s.isEmpty() && !IsLatinLetter(s[0]) && !IsCyrillicLetter(s[0])) s.prepend(QStringLiteral("F_"));
    for (QChar& c : s) {
        const bool allowed = c == QLatin1Char('-') || (c.isDigit() && c.unicode() < 128) || c == QLatin1Char(':') ||
                             c == QLatin1Char('_') || IsLatinLetter(c) || IsCyrillicLetter(c);
        if (!allowed) c = QLatin1Char('_');
    }
    QString squeezed;
    for (QChar c : s)
        if (!(c == QLatin1Char('_') && squeezed.endsWith(QLatin1Char('_')))) squeezed += c;
    if (squeezed.endsWith(QLatin1Char('_'))) squeezed.chop(1);
    // Only an empty caption leaves nothing at this point, and it becomes F_ plus the column index,
    // e.g. F_2 for the third column.
    if (squeezed.isEmpty()) squeezed = QStringLiteral("F_") + QString::number(index);
    auto& columns = Report->Columns();
    // Compares case-insensitively with the captions of earlier columns; ExportReport rewrites
    // captions in column order, so those captions are already masked names.
    auto sameAsEarlier = [&](const QString& name, int k) {
        return columns[size_t(k)]->Caption.compare(name, Qt::CaseInsensitive) == 0;
    };
    // First pass: each earlier name that matches appends _k with that earlier column's index, so
    // with captions Name and name the second column becomes name_0.
    for (int k = 0; k < index; ++k)
        if (sameAsEarlier(squeezed, k)) squeezed += QLatin1Char('_') + QString::number(k);
    // Attribute names of one element must differ: keep appending until this one does.
    for (bool clash = true; clash;) {
        clash = false;
        for (int k = 0; k < index; ++k)
            if (sameAsEarlier(squeezed, k)) {
                // The suffix in this pass is the column's own index, and the scan restarts from
                // the first column after each append.
                squeezed += QLatin1Char('_') + QString::number(index);
                clash = true;
                break;
            }
    }
    return squeezed;
}

void TvxXMLExportFilter::ExportReport(const QString& fileName)
{
    TvxDataSet* data = Report->DataSet();
    if (!data) return;
    CreateBakFile(fileName);
    TvxColumns& columns = Report->Columns();
    {
        BusyCursor busy;
        // A separate pass over all records first sets each column's MaxLength to its longest cell
        // text, at least 1, for the WIDTH attribute. This pass reports no progress and leaves the
        // data set at Eof; ForEachRecord starts again with First.
        for (auto& c : columns) c->MaxLength = 0;
        for (data->First(); !data->Eof(); data->Next())
            for (size_t i = 0; i < columns.size(); ++i)
                columns[i]->MaxLength = std::max(columns[i]->MaxLength, int(data->GetColumnCell(int(i), columns[i].get()).size()));
        for (auto& c : columns)
            if (c->MaxLength == 0) c->MaxLength = 1;
    }
    // Overwrites the report's own column captions with the masked names, in column order, which
    // the duplicate checks in MaskColTitle rely on; the captions stay changed after the export.
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->Caption = MaskColTitle(int(i), columns[i]->Caption);
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>"),
                      QStringLiteral("<!-- Generated by Vexolant XML Export Filter, v 3.11 -->"),
                      QStringLiteral("<!-- Home URL: %1 -->").arg(QString::fromLatin1(kHomeUrl)),
                      QStringLiteral("<DATAPACKET Version=\"2.0\">"), QStringLiteral("  <METADATA>"),
                      QStringLiteral("    <FIELDS>")};
    // Every field is declared as a string, whatever its cells hold.
    for (const auto& c : columns)
        lines << QStringLiteral("      <FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"%2\" />").arg(c->Caption).arg(c->MaxLength);
    lines << QStringLiteral("    </FIELDS>") << QStringLiteral("    <PARAMS />") << QStringLiteral("  </METADATA>")
          << QStringLiteral("  <ROWDATA>");
    // Each record becomes one ROW element with one attribute per column, named by the masked
    // caption; ShowHeader does not affect this format.
    ForEachRecord([&](int) {
        QString row = QStringLiteral("    <ROW");
        for (size_t i = 0; i < columns.size(); ++i)
            row += QLatin1Char(' ') + columns[i]->Caption + QStringLiteral("=\"") +
                   MaskCellText(data->GetColumnCell(int(i), columns[i].get())) + QLatin1Char('"');
        lines << row + QStringLiteral(" />");
    });
    lines << QStringLiteral("  </ROWDATA>") << QStringLiteral("</DATAPACKET>");
    SaveLines(fileName, lines);
}

// ---- office documents ----

namespace {

// Reads the report into a table for the document writers, with each cell's colour as the
// data source's drawing hook leaves it.
TvxOoxmlTable CollectTable(TvxExportFilter& filter, TvxReport& report, const std::function<void(int)>& progress,
                           const std::function<QString(const QString&)>& mask)
{
    // Expects a data set; both callers check for it first.
    TvxOoxmlTable t;
    t.Heading = report.Header.Text;
    t.ShowTitles = report.ShowHeader;
    t.DecimalSeparator = ReportDecimalSeparator;
    TvxColumns& columns = report.Columns();
    // Titles and cell texts both pass through mask, which is the calling filter's MaskCellText.
    for (const auto& c : columns) t.Titles << mask(c->Caption);
    TvxDataSet* data = report.DataSet();
    const int count = data->RecordCount();
    int row = 1;
    for (data->First(); !data->Eof(); data->Next(), ++row) {
        QStringList texts;
        std::vector<std::uint32_t> fills;
        for (size_t i = 0; i < columns.size(); ++i) {
            texts << mask(data->GetColumnCell(int(i), columns[i].get()));
            bool defaultDrawing = true;
            // As in the HTML filter, the hook runs with an empty rectangle and the colour is read
            // back from Report->Color, then converted to 0xRRGGBB.
            data->DrawColumnCell(TRect{}, int(i), defaultDrawing, columns[i].get());
            fills.push_back(Rgb24(report.Color));
        }
        // Rows and Fills grow together, with one fill per column, so Fills[i][c] is the colour of
        // Rows[i][c].
        t.Rows.push_back(texts);
        t.Fills.push_back(std::move(fills));
        // Progress uses the same row*100/count rule as ForEachRecord.
        if (count > 0) progress(int(static_cast<long long>(row) * 100 / count));
    }
    (void)filter;
    return t;
}

// The same open-and-write check as SaveLines, for bytes that are already encoded.
void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EvxError(file.errorString());
}

// Converts an Office Open XML file to the older format with the office application, in
// its own profile, with a time limit.
void ConvertWithOffice(const QString& office, const QByteArray& document, const QString& sourceSuffix,
                       const QString& target, const QString& format)
{
    // The temporary folder and everything in it are removed when work goes out of scope, both on
    // success and on any throw.
    QTemporaryDir work;
    if (!work.isValid()) throw EvxError(QStringLiteral("Не удается создать временную папку."));
    const QString source = work.filePath(QStringLiteral("report.") + sourceSuffix);
    WriteFile(source, document);
    // The output folder starts empty, so the first file that appears in it is taken as the
    // converted document.
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QProcess process;
    process.setProgram(office);
    process.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                          QStringLiteral("--outdir"), outDir, source});
    process.start();
    // The start wait and the finish wait each get the full vxOfficeTimeLimit.
    if (!process.waitForStarted(vxOfficeTimeLimit)) throw EvxError(process.errorString());
    if (!process.waitForFinished(vxOfficeTimeLimit)) {
        // On timeout the process is killed and given up to 5 seconds to exit before the error is
        // thrown.
        process.kill();
        process.waitForFinished(5000);
        throw EvxError(QStringLiteral("Офисное приложение не ответило вовремя."));
    }
    const QDir out(outDir);
    const QStringList produced = out.entryList(QDir::Files);
    // A crash, a non-zero exit code or an empty output folder each count as failure, reported with
    // the process's standard error text.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || produced.isEmpty())
        throw EvxError(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    // QFile::copy does not overwrite an existing file, so any file already at target is removed
    // first.
    QFile::remove(target);
    if (!QFile::copy(out.filePath(produced.first()), target)) throw EvxError(QStringLiteral("Не удается записать файл ") + target);
}

} // namespace

void TvxXLSExportFilter::ExportReport(const QString& fileName)
{
    if (!Report->DataSet()) return;
    // The suffix alone decides the route: .xlsx in any letter case is written directly, and any
    // other suffix is converted from a generated .xlsx, so it needs the office application.
    const bool xlsx = QFileInfo(fileName).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
    const QString office = xlsx ? QString() : OfficeLocator()();
    // The office check comes before CreateBakFile, so a missing application fails the export
    // before the existing file is touched.
    if (!xlsx && office.isEmpty()) throw EvxError(QStringLiteral("Microsoft Office Excel не установлен на данном компьютере"));
    CreateBakFile(fileName);
    const TvxOoxmlTable table = CollectTable(*this, *Report, [this](int p) { DoProgress(p); },
                                             [this](const QString& s) { return MaskCellText(s); });
    const QByteArray bytes = vxBuildXlsx(table);
    if (xlsx) WriteFile(fileName, bytes);
    else ConvertWithOffice(office, bytes, QStringLiteral("xlsx"), fileName, QStringLiteral("xls"));
}

void TvxDOCExportFilter::ExportReport(const QString& fileName)
{
    if (!Report->DataSet()) return;
    const bool docx = QFileInfo(fileName).suffix().compare(QStringLiteral("docx"), Qt::CaseInsensitive) == 0;
    // Follows the spreadsheet filter: .docx is written directly, and any other suffix is converted
    // from a generated .docx.
    const QString office = docx ? QString() : OfficeLocator()();
    if (!docx && office.isEmpty()) throw EvxError(QStringLiteral("Microsoft Office Word не установлен на данном компьютере"));
    CreateBakFile(fileName);
    const TvxOoxmlTable table = CollectTable(*this, *Report, [this](int p) { DoProgress(p); },
                                             [this](const QString& s) { return MaskCellText(s); });
    const QByteArray bytes = vxBuildDocx(table);
    if (docx) WriteFile(fileName, bytes);
    else ConvertWithOffice(office, bytes, QStringLiteral("docx"), fileName, QStringLiteral("doc:MS Word 97"));
}

// ---- registration ----

namespace {

template <typename F>
TvxFilterFactory Factory()
{
    // The lambda captures nothing; each call creates a new filter of type F bound to the given
    // report and hands ownership to the caller.
    return [](TvxReport* report) -> std::unique_ptr<TvxExportFilter> { return std::make_unique<F>(report); };
}

} // namespace

void vxRegisterStandardFilters()
{
    // Each extension gets its own entry. xlsx and xls share one filter class that picks the format
    // from the file suffix, as do docx and doc, and htm and html both use the HTML filter.
    vxRegisterExportFilter(QStringLiteral("txt"), QStringLiteral("Текст (разделитель - табуляция)"), Factory<TvxTXTExportFilter>());
    vxRegisterExportFilter(QStringLiteral("csv"), QStringLiteral("Текст (разделитель - запятая)"), Factory<TvxCSVExportFilter>());
    vxRegisterExportFilter(QStringLiteral("xlsx"), QStringLiteral("Книги Excel"), Factory<TvxXLSExportFilter>());
    vxRegisterExportFilter(QStringLiteral("xls"), QStringLiteral("Книги Excel 97-2003"), Factory<TvxXLSExportFilter>());
    vxRegisterExportFilter(QStringLiteral("docx"), QStringLiteral("Документ Word"), Factory<TvxDOCExportFilter>());
    vxRegisterExportFilter(QStringLiteral("doc"), QStringLiteral("Документ Word 97-2003"), Factory<TvxDOCExportFilter>());
    vxRegisterExportFilter(QStringLiteral("htm"), QStringLiteral("Web-страница"), Factory<TvxHTMLExportFilter>());
    vxRegisterExportFilter(QStringLiteral("html"), QStringLiteral("Web-страница"), Factory<TvxHTMLExportFilter>());
    vxRegisterExportFilter(QStringLiteral("xml"), QStringLiteral("Файл XML"), Factory<TvxXMLExportFilter>());
}
