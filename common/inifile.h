#pragma once
// INI files as the Windows profile functions read and write them: Windows-1251 text with
// CR LF line ends, "[section]" lines and "key=value" lines. Section and key names are
// matched without regard to case; the first section and the first key of a name count;
// values are read trimmed and without one pair of enclosing quotes ("..." or '...'). A
// written key replaces the line of its first occurrence, a new key goes to the end of its
// section and a new section to the end of the file; every other line is kept as it was.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

namespace common {

class TIniFile {
public:
    // Any bytes are accepted; lines end at LF, a CR before it is dropped.
    static TIniFile Parse(QByteArrayView bytes);
    // Every line followed by CR LF.
    QByteArray ToBytes() const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x" or "$"; the default when the value is no 32-bit number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // Line breaks in the value are written as blanks: they would start lines of their own.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

private:
    struct Place {
        int sectionLine = -1;  // -1: no such section
        int keyLine = -1;      // -1: no such key in it
        int lastLine = -1;     // the section's last line that is not blank
    };
    Place Find(const QString& section, const QString& key) const;

    std::vector<QByteArray> FLines;  // without line ends, as read
};

// Reads the whole file; false (with errno set) when it cannot be read.
bool ReadIniFile(const QString& fileName, TIniFile& ini);
// Writes a temporary file beside the target and renames it over the target, which keeps
// its permissions (a new file gets the default ones). On failure the target is untouched,
// the temporary file removed, and errno tells why.
bool WriteIniFile(const QString& fileName, const TIniFile& ini);

// The steps of WriteIniFile, for tests that make one of them fail.
enum class TIniWriteStep { Create, Write, Sync, Rename };
// Called before each step; returning true makes that step fail (Write writes half the text
// first). An empty hook removes it.
using TIniWriteFailureHook = std::function<bool(TIniWriteStep step)>;
void SetIniWriteFailureHook(TIniWriteFailureHook hook);

} // namespace common
