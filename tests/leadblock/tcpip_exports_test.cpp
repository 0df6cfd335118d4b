// Address conversions, the text form and the argument checks of the two TCP/IP models,
// through their exports.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstddef>
#include <cstring>

#include "platform/cp1251.h"
#include "tests/leadblock/os_plugin.h"

namespace {

// An extended-parameter block with distinct octets everywhere and sentinel bytes after it.
struct Block {
    // Two 32-byte interface records of sixteen little-endian words each, followed by 16 sentinel
    // bytes at offsets 64..79.
    uint8_t bytes[80];
    Block()
    {
        // Interface 1 starts at byte 32, so its word 0 reads 17 and its word 4 reads 21. The
        // expected addresses below are built from these numbers.
        for (int k = 0; k < 80; ++k)
            bytes[k] = k % 2 == 0 ? uint8_t(k / 2 + 1) : 0;  // word k/2 holds k/2 + 1
        // Overwrites what the loop put at 64..79, so any write past the second record shows as a
        // byte other than 0xEE.
        std::memset(bytes + 64, 0xEE, 16);
    }
    // Word w of interface i is put together low byte first from offset 32·i + 2·w.
    uint16_t word(int i, int w) const { return uint16_t(bytes[32 * i + 2 * w] | bytes[32 * i + 2 * w + 1] << 8); }
};

// The ksm3_6 model accepts only a 64-byte block and the ksm8 model only a 32-byte one. Each
// address octet is the low byte of its own word.
TEST(TcpIpExports, ExtDataToMBDataTakesTheLowOctets)
{
    OsPluginLib ksm36("ovkOS_MBTCP2_ksm3_6");
    ASSERT_TRUE(ksm36.bound());
    Block block;
    block.bytes[1] = 0x12;  // a high byte that must not leak into the octet
    TMBData data;
    // Filling with 0xAB shows which fields a call wrote and which it left alone.
    std::memset(&data, 0xAB, sizeof data);
    EXPECT_EQ(ksm36.extDataToMBData(block.bytes, 63, &data), -2);
    EXPECT_EQ(ksm36.extDataToMBData(block.bytes, 65, &data), -2);
    EXPECT_EQ(ksm36.extDataToMBData(nullptr, 64, &data), -2);
    EXPECT_EQ(ksm36.extDataToMBData(block.bytes, 64, nullptr), -2);
    // None of the four rejected calls wrote anything.
    EXPECT_EQ(data.Ip1[0], 0xAB);
    ASSERT_EQ(ksm36.extDataToMBData(block.bytes, 64, &data), 0);
    EXPECT_EQ(data.Size, int32_t(0xABABABAB));  // nothing else changes
    // Ip1 comes from words 0..3 and Router1 from words 8..11 of interface 0. Interface 1's fields
    // start at word 16, so Ip2 is 17..20.
    const uint8_t ip1[4] = {1, 2, 3, 4}, router1[4] = {9, 10, 11, 12};
    const uint8_t ip2[4] = {17, 18, 19, 20}, mask2[4] = {21, 22, 23, 24}, router2[4] = {25, 26, 27, 28};
    EXPECT_EQ(std::memcmp(data.Ip1, ip1, 4), 0);
    EXPECT_EQ(std::memcmp(data.Router1, router1, 4), 0);
    EXPECT_EQ(std::memcmp(data.Ip2, ip2, 4), 0);
    EXPECT_EQ(std::memcmp(data.Mask2, mask2, 4), 0);
    EXPECT_EQ(std::memcmp(data.Router2, router2, 4), 0);

    OsPluginLib ksm8("ovkOS_MBTCP_ksm8");
    ASSERT_TRUE(ksm8.bound());
    std::memset(&data, 0xAB, sizeof data);
    // Two interfaces' worth is refused by the one-interface model.
    EXPECT_EQ(ksm8.extDataToMBData(block.bytes, 64, &data), -2);
    ASSERT_EQ(ksm8.extDataToMBData(block.bytes, 32, &data), 0);
    EXPECT_EQ(std::memcmp(data.Ip1, ip1, 4), 0);
    // With only interface 0 converted, the second interface's fields keep their fill.
    EXPECT_EQ(data.Ip2[0], 0xAB);
}

TEST(TcpIpExports, MBDataToExtDataKeepsTheReservedWords)
{
    TMBData data{};
    data.Size = 40;
    // The 24 octets from Ip1 on are numbered so that interface 0 gets 200..211 and interface 1
    // gets 212..223.
    uint8_t* octets = reinterpret_cast<uint8_t*>(&data) + offsetof(TMBData, Ip1);
    for (int k = 0; k < 24; ++k)
        octets[k] = uint8_t(200 + k);  // Ip1 .. Router2 follow one another

    OsPluginLib ksm36("ovkOS_MBTCP2_ksm3_6");
    ASSERT_TRUE(ksm36.bound());
    Block block;
    EXPECT_EQ(ksm36.mbDataToExtData(block.bytes, 32, &data), -2);
    EXPECT_EQ(ksm36.mbDataToExtData(block.bytes, 64, nullptr), -2);
    ASSERT_EQ(ksm36.mbDataToExtData(block.bytes, 64, &data), 0);
    for (int i = 0; i < 2; ++i) {
        for (int w = 0; w < 12; ++w)
            EXPECT_EQ(block.word(i, w), 200 + 12 * i + w) << "interface " << i << " word " << w;
        // These still hold their Block values. For example, interface 1 word 12 is 16 + 12 + 1 =
        // 29.
        for (int w = 12; w < 16; ++w)
            EXPECT_EQ(block.word(i, w), 16 * i + w + 1);
    }
    EXPECT_EQ(block.bytes[64], 0xEE);

    OsPluginLib ksm8("ovkOS_MBTCP_ksm8");
    ASSERT_TRUE(ksm8.bound());
    Block one;
    // A 32-byte block converts interface 0 only.
    ASSERT_EQ(ksm8.mbDataToExtData(one.bytes, 32, &data), 0);
    EXPECT_EQ(one.word(0, 0), 200);
    EXPECT_EQ(one.word(0, 12), 13);
    EXPECT_EQ(one.word(1, 0), 17);  // beyond interface 1: untouched
}

std::string textOf(const OsPluginLib& lib, const uint8_t* block, int32_t extSize)
{
    // A zero size with no buffer asks only for the length the text needs, terminator included.
    // Zero or less means the export refused.
    const int32_t needed = lib.extParamsToStr(extSize, block, 0, nullptr);
    if (needed <= 0)
        return {};
    std::string buffer(size_t(needed), 'x');
    // The second call is given exactly that length and must return it again, ending in the
    // terminator.
    EXPECT_EQ(lib.extParamsToStr(extSize, block, needed, buffer.data()), needed);
    EXPECT_EQ(buffer.back(), '\0');
    buffer.pop_back();
    // The exports write CP1251, so the text is converted to compare it with the UTF-8 literals.
    return platform::cp1251ToUtf8(buffer);
}

TEST(TcpIpExports, TextFormOfTheAddresses)
{
    Block block;
    OsPluginLib ksm8("ovkOS_MBTCP_ksm8");
    ASSERT_TRUE(ksm8.bound());
    const std::string one = "Интерфейс 1=Протокол TCP/IP\nIP-адрес=1.2.3.4\nМаска подсети=5.6.7.8\nШлюз=9.10.11.12\n";
    EXPECT_EQ(textOf(ksm8, block.bytes, 32), one);

    OsPluginLib ksm36("ovkOS_MBTCP2_ksm3_6");
    ASSERT_TRUE(ksm36.bound());
    // Interface 2 follows interface 1's text after a blank line.
    EXPECT_EQ(textOf(ksm36, block.bytes, 64),
              one + "\nИнтерфейс 2=Протокол TCP/IP\nIP-адрес=17.18.19.20\nМаска подсети=21.22.23.24\n"
                    "Шлюз=25.26.27.28\n");
}

TEST(TcpIpExports, TextBufferRules)
{
    OsPluginLib ksm8("ovkOS_MBTCP_ksm8");
    ASSERT_TRUE(ksm8.bound());
    const uint8_t zero[32] = {};
    const std::string text = platform::utf8ToCp1251(
        "Интерфейс 1=Протокол TCP/IP\nIP-адрес=0.0.0.0\nМаска подсети=0.0.0.0\nШлюз=0.0.0.0\n");
    const int32_t needed = int32_t(text.size()) + 1;
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    // A zero size reports the needed length and writes nothing, even with a buffer.
    EXPECT_EQ(ksm8.extParamsToStr(32, zero, 0, buffer), needed);
    EXPECT_EQ(buffer[0], 'x');
    // A buffer of 10 gets the first 9 characters and a terminator, and 10 is returned. Byte 10 is
    // left alone.
    EXPECT_EQ(ksm8.extParamsToStr(32, zero, 10, buffer), 10);
    EXPECT_EQ(std::string(buffer, 10), text.substr(0, 9) + '\0');
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(ksm8.extParamsToStr(32, zero, sizeof buffer, buffer), needed);
    EXPECT_EQ(std::string(buffer), text);
    // A missing buffer with a nonzero size, a negative size, a block size other than 32 or a
    // missing block are each refused with -2.
    EXPECT_EQ(ksm8.extParamsToStr(32, zero, 10, nullptr), -2);
    EXPECT_EQ(ksm8.extParamsToStr(32, zero, -1, buffer), -2);
    EXPECT_EQ(ksm8.extParamsToStr(31, zero, sizeof buffer, buffer), -2);
    EXPECT_EQ(ksm8.extParamsToStr(32, nullptr, sizeof buffer, buffer), -2);
}

TEST(TcpIpExports, SetupRefusesBadBlocksAndNeedsAnApplication)
{
    OsPluginLib ksm36("ovkOS_MBTCP2_ksm3_6");
    ASSERT_TRUE(ksm36.bound());
    // This program has no application object (it links the class library as the host does,
    // but makes none): the plug-in must not make one.
    ASSERT_EQ(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    uint8_t block[64] = {};
    // Argument checks come first and return -2.
    EXPECT_EQ(ksm36.setupExtParams(64, nullptr, nullptr), -2);
    EXPECT_EQ(ksm36.setupExtParams(63, block, nullptr), -2);
    // Valid arguments pass the checks, and without an application object the call ends with -1.
    EXPECT_EQ(ksm36.setupExtParams(64, block, nullptr), -1);

    OsPluginLib ksm8("ovkOS_MBTCP_ksm8");
    ASSERT_TRUE(ksm8.bound());
    EXPECT_EQ(ksm8.setupExtParams(31, block, nullptr), -2);
    EXPECT_EQ(ksm8.setupExtParams(32, block, nullptr), -1);
}

} // namespace
