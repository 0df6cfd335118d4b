/*
 * Keeps an INI file as its raw lines and edits them in place. Each query runs Find, which scans
 * once for the first section of the name and the first key in it and returns line indexes; readers
 * parse that line again, and writers replace it or insert one. Names match after Windows-1251
 * decoding and trimming of blanks and tabs. A round trip through Parse and ToBytes changes only
 * line ends.
 */
#include "common/inifile.h"

#include "platform/text.h"

#include <cstdint>

namespace common {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedView(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool sameName(QByteArrayView raw, const QString& name)
{
    // Both sides are trimmed, so "[ Main ]" and "Main" name the same section.
    return platform::fromCp1251(trimmedView(raw)).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// The name of a "[section]" line; false for any other line.
bool sectionName(QByteArrayView line, QByteArrayView& name)
{
    line = trimmedView(line);
    if (!line.startsWith('['))
        return false;
    line = line.sliced(1);
    const qsizetype end = line.indexOf(']');
    // Without a closing bracket the rest of the line is the name.
    name = end < 0 ? line : line.first(end);
    return true;
}

// The key and raw value of a "key=value" line; false for any other line.
bool keyLine(QByteArrayView line, QByteArrayView& key, QByteArrayView& value)
{
    const QByteArrayView text = trimmedView(line);
    const qsizetype equals = text.indexOf('=');
    // Lines starting with ';' are comments even with an '='; the key ends at the first '=', so
    // "a=b=c" gives key "a" and value "b=c".
    if (text.startsWith(';') || equals < 0)
        return false;
    key = text.first(equals);
    value = text.sliced(equals + 1);
    return true;
}

QString unquoted(QByteArrayView raw)
{
    QByteArrayView value = trimmedView(raw);
    // Only the same quote at both ends goes: "abc" loses both, "abc' keeps both.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        value = value.sliced(1, value.size() - 2);
    return platform::fromCp1251(value);
}

QByteArray entryLine(const QString& key, QString value)
{
    // CR LF is replaced first so that it becomes one blank, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return platform::toCp1251(key) + '=' + platform::toCp1251(value);
}

} // namespace

TIniFile TIniFile::Parse(QByteArrayView bytes)
{
    TIniFile ini;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        // A final LF leaves no empty line behind: "a\r\nb\r\n" gives the lines a and b.
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        ini.FLines.emplace_back(line.toByteArray());
    }
    return ini;
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray bytes;
    for (const QByteArray& line : FLines)
        bytes += line + "\r\n";
    return bytes;
}

TIniFile::Place TIniFile::Find(const QString& section, const QString& key) const
{
    Place place;
    for (int i = 0; i < int(FLines.size()); ++i) {
        QByteArrayView name;
        if (sectionName(FLines[size_t(i)], name)) {
            // The wanted section ends at the next section line; later sections of the same name
            // are never reached.
            if (place.sectionLine >= 0)
                break;
            if (sameName(name, section))
                place.sectionLine = place.lastLine = i;
            continue;
        }
        if (place.sectionLine < 0)
            continue;
        // Blank lines do not move lastLine, so a new key goes before the blank lines closing the
        // section; comment lines do move it.
        if (!trimmedView(FLines[size_t(i)]).isEmpty())
            place.lastLine = i;
        QByteArrayView lineKey;
        QByteArrayView value;
        if (place.keyLine < 0 && keyLine(FLines[size_t(i)], lineKey, value) && sameName(lineKey, key))
            place.keyLine = i;
    }
    return place;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Find(section, QString()).sectionLine >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return !key.trimmed().isEmpty() && Find(section, key).keyLine >= 0;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (key.trimmed().isEmpty())
        return defaultValue;
    const Place place = Find(section, key);
    QByteArrayView name;
    QByteArrayView value;
    if (place.keyLine < 0 || !keyLine(FLines[size_t(place.keyLine)], name, value))
        return defaultValue;
    return unquoted(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // As the class library reads them: hexadecimal may use all 32 bits, decimal is signed.
    const QString text = ReadString(section, key, QString());
    QString digits = text;
    bool hex = true;
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = text.mid(2);
    else if (text.startsWith(QLatin1Char('$')))
        digits = text.mid(1);
    else
        hex = false;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, hex ? 16 : 10);
    // 0xFFFFFFFF passes and becomes -1 through the 32-bit cast; "$-1" parses but fails the hex
    // range, and "2147483648" fails the decimal one.
    const bool inRange = hex ? value >= 0 && value <= qlonglong(UINT32_MAX) : value >= INT32_MIN && value <= INT32_MAX;
    return ok && inRange ? int(int32_t(uint32_t(value))) : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (key.trimmed().isEmpty())
        return;
    const Place place = Find(section, key);
    QByteArray line = entryLine(key, value);
    if (place.keyLine >= 0) {
        FLines[size_t(place.keyLine)] = std::move(line);
    } else if (place.sectionLine >= 0) {
        // With [A], x=1, a blank line and [B], a new key lands between x=1 and the blank line.
        FLines.insert(FLines.begin() + place.lastLine + 1, std::move(line));
    } else {
        // The section name is written as given, with no blank line before it.
        FLines.push_back('[' + platform::toCp1251(section) + ']');
        FLines.push_back(std::move(line));
    }
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace common
