/*
 * Packages report tables as Office Open XML files. A small ZIP writer compresses each part with
 * zlib's raw deflate and lays out the archive. Two builders turn a TvxOoxmlTable into a one-sheet
 * workbook or a one-table word-processing document, both as UTF-8 XML with text escaped by
 * vxXmlEscape. Cell colours come from the table's Fills, one 0xRRGGBB value per cell in step with
 * Rows. Parts are added with Add, in any number, and Finish returns the whole archive in one byte
 * array; every compressed part stays in memory until then.
 */
#include "app/grid/vx_ooxml.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <new>
#include <zlib.h>

namespace {

// ZIP fields are little-endian: Put16 writes the low byte first and Put32 the low half first, so
// 0x12345678 comes out as the bytes 78 56 34 12.
void Put16(QByteArray& out, unsigned v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Every entry gets this same fixed time and date, so no clock time is recorded in the archive.
constexpr unsigned kDosTime = 0;           // 00:00:00
constexpr unsigned kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01

} // namespace

void TvxZipWriter::Add(const QString& name, const QByteArray& data)
{
    // The CRC is taken over the uncompressed bytes, and the original size is stored beside it.
    const auto crc = std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    // Raw deflate, as ZIP stores it.
    z_stream z{};
    // -MAX_WBITS asks zlib for the largest window with no zlib wrapper; a failed init is thrown as
    // std::bad_alloc.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    // deflateBound gives an upper limit on the compressed size of the whole input, so one deflate
    // call with Z_FINISH fits into this buffer and is expected to return Z_STREAM_END.
    QByteArray packed(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    const int result = deflate(&z, Z_FINISH);
    const auto packedSize = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::bad_alloc();
    // Shrinks the buffer to the bytes actually produced before the entry is stored.
    packed.resize(int(packedSize));
    entries_.push_back({name.toUtf8(), packed, crc, std::uint32_t(data.size())});
}

QByteArray TvxZipWriter::Finish() const
{
    QByteArray out;
    QByteArray central;
    // Each entry writes a local header followed by its data, and builds a matching central
    // directory record that points back at that header's offset.
    for (const Entry& e : entries_) {
        const auto offset = std::uint32_t(out.size());
        // Local header fields in order: signature, version needed, flags, method, time, date, CRC,
        // compressed size, uncompressed size, name length and an extra-field length of 0.
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0x0800); // names in UTF-8
        Put16(out, 8);      // deflated
        Put16(out, kDosTime);
        Put16(out, kDosDate);
        Put32(out, e.crc);
        Put32(out, std::uint32_t(e.data.size()));
        Put32(out, e.size);
        Put16(out, unsigned(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += e.data;

        // The central record repeats those fields and adds the version made by, empty extra and
        // comment lengths, disk number, attributes, and the local header's offset.
        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0x0800);
        Put16(central, 8);
        Put16(central, kDosTime);
        Put16(central, kDosDate);
        Put32(central, e.crc);
        Put32(central, std::uint32_t(e.data.size()));
        Put32(central, e.size);
        Put16(central, unsigned(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += e.name;
    }
    // The end record follows the central directory: disk numbers 0, the entry count twice, the
    // directory's size and offset, and no comment.
    const auto centralOffset = std::uint32_t(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, unsigned(entries_.size()));
    Put16(out, unsigned(entries_.size()));
    Put32(out, std::uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// Escapes &, <, > and the double quote and leaves the apostrophe as it is; the builders use this
// for both element text and attribute values.
QString vxXmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // Control characters other than tab and line ends are not allowed in XML.
            if (c.unicode() < 32 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                out += QLatin1Char(' ');
            else
                out += c;
        }
    }
    return out;
}

namespace {

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Spreadsheet column letters from a zero-based index, in base 26 with no zero digit: 0 gives A and
// 25 gives Z. For 26, n=27 yields A from (27-1)%26=0, then n=1 yields another A, so AA; 27 gives
// AB.
QString ColumnName(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

// Six upper-case hex digits of the low 24 bits, so 0x4080C0 gives 4080C0.
QString Hex(std::uint32_t rgb) { return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

// A cell text that is a plain decimal number is stored as a number.
bool AsNumber(const QString& text, QChar separator, QString& value)
{
    // Accepts an optional minus, digits, an optional fraction after '.' or ',' and an optional
    // exponent. Text with surrounding spaces is refused, and so is a fraction mark that differs
    // from the report's separator. With separator ',', "1,5" is stored as 1.5 and "1.5" stays
    // text; "1e5" has no mark and is accepted as is.
    static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?([eE][-+]?\\d+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t != text || !number.match(t).hasMatch()) return false;
    if (t.contains(QLatin1Char(',')) && separator != QLatin1Char(',')) return false;
    if (t.contains(QLatin1Char('.')) && separator != QLatin1Char('.')) return false;
    value = QString(t).replace(QLatin1Char(','), QLatin1Char('.'));
    return true;
}

} // namespace

QByteArray vxBuildXlsx(const TvxOoxmlTable& t)
{
    // The column count comes from Titles; rows shorter than that get empty cells.
    const int columns = int(t.Titles.size());
    // Styles: 1 bold heading, 2 bordered silver title, then one bordered fill per colour.
    std::map<std::uint32_t, int> fillStyle;
    // Collects each distinct colour once; the map keeps the colours sorted by value, so style
    // numbers follow colour order, not the order of first use.
    for (const auto& row : t.Fills)
        for (std::uint32_t c : row) fillStyle.emplace(c & 0xFFFFFF, 0);
    QString fills = QStringLiteral("<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
                                   "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFC0C0C0\"/><bgColor indexed=\"64\"/></patternFill></fill>");
    QString xfs = QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                                 "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                                 "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFill=\"1\" applyBorder=\"1\"/>");
    // The first three fills and xfs are fixed, so colour styles start at index 3. With colours
    // 0xFF0000 and 0xFFFFFF, red gets fill and xf 3, white gets 4, and both counts written are 5.
    int nextFill = 3, nextXf = 3;
    for (auto& [color, style] : fillStyle) {
        fills += QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF%1\"/><bgColor indexed=\"64\"/></patternFill></fill>").arg(Hex(color));
        xfs += QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"%1\" borderId=\"1\" xfId=\"0\" applyFill=\"1\" applyBorder=\"1\"/>").arg(nextFill++);
        style = nextXf++;
    }
    // After the loop, nextFill and nextXf equal the number of fill and xf entries written, so they
    // serve as the count attributes.
    const QString styles = QString::fromLatin1(kXmlHead) +
        QStringLiteral("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><b/><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
                       "<fills count=\"%1\">%2</fills>"
                       "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
                       "<border><left style=\"thin\"><color auto=\"1\"/></left><right style=\"thin\"><color auto=\"1\"/></right>"
                       "<top style=\"thin\"><color auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
                       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                       "<cellXfs count=\"%3\">%4</cellXfs>"
                       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                       "</styleSheet>").arg(nextFill).arg(fills).arg(nextXf).arg(xfs);

    // Column widths fitted to the longest text, and five characters more.
    std::vector<int> widths(size_t(columns), 0);
    auto fit = [&](const QStringList& texts) {
        for (int c = 0; c < columns && c < texts.size(); ++c) widths[size_t(c)] = std::max(widths[size_t(c)], int(texts[c].size()));
    };
    // Titles count towards the widths only when they are shown.
    if (t.ShowTitles) fit(t.Titles);
    for (const auto& row : t.Rows) fit(row);
    QString cols;
    // Each width is the longest text length in characters, with a floor of 4, plus 2 and then 5: a
    // longest text of 10 gives 17, and an empty column gives 11.
    for (int c = 0; c < columns; ++c)
        cols += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>").arg(c + 1).arg(std::max(widths[size_t(c)], 4) + 2 + 5);

    // Every text cell is an inline string with spaces preserved, so the package needs no
    // shared-strings part.
    auto inlineCell = [](const QString& ref, int style, const QString& text) {
        return QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>").arg(ref).arg(style).arg(vxXmlEscape(text));
    };
    // Row 1 holds the heading in the bold style and row 2 stays empty. Titles go on row 3 when
    // shown, and the data starts on the next row, 4 or 3.
    QString rows = QStringLiteral("<row r=\"1\">") + inlineCell(QStringLiteral("A1"), 1, t.Heading) + QStringLiteral("</row>");
    int r = 3;
    if (t.ShowTitles) {
        rows += QStringLiteral("<row r=\"3\">");
        for (int c = 0; c < columns; ++c) rows += inlineCell(ColumnName(c) + QString::number(r), 2, t.Titles[c]);
        rows += QStringLiteral("</row>");
        ++r;
    }
    for (size_t i = 0; i < t.Rows.size(); ++i, ++r) {
        rows += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int c = 0; c < columns; ++c) {
            const QString text = c < t.Rows[i].size() ? t.Rows[i][c] : QString();
            // Every fill colour was collected above, so this lookup finds an existing style; the
            // same 24-bit mask is used as when collecting.
            const int style = fillStyle[t.Fills[i][size_t(c)] & 0xFFFFFF];
            const QString ref = ColumnName(c) + QString::number(r);
            QString number;
            // An empty text becomes a styled empty cell so its fill and border still show; numbers
            // are written as values and everything else as inline text.
            if (text.isEmpty())
                rows += QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(style);
            else if (AsNumber(text, t.DecimalSeparator, number))
                rows += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(style).arg(number);
            else
                rows += inlineCell(ref, style, text);
        }
        rows += QStringLiteral("</row>");
    }
    // Gridlines are hidden, and the cols element is left out when there are no columns.
    const QString sheet = QString::fromLatin1(kXmlHead) +
        QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"0\"/></sheetViews>"
                       "<sheetFormatPr defaultRowHeight=\"12.75\"/>") +
        (cols.isEmpty() ? QString() : QStringLiteral("<cols>") + cols + QStringLiteral("</cols>")) +
        QStringLiteral("<sheetData>") + rows + QStringLiteral("</sheetData></worksheet>");

    // The package holds the content types, the root relationship to the workbook, the workbook
    // with its single sheet, the workbook's relationships to the sheet and styles, the styles and
    // the sheet itself.
    TvxZipWriter zip;
    zip.Add(QStringLiteral("[Content_Types].xml"), QByteArray(kXmlHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>");
    zip.Add(QStringLiteral("_rels/.rels"), QByteArray(kXmlHead) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>");
    zip.Add(QStringLiteral("xl/workbook.xml"), QByteArray(kXmlHead) +
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(kXmlHead) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>");
    zip.Add(QStringLiteral("xl/styles.xml"), styles.toUtf8());
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8());
    return zip.Finish();
}

QByteArray vxBuildDocx(const TvxOoxmlTable& t)
{
    // At most 63 columns are written; titles and cells beyond that are dropped.
    const int columns = std::min(int(t.Titles.size()), 63);
    auto paragraph = [](const QString& text, bool bold) {
        QString runProps = bold ? QStringLiteral("<w:rPr><w:b/></w:rPr>") : QString();
        // Empty text gives an empty paragraph with no run, so no bold properties are written for
        // it.
        if (text.isEmpty()) return QStringLiteral("<w:p/>");
        return QStringLiteral("<w:p><w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>").arg(runProps, vxXmlEscape(text));
    };
    // Each cell is a single paragraph, with its fill applied as clear shading in hex.
    auto cell = [](const QString& text, const QString& fill) {
        return QStringLiteral("<w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%1\"/></w:tcPr>"
                              "<w:p><w:r><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p></w:tc>").arg(fill, vxXmlEscape(text));
    };
    // The bold heading is followed by two empty paragraphs before the table.
    QString body = paragraph(t.Heading, true) + QStringLiteral("<w:p/><w:p/>");
    QString table = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
                                   "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                   "</w:tblBorders><w:tblLayout w:type=\"autofit\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < columns; ++c) table += QStringLiteral("<w:gridCol/>");
    table += QStringLiteral("</w:tblGrid>");
    bool firstRow = true;
    // Called with the titles first when they are shown, then with each data row and its fills. A
    // null fills pointer means white, and a row shorter than the column count gets a single space
    // for each missing text.
    auto addRow = [&](const QStringList& texts, const std::vector<std::uint32_t>* fills) {
        table += QStringLiteral("<w:tr>");
        for (int c = 0; c < columns; ++c) {
            // The first row of the table is shaded grey, as the title row.
            const QString fill = firstRow ? QStringLiteral("C0C0C0") : Hex(fills ? (*fills)[size_t(c)] : 0xFFFFFF);
            table += cell(c < texts.size() ? texts[c] : QStringLiteral(" "), fill);
        }
        table += QStringLiteral("</w:tr>");
        firstRow = false;
    };
    if (t.ShowTitles) addRow(t.Titles, nullptr);
    for (size_t i = 0; i < t.Rows.size(); ++i) addRow(t.Rows[i], &t.Fills[i]);
    // The table is added only when it has columns and at least one row, and an empty paragraph
    // follows it.
    if (columns > 0 && (t.ShowTitles || !t.Rows.empty())) body += table + QStringLiteral("</w:tbl><w:p/>");
    const QString document = QString::fromLatin1(kXmlHead) +
        QStringLiteral("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>") +
        body + QStringLiteral("<w:sectPr/></w:body></w:document>");

    // The document package holds only the content types, the root relationship and the document
    // part.
    TvxZipWriter zip;
    zip.Add(QStringLiteral("[Content_Types].xml"), QByteArray(kXmlHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    zip.Add(QStringLiteral("_rels/.rels"), QByteArray(kXmlHead) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>");
    zip.Add(QStringLiteral("word/document.xml"), document.toUtf8());
    return zip.Finish();
}
