#pragma once
// Free functions over texts, character sets and identifier maps. Character positions count
// from 1; "blank" is the space character.
#include <QChar>
#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

namespace common {

// A set of the 256 Windows-1251 characters; a character without a Windows-1251 form is
// never a member.
class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<QChar> members);
    static TCharSet fromString(const QString& members);

    bool contains(QChar ch) const;
    void include(QChar ch);
    void exclude(QChar ch);

private:
    std::bitset<256> bits_;
};

// An entry of an identifier map.
struct TIdentMapEntry {
    int32_t Value;
    QString Name;
};
using TIdentMap = std::span<const TIdentMapEntry>;

// Switches the numeric fallback of IdentToIntEx.
extern bool IdentToIntExEnabled;

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);
QString ReplaceChars(const QString& text, std::span<const QChar> oldChars, QChar newChar);
QString ReplaceChars2(const QString& text, const QString& oldChars, QChar newChar);
QString RemoveChars(const QString& text, const TCharSet& chars);
// Removes the characters that occur in chars.
QString ExtractChars(const QString& text, const QString& chars);
// Each run of CR and LF becomes one blank.
QString RemoveLineBreaks(const QString& text);
QString RemoveDoubleSpace(const QString& text);

// The blank character (a space), as names, paths and command lines are trimmed of it.
constexpr QChar kBlank = QLatin1Char(' ');
QString TrimChar(const QString& text, QChar ch);
QString TrimChars(const QString& text, const TCharSet& chars);
QString TrimCharLeft(const QString& text, QChar ch);
QString TrimCharRight(const QString& text, QChar ch);
QString InsertCharLeft(const QString& text, QChar ch, int length);
QString InsertCharRight(const QString& text, QChar ch, int length);
QString TruncLeft(const QString& text, int count);
QString TruncRight(const QString& text, int count);

// The list's whole content becomes the text, one entry per line (text ends at a NUL).
void ExtractParamList(const QString& text, QStringList& list);
// Keeps the "name=value" entries of the list's text cut to maxLength, sorted, and copies
// them (lines joined with CR LF, Windows-1251) into destination: at most maxLength bytes,
// the terminating zero included. Returns the number of bytes copied before the zero.
int ExpandParamList(QStringList& list, char* destination, int maxLength);

bool StringsEqual(const QStringList& texts, bool caseSensitive);
// True when every text has at least one character.
bool StringsEmpty(const QStringList& texts);
// Lines ended by CR, LF or the end (CR LF counts once; the text ends at a NUL).
int GetLineCount(const QString& text);
bool AnsiCompareStrEx(const QString& text, const QString& pattern, bool whole, bool caseSensitive);

bool IdentToIntEx(const QString& ident, int32_t& value, TIdentMap map);
int32_t IdentToIntDef(const QString& ident, int32_t defaultValue, TIdentMap map);
QString IntToIdentDef(int32_t value, const QString& defaultText, TIdentMap map);
QString IntToIdentDef(int32_t value, TIdentMap map);
int GetIdentNameIndex(const QString& name, TIdentMap map);
int GetIdentNameIndexDef(const QString& name, int defaultIndex, TIdentMap map);
int GetIdentValueIndex(int32_t value, TIdentMap map);
int GetIdentValueIndexDef(int32_t value, int defaultIndex, TIdentMap map);
int GetIdentsList(TIdentMap map, const std::function<void(const QString&)>& procedure);
int GetIdentsStringList(TIdentMap map, QStringList& list);

} // namespace common
