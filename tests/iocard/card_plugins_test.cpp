// Loads every built block description plug-in the way the host does and checks what
// it hands out against the block tables.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "iocard/card_tables.h"
#include "platform/cp1251.h"
#include "platform/dynamic_library.h"
#include "tests/plugin_exports.h"

namespace {

// One plug-in and the record it must hand out: type code, role, block name and the five counts.
struct Expected {
    const char* plugin;
    uint16_t type;
    uint16_t role;
    const char* name;
    int32_t chans, inChans, outChans, inRegs, outRegs;
};

// Each row is checked as written. File names need not match the block name: ovkCard_KAM3 must hand
// out type 38 named KAN-3.
const Expected kExpected[] = {
    {"ovkCard_KNO5", 4, kRoleLeading, "KNO-5", 0, 0, 0, 0, 0},
    {"ovkCard_KSM3_6", 5, kRoleLeading, "KSM-3-6", 0, 0, 0, 0, 0},
    {"ovkCard_KSM8", 6, kRoleLeading, "KSM-8", 0, 0, 0, 0, 0},
    {"ovkCard_KLR27", 48, kRoleLeading, "KLR-27", 0, 0, 0, 0, 0},
    {"ovkCard_KLRN6", 11, kRoleLeading, "KLR-N6", 0, 0, 0, 0, 0},
    {"ovkCard_KDV31", 64, kRoleIo, "KDV-31", 14, 0, 14, 0, 1},
    {"ovkCard_KHT7", 42, kRoleIo, "KHT-7", 6, 4, 2, 8, 2},
    {"ovkCard_KDV9", 69, kRoleIo, "KDV-9", 7, 0, 7, 0, 1},
    {"ovkCard_KFA25", 65, kRoleIo, "KFA-2", 4, 4, 0, 4, 0},
    {"ovkCard_KAM3", 38, kRoleIo, "KAN-3", 18, 9, 9, 9, 9},
    {"ovkCard_KRS3", 67, kRoleIo, "KRS-3", 21, 0, 21, 0, 8},
    {"ovkCard_KRS3_5", 68, kRoleIo, "KRS-3-5", 28, 14, 14, 14, 14},
    {"ovkCard_KAM3_type34", 34, kRoleIo, "KAM-3", 10, 8, 2, 8, 2},
    {"ovkCard_KWT7", 40, kRoleIo, "KWT-7", 6, 4, 2, 8, 2},
};

// gtest calls PrintTo when it prints a parameter, so failures show the plug-in name rather than
// raw bytes.
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << e.plugin;
}

// One loaded plug-in with the exports the host binds.
struct CardPlugin {
    // The function pointers below point into this library and are valid only while it stays
    // loaded.
    platform::DynamicLibrary library;
    TOvkLibId libId = nullptr;
    TOvkCardGetParams getParams = nullptr;
    TOvkCardFreeParams freeParams = nullptr;
    TOvkCardSetupExtParams setupExtParams = nullptr;
    TOvkCardExtParamsToStr extParamsToStr = nullptr;

    // Each export is looked up by name. A missing one leaves its pointer null, which bound()
    // reports.
    explicit CardPlugin(const std::string& name)
    {
        loadPlugin(library, name);
        libId = library.function<TOvkLibId>("ovkLibId");
        getParams = library.function<TOvkCardGetParams>("ovkCard_GetParams");
        freeParams = library.function<TOvkCardFreeParams>("ovkCard_FreeParams");
        setupExtParams = library.function<TOvkCardSetupExtParams>("ovkCard_SetupExtParams");
        extParamsToStr = library.function<TOvkCardExtParamsToStr>("ovkCard_ExtParamsToStr");
    }
    // All five exports must be present; the tests assert this before calling any pointer.
    bool bound() const { return libId && getParams && freeParams && setupExtParams && extParamsToStr; }
};

// Block and channel names are Windows-1251 bytes. Converting them to UTF-8 lets them be compared
// with the UTF-8 literals.
std::string text(const char* cp1251)
{
    return platform::cp1251ToUtf8(cp1251);
}

class CardPluginTest : public testing::TestWithParam<Expected> {};

TEST_P(CardPluginTest, DescribesItsBlock)
{
    const Expected& e = GetParam();
    CardPlugin plugin(e.plugin);
    ASSERT_TRUE(plugin.bound());
    // Every plug-in in kExpected must report the id 4.
    EXPECT_EQ(plugin.libId(), 4);

    TCardParams* p = nullptr;
    // 0 means success. The record belongs to the plug-in and must go back through freeParams.
    ASSERT_EQ(plugin.getParams(&p), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type, e.type);
    EXPECT_EQ(p->Role, e.role);
    EXPECT_EQ(text(p->Name), e.name);
    EXPECT_EQ(p->ChanCount, e.chans);
    EXPECT_EQ(p->InChanCount, e.inChans);
    EXPECT_EQ(p->OutChanCount, e.outChans);
    EXPECT_EQ(p->InRegCount, e.inRegs);
    EXPECT_EQ(p->OutRegCount, e.outRegs);
    EXPECT_EQ(p->Reserved1, 0u);
    EXPECT_EQ(p->Reserved2, 0u);
    // Even a block without channels gets an array, so the host can treat all alike.
    EXPECT_NE(p->Chans, nullptr);
    // A terminator must exist inside the field before strlen may run on it.
    ASSERT_NE(memchr(p->Description, 0, sizeof p->Description), nullptr);
    EXPECT_GT(strlen(p->Description), 0u);

    int in = 0, out = 0;
    for (int r = 0; r < p->ChanCount; ++r) {
        const TChanParams& c = p->Chans[r];
        SCOPED_TRACE("row " + std::to_string(r));
        // Packed fields are copied out before the checks take them by reference.
        ASSERT_LE(uint8_t(c.Dir), 1);
        ++(c.Dir == kChanIn ? in : out);
        const int32_t area = c.Dir == kChanIn ? p->InRegCount : p->OutRegCount;
        const uint32_t width = c.ValType == kValLong ? 2 : 1;
        // A long spans two registers, so its last register must lie inside the area. A long at
        // offset 3 in an area of 4 gives 5 > 4 and fails; at offset 2 it gives 4 and passes.
        EXPECT_LE(uint32_t(c.RegOffset + width), uint32_t(area));
        if (c.ValType == kValDiscrete) {
            // A discrete channel must name exactly one bit, and every other type must have a zero
            // mask.
            EXPECT_EQ(std::popcount(c.BitMask), 1);
        } else {
            EXPECT_EQ(uint16_t(c.BitMask), 0);
        }
        EXPECT_TRUE(c.ValType == kValDiscrete || c.ValType == kValWord || c.ValType == kValInt
                    || c.ValType == kValLong);
        ASSERT_NE(memchr(c.Name, 0, sizeof c.Name), nullptr);
        EXPECT_GT(strlen(c.Name), 0u);
    }
    // The per-direction tallies must match the record's own counts.
    EXPECT_EQ(in, p->InChanCount);
    EXPECT_EQ(out, p->OutChanCount);

    // The plug-in hands out the record of the shared table, byte for byte.
    const CardTable* table = cardTableByType(e.type);
    ASSERT_NE(table, nullptr);
    // The whole field is compared, including the bytes after the terminator.
    EXPECT_EQ(std::memcmp(p->Description, table->params.Description, sizeof p->Description), 0);
    ASSERT_EQ(table->chans.size(), size_t(p->ChanCount));
    if (p->ChanCount > 0) {
        // memcmp runs only when there are rows to compare; with no channels the table's data() may
        // be null.
        EXPECT_EQ(std::memcmp(p->Chans, table->chans.data(), p->ChanCount * sizeof(TChanParams)), 0);
    }

    // freeParams also clears the caller's pointer, so p cannot be used afterwards by mistake.
    EXPECT_EQ(plugin.freeParams(&p), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_P(CardPluginTest, ExportsOnlyTheInterface)
{
    // Set equality fails on any extra exported symbol, not only on missing ones.
    EXPECT_EQ(exportedSymbols(GetParam().plugin),
              (std::set<std::string>{"ovkLibId", "ovkCard_GetParams", "ovkCard_FreeParams",
                                     "ovkCard_SetupExtParams", "ovkCard_ExtParamsToStr"}));
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, CardPluginTest, testing::ValuesIn(kExpected),
                         [](const auto& info) { return std::string(info.param.plugin); });

TEST(CardPlugin, OwnershipAndArgumentChecks)
{
    // The test relies on this block's first row having mask 0x0001 in a fresh copy.
    CardPlugin plugin("ovkCard_KDV31");
    ASSERT_TRUE(plugin.bound());
    TCardParams* a = nullptr;
    TCardParams* b = nullptr;
    ASSERT_EQ(plugin.getParams(&a), 0);
    ASSERT_EQ(plugin.getParams(&b), 0);
    // Each call gives its own copy.
    EXPECT_NE(a, b);
    EXPECT_NE(a->Chans, b->Chans);
    // Writing through a must leave b's row 0 unchanged.
    a->Chans[0].BitMask = 0x8000;
    EXPECT_EQ(uint16_t(b->Chans[0].BitMask), 0x0001);
    EXPECT_EQ(plugin.freeParams(&a), 0);
    EXPECT_EQ(a, nullptr);
    // a is already null here, so this call passes a null record and must still return 0.
    EXPECT_EQ(plugin.freeParams(&a), 0);  // a second free of the same variable is harmless
    EXPECT_EQ(plugin.freeParams(&b), 0);

    // A null out-pointer gives -2, unlike a null record behind a valid pointer.
    EXPECT_EQ(plugin.getParams(nullptr), -2);
    EXPECT_EQ(plugin.freeParams(nullptr), -2);
    EXPECT_EQ(plugin.setupExtParams(0, nullptr), 0);

    char buffer[4] = {'x', 'y', 'z', 0};
    // Sizes 0 and -1 leave the buffer untouched, size 4 writes an empty string, and a null buffer
    // is accepted without writing.
    EXPECT_EQ(plugin.extParamsToStr(0, nullptr, 0, buffer), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(plugin.extParamsToStr(0, nullptr, -1, buffer), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(plugin.extParamsToStr(0, nullptr, 4, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(plugin.extParamsToStr(0, nullptr, 4, nullptr), 0);
}

} // namespace
