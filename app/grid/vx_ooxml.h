#pragma once
// A small writer of Office Open XML packages: a ZIP archive of deflated entries, and the
// spreadsheet and word-processor documents the report exports.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TvxZipWriter {
public:
    void Add(const QString& name, const QByteArray& data);
    QByteArray Finish() const;

private:
    struct Entry {
        QByteArray name;
        QByteArray data; // deflated
        std::uint32_t crc;
        std::uint32_t size;
    };
    std::vector<Entry> entries_;
};

// One table to write: a bold heading line, optional column titles and rows of texts with a
// background colour per cell (0xRRGGBB).
struct TvxOoxmlTable {
    QString Heading;
    bool ShowTitles = true;
    QStringList Titles;
    std::vector<QStringList> Rows;
    std::vector<std::vector<std::uint32_t>> Fills;
    QChar DecimalSeparator = QLatin1Char('.');
};

QByteArray vxBuildXlsx(const TvxOoxmlTable& table);
QByteArray vxBuildDocx(const TvxOoxmlTable& table);
QString vxXmlEscape(const QString& text);
