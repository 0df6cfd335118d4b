// The ZIP container of Office Open XML files: deflated entries, CRC-32 and the central
// directory, all from zlib.
#include "app/grid/report/vx_ooxml.h"

#include "app/grid/report/vx_report.h"

#include <QDateTime>
#include <QFileDevice>
#include <QtEndian>
#include <algorithm>

namespace vxooxml {

namespace {

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The deflater's output goes to the file in pieces of this size.
constexpr qsizetype kPackedChunk = 64 * 1024;

// Where a local header keeps the CRC-32 and the two sizes, known only once its data is written.
constexpr qint64 kLocalCrcOffset = 14;

} // namespace

ZipWriter::ZipWriter(QFileDevice& file) : file_(file)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    dosTime_ = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    dosDate_ = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
}

void ZipWriter::write(const QByteArray& bytes)
{
    vxWriteAll(file_, bytes);
    offset_ += quint32(bytes.size());
}

void ZipWriter::putEntryFields(QByteArray& out, const Entry& entry) const
{
    put16(out, 20);  // version needed: deflate
    put16(out, 0);   // flags
    put16(out, 8);   // method: deflate
    put16(out, dosTime_);
    put16(out, dosDate_);
    put32(out, entry.crc);
    put32(out, entry.compressedSize);
    put32(out, entry.size);
    put16(out, quint16(entry.name.size()));
    put16(out, 0);  // extra
}

ZipWriter::~ZipWriter()
{
    if (stream_)
        deflateEnd(stream_.get());
}

void ZipWriter::Add(const char* name, const QByteArray& data)
{
    Begin(name);
    Write(data);
    End();
}

void ZipWriter::Begin(const char* name)
{
    Entry entry;
    entry.name = name;
    entry.crc = quint32(crc32(0, nullptr, 0));
    entry.offset = offset_;
    stream_ = std::make_unique<z_stream>();
    // Negative window bits: a raw deflate stream, as ZIP entries hold it.
    if (deflateInit2(stream_.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        stream_.reset();
        throw EvxError(QStringLiteral("zlib: deflateInit2"));
    }
    packed_.resize(kPackedChunk);
    // The CRC-32 and the sizes are written over once the data is through.
    QByteArray header;
    put32(header, 0x04034b50);
    putEntryFields(header, entry);
    header += entry.name;
    write(header);
    entries_.push_back(entry);
}

void ZipWriter::Write(const QByteArray& data)
{
    Entry& entry = entries_.back();
    entry.size += quint32(data.size());
    entry.crc = quint32(crc32(entry.crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream_->avail_in = uInt(data.size());
    deflateInput(Z_NO_FLUSH);
}

void ZipWriter::deflateInput(int flush)
{
    int result = Z_OK;
    do {
        stream_->next_out = reinterpret_cast<Bytef*>(packed_.data());
        stream_->avail_out = uInt(packed_.size());
        result = deflate(stream_.get(), flush);
        if (result == Z_STREAM_ERROR)
            throw EvxError(QStringLiteral("zlib: deflate"));
        const qsizetype produced = packed_.size() - qsizetype(stream_->avail_out);
        write(QByteArray::fromRawData(packed_.constData(), produced));
        entries_.back().compressedSize += quint32(produced);
    } while (stream_->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

void ZipWriter::End()
{
    deflateInput(Z_FINISH);
    deflateEnd(stream_.get());
    stream_.reset();
    const Entry& entry = entries_.back();
    QByteArray fields;
    put32(fields, entry.crc);
    put32(fields, entry.compressedSize);
    put32(fields, entry.size);
    if (!file_.seek(entry.offset + kLocalCrcOffset))
        throw vxWriteError(file_);
    vxWriteAll(file_, fields);
    if (!file_.seek(offset_))
        throw vxWriteError(file_);
}

void ZipWriter::Finish()
{
    const quint32 directoryOffset = offset_;
    QByteArray directory;
    for (const Entry& entry : entries_) {
        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        putEntryFields(directory, entry);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, entry.offset);
        directory += entry.name;
    }
    const quint32 directorySize = quint32(directory.size());
    put32(directory, 0x06054b50);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, quint16(entries_.size()));
    put16(directory, quint16(entries_.size()));
    put32(directory, directorySize);
    put32(directory, directoryOffset);
    put16(directory, 0);
    write(directory);
    if (!file_.flush())
        throw vxWriteError(file_);
}

} // namespace vxooxml
