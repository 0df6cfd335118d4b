/*
 * Text helpers for the class library's string conventions: character sets over Windows-1251 codes,
 * line splitting at CR, LF or CR LF, and name/value identifier maps. TCharSet converts each
 * character with the platform's Windows-1251 table and stores the code in a 256-bit set, so
 * characters without a code are never members. The list functions split text into lines, keep the
 * "name=value" entries, sort them in the user's locale and write them out as Windows-1251 bytes.
 * Identifier lookups scan the map in order, compare names case-insensitively in the user's locale,
 * and return the first match. The global IdentToIntExEnabled switch changes how IdentToIntEx
 * treats unknown names.
 */
#include "common/extstrutils.h"

#include "platform/cp1251.h"
#include "platform/text.h"

#include <QLocale>
#include <algorithm>
#include <cstring>

namespace common {

// When true, IdentToIntEx also accepts decimal text, but only when the number is one of the map's
// values.
bool IdentToIntExEnabled = true;

namespace {

constexpr QChar kCR = QLatin1Char('\r');
constexpr QChar kLF = QLatin1Char('\n');

bool isLineBreak(QChar ch)
{
    return ch == kCR || ch == kLF;
}

// The Windows-1251 code of a character, -1 when it has none.
int cp1251Code(QChar ch)
{
    // The table gives '?' for characters it cannot map, so a '?' from any other character means it
    // has no code.
    const char byte = platform::cp1251FromCodePoint(ch.unicode());
    if (byte == '?' && ch != QLatin1Char('?'))
        return -1;
    return static_cast<unsigned char>(byte);
}

// The text up to its first NUL, as a zero-terminated buffer would end it.
QStringView untilNul(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? QStringView(text) : QStringView(text).left(end);
}

// Lines as the class library's list text setter splits them: at CR, LF or CR LF; a break
// at the very end adds no empty line.
QStringList splitLines(QStringView text)
{
    // Examples: "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"], and "" gives an empty
    // list.
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start).toString());
            // CR LF is one break; LF CR is two, so it adds an empty line.
            if (text.at(i) == kCR && i + 1 < text.size() && text.at(i + 1) == kLF)
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

bool localeEqual(const QString& a, const QString& b)
{
    // Texts are equal only when the locale comparison finds no difference and their lengths also
    // match.
    return QString::localeAwareCompare(a, b) == 0 && a.size() == b.size();
}

QString localeUpper(const QString& text)
{
    // Upper-cases with the application's default locale, which is how every case-insensitive
    // comparison in this file is done.
    return QLocale().toUpper(text);
}

} // namespace

// Characters without a Windows-1251 code are skipped silently.
TCharSet::TCharSet(std::initializer_list<QChar> members)
{
    for (QChar ch : members)
        include(ch);
}

TCharSet TCharSet::fromString(const QString& members)
{
    TCharSet set;
    for (QChar ch : members)
        set.include(ch);
    return set;
}

bool TCharSet::contains(QChar ch) const
{
    const int code = cp1251Code(ch);
    return code >= 0 && bits_.test(static_cast<size_t>(code));
}

void TCharSet::include(QChar ch)
{
    const int code = cp1251Code(ch);
    if (code >= 0)
        bits_.set(static_cast<size_t>(code));
}

void TCharSet::exclude(QChar ch)
{
    const int code = cp1251Code(ch);
    if (code >= 0)
        bits_.reset(static_cast<size_t>(code));
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar)
{
    QString result = text;
    result.replace(oldChar, newChar);
    return result;
}

// Each character of the text that occurs in oldChars becomes newChar; the text's length never
// changes.
QString ReplaceChars(const QString& text, std::span<const QChar> oldChars, QChar newChar)
{
    QString result = text;
    for (QChar& ch : result)
        if (std::find(oldChars.begin(), oldChars.end(), ch) != oldChars.end())
            ch = newChar;
    return result;
}

QString ReplaceChars2(const QString& text, const QString& oldChars, QChar newChar)
{
    QString result = text;
    for (QChar& ch : result)
        if (oldChars.contains(ch))
            ch = newChar;
    return result;
}

namespace {
// Both removal helpers keep the characters that are not members of the given set.
template <typename Set>
QString keepNonMembers(const QString& text, const Set& chars)
{
    // Set only needs contains(QChar): RemoveChars passes a TCharSet, which matches by Windows-1251
    // code, and ExtractChars passes a QString, which matches exact characters.
    QString result;
    result.reserve(text.size());
    for (QChar ch : text)
        if (!chars.contains(ch))
            result.append(ch);
    return result;
}
} // namespace

QString RemoveChars(const QString& text, const TCharSet& chars)
{
    return keepNonMembers(text, chars);
}

QString ExtractChars(const QString& text, const QString& chars)
{
    return keepNonMembers(text, chars);
}

// Example: "a\r\n\r\nb" becomes "a b"; a break at the end of the text leaves a trailing blank.
QString RemoveLineBreaks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i))) {
            result.append(text.at(i));
            continue;
        }
        while (i + 1 < text.size() && isLineBreak(text.at(i + 1)))
            ++i;
        result.append(kBlank);
    }
    return result;
}

// Only spaces collapse, and only against the last kept character: "a   b" becomes "a b", while
// tabs are kept.
QString RemoveDoubleSpace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar ch : text)
        if (ch != kBlank || !result.endsWith(kBlank))
            result.append(ch);
    return result;
}

QString TrimChar(const QString& text, QChar ch)
{
    return TrimChars(text, TCharSet{ch});
}

// If every character is a member, first passes last and mid returns "", as it does for empty text;
// e.g. trimming '*' from "**x*" gives "x".
QString TrimChars(const QString& text, const TCharSet& chars)
{
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && chars.contains(text.at(first)))
        ++first;
    while (last >= first && chars.contains(text.at(last)))
        --last;
    return text.mid(first, last - first + 1);
}

QString TrimCharLeft(const QString& text, QChar ch)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == ch)
        ++first;
    return text.mid(first);
}

QString TrimCharRight(const QString& text, QChar ch)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ch)
        --end;
    return text.left(end);
}

// Pads to length: "7" with '0' and 3 gives "007"; text already that long or longer is returned
// unchanged.
QString InsertCharLeft(const QString& text, QChar ch, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), ch) + text;
}

QString InsertCharRight(const QString& text, QChar ch, int length)
{
    if (text.size() >= length)
        return text;
    return text + QString(length - text.size(), ch);
}

// Keeps the last count characters: "abcdef" with 2 gives "ef"; a negative count gives "".
QString TruncLeft(const QString& text, int count)
{
    return text.size() > count ? text.right(qMax(count, 0)) : text;
}

QString TruncRight(const QString& text, int count)
{
    return text.size() > count ? text.left(qMax(count, 0)) : text;
}

void ExtractParamList(const QString& text, QStringList& list)
{
    // The text before the first NUL is split into lines and replaces the list.
    list = splitLines(untilNul(text));
}

int ExpandParamList(QStringList& list, char* destination, int maxLength)
{
    // The list is changed even when destination is null. The joined text is cut to maxLength
    // characters before splitting, so a cut last line stays if it still holds '='. With maxLength
    // 0 or below the list becomes empty.
    const QString joined = list.join(QStringLiteral("\r\n"));
    list = splitLines(QStringView(joined).left(qMax(maxLength, 0)));
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!list.at(i).contains(QLatin1Char('=')))
            list.removeAt(i);
    // The class library's string list sorts without regard to letter case, in the user's locale.
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(localeUpper(a), localeUpper(b)) < 0;
    });
    if (!destination || maxLength <= 0)
        return 0;
    const QByteArray bytes = platform::toCp1251(list.join(QStringLiteral("\r\n")));
    // At most maxLength - 1 bytes are copied, so the terminating zero always fits.
    const int copied = static_cast<int>(qMin<qsizetype>(bytes.size(), maxLength - 1));
    std::memcpy(destination, bytes.constData(), static_cast<size_t>(copied));
    destination[copied] = '\0';
    return copied;
}

bool StringsEqual(const QStringList& texts, bool caseSensitive)
{
    // Fewer than two texts are equal by definition; otherwise each text is compared with the
    // first.
    if (texts.size() < 2)
        return true;
    const QString first = caseSensitive ? texts.first() : localeUpper(texts.first());
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const QString other = caseSensitive ? texts.at(i) : localeUpper(texts.at(i));
        if (!localeEqual(first, other))
            return false;
    }
    return true;
}

bool StringsEmpty(const QStringList& texts)
{
    return std::none_of(texts.begin(), texts.end(), [](const QString& text) { return text.isEmpty(); });
}

// Examples: "a\r\nb" gives 2, "a\n" gives 1, "\n\n" gives 2, and "" gives 0.
int GetLineCount(const QString& text)
{
    const QStringView view = untilNul(text);
    int count = 0;
    qsizetype i = 0;
    while (i < view.size()) {
        while (i < view.size() && !isLineBreak(view.at(i)))
            ++i;
        ++count;
        if (i < view.size() && view.at(i) == kCR)
            ++i;
        if (i < view.size() && view.at(i) == kLF)
            ++i;
    }
    return count;
}

// whole compares the entire texts; otherwise the test is whether pattern occurs in text.
// Case-insensitive modes upper-case both texts first.
bool AnsiCompareStrEx(const QString& text, const QString& pattern, bool whole, bool caseSensitive)
{
    if (whole)
        return caseSensitive ? localeEqual(text, pattern) : localeEqual(localeUpper(text), localeUpper(pattern));
    if (caseSensitive)
        return text.contains(pattern);
    return localeUpper(text).contains(localeUpper(pattern));
}

// An empty ident gives 0 and succeeds. A name found in the map gives its Value; otherwise numeric
// text like "5" succeeds only if 5 is a value in the map. value is overwritten even on failure.
bool IdentToIntEx(const QString& ident, int32_t& value, TIdentMap map)
{
    if (ident.isEmpty()) {
        value = 0;
        return true;
    }
    const int index = GetIdentNameIndex(ident, map);
    if (index >= 0) {
        value = map[static_cast<size_t>(index)].Value;
        return true;
    }
    if (!IdentToIntExEnabled)
        return false;
    bool converted = false;
    value = ident.toInt(&converted, 10);
    return converted && GetIdentValueIndex(value, map) >= 0;
}

int32_t IdentToIntDef(const QString& ident, int32_t defaultValue, TIdentMap map)
{
    int32_t value = 0;
    return IdentToIntEx(ident, value, map) ? value : defaultValue;
}

QString IntToIdentDef(int32_t value, const QString& defaultText, TIdentMap map)
{
    const int index = GetIdentValueIndex(value, map);
    return index >= 0 ? map[static_cast<size_t>(index)].Name : defaultText;
}

QString IntToIdentDef(int32_t value, TIdentMap map)
{
    // The default text is the decimal number itself: 42 with no entry in the map gives "42".
    return IntToIdentDef(value, QString::number(value), map);
}

int GetIdentNameIndex(const QString& name, TIdentMap map)
{
    return GetIdentNameIndexDef(name, -1, map);
}

// With duplicate names in the map, the first entry wins.
int GetIdentNameIndexDef(const QString& name, int defaultIndex, TIdentMap map)
{
    const QString upper = localeUpper(name);
    for (size_t i = 0; i < map.size(); ++i)
        if (localeEqual(localeUpper(map[i].Name), upper))
            return static_cast<int>(i);
    return defaultIndex;
}

int GetIdentValueIndex(int32_t value, TIdentMap map)
{
    return GetIdentValueIndexDef(value, -1, map);
}

int GetIdentValueIndexDef(int32_t value, int defaultIndex, TIdentMap map)
{
    // With duplicate values in the map, the first entry wins.
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].Value == value)
            return static_cast<int>(i);
    return defaultIndex;
}

int GetIdentsList(TIdentMap map, const std::function<void(const QString&)>& procedure)
{
    for (const TIdentMapEntry& entry : map)
        procedure(entry.Name);
    return static_cast<int>(map.size());
}

int GetIdentsStringList(TIdentMap map, QStringList& list)
{
    // The list is cleared first, so it ends up holding exactly the map's names in map order.
    list.clear();
    for (const TIdentMapEntry& entry : map)
        list.append(entry.Name);
    return static_cast<int>(map.size());
}

} // namespace common
