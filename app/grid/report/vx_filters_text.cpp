// The text filters: tab-separated, comma-separated, HTML and XML.
#include "app/grid/report/vx_filters.h"

#include "platform/cp1251.h"

// ---- tab- and comma-separated text ----

void TvxTXTExportFilter::ExportReport(const QString& fileName)
{
    TvxReport* report = Report();
    if (!report->DataSet())
        return;
    // The whole file is made inside PutFile, so a failure in any record leaves the previous file
    // untouched.
    PutFile(fileName, [&](QFileDevice& file) {
        TvxLineWriter out(file);
        if (report->ShowHeader)
            out.Line(MaskedTitles().join(Separator));
        // Each record becomes one line of its masked texts joined by Separator: a tab here, a
        // comma for CSV.
        ForEachRecord([&] { out.Line(RecordTexts().join(Separator)); });
        // Finish writes the last piece, under 64 KiB, before PutFile syncs the file; without this
        // call that tail would never reach the file.
        out.Finish();
    });
}

QString TvxCSVExportFilter::MaskCellText(const QString& text)
{
    const QChar quote = QLatin1Char('"');
    QString result = text;
    // Quotes are doubled first, then the whole cell is wrapped when it had a quote, a line break
    // or the separator: a"b becomes "a""b", a,b becomes "a,b", and ab stays as it is.
    if (result.contains(quote))
        result.replace(quote, QStringLiteral("\"\""));
    if (text.contains(quote) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
        text.contains(Separator))
        result = quote + result + quote;
    return result;
}

// ---- markup shared by HTML and XML ----

namespace {

// XML attribute values also need the apostrophe escaped; HTML 4 has no entity for it.
QString escapeMarkup(const QString& text, bool apostrophe)
{
    QString result;
    result.reserve(text.size());
    // With apostrophe set, a<b & 'c' gives a&lt;b &amp; &apos;c&apos;; without it the apostrophes
    // stay as they are.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': result += QStringLiteral("&quot;"); break;
        case '\'':
            if (apostrophe)
                result += QStringLiteral("&apos;");
            else
                result += c;
            break;
        case '&': result += QStringLiteral("&amp;"); break;
        case '<': result += QStringLiteral("&lt;"); break;
        case '>': result += QStringLiteral("&gt;"); break;
        default: result += c;
        }
    }
    return result;
}

} // namespace

// ---- HTML ----

QString TvxHTMLExportFilter::MaskCellText(const QString& text)
{
    // The apostrophe is not turned into an entity here; an empty result becomes a no-break space,
    // so the cell still has content.
    const QString result = escapeMarkup(text, false);
    return result.isEmpty() ? QString(QChar(0x00A0)) : result;
}

void TvxHTMLExportFilter::ExportReport(const QString& fileName)
{
    TvxReport* report = Report();
    if (!report->DataSet())
        return;
    TvxColumns& columns = report->Columns();
    PutFile(fileName, [&](QFileDevice& file) {
        TvxLineWriter out(file);
        // This is the fixed head of the page, one line each; the empty strings give blank lines.
        for (const QString& line : QStringList{
            QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"),
            QString(),
            QStringLiteral("<html>"),
            QString(),
            QStringLiteral("<head>"),
            QString(),
            // The header text usually comes from a file name: it is escaped like the cells.
            QStringLiteral("<title>") + escapeMarkup(report->Header().Text, false) + QStringLiteral("</title>"),
            QString(),
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"),
            QStringLiteral("<meta name=\"Generator\" content=\"Vexolant HTML Export Filter, v 3.11\">"),
            QStringLiteral("<meta name=\"home-url\" content=\"%1\">").arg(QLatin1String(vxHomeUrl)),
            QString(),
            QStringLiteral("</head>"),
            QString(),
            QStringLiteral("<body>"),
            QString(),
            QStringLiteral("<table cellpadding=\"1\" cellspacing=\"1\" width=\"100%\" bgcolor=\"#000000\">"),
             })
            out.Line(line);
        if (report->ShowHeader) {
            // Titles go in th cells of a grey row, masked like the data.
            out.Line(QStringLiteral("  <tr bgcolor=\"#C0C0C0\">"));
            for (const QString& title : MaskedTitles())
                out.Line(QStringLiteral("    <th>") + title + QStringLiteral("</th>"));
            out.Line(QStringLiteral("  </tr>"));
        }
        ForEachRecord([&] {
            // A row colour is used only when every cell has the colour of the first: red, red, red
            // gives one bgcolor on tr, while red, white, red gives each td its own. With no
            // columns the row is plain and empty.
            bool rowColored = columns.Count() > 0;
            const TColor first = columns.Count() > 0 ? CellColor(0) : clWhite;
            // The loop stops at the first cell that differs.
            for (int i = 1; i < columns.Count() && rowColored; ++i)
                rowColored = CellColor(i) == first;
            out.Line(rowColored ? QStringLiteral("  <tr bgcolor=\"#") + vxColorHex(first) + QStringLiteral("\">")
                                : QStringLiteral("  <tr>"));
            for (int i = 0; i < columns.Count(); ++i) {
                QString cell = QStringLiteral("    <td");
                if (!rowColored)
                    cell += QStringLiteral(" bgcolor=\"#") + vxColorHex(CellColor(i)) + QStringLiteral("\"");
                // Cells are read from the data set directly here, not through RecordTexts, but
                // they are masked the same way.
                cell += QLatin1Char('>') + MaskCellText(report->DataSet()->GetColumnCell(i, columns[i])) +
                        QStringLiteral("</td>");
                out.Line(cell);
            }
            out.Line(QStringLiteral("  </tr>"));
        });
        for (const QString& line : QStringList{QStringLiteral("</table>"), QString(), QStringLiteral("</body>"), QString(),
                                    QStringLiteral("</html>")})
            out.Line(line);
        // Finish flushes the closing lines before PutFile syncs the file.
        out.Finish();
    });
}

// ---- XML ----

QString TvxXMLExportFilter::MaskCellText(const QString& text) { return escapeMarkup(text, true); }

namespace {

// Only ASCII letters count here; letters of other scripts go through isCyrillicLetter.
bool isLatinLetter(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }

// The Cyrillic letters А..я, codes 0xC0 to 0xFF in Windows-1251.
bool isCyrillicLetter(QChar c)
{
    // A character that the code page maps below 0xC0 is not taken as a letter.
    const auto code = static_cast<unsigned char>(platform::cp1251FromCodePoint(c.unicode()));
    return code >= 0xC0;
}

bool isNameChar(QChar c)
{
    // MaskColTitle turns every other character into an underscore.
    return isLatinLetter(c) || isCyrillicLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('_');
}

bool sameName(const QString& a, const QString& b)
{
    // The comparison ignores case for Latin letters only, so "Name" matches "NAME" while other
    // letters must match exactly.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        if (isLatinLetter(x))
            x = x.toLower();
        if (isLatinLetter(y))
            y = y.toLower();
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

QString TvxXMLExportFilter::MaskColTitle(int columnIndex, const QString& caption)
{
    QString name = caption;
    // A first character that is not a letter gets the F_ prefix: "1st price" becomes "F_1st
    // price", and then "F_1st_price" below.
    if (!name.isEmpty() && !isLatinLetter(name.at(0)) && !isCyrillicLetter(name.at(0)))
        name.prepend(QStringLiteral("F_"));
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        const QChar kept = isNameChar(c) ? c : QLatin1Char('_');
        // Runs of replaced characters collapse into one underscore: "Total (%)" gives "Total_",
        // and the trailing underscore is then chopped.
        if (kept == QLatin1Char('_') && cleaned.endsWith(QLatin1Char('_')))
            continue;
        cleaned += kept;
    }
    if (cleaned.endsWith(QLatin1Char('_')))
        cleaned.chop(1);
    // An empty caption is named after its index: column 4 becomes F_4.
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("F_") + QString::number(columnIndex);

    // One pass over the earlier names appends "_k" on a match; a name made that way can equal
    // a name already passed ("B_1", "B", "B"), so the pass repeats until the name is unique,
    // because an attribute name may appear only once in an element.
    TvxColumns& columns = Report()->Columns();
    bool changed = true;
    while (changed) {
        changed = false;
        // Earlier captions are compared as already rewritten, because ExportReport masks the
        // columns in order and stores each result back.
        for (int k = 0; k < columnIndex && k < columns.Count(); ++k)
            if (sameName(cleaned, columns[k]->Caption)) {
                // The suffix is the index of the earlier column that matched, not a running count.
                cleaned += QLatin1Char('_') + QString::number(k);
                changed = true;
            }
    }
    return cleaned;
}

void TvxXMLExportFilter::ExportReport(const QString& fileName)
{
    TvxReport* report = Report();
    TvxDataSet* dataSet = report->DataSet();
    if (!dataSet)
        return;
    TvxColumns& columns = report->Columns();
    {
        // A first pass over all records finds each column's longest raw cell text for the WIDTH
        // attributes.
        TvxBusyCursor busy;
        for (int i = 0; i < columns.Count(); ++i)
            columns[i]->MaxLength = 0;
        dataSet->First();
        while (!dataSet->Eof()) {
            for (int i = 0; i < columns.Count(); ++i)
                columns[i]->MaxLength =
                    std::max(columns[i]->MaxLength, int(dataSet->GetColumnCell(i, columns[i]).size()));
            dataSet->Next();
        }
        // A column whose cells are all empty is given width 1 rather than 0.
        for (int i = 0; i < columns.Count(); ++i)
            if (columns[i]->MaxLength == 0)
                columns[i]->MaxLength = 1;
    }
    // The captions are replaced in the report itself, so they keep their attribute-safe form after
    // the export.
    for (int i = 0; i < columns.Count(); ++i)
        columns[i]->Caption = MaskColTitle(i, columns[i]->Caption);

    PutFile(fileName, [&](QFileDevice& file) {
        TvxLineWriter out(file);
        for (const QString& line : QStringList{
            QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>"),
            QStringLiteral("<!-- Generated by Vexolant XML Export Filter, v 3.11 -->"),
            QStringLiteral("<!-- Home URL: %1 -->").arg(QLatin1String(vxHomeUrl)),
            QStringLiteral("<DATAPACKET Version=\"2.0\">"),
            QStringLiteral("  <METADATA>"),
            QStringLiteral("    <FIELDS>"),
             })
            out.Line(line);
        // There is one FIELD per column, each declared as a string with the width found above.
        for (int i = 0; i < columns.Count(); ++i)
            out.Line(QStringLiteral("      <FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"%2\" />")
                             .arg(columns[i]->Caption)
                             .arg(columns[i]->MaxLength));
        for (const QString& line : QStringList{QStringLiteral("    </FIELDS>"), QStringLiteral("    <PARAMS />"),
                                    QStringLiteral("  </METADATA>"), QStringLiteral("  <ROWDATA>")})
            out.Line(line);
        // Each record is one ROW element whose attributes are the cleaned captions; the values are
        // escaped, including the double quote that encloses them.
        ForEachRecord([&] {
            const QStringList texts = RecordTexts();
            QString row = QStringLiteral("    <ROW");
            for (int i = 0; i < columns.Count(); ++i)
                row += QLatin1Char(' ') + columns[i]->Caption + QStringLiteral("=\"") + texts[i] + QLatin1Char('"');
            out.Line(row + QStringLiteral(" />"));
        });
        out.Line(QStringLiteral("  </ROWDATA>"));
        out.Line(QStringLiteral("</DATAPACKET>"));
        out.Finish();
    });
}
