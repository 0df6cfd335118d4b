#pragma once
// Office Open XML workbooks and documents of one table, written straight to a ZIP package.
#include "app/grid/ex_grid_types.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include <zlib.h>

class QFileDevice;

namespace vxooxml {

// One row of a table: the cell texts and the background of each cell (clNone leaves a cell
// unfilled).
using RowFunction = std::function<void(const QStringList& texts, const std::vector<TColor>& fills)>;

// What the spreadsheet and word-processor exports show: a bold line above a bordered table
// whose first row is shaded silver.
struct Table {
    QString Header;
    int ColumnCount = 0;
    // How many rows ForEachRow gives.
    qsizetype RowCount = 0;
    // Gives the table's rows in order, the titles first when there are titles. A writer reads
    // them twice, first to fit the columns and check the texts, then to write them (writing is
    // true), so that no table is held in memory.
    std::function<void(const RowFunction& row, bool writing)> ForEachRow;
};

// Fails when the table, below the header line and an empty row, does not fit a sheet of
// that many rows and columns.
void CheckSheetSize(const Table& table, int sheetRows, int sheetColumns);
// A workbook of one sheet: the header in A1, the table from row 3, columns fitted to their
// texts plus five characters, no grid lines. Texts that read as numbers with the given
// decimal separator are stored as numbers.
void WriteWorkbook(QFileDevice& file, const Table& table, QChar decimalSeparator);
// A document: the bold header paragraph, an empty one, then the table with single borders.
void WriteDocument(QFileDevice& file, const Table& table);

// The number a cell text stands for in the file's notation ("-1.5E3"), empty when it is text.
QString NumberText(const QString& text, QChar decimalSeparator);

// A ZIP archive of deflated entries written to an open file; failures raise EvxError. An
// entry is either added whole or begun, written piece by piece through the deflater and ended.
class ZipWriter {
public:
    explicit ZipWriter(QFileDevice& file);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void Add(const char* name, const QByteArray& data);
    void Begin(const char* name);
    void Write(const QByteArray& data);
    void End();
    void Finish();

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 offset = 0;
    };
    void write(const QByteArray& bytes);
    // Runs the deflater over what it holds, writing out what it gives.
    void deflateInput(int flush);
    // The fields a local header and its central directory record share, from the version
    // needed to the extra field's length.
    void putEntryFields(QByteArray& out, const Entry& entry) const;

    QFileDevice& file_;
    std::vector<Entry> entries_;
    std::unique_ptr<z_stream> stream_; // the deflater of the entry begun, if any
    QByteArray packed_;                // its output buffer
    quint32 offset_ = 0;
    quint16 dosTime_ = 0;
    quint16 dosDate_ = 0;
};

} // namespace vxooxml
