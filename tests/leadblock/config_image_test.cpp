// The configuration image each model makes, read back through the line status block
// the link reads from the leading block.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <climits>
#include <cstring>

#include "app/link/mbsharedmemory.h"
#include "tests/leadblock/os_plugin.h"

namespace {

struct ImageModel {
    const char* plugin;
    int interfaces;
    size_t size, lineStatus, extra;
};

const ImageModel kImageModels[] = {
    {"ovkOS_MBTCP2_ksm3_6", 2, 320, 48, 304},
    {"ovkOS_MBTCP_ksm8", 1, 288, 24, 280},
    {"ovkOS_RTU_kno5", 1, 288, 24, 280},
    {"ovkOS_RTU_klr27", 1, 288, 24, 280},
};

void PrintTo(const ImageModel& m, std::ostream* os)
{
    *os << m.plugin;
}

// A line description as the host builds it.
struct Line {
    TCardParams cards[16] = {};
    uint8_t ext[64] = {};
    TLineConfig config{};

    explicit Line(int32_t extSize)
    {
        cards[0].Type = 5;
        config.Type = 5;
        config.Cards = cards;
        config.ExtSize = extSize;
        config.ExtParams = ext;
    }
    void put(int p, uint16_t type, int32_t inRegs, int32_t outRegs)
    {
        cards[p].Type = type;
        cards[p].InRegCount = inRegs;
        cards[p].OutRegCount = outRegs;
    }
    // Word w of interface i of the extended-parameter block (little-endian).
    void setExtWord(int i, int w, uint16_t value)
    {
        ext[32 * i + 2 * w] = uint8_t(value);
        ext[32 * i + 2 * w + 1] = uint8_t(value >> 8);
    }
};

// The line status block inside an image, in host order, as the link would see it.
TMbLineStatus lineStatusOf(const TConfigDump& dump, size_t offset)
{
    TMbLineStatus status;
    std::memcpy(&status, dump.Data[0] + offset, sizeof status);
    auto* words = reinterpret_cast<uint16_t*>(&status);
    for (size_t k = 0; k < sizeof status / 2; ++k)
        words[k] = ntohs(words[k]);
    return status;
}

uint16_t wordAt(const TConfigDump& dump, size_t offset)
{
    return uint16_t(dump.Data[0][offset] << 8 | dump.Data[0][offset + 1]);
}

class ConfigImageTest : public testing::TestWithParam<ImageModel> {
protected:
    void SetUp() override { ASSERT_TRUE(lib.bound()); }
    // Makes the image of the line, checks the dump's frame and returns it.
    TConfigDump* make(const Line& line)
    {
        TConfigDump* dump = nullptr;
        EXPECT_EQ(lib.makeConfigDump(&line.config, &dump), 0);
        if (dump == nullptr)
            return nullptr;
        EXPECT_EQ(dump->Count, 1);
        EXPECT_EQ(dump->Size[0], GetParam().size);
        EXPECT_NE(dump->Data[0], nullptr);
        for (int bank = 1; bank < kConfigDumpBanks; ++bank) {
            EXPECT_EQ(dump->Data[bank], nullptr);
            EXPECT_EQ(dump->Size[bank], 0u);
        }
        dumps.push_back(dump);
        return dump;
    }
    void TearDown() override
    {
        for (TConfigDump*& dump : dumps) {
            EXPECT_EQ(lib.freeConfigDump(&dump), 0);
            EXPECT_EQ(dump, nullptr);
        }
    }

    OsPluginLib lib{GetParam().plugin};
    std::vector<TConfigDump*> dumps;
};

TEST_P(ConfigImageTest, RegisterMapOfASmallLine)
{
    Line line(32 * GetParam().interfaces);
    line.put(1, 65, 4, 0);
    line.put(3, 42, 2, 1);
    const TConfigDump* dump = make(line);
    ASSERT_NE(dump, nullptr);
    const TMbLineStatus s = lineStatusOf(*dump, GetParam().lineStatus);

    EXPECT_EQ(s.Word0, 0);
    EXPECT_EQ(s.Word1, 0);
    EXPECT_EQ(s.InTotal, 6);
    EXPECT_EQ(s.OutBase, 6);
    EXPECT_EQ(s.OutTotal, 1);
    const uint16_t types[16] = {5, 65, 0, 42};
    const uint16_t inStart[16] = {0, 0, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
    for (int p = 0; p < 16; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        EXPECT_EQ(s.Types[p], types[p]);
        EXPECT_EQ(s.Slots[p].InStart, inStart[p]);
        EXPECT_EQ(s.Slots[p].InCount, line.cards[p].InRegCount);
        EXPECT_EQ(s.Slots[p].OutStart, p <= 3 ? 6 : 7);
        EXPECT_EQ(s.Slots[p].OutCount, line.cards[p].OutRegCount);
    }
    // Position 0's type is what the block answers at register 0x08A9 once the image is in force.
    EXPECT_EQ(wordAt(*dump, GetParam().lineStatus + 2 * (0x08A9 - 0x08A4)), 5);
    EXPECT_EQ(dump->Data[0][GetParam().lineStatus + 10], 0x00);
    EXPECT_EQ(dump->Data[0][GetParam().lineStatus + 11], 0x05);
    // Nothing but the line status block may differ from zero in a zero extended block.
    for (size_t k = 0; k < GetParam().size; ++k) {
        if (k < GetParam().lineStatus || k >= GetParam().lineStatus + sizeof(TMbLineStatus)) {
            ASSERT_EQ(dump->Data[0][k], 0) << "byte " << k;
        }
    }
}

TEST_P(ConfigImageTest, LeadingBlockAloneAndHeadWord)
{
    Line line(32 * GetParam().interfaces);
    uint16_t head = 0xA1B2;
    line.config.HeadWord = &head;
    const TConfigDump* dump = make(line);
    ASSERT_NE(dump, nullptr);
    const TMbLineStatus s = lineStatusOf(*dump, GetParam().lineStatus);
    EXPECT_EQ(s.Word0, 0xA1B2);
    EXPECT_EQ(s.InTotal, 0);
    EXPECT_EQ(s.OutBase, 0);
    EXPECT_EQ(s.OutTotal, 0);
    for (const TMbSlotRegs& slot : s.Slots) {
        EXPECT_EQ(slot.InStart, 0);
        EXPECT_EQ(slot.OutStart, 0);
    }
}

TEST_P(ConfigImageTest, CountsUpTo16BitsAreTaken)
{
    Line inputs(32 * GetParam().interfaces);
    inputs.put(1, 34, 65000, 0);
    inputs.put(2, 40, 535, 0);
    const TConfigDump* dump = make(inputs);
    ASSERT_NE(dump, nullptr);
    TMbLineStatus s = lineStatusOf(*dump, GetParam().lineStatus);
    EXPECT_EQ(s.Slots[1].InCount, 65000);
    EXPECT_EQ(s.Slots[2].InStart, 65000);
    EXPECT_EQ(s.InTotal, 0xFFFF);
    EXPECT_EQ(s.Slots[15].OutStart, 0xFFFF);

    // The last position's output area may reach the end of the register space.
    Line outputs(32 * GetParam().interfaces);
    outputs.put(1, 34, 1, 0);
    outputs.put(15, 40, 0, 0xFFFF);
    dump = make(outputs);
    ASSERT_NE(dump, nullptr);
    s = lineStatusOf(*dump, GetParam().lineStatus);
    EXPECT_EQ(s.Slots[15].OutStart, 1);
    EXPECT_EQ(s.Slots[15].OutCount, 0xFFFF);
    EXPECT_EQ(s.OutTotal, 0xFFFF);
}

// Counts and output starts the block's 16-bit fields cannot hold are refused, not cut or
// summed past 32 bits.
TEST_P(ConfigImageTest, RefusesCountsBeyond16Bits)
{
    struct Counts {
        int32_t in1, out1, in2, out2;
    };
    const Counts refused[] = {
        {-1, 0, 0, 0},         {0x10000, 0, 0, 0},   {0, -1, 0, 0},          {0, 0x10000, 0, 0},
        {1, 0, INT32_MAX, 0},  {INT32_MIN, 0, 0, 0}, {0, 1, 0, INT32_MAX},   {40000, 0, 30000, 0},
        {0, 0xFFFF, 0, 1},     {0xFFFF, 0xFFFF, 1, 1},
        // Each sum fits, but an output area would start past 65535.
        {1, 0xFFFF, 0, 0},     {0x8000, 0x8000, 0, 0}, {0, 0x8000, 0x8000, 1},
    };
    for (const Counts& c : refused) {
        SCOPED_TRACE(testing::Message() << c.in1 << " " << c.out1 << " " << c.in2 << " " << c.out2);
        Line line(32 * GetParam().interfaces);
        line.put(1, 34, c.in1, c.out1);
        line.put(15, 40, c.in2, c.out2);
        TConfigDump* dump = reinterpret_cast<TConfigDump*>(&line);  // must be cleared on refusal
        EXPECT_EQ(lib.makeConfigDump(&line.config, &dump), -2);
        EXPECT_EQ(dump, nullptr);
    }
}

TEST_P(ConfigImageTest, InterfaceWordsHighByteFirst)
{
    const int n = GetParam().interfaces;
    Line line(32 * n);
    for (int i = 0; i < n; ++i)
        for (int w = 0; w < 16; ++w)
            line.setExtWord(i, w, uint16_t(0x00C0 + 0x100 * i + w));
    const TConfigDump* dump = make(line);
    ASSERT_NE(dump, nullptr);
    for (int i = 0; i < n; ++i) {
        for (int w = 0; w < 12; ++w)
            EXPECT_EQ(wordAt(*dump, 24 * i + 2 * w), 0x00C0 + 0x100 * i + w) << "interface " << i << " word " << w;
        for (int w = 12; w < 16; ++w)
            EXPECT_EQ(wordAt(*dump, GetParam().extra + 8 * i + 2 * (w - 12)), 0x00C0 + 0x100 * i + w)
                << "interface " << i << " word " << w;
    }
    // Octet 192 of the first address word: the bytes 00 C0.
    EXPECT_EQ(dump->Data[0][0], 0x00);
    EXPECT_EQ(dump->Data[0][1], 0xC0);
}

TEST_P(ConfigImageTest, ShortExtendedBlockIsNotReadPastItsEnd)
{
    const int n = GetParam().interfaces;
    // Room for the addresses but not the reserved words of the last interface.
    Line line(32 * (n - 1) + 24);
    line.setExtWord(n - 1, 0, 0x00C0);
    line.setExtWord(n - 1, 12, 0x1234);
    const TConfigDump* dump = make(line);
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(wordAt(*dump, 24 * (n - 1)), 0x00C0);
    EXPECT_EQ(wordAt(*dump, GetParam().extra + 8 * (n - 1)), 0);
    // One byte short of the addresses: none are taken.
    Line shorter(32 * (n - 1) + 23);
    shorter.setExtWord(0, 0, 0x00C0);
    const TConfigDump* bare = make(shorter);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(wordAt(*bare, 0), 0);
}

TEST_P(ConfigImageTest, RefusesMissingArguments)
{
    Line line(32);
    TConfigDump* dump = reinterpret_cast<TConfigDump*>(&line);  // must be cleared on refusal
    EXPECT_EQ(lib.makeConfigDump(nullptr, &dump), -2);
    EXPECT_EQ(dump, nullptr);
    EXPECT_EQ(lib.makeConfigDump(&line.config, nullptr), -2);
    line.config.Cards = nullptr;
    EXPECT_EQ(lib.makeConfigDump(&line.config, &dump), -2);
    line.config.Cards = line.cards;
    line.config.ExtParams = nullptr;
    EXPECT_EQ(lib.makeConfigDump(&line.config, &dump), -2);
    EXPECT_EQ(dump, nullptr);
    EXPECT_EQ(lib.freeConfigDump(&dump), 0);
    EXPECT_EQ(lib.freeConfigDump(nullptr), -2);
}

INSTANTIATE_TEST_SUITE_P(ImageModels, ConfigImageTest, testing::ValuesIn(kImageModels),
                         [](const auto& info) { return std::string(info.param.plugin); });

} // namespace
