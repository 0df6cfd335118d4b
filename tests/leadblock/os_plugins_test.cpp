// The five leading-block plug-ins over their model queries and their answers to what a
// model does not support.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/cp1251.h"
#include "tests/leadblock/os_plugin.h"

namespace {

// One plug-in's expected answers: the byte at OsCode[1], its name, its type lists as words, the
// size of the zero extended block it hands out, what GetMBType returns, and whether it carries the
// TCP/IP dialog export.
struct Model {
    const char* plugin;
    uint8_t code;
    const char* osName;
    std::vector<uint16_t> types, extraTypes, uploaders;
    int32_t extSize, mbType;
    bool dialog;
};

// Only the first two models carry the dialog. The klrn6 model still describes itself, but its
// configuration and address calls return -2, as a later test checks.
const Model kModels[] = {
    {"ovkOS_MBTCP2_ksm3_6", 5, "OVK-N2 MBTCP-2", {5}, {}, {1, 2}, 64, 5, true},
    {"ovkOS_MBTCP_ksm8", 6, "OVK-N2 MBTCP", {6}, {}, {1, 2}, 32, 3, true},
    {"ovkOS_RTU_kno5", 4, "OVK-N2 RTU modem", {4}, {0x1000, 0x1100}, {1}, 32, 1, false},
    {"ovkOS_RTU_klr27", 1, "OVK-N2 RTU", {48}, {}, {1}, 32, 1, false},
    {"ovkOS_MBTCP_klrn6_dun", 9, "OVK-N2 MBTCP", {11}, {}, {}, 32, 3, false},
};

void PrintTo(const Model& m, std::ostream* os)
{
    *os << m.plugin;
}

// A null list compares equal to an empty one whatever its count, so a model with no list matches
// {} and its count is not read.
std::vector<uint16_t> words(const uint16_t* from, int32_t count)
{
    return from == nullptr ? std::vector<uint16_t>{} : std::vector<uint16_t>(from, from + count);
}

class OsModelTest : public testing::TestWithParam<Model> {};

TEST_P(OsModelTest, DescribesItsModel)
{
    const Model& m = GetParam();
    OsPluginLib lib(m.plugin);
    ASSERT_TRUE(lib.bound());
    EXPECT_EQ(lib.libId(), 2);
    EXPECT_EQ(lib.getMBType(), m.mbType);

    TOSParams* p = nullptr;
    ASSERT_EQ(lib.getParams(&p), 0);
    ASSERT_NE(p, nullptr);
    // Of the four code bytes, only the second holds the model number.
    const uint8_t code[4] = {0, m.code, 0, 0};
    EXPECT_EQ(std::memcmp(p->OsCode, code, 4), 0);
    EXPECT_STREQ(p->OsName, m.osName);
    // The description is in code page 1251, so it is converted before the prefix check; rfind from
    // 0 matches only at the start.
    EXPECT_EQ(platform::cp1251ToUtf8(p->Description).rfind("ОС для блока ", 0), 0u);
    EXPECT_EQ(words(p->Types, p->TypeCount), m.types);
    EXPECT_EQ(words(p->ExtraTypes, p->ExtraTypeCount), m.extraTypes);
    if (m.extraTypes.empty()) {
        EXPECT_EQ(p->ExtraTypes, nullptr);
    } else {  // stored as the bytes 00 10 00 11
        // On a little-endian host these bytes are the words 0x1000 and 0x1100, so the list is
        // stored in host order.
        EXPECT_EQ(std::memcmp(p->ExtraTypes, "\x00\x10\x00\x11", 4), 0);
    }
    EXPECT_EQ(words(p->Uploaders, p->UploaderCount), m.uploaders);
    ASSERT_EQ(p->ExtSize, m.extSize);
    ASSERT_NE(p->ExtParams, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p->ExtParams, p->ExtParams + p->ExtSize), std::vector<uint8_t>(m.extSize, 0));

    // Each call hands out an independent copy.
    TOSParams* q = nullptr;
    ASSERT_EQ(lib.getParams(&q), 0);
    // The writes to p come after q was taken, so q keeping its values shows that each call has its
    // own storage.
    p->ExtParams[0] = 0x55;
    p->Types[0] = 0x7777;
    EXPECT_EQ(q->ExtParams[0], 0);
    EXPECT_EQ(q->Types[0], m.types[0]);

    EXPECT_EQ(lib.freeParams(&p), 0);
    EXPECT_EQ(p, nullptr);
    // Freeing a pointer that is already cleared still returns 0.
    EXPECT_EQ(lib.freeParams(&p), 0);
    EXPECT_EQ(lib.freeParams(&q), 0);
    // A null out-pointer is refused with -2.
    EXPECT_EQ(lib.getParams(nullptr), -2);
    EXPECT_EQ(lib.freeParams(nullptr), -2);
}

TEST_P(OsModelTest, ExportsOnlyTheInterface)
{
    // nm lists every defined dynamic symbol, so any extra export makes the sets differ.
    std::set<std::string> expected = {"ovkLibId", "ovkOS_GetParams", "ovkOS_FreeParams", "ovkOS_GetMBType",
                                      "ovkOS_MakeConfigDump", "ovkOS_FreeConfigDump", "ovkOS_SetupExtParams",
                                      "ovkOS_ExtDataToMBData", "ovkOS_MBDataToExtData", "ovkOS_ExtParamsToStr"};
    if (GetParam().dialog)
        expected.insert("PropertiesTcpIp");
    EXPECT_EQ(exportedSymbols(GetParam().plugin), expected);
    // Only the models with the dialog bring the class library along.
    bool qt = false;
    // Any needed library whose name starts with libQt counts as bringing Qt along.
    for (const std::string& library : neededLibraries(GetParam().plugin))
        qt = qt || library.starts_with("libQt");
    EXPECT_EQ(qt, GetParam().dialog);
}

INSTANTIATE_TEST_SUITE_P(AllModels, OsModelTest, testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.plugin); });

TEST(OsModel, KlrN6AnswersOnlyTheModelQueries)
{
    OsPluginLib lib("ovkOS_MBTCP_klrn6_dun");
    ASSERT_TRUE(lib.bound());
    // Cards and ExtParams are set, which other models require, so the -2 answers below do not come
    // from missing arguments.
    uint8_t ext[32] = {};
    TMBData data{};
    TCardParams cards[16] = {};
    TLineConfig line{};
    line.Cards = cards;
    line.ExtSize = 32;
    line.ExtParams = ext;
    TConfigDump* dump = nullptr;
    char buffer[64];
    EXPECT_EQ(lib.makeConfigDump(&line, &dump), -2);
    EXPECT_EQ(dump, nullptr);
    // Other models return 0 when asked to free a null dump; this model returns -2.
    EXPECT_EQ(lib.freeConfigDump(&dump), -2);
    EXPECT_EQ(lib.setupExtParams(32, ext, nullptr), -2);
    EXPECT_EQ(lib.extDataToMBData(ext, 32, &data), -2);
    EXPECT_EQ(lib.mbDataToExtData(ext, 32, &data), -2);
    EXPECT_EQ(lib.extParamsToStr(32, ext, sizeof buffer, buffer), -2);
}

TEST(OsModel, PlainModelsHaveNoAddressSettings)
{
    for (const char* plugin : {"ovkOS_RTU_kno5", "ovkOS_RTU_klr27"}) {
        SCOPED_TRACE(plugin);
        OsPluginLib lib(plugin);
        ASSERT_TRUE(lib.bound());
        uint8_t ext[32] = {};
        TMBData data{};
        // The 0xAB fill shows that extDataToMBData leaves the data untouched for these models.
        std::memset(&data, 0xAB, sizeof data);
        EXPECT_EQ(lib.setupExtParams(32, ext, nullptr), 0);
        EXPECT_EQ(lib.extDataToMBData(ext, 32, &data), 0);
        EXPECT_EQ(data.Ip1[0], 0xAB);
        EXPECT_EQ(lib.mbDataToExtData(ext, 32, &data), 0);
        EXPECT_EQ(ext[0], 0);
        EXPECT_EQ(lib.extDataToMBData(ext, 32, nullptr), -2);
        EXPECT_EQ(lib.mbDataToExtData(ext, 32, nullptr), -2);

        char buffer[8] = "abc";
        // A zero size leaves the buffer alone, a positive size gets an empty string, and a
        // negative size is refused.
        EXPECT_EQ(lib.extParamsToStr(32, ext, 0, buffer), 0);
        EXPECT_EQ(buffer[0], 'a');
        EXPECT_EQ(lib.extParamsToStr(32, ext, sizeof buffer, buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(lib.extParamsToStr(32, ext, -5, buffer), -2);
    }
}

} // namespace
