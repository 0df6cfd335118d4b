// The parts of a one-sheet workbook and of a one-table document.
#include "app/grid/report/vx_ooxml.h"

#include "app/grid/report/vx_filters.h"

#include <algorithm>
#include <map>

namespace vxooxml {

namespace {

constexpr TColor kSilver = 0xC0C0C0;
const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Text for element content or attribute values; characters XML 1.0 cannot hold are dropped,
// carriage returns kept as references so that readers do not fold them into line feeds.
void appendEscaped(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\r': escaped += QLatin1String("&#13;"); break;
        case '\t':
        case '\n': escaped += c; break;
        default:
            if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
                escaped += c;
        }
    }
    out += escaped.toUtf8();
}

QByteArray columnName(int index)
{
    QByteArray name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

QByteArray argb(TColor color) { return "FF" + vxColorHex(color).toLatin1(); }

// The longest text of each column, in characters, widened as the rows go by.
void fitWidths(std::vector<int>& widths, const QStringList& row)
{
    for (int c = 0; c < int(row.size()) && c < int(widths.size()); ++c)
        widths[size_t(c)] = std::max(widths[size_t(c)], int(row[c].size()));
}

// The deflater takes a part's XML in pieces of about this size.
constexpr qsizetype kXmlChunk = 64 * 1024;

// Sends what has gathered in xml on to the archive entry once there is enough of it.
void passOn(ZipWriter& zip, QByteArray& xml, bool all = false)
{
    if (xml.size() < kXmlChunk && !all)
        return;
    zip.Write(xml);
    xml.clear();
}

QByteArray contentTypes(const char* mainPart, const char* mainType, const char* extra)
{
    QByteArray xml = kXmlHead;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"";
    xml += mainPart;
    xml += "\" ContentType=\"";
    xml += mainType;
    xml += "\"/>";
    xml += extra;
    xml += "</Types>";
    return xml;
}

QByteArray packageRels(const char* target)
{
    QByteArray xml = kXmlHead;
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"";
    xml += target;
    xml += "\"/></Relationships>";
    return xml;
}

// The cell formats a sheet uses, made as they are asked for.
class SheetStyles {
public:
    int Bold() { return xf(0, false, true); }
    int Cell(TColor fill, bool border) { return xf(fill == clNone ? 0 : fillId(fill), border, false); }
    QByteArray Xml() const;

private:
    int fillId(TColor color)
    {
        const auto found = fills_.find(color);
        if (found != fills_.end())
            return found->second;
        const int id = int(fills_.size()) + 2;  // 0 and 1 are the two fills every workbook starts with
        fills_.emplace(color, id);
        fillOrder_.push_back(color);
        return id;
    }
    int xf(int fill, bool border, bool bold)
    {
        const int key = (fill << 2) | (border ? 2 : 0) | (bold ? 1 : 0);
        const auto found = xfs_.find(key);
        if (found != xfs_.end())
            return found->second;
        const int id = int(xfOrder_.size()) + 1;
        xfs_.emplace(key, id);
        xfOrder_.push_back(key);
        return id;
    }

    std::map<TColor, int> fills_;
    std::vector<TColor> fillOrder_;
    std::map<int, int> xfs_;
    std::vector<int> xfOrder_;
};

QByteArray SheetStyles::Xml() const
{
    QByteArray xml = kXmlHead;
    xml += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"2\">"
           "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "</fonts>";
    xml += "<fills count=\"" + QByteArray::number(qsizetype(fillOrder_.size()) + 2) + "\">";
    xml += "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (const TColor color : fillOrder_)
        xml += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argb(color) +
               "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    xml += "</fills>"
           "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
           "<border><left style=\"thin\"><color indexed=\"64\"/></left><right style=\"thin\"><color indexed=\"64\"/>"
           "</right><top style=\"thin\"><color indexed=\"64\"/></top><bottom style=\"thin\"><color indexed=\"64\"/>"
           "</bottom><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    xml += "<cellXfs count=\"" + QByteArray::number(qsizetype(xfOrder_.size()) + 1) + "\">";
    xml += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (const int key : xfOrder_) {
        const int fill = key >> 2;
        const bool border = key & 2;
        const bool bold = key & 1;
        xml += "<xf numFmtId=\"0\" fontId=\"" + QByteArray(bold ? "1" : "0") + "\" fillId=\"" +
               QByteArray::number(fill) + "\" borderId=\"" + QByteArray(border ? "1" : "0") + "\" xfId=\"0\"";
        if (bold)
            xml += " applyFont=\"1\"";
        if (fill)
            xml += " applyFill=\"1\"";
        if (border)
            xml += " applyBorder=\"1\"";
        xml += "/>";
    }
    xml += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return xml;
}

void appendCell(QByteArray& xml, const QByteArray& column, const QByteArray& row, int style, const QString& text,
                QChar decimalSeparator)
{
    xml.append("<c r=\"").append(column).append(row).append("\" s=\"").append(QByteArray::number(style)).append('"');
    if (text.isEmpty()) {
        xml.append("/>");
        return;
    }
    const QString number = NumberText(text, decimalSeparator);
    if (!number.isEmpty()) {
        xml.append("><v>").append(number.toLatin1()).append("</v></c>");
        return;
    }
    xml.append(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    appendEscaped(xml, text);
    xml.append("</t></is></c>");
}

} // namespace

QString NumberText(const QString& text, QChar decimalSeparator)
{
    // Up to 15 significant digits, as many as a spreadsheet keeps: longer digit strings
    // (serial numbers and the like) stay text rather than lose their last digits.
    qsizetype i = 0;
    const qsizetype n = text.size();
    QString out;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-'))
            out += QLatin1Char('-');
        ++i;
    }
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        out += text[i++];
        ++digits;
    }
    if (i < n && text[i] == decimalSeparator) {
        out += QLatin1Char('.');
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            out += text[i++];
            ++digits;
        }
    }
    if (digits == 0 || digits > 15)
        return QString();
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        out += QLatin1Char('E');
        ++i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            out += text[i++];
        int exponentDigits = 0;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            out += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0 || exponentDigits > 3)
            return QString();
    }
    if (i != n)
        return QString();
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    // An exponent beyond a double's range ("1e999") would make a cell the spreadsheet cannot read.
    bool inRange = false;
    out.toDouble(&inRange);
    return inRange ? out : QString();
}

void CheckSheetSize(const Table& table, int sheetRows, int sheetColumns)
{
    // The header line and the empty row below it come before the table.
    if (table.ColumnCount > sheetColumns || table.RowCount > sheetRows - 2)
        throw EvxError(QStringLiteral("Таблица не помещается на лист книги Excel: не более %1 строк и %2 столбцов")
                           .arg(sheetRows - 2)
                           .arg(sheetColumns));
}

void WriteWorkbook(QFileDevice& file, const Table& table, QChar decimalSeparator)
{
    const int columns = table.ColumnCount;
    // A spreadsheet application refuses, or silently cuts, a workbook beyond these bounds:
    // the export fails before anything is written rather than leave such a file.
    CheckSheetSize(table, 1048576, 16384);
    constexpr qsizetype kCellText = 32767;
    auto checkText = [](const QString& text, const QByteArray& cell) {
        if (text.size() > kCellText)
            throw EvxError(QStringLiteral("Текст ячейки %1 длиннее %2 знаков")
                               .arg(QString::fromLatin1(cell))
                               .arg(kCellText));
    };
    checkText(table.Header, "A1");
    std::vector<QByteArray> names;
    for (int c = 0; c < columns; ++c)
        names.push_back(columnName(c));

    // The first pass checks every text, fits the columns and makes the cell formats in the order
    // the sheet uses them, so that the styles part, which comes first, is complete.
    SheetStyles styles;
    const int headerStyle = styles.Bold();
    // Each column fitted to its texts (the header line in A1 included), then five more.
    std::vector<int> widths(size_t(columns), 0);
    qsizetype rowIndex = 0;
    auto cellFill = [](qsizetype row, const std::vector<TColor>& fills, int c) {
        // The table's first row is shaded silver whatever it holds.
        return row == 0 ? kSilver : fills[size_t(c)];
    };
    table.ForEachRow(
        [&](const QStringList& texts, const std::vector<TColor>& fills) {
            const QByteArray rowNumber = QByteArray::number(rowIndex + 3);
            for (int c = 0; c < int(texts.size()); ++c) {
                checkText(texts[c], names[size_t(c)] + rowNumber);
                styles.Cell(cellFill(rowIndex, fills, c), true);
            }
            fitWidths(widths, texts);
            ++rowIndex;
        },
        false);
    if (rowIndex == 0 && columns > 0)
        styles.Cell(kSilver, false);
    if (!widths.empty())
        widths[0] = std::max(widths[0], int(table.Header.size()));

    QByteArray workbook = kXmlHead;
    workbook += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<bookViews><workbookView/></bookViews>"
                "<sheets><sheet name=\"";
    appendEscaped(workbook, QStringLiteral("Лист1"));
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

    QByteArray workbookRels = kXmlHead;
    workbookRels +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";

    ZipWriter zip(file);
    zip.Add("[Content_Types].xml",
            contentTypes("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                         "<Override PartName=\"/xl/styles.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"));
    zip.Add("_rels/.rels", packageRels("xl/workbook.xml"));
    zip.Add("xl/workbook.xml", workbook);
    zip.Add("xl/_rels/workbook.xml.rels", workbookRels);
    zip.Add("xl/styles.xml", styles.Xml());

    // The sheet goes through the deflater as it is made.
    zip.Begin("xl/worksheets/sheet1.xml");
    QByteArray sheet = kXmlHead;
    sheet.reserve(kXmlChunk + 4096);
    sheet += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
             "<sheetViews><sheetView showGridLines=\"0\" tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
             "<sheetFormatPr defaultRowHeight=\"15\"/>";
    if (columns > 0) {
        sheet += "<cols>";
        for (int c = 0; c < columns; ++c) {
            const double fitted = widths[size_t(c)] == 0 ? 8.43 : widths[size_t(c)] + 1.0;
            const double width = std::min(fitted + 5.0, 255.0);
            sheet += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) +
                     "\" width=\"" + QByteArray::number(width, 'f', 2) + "\" customWidth=\"1\"/>";
        }
        sheet += "</cols>";
    }
    sheet += "<sheetData><row r=\"1\">";
    appendCell(sheet, "A", "1", headerStyle, table.Header, QChar());
    sheet += "</row>";
    rowIndex = 0;
    table.ForEachRow(
        [&](const QStringList& texts, const std::vector<TColor>& fills) {
            const QByteArray rowNumber = QByteArray::number(rowIndex + 3);
            sheet += "<row r=\"" + rowNumber + "\">";
            for (int c = 0; c < int(texts.size()); ++c)
                appendCell(sheet, names[size_t(c)], rowNumber, styles.Cell(cellFill(rowIndex, fills, c), true),
                           texts[c], decimalSeparator);
            sheet += "</row>";
            ++rowIndex;
            passOn(zip, sheet);
        },
        true);
    if (rowIndex == 0 && columns > 0) {
        // No rows at all: the silver shading of the table's first row still lands in row 3.
        sheet += "<row r=\"3\">";
        for (int c = 0; c < columns; ++c)
            appendCell(sheet, names[size_t(c)], "3", styles.Cell(kSilver, false), QString(), QChar());
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    passOn(zip, sheet, true);
    zip.End();
    zip.Finish();
}

namespace {

// A paragraph's runs: tabs and line breaks become their own elements.
void appendRuns(QByteArray& xml, const QString& text, bool bold)
{
    xml += "<w:r>";
    if (bold)
        xml += "<w:rPr><w:b/></w:rPr>";
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        xml += "<w:t xml:space=\"preserve\">";
        appendEscaped(xml, piece);
        xml += "</w:t>";
        piece.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            flush();
            xml += "<w:tab/>";
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
            xml += "<w:br/>";
        } else {
            piece += c;
        }
    }
    flush();
    xml += "</w:r>";
}

} // namespace

void WriteDocument(QFileDevice& file, const Table& table)
{
    const int columns = std::max(table.ColumnCount, 1);
    // Column widths in twentieths of a point, fitted to the longest text of each column. The
    // file names no font, so a letter is taken as wide as in a 12-point sans face (8 points),
    // and the cell's margins (2 x 108) come on top: readers that keep these widths rather than
    // fit the table themselves would otherwise break short words in the middle.
    std::vector<int> widths(size_t(columns), 0);
    table.ForEachRow([&](const QStringList& texts, const std::vector<TColor>&) { fitWidths(widths, texts); }, false);
    std::vector<QByteArray> twips;
    for (const int w : widths)
        twips.push_back(QByteArray::number(std::min(std::max(w, 1) * 160 + 280, 9000)));

    ZipWriter zip(file);
    zip.Add("[Content_Types].xml",
            contentTypes("/word/document.xml",
                         "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", ""));
    zip.Add("_rels/.rels", packageRels("word/document.xml"));

    // The document goes through the deflater as it is made.
    zip.Begin("word/document.xml");
    QByteArray doc = kXmlHead;
    doc.reserve(kXmlChunk + 4096);
    doc += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    doc += "<w:p>";
    appendRuns(doc, table.Header, true);
    doc += "</w:p><w:p/>";
    doc += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        doc += QByteArray("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
    doc += "</w:tblBorders><w:tblLayout w:type=\"autofit\"/></w:tblPr><w:tblGrid>";
    for (const QByteArray& w : twips)
        doc += "<w:gridCol w:w=\"" + w + "\"/>";
    doc += "</w:tblGrid>";

    auto appendRow = [&](const QStringList& texts, const std::vector<TColor>* fills, bool first) {
        doc += "<w:tr>";
        for (int c = 0; c < columns; ++c) {
            const TColor fill = first ? kSilver : (fills && c < int(fills->size()) ? (*fills)[size_t(c)] : clNone);
            doc += "<w:tc><w:tcPr><w:tcW w:w=\"" + twips[size_t(c)] + "\" w:type=\"dxa\"/>";
            if (fill != clNone)
                doc += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + vxColorHex(fill).toLatin1() + "\"/>";
            doc += "</w:tcPr><w:p>";
            if (c < int(texts.size()))
                appendRuns(doc, texts[c], false);
            doc += "</w:p></w:tc>";
        }
        doc += "</w:tr>";
        passOn(zip, doc);
    };
    bool first = true;
    table.ForEachRow(
        [&](const QStringList& texts, const std::vector<TColor>& fills) {
            appendRow(texts, &fills, first);
            first = false;
        },
        true);
    if (first)
        appendRow(QStringList(), nullptr, true);
    doc += "</w:tbl><w:p/>"
           "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" "
           "w:bottom=\"1134\" w:left=\"1701\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
           "</w:body></w:document>";
    passOn(zip, doc, true);
    zip.End();
    zip.Finish();
}

} // namespace vxooxml
