// The ZIP container of Office Open XML files: deflated entries, CRC-32 and the central
// directory, all from zlib.
#include "app/grid/report/vx_ooxml.h"

#include "app/grid/report/vx_report.h"

#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <zlib.h>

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

QByteArray deflateRaw(const QByteArray& data)
{
    z_stream stream{};
    // Negative window bits: a raw deflate stream, as ZIP entries hold it.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EvxError(QStringLiteral("zlib: deflateInit2"));
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw EvxError(QStringLiteral("zlib: deflate"));
    out.resize(qsizetype(written));
    return out;
}

} // namespace

ZipWriter::ZipWriter(const QString& fileName) : file_(fileName)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vxWriteError(file_);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    dosTime_ = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    dosDate_ = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
}

void ZipWriter::write(const QByteArray& bytes)
{
    if (file_.write(bytes) != bytes.size())
        throw vxWriteError(file_);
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

void ZipWriter::Add(const char* name, const QByteArray& data)
{
    Entry entry;
    entry.name = name;
    entry.size = quint32(data.size());
    entry.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    const QByteArray packed = deflateRaw(data);
    entry.compressedSize = quint32(packed.size());
    entry.offset = offset_;

    QByteArray header;
    put32(header, 0x04034b50);
    putEntryFields(header, entry);
    header += entry.name;
    write(header);
    write(packed);
    entries_.push_back(entry);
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
    file_.close();
}

} // namespace vxooxml
