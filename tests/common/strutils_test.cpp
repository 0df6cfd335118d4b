/*
 * Table-driven tests of the string helpers in namespace common. Each table case pairs a label with
 * a function that turns one input into one expected output, and a single loop runs every row and
 * streams the label on failure. The tests cover replacement, removal, trimming, padding and
 * truncation, line counting, list comparison, parameter lists copied into a byte buffer, and
 * identifier maps. The identifier tests set the global IdentToIntExEnabled flag per case and put
 * it back to true afterwards, so later tests see the default.
 */
#include "common/extstrutils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace common;

namespace {

// apply is a plain function pointer, so every lambda in the tables must be captureless; only a
// captureless lambda converts to it implicitly.
struct TextCase {
    const char* name;
    QString (*apply)(const QString&);
    QString input;
    QString expected;
};

// Every literal goes through UTF-8 decoding explicitly, so the Cyrillic cases compare as the
// characters written in the source.
QString str(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(StrUtils, ReplacementAndRemoval)
{
    // The line-break cases show that a whole run of CR and LF becomes one blank. In
    // "one\r\n\r\ntwo" the four breaks give "one two", and "\na\rb\n\r\n" gives " a b ".
    // RemoveChars drops every member of the set, so "я  тебя" loses both blanks and both 'я' and
    // becomes "теб".
    const TextCase cases[] = {
        {"replace one char", [](const QString& t) { return ReplaceChar(t, u'a', u'o'); }, str("banana"), str("bonono")},
        {"replace array", [](const QString& t) {
             // Each character of the array is replaced, so every 'a' and 'n' of "banana" becomes
             // '_'.
             const std::array<QChar, 2> chars{u'a', u'n'};
             return ReplaceChars(t, chars, u'_');
         }, str("banana"), str("b_____")},
        {"replace from text", [](const QString& t) { return ReplaceChars2(t, str("аб"), u'*'); }, str("абв"), str("**в")},
        {"remove set (cyrillic)", [](const QString& t) { return RemoveChars(t, TCharSet{u'я', u' '}); },
         str("я  тебя"), str("теб")},
        {"extract drops listed chars", [](const QString& t) { return ExtractChars(t, str("-.")); }, str("1-2.3"),
         str("123")},
        {"CR LF CR LF between words", [](const QString& t) { return RemoveLineBreaks(t); }, str("one\r\n\r\ntwo"),
         str("one two")},
        {"mixed break runs", [](const QString& t) { return RemoveLineBreaks(t); }, str("\na\rb\n\r\n"), str(" a b ")},
        {"double blanks", [](const QString& t) { return RemoveDoubleSpace(t); }, str("a   b  c "), str("a b c ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.apply(c.input), c.expected) << c.name;
}

TEST(StrUtils, TrimFillAndCut)
{
    // The TrimChars set strips any mix of its members, so ". . ." becomes empty. InsertCharLeft
    // pads up to a total length of 3 rather than adding 3 characters, and leaves longer text as it
    // is. TruncLeft keeps the last n characters, and any n at or above the length keeps the whole
    // text.
    const TextCase cases[] = {
        {"trim char both ends", [](const QString& t) { return TrimChar(t, u'*'); }, str("**a*b**"), str("a*b")},
        {"trim set, members only", [](const QString& t) { return TrimChars(t, TCharSet{u' ', u'.'}); }, str(". . ."),
         str("")},
        {"trim set", [](const QString& t) { return TrimChars(t, TCharSet{u' ', u'.'}); }, str(" .x. "), str("x")},
        {"trim left", [](const QString& t) { return TrimCharLeft(t, u'0'); }, str("0070"), str("70")},
        {"trim right", [](const QString& t) { return TrimCharRight(t, u'.'); }, str("end..."), str("end")},
        {"insert left pads", [](const QString& t) { return InsertCharLeft(t, u'0', 3); }, str("7"), str("007")},
        {"insert left keeps long", [](const QString& t) { return InsertCharLeft(t, u'0', 3); }, str("1234"),
         str("1234")},
        {"insert right pads", [](const QString& t) { return InsertCharRight(t, u'-', 4); }, str("ab"), str("ab--")},
        {"trunc left", [](const QString& t) { return TruncLeft(t, 3); }, str("abcdef"), str("def")},
        {"trunc left exact", [](const QString& t) { return TruncLeft(t, 6); }, str("abcdef"), str("abcdef")},
        {"trunc left more", [](const QString& t) { return TruncLeft(t, 9); }, str("abcdef"), str("abcdef")},
        {"trunc right", [](const QString& t) { return TruncRight(t, 2); }, str("abcdef"), str("ab")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.apply(c.input), c.expected) << c.name;
}

TEST(StrUtils, LineCount)
{
    // CR LF counts as one break but LF CR counts as two, which is why "a\n\rb" has 3 lines. A
    // single trailing break, CR LF or LF, adds no empty line.
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {str(""), 0},
        {str("x"), 1},
        {str("a\r\nb"), 2},
        {str("a\r\n"), 1},           // CR LF at the end adds no empty line
        {str("a\n\rb"), 3},          // LF then CR: an empty line between them
        {str("a\r\rb"), 3},
        {str("a\n\nb\n"), 3},
        {QStringView(u"ab\0cd\n", 6).toString(), 1}, // the text ends at its NUL
    };
    // The text is built from a view with an explicit length of 6, so the NUL lies inside the
    // QString; counting stops there, leaving "ab" as one line.
    for (const auto& c : cases)
        EXPECT_EQ(GetLineCount(c.text), c.lines) << c.text.toStdString();
}

TEST(StrUtils, ComparisonAndLists)
{
    // The second argument makes the comparison case sensitive. An empty list and a one-element
    // list both count as equal, and one differing element in three makes the result false.
    EXPECT_TRUE(StringsEqual({str("one")}, true));
    EXPECT_TRUE(StringsEqual({}, true));
    EXPECT_TRUE(StringsEqual({str("Привет"), str("пРИВЕТ")}, false));
    EXPECT_FALSE(StringsEqual({str("Привет"), str("пРИВЕТ")}, true));
    EXPECT_FALSE(StringsEqual({str("a"), str("a"), str("b")}, false));

    // In these cases StringsEmpty gives true when every element has text and false as soon as one
    // is empty.
    EXPECT_TRUE(StringsEmpty({str("a"), str("b")}));
    EXPECT_FALSE(StringsEmpty({str("a"), str("")}));

    // With whole set, the text must match the pattern exactly; otherwise the pattern only has to
    // occur in it. "BUS t" matches "Modbus TCP" only when case is ignored, and a pattern longer
    // than the text never matches.
    const struct {
        const char* text;
        const char* pattern;
        bool whole;
        bool caseSensitive;
        bool result;
    } compares[] = {
        {"Modbus", "Modbus", true, true, true},  {"Modbus", "modbus", true, true, false},
        {"Modbus", "MODBUS", true, false, true}, {"Modbus TCP", "bus", false, true, true},
        {"Modbus TCP", "BUS", false, true, false}, {"Modbus TCP", "BUS t", false, false, true},
        {"Modbus", "Modbus TCP", false, false, false},
    };
    for (const auto& c : compares)
        EXPECT_EQ(AnsiCompareStrEx(str(c.text), str(c.pattern), c.whole, c.caseSensitive), c.result)
            << c.text << " / " << c.pattern;
}

TEST(StrUtils, ParamLists)
{
    // The old content "old" is replaced. Entries are split at CR LF or LF, and the 19-character
    // view places "ignored" after a NUL, where splitting stops.
    QStringList list{str("old")};
    ExtractParamList(QStringView(u"a=1\r\nb\nc=3\0ignored", 19).toString(), list);
    EXPECT_EQ(list, (QStringList{str("a=1"), str("b"), str("c=3")}));

    // The entry without '=' is dropped, and the rest are sorted case-insensitively with the
    // Cyrillic entry last. They are joined with CR LF, one byte per character: 3+2+3+2+4+2 for the
    // Latin part plus 8 for "имя=знач" gives the 24 that is returned.
    QStringList params{str("z=26"), str("no value"), str("B=2"), str("a=1"), str("имя=знач")};
    char buffer[64];
    // Filling with 'X' first makes a missing terminator or an overrun byte visible.
    std::memset(buffer, 'X', sizeof buffer);
    const int copied = ExpandParamList(params, buffer, sizeof buffer);
    EXPECT_EQ(params, (QStringList{str("a=1"), str("B=2"), str("z=26"), str("имя=знач")}));
    EXPECT_EQ(copied, 24);
    EXPECT_STREQ(buffer, "a=1\r\nB=2\r\nz=26\r\n\xE8\xEC\xFF=\xE7\xED\xE0\xF7");

    // The buffer's length bounds every byte written, the terminating zero included.
    QStringList longer{str("key=value"), str("k2=v2")};
    char small[8];
    std::memset(small, 'X', sizeof small);
    // With a length of 6, five characters and the terminator are written and 5 is returned, while
    // small[6] stays 'X'. A length of 0 writes nothing, so small[0] keeps its 'k'.
    EXPECT_EQ(ExpandParamList(longer, small, 6), 5);
    EXPECT_STREQ(small, "key=v");
    EXPECT_EQ(small[6], 'X');
    EXPECT_EQ(longer, QStringList{str("key=va")}); // the list itself is cut to six characters
    EXPECT_EQ(ExpandParamList(longer, small, 0), 0);
    EXPECT_EQ(small[0], 'k');
}

TEST(StrUtils, IdentifierMaps)
{
    // Value 5 appears twice with different names, so lookups by value return the first entry
    // (index 1), while a name lookup can reach the later one (index 3).
    const TIdentMapEntry entries[] = {{1, str("One")}, {5, str("Пять")}, {7, str("Seven")}, {5, str("Five")}};
    const TIdentMap map(entries);

    const struct {
        const char* ident;
        bool enabled;
        bool result;
        int32_t value;
    } cases[] = {
        {"", true, true, 0},
        {"one", true, true, 1},
        {"пЯТЬ", true, true, 5},
        {"7", true, true, 7},     // numeric fallback for a value of the map
        {"12", true, false, 12},  // not a value of the map: false, but the number is kept
        {"x1", true, false, 0},
        {"7", false, false, -99}, // fallback off: the integer is not touched
    };
    // Each case starts from -99 so the test can tell whether IdentToIntEx wrote the output. An
    // empty ident succeeds with 0. A number is accepted only if it is a value of the map but is
    // stored either way. With the flag off, the output is left untouched.
    for (const auto& c : cases) {
        IdentToIntExEnabled = c.enabled;
        int32_t value = -99;
        EXPECT_EQ(IdentToIntEx(str(c.ident), value, map), c.result) << c.ident;
        EXPECT_EQ(value, c.value) << c.ident;
    }
    IdentToIntExEnabled = true;

    EXPECT_EQ(IdentToIntDef(str("seven"), -1, map), 7);
    EXPECT_EQ(IdentToIntDef(str("eight"), -1, map), -1);
    EXPECT_EQ(IntToIdentDef(5, str("?"), map), str("Пять"));
    EXPECT_EQ(IntToIdentDef(6, str("?"), map), str("?"));
    // Without a default, an unknown value comes back as its decimal text.
    EXPECT_EQ(IntToIdentDef(6, map), str("6"));
    EXPECT_EQ(GetIdentNameIndex(str("FIVE"), map), 3);
    EXPECT_EQ(GetIdentNameIndexDef(str("none"), 9, map), 9);
    EXPECT_EQ(GetIdentValueIndex(5, map), 1);
    EXPECT_EQ(GetIdentValueIndexDef(2, -5, map), -5);

    QStringList seen;
    // Both functions visit all 4 entries, the duplicate value included, in map order.
    // GetIdentsStringList also discards the list's previous content.
    EXPECT_EQ(GetIdentsList(map, [&](const QString& name) { seen.append(name); }), 4);
    QStringList names{str("stale")};
    EXPECT_EQ(GetIdentsStringList(map, names), 4);
    EXPECT_EQ(names, seen);
    EXPECT_EQ(names.first(), str("One"));
}
