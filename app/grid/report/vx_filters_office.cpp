// The spreadsheet and word-processor filters.
#include "app/grid/report/vx_filters.h"

#include "app/grid/report/vx_office.h"
#include "app/grid/report/vx_ooxml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>

namespace {

// Adapts WriteWorkbook to the Format::write signature, adding the report's decimal separator.
void writeWorkbook(QFileDevice& file, const vxooxml::Table& table)
{
    vxooxml::WriteWorkbook(file, table, ReportDecimalSeparator);
}

// A word-processor table holds at most 63 columns.
constexpr int kDocumentColumns = 63;

// A converted file is copied to its place in pieces of this size.
constexpr qint64 kCopyPiece = 1024 * 1024;

} // namespace

void TvxOfficeExportFilter::Export(const QString& fileName, const Format& format, int maxColumns)
{
    TvxReport* report = Report();
    TvxDataSet* dataSet = report->DataSet();
    if (!dataSet)
        return;
    // The suffix decides the path, ignoring case: "out.XLSX" is written directly, while "out.xls"
    // goes through the office application.
    const bool direct = QFileInfo(fileName).suffix().compare(QLatin1String(format.directExtension),
                                                              Qt::CaseInsensitive) == 0;
    QString office;
    if (!direct) {
        // The application is located before any record is read, so its absence fails the export at
        // once.
        office = TvxOfficeApplication::Locate();
        if (office.isEmpty())
            throw EvxError(QString::fromUtf8(format.missingMessage));
    }
    TvxColumns& columns = report->Columns();
    vxooxml::Table table;
    table.Header = report->Header().Text;
    // Columns beyond maxColumns are left out: a word document keeps the first 63, and a workbook
    // keeps all of them.
    table.ColumnCount = std::min(columns.Count(), maxColumns);
    // There is one row more when the header row is shown: 10 records give 11 rows.
    table.RowCount = (report->ShowHeader ? 1 : 0) + CountRecords();
    // The rows are read from the data set on each pass rather than kept.
    table.ForEachRow = [&](const vxooxml::RowFunction& row, bool writing) {
        // The header row has no fill, and its titles are cut to the same column count as the
        // records.
        if (report->ShowHeader)
            row(MaskedTitles().mid(0, table.ColumnCount), std::vector<TColor>(size_t(table.ColumnCount), clNone));
        // These are kept outside the record callback so that each record reuses their storage.
        QStringList texts;
        std::vector<TColor> fills;
        // Progress is reported only on the passes the writer marks as writing.
        ForEachRecord(
            [&] {
                texts.clear();
                fills.clear();
                for (int i = 0; i < table.ColumnCount; ++i) {
                    texts.append(MaskCellText(dataSet->GetColumnCell(i, columns[i])));
                    fills.push_back(CellColor(i));
                }
                row(texts, fills);
            },
            writing);
    };

    if (direct) {
        PutFile(fileName, [&](QFileDevice& file) { format.write(file, table); });
        return;
    }
    // Only a sheet format has a size to check; the word-processor format leaves convertRows at 0.
    if (format.convertRows > 0)
        vxooxml::CheckSheetSize(table, format.convertRows, format.convertColumns);
    // The folder and the intermediate file in it are removed when work goes out of scope, also
    // when an exception leaves.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelk-export-XXXXXX"));
    if (!work.isValid())
        throw EvxError(QStringLiteral("Не удается создать временную папку: %1").arg(work.errorString()));
    QFile source(work.filePath(QStringLiteral("report.") + QLatin1String(format.directExtension)));
    if (!source.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vxWriteError(source);
    format.write(source, table);
    // The file is closed before the office application is given its name to read.
    source.close();
    QFile made(TvxOfficeApplication::Convert(office, source.fileName(), QLatin1String(format.convertFilter), fileName));
    if (!made.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EvxError(QStringLiteral("Не удается открыть файл \"%1\": %2").arg(made.fileName(), made.errorString()));
    // The converted file is copied through PutFile, so the target still gets the backup and the
    // all-or-nothing replacement.
    PutFile(fileName, [&](QFileDevice& file) {
        QByteArray piece(kCopyPiece, Qt::Uninitialized);
        // Read to the end the read reports, not to a size found beforehand.
        for (qint64 read; (read = made.read(piece.data(), piece.size())) != 0;) {
            if (read < 0)
                throw EvxError(
                    QStringLiteral("Не удается прочитать файл \"%1\": %2").arg(made.fileName(), made.errorString()));
            vxWriteAll(file, QByteArray::fromRawData(piece.constData(), read));
        }
    });
}

void TvxXLSExportFilter::ExportReport(const QString& fileName)
{
    // Conversion to the older workbook is checked against a 65536 by 256 sheet; the direct format
    // has no column limit here.
    static const Format format{"xlsx", "xls:MS Excel 97", "Microsoft Office Excel не установлен на данном компьютере",
                               &writeWorkbook, 65536, 256};
    Export(fileName, format, std::numeric_limits<int>::max());
}

QString TvxDOCExportFilter::MaskCellText(const QString& text)
{
    // An empty cell becomes a single space.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

void TvxDOCExportFilter::ExportReport(const QString& fileName)
{
    // convertRows and convertColumns stay 0, so no sheet size is checked before converting.
    static const Format format{"docx", "doc:MS Word 97", "Microsoft Office Word не установлен на данном компьютере",
                               &vxooxml::WriteDocument};
    Export(fileName, format, kDocumentColumns);
}
