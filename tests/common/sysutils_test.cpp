/*
 * Tests of the system helpers. They parse floats under the process-wide default QLocale and check
 * the texts built from exceptions. They also drive the untyped array helpers, which work on raw
 * memory given an element count and an element size and leave any spare room to the caller.
 * Sorting and searching go through a qsort-style comparator, and the free helpers null the pointer
 * they release. The locale test changes the default locale several times and ends by setting it
 * back to C.
 */
#include "common/extstrutils.h"
#include "common/extsystem.h"
#include "common/extsysutils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <stdexcept>
#include <vector>

using namespace common;

namespace {

// The comparator uses explicit comparisons instead of subtraction, which would overflow for values
// far apart.
int compareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

TEST(SysUtils, NumbersAndExceptionTexts)
{
    // Under the C locale only '.' is a decimal separator. Surrounding blanks and exponents are
    // accepted, while infinity, NaN, trailing junk and thousands separators all fall back to the
    // default.
    QLocale::setDefault(QLocale::c());
    EXPECT_DOUBLE_EQ(StrToFloatDef(QString(), 2.5), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral(" 1.25 "), 0), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1e3"), 0), 1000);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1,5x"), -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1,000"), -1), -1); // no thousands separators
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("inf"), -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("nan"), -1), -1);
    // Under Russian rules ',' becomes the decimal separator. A group separator is still refused,
    // as is "1.000" under German rules.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1,5"), 0), 1.5); // the user's decimal separator
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1\u00A0000,5"), -1), -1);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("1.000"), -1), -1);
    QLocale::setDefault(QLocale::c());

    // The CR LF run becomes one blank, and the trailing "..." is dropped, while the inner period
    // stays.
    EXPECT_EQ(ExceptionMsg(std::runtime_error("Port is busy.\r\n\r\nTry again...")),
              QStringLiteral("Port is busy. Try again"));
    // The text names the exception's class, shows the given address in hex digits and ends with
    // the message. A 5000-character message is cut so the whole text stays at 1024 characters or
    // fewer.
    const QString text = ExceptionErrorMsg(std::runtime_error("boom"), reinterpret_cast<const void*>(0x1234));
    EXPECT_TRUE(text.contains(QStringLiteral("std::runtime_error"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1234")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("boom")));
    EXPECT_LE(ExceptionErrorMsg(std::runtime_error(std::string(5000, 'x')), nullptr).size(), 1024);
}

TEST(SysUtils, InsertDeleteExchangeMove)
{
    // The count is 3, but the vector holds 4, because insertion needs one spare slot after the
    // elements. Valid indexes run from 0 to count, so 4 and -1 are refused. Inserting at 1 shifts
    // 2 and 3 right into the spare slot.
    std::vector<int> a{1, 2, 3, 0};
    const int nine = 9;
    EXPECT_FALSE(ArrayInsert(a.data(), 3, sizeof(int), 4, &nine));
    EXPECT_FALSE(ArrayInsert(a.data(), 3, sizeof(int), -1, &nine));
    EXPECT_TRUE(ArrayInsert(a.data(), 3, sizeof(int), 1, &nine));
    EXPECT_EQ(a, (std::vector<int>{1, 9, 2, 3}));
    std::vector<int> b{1, 2, 0};
    EXPECT_TRUE(ArrayAdd(b.data(), 2, sizeof(int), &nine));
    EXPECT_EQ(b, (std::vector<int>{1, 2, 9}));

    // Deleting the last element moves nothing and reads nothing beyond the array.
    std::vector<int> c{4, 5, 6};
    // The removed element is copied to out when out is not null. Removing index 0 shifts 5 and 6
    // left, and the final slot keeps its old 6. An index equal to the count is refused.
    int out = 0;
    EXPECT_TRUE(ArrayDelete(c.data(), 3, sizeof(int), 2, &out));
    EXPECT_EQ(out, 6);
    EXPECT_EQ(c, (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(ArrayDelete(c.data(), 3, sizeof(int), 0, nullptr));
    EXPECT_EQ(c, (std::vector<int>{5, 6, 6})); // the last place keeps its content
    EXPECT_FALSE(ArrayDelete(c.data(), 3, sizeof(int), 3, &out));

    // Swapping an index with itself succeeds without change, and any index out of range fails.
    std::vector<int> d{1, 2, 3};
    EXPECT_TRUE(ArrayExchange(d.data(), 3, sizeof(int), 1, 1));
    EXPECT_FALSE(ArrayExchange(d.data(), 3, sizeof(int), 0, 3));
    EXPECT_TRUE(ArrayExchange(d.data(), 3, sizeof(int), 0, 2));
    EXPECT_EQ(d, (std::vector<int>{3, 2, 1}));

    // ArrayMove takes the element at the first index out and reinserts it at the second, shifting
    // the ones between. With a count of 4, the 99 is never touched. Moving index 3 to index 1 in
    // {2,3,4,1} gives {2,1,3,4}.
    std::vector<int> e{1, 2, 3, 4, 99};
    EXPECT_TRUE(ArrayMove(e.data(), 4, sizeof(int), 0, 3)); // rotates left by one
    EXPECT_EQ(e, (std::vector<int>{2, 3, 4, 1, 99}));
    EXPECT_TRUE(ArrayMove(e.data(), 4, sizeof(int), 3, 1));
    EXPECT_EQ(e, (std::vector<int>{2, 1, 3, 4, 99}));
    EXPECT_FALSE(ArrayMove(e.data(), 4, sizeof(int), 0, 4));
}

TEST(SysUtils, SortFindAndSearch)
{
    // The inputs cover the empty array, a single element, duplicates, all-equal values and
    // reversed order, each checked against std::sort.
    const std::vector<std::vector<int>> inputs{
        {}, {1}, {2, 1}, {5, 3, 9, 1, 3, 7, 3, 0, -4, 12, 8, 8}, {4, 4, 4, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1}};
    for (std::vector<int> values : inputs) {
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        ArraySort(values.data(), static_cast<int>(values.size()), sizeof(int), compareInts);
        EXPECT_EQ(values, expected);
    }

    // ArrayFind binary-searches a sorted array. When the key is absent, index is the insertion
    // point: 0 for an empty array and 2 for 4 in {1,3,5}. When the key is present, index is the
    // first of an equal run.
    int index = -1;
    const int key4 = 4;
    const int key3 = 3;
    EXPECT_FALSE(ArrayFind(nullptr, 0, sizeof(int), &key4, compareInts, index));
    EXPECT_EQ(index, 0);
    const std::vector<int> odd{1, 3, 5};
    EXPECT_FALSE(ArrayFind(odd.data(), 3, sizeof(int), &key4, compareInts, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(ArrayFind(odd.data(), 3, sizeof(int), &key3, compareInts, index));
    EXPECT_EQ(index, 1);
    const std::vector<int> runs{1, 3, 3, 3, 5};
    EXPECT_TRUE(ArrayFind(runs.data(), 5, sizeof(int), &key3, compareInts, index));
    EXPECT_EQ(index, 1); // the first equal element

    EXPECT_EQ(ArrayIndexOf(runs.data(), 5, sizeof(int), compareInts, &key3), 1);
    EXPECT_EQ(ArrayIndexOf(runs.data(), 5, sizeof(int), compareInts, &key4), -1);
}

TEST(SysUtils, FreeAndFill)
{
    // A second FreeMemAndNil on the now-null pointer is also exercised.
    void* memory = std::malloc(16);
    FreeMemAndNil(memory);
    EXPECT_EQ(memory, nullptr);
    FreeMemAndNil(memory);
    auto* object = new std::vector<int>(3);
    FreeAndNil(object);
    EXPECT_EQ(object, nullptr);

    std::vector<uint32_t> pixels(6, 0);
    // Four 32-bit words are written from offset 1, and the zeros on either side must stay.
    FillDWord(pixels.data() + 1, 4, 0xA1B2C3D4u);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0xA1B2C3D4u, 0xA1B2C3D4u, 0xA1B2C3D4u, 0xA1B2C3D4u, 0}));
}
