/*
 * Checks conversion between UTF-8 and the single-byte CP1251 encoding in both directions. The
 * cases cover the Cyrillic letters' byte positions, agreement with iconv for each byte from 0x80
 * up, '?' for characters CP1251 lacks or for broken input, and the fixed-size copy that cuts and
 * terminates.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>

using namespace platform;

namespace {

// The C library's own converter, as an independent reference for the table.
std::string iconvDecode(unsigned char byte)
{
    // An empty result, from a missing converter or a byte it rejects, fails the caller's assertion
    // instead of passing silently.
    iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    // The output length is the 8 bytes offered minus what iconv left unused.
    return r == static_cast<size_t>(-1) ? std::string() : std::string(out, sizeof out - outLeft);
}

} // namespace

TEST(Cp1251, EveryCyrillicLetterAndTheNumeroSignRoundTrip)
{
    const std::string letters = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё№";
    const std::string bytes = utf8ToCp1251(letters);
    ASSERT_EQ(bytes.size(), 67u);
    // The 64 letters run uppercase then lowercase in alphabet order and map to consecutive bytes
    // from 0xC0.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), 0xC0 + i);
    EXPECT_EQ(static_cast<unsigned char>(bytes[64]), 0xA8); // Ё
    EXPECT_EQ(static_cast<unsigned char>(bytes[65]), 0xB8); // ё
    EXPECT_EQ(static_cast<unsigned char>(bytes[66]), 0xB9); // №
    EXPECT_EQ(cp1251ToUtf8(bytes), letters);
    // ASCII, CR and LF included, passes through unchanged.
    EXPECT_EQ(utf8ToCp1251("Setup 2.0\r\n"), "Setup 2.0\r\n");
}

TEST(Cp1251, TableAgreesWithTheSystemConverter)
{
    // Only the upper half is compared, since the lower half is plain ASCII.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (byte == 0x98)
            continue; // unassigned; kept as U+0098 so that no byte is lost
        SCOPED_TRACE(byte);
        const std::string expected = iconvDecode(static_cast<unsigned char>(byte));
        ASSERT_FALSE(expected.empty());
        const std::string single(1, static_cast<char>(byte));
        EXPECT_EQ(cp1251ToUtf8(single), expected);
        // Checking the reverse direction too shows each of these bytes round-trips.
        EXPECT_EQ(utf8ToCp1251(expected), single);
    }
    EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8("\x98")), "\x98");
}

TEST(Cp1251, CharactersWithoutAFormBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp1251("漢字"), "??");
    EXPECT_EQ(utf8ToCp1251("a😀b"), "a?b");
    // The euro sign has a CP1251 byte, so it is not replaced.
    EXPECT_EQ(utf8ToCp1251("€"), "\x88");
    // Broken UTF-8 does not swallow what follows it.
    EXPECT_EQ(utf8ToCp1251("x\xFFy"), "x?y");
    // A sequence cut short at the end becomes a single '?'.
    EXPECT_EQ(utf8ToCp1251("x\xD0"), "x?");
    EXPECT_EQ(utf8ToCp1251("\xC0\xAF"), "??");       // over-long form of '/'
    // Each of the three bytes becomes its own '?', and the 'z' after them survives.
    EXPECT_EQ(utf8ToCp1251("\xED\xA0\x80z"), "???z"); // a lone surrogate
}

TEST(Cp1251, FixedArraysAreCutAndTerminated)
{
    char field[6];
    std::memset(field, 'X', sizeof field);
    copyCp1251(field, sizeof field, "Блок КАМ-3");
    // A 6-byte field holds 5 bytes and a terminator. "Блок " is four letters and a space, one byte
    // each once converted, so the cut counts CP1251 bytes, not UTF-8 bytes.
    EXPECT_EQ(std::string(field), utf8ToCp1251("Блок "));
    EXPECT_EQ(field[5], '\0');

    std::memset(field, 'X', sizeof field);
    copyCp1251(field, sizeof field, "ab");
    // Text shorter than the field leaves the rest filled with zeros.
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));

    // A size of 1 leaves room only for the terminator.
    copyCp1251(field, 1, "ab");
    EXPECT_EQ(field[0], '\0');
    // A null buffer with size zero is accepted without writing.
    copyCp1251(nullptr, 0, "ab"); // nothing to write into
}
