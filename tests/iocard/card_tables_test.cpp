// Spot values of the block tables, straight from the shared table library.
#include <gtest/gtest.h>

#include <set>

#include "iocard/card_tables.h"
#include "leadblock/os_model.h"
#include "platform/cp1251.h"

namespace {

struct Row {
    uint16_t type;
    int row;
    uint8_t dir;
    uint32_t valType, regOffset;
    uint16_t bitMask;
    uint32_t number;
    uint8_t service;
    const char* name;
};

const Row kRows[] = {
    {64, 13, 1, 1, 0, 0x2000, 13, 0, "Выходной дискретный канал"},
    {42, 3, 0, 6, 6, 0, 3, 0, "Входной канал ТС"},
    {42, 5, 1, 2, 1, 0, 1, 1, "Служебный выходной канал"},
    {69, 6, 1, 1, 0, 0x0040, 6, 0, "Выходной дискретный канал"},
    {65, 3, 0, 2, 3, 0, 3, 0, "Входной канал счетчика импульсов"},
    {38, 7, 0, 2, 7, 0, 7, 0, "Входной канал АЦП"},
    {38, 8, 0, 2, 8, 0, 8, 0, "Служебный входной канал"},
    {38, 9, 1, 2, 0, 0, 0, 0, "Выходной канал ЦАП"},
    {38, 17, 1, 2, 8, 0, 8, 0, "Служебный выходной канал"},
    {67, 0, 1, 4, 1, 0, 0, 0, "Канал управления режимами ШИМ"},
    {67, 6, 1, 4, 7, 0, 6, 0, "Канал параметров ШИМ"},
    {67, 7, 1, 1, 0, 0x0001, 7, 0, "Выходной канал ШИМ"},
    {67, 13, 1, 1, 0, 0x0040, 13, 0, "Выходной канал ШИМ"},
    {67, 14, 1, 1, 0, 0x0080, 14, 0, "Выходной дискретный канал"},
    {67, 20, 1, 1, 0, 0x2000, 20, 0, "Выходной дискретный канал"},
    {68, 0, 0, 4, 0, 0, 0, 0, "Служебный канал контроля значения CMD"},
    {68, 13, 0, 4, 13, 0, 13, 0, "Служебный канал контроля значения PWM6-T0"},
    {68, 14, 1, 4, 0, 0, 0, 0, "Канал управления ШИМ"},
    {68, 15, 1, 4, 1, 0, 1, 0, "Канал режимов ШИМ"},
    {68, 26, 1, 4, 12, 0, 12, 0, "Длительность импульса канала ШИМ, х100 мкс"},
    {68, 27, 1, 4, 13, 0, 13, 0, "Длительность паузы между импульсами канала ШИМ, х100 мкс"},
};

TEST(CardTables, RowsMatchTheBlockDescriptions)
{
    for (const Row& r : kRows) {
        SCOPED_TRACE("type " + std::to_string(r.type) + " row " + std::to_string(r.row));
        const CardTable* table = cardTableByType(r.type);
        ASSERT_NE(table, nullptr);
        ASSERT_LT(size_t(r.row), table->chans.size());
        const TChanParams& c = table->chans[r.row];
        // Packed fields are copied out before the checks take them by reference.
        EXPECT_EQ(uint8_t(c.Dir), r.dir);
        EXPECT_EQ(uint32_t(c.ValType), r.valType);
        EXPECT_EQ(uint32_t(c.RegOffset), r.regOffset);
        EXPECT_EQ(uint16_t(c.BitMask), r.bitMask);
        EXPECT_EQ(uint32_t(c.Number), r.number);
        EXPECT_EQ(uint8_t(c.Service), r.service);
        EXPECT_EQ(platform::cp1251ToUtf8(c.Name), r.name);
    }
}

TEST(CardTables, DescriptionsAreWholeInWindows1251)
{
    // 112 characters: as UTF-8 it would not fit the 128-byte field.
    const CardTable* krs3 = cardTableByType(67);
    ASSERT_NE(krs3, nullptr);
    EXPECT_EQ(platform::cp1251ToUtf8(krs3->params.Description),
              "Блок вывода сигналов ШИМ, 6 программируемых каналов ШИМ, 14 каналов вывода дискретных "
              "сигналов 5-30 В, 500 мА");
    EXPECT_EQ(platform::cp1251ToUtf8(cardTableByType(4)->params.Description),
              "Блок связи, ведущий блок линейки блоков ZELK, 2xRS-232, RS-485, V.23-1200 bps");
}

TEST(CardTables, LookUpByTypeCode)
{
    std::set<uint16_t> types;
    for (const CardTable* table : allCardTables()) {
        EXPECT_TRUE(types.insert(table->params.Type).second) << "type " << table->params.Type << " twice";
        EXPECT_EQ(cardTableByType(table->params.Type), table);
        EXPECT_EQ(table->params.Chans, table->chans.data());
    }
    EXPECT_EQ(types, (std::set<uint16_t>{4, 5, 6, 11, 34, 38, 40, 42, 48, 64, 65, 67, 68, 69}));
    EXPECT_EQ(cardTableByType(0), nullptr);
    EXPECT_EQ(cardTableByType(99), nullptr);
}

// Every leading-block model has a block description of its type code: the block's name and
// (but for KNO-5) the model's description, with no channels or registers.
TEST(CardTables, EveryLeadingBlockModelHasItsBlock)
{
    const OsModel* models[] = {&osModelKsm3_6(), &osModelKsm8(), &osModelKno5(), &osModelKlr27(), &osModelKlrN6()};
    for (const OsModel* model : models) {
        SCOPED_TRACE(std::string(model->blockName));
        ASSERT_EQ(model->types.size(), 1u);
        const CardTable* table = cardTableByType(model->types.front());
        ASSERT_NE(table, nullptr);
        const TCardParams& p = table->params;
        EXPECT_EQ(p.Role, kRoleLeading);
        EXPECT_EQ(platform::cp1251ToUtf8(p.Name), model->blockName);
        if (p.Type != 4) {
            EXPECT_EQ(platform::cp1251ToUtf8(p.Description), model->description);
        }
        EXPECT_EQ(p.ChanCount + p.InChanCount + p.OutChanCount + p.InRegCount + p.OutRegCount, 0);
        EXPECT_TRUE(table->chans.empty());
    }
    // Only the leading blocks claim the leading role.
    int leading = 0;
    for (const CardTable* table : allCardTables()) leading += table->params.Role == kRoleLeading;
    EXPECT_EQ(leading, 5);
}

// The channel service selects a channel by the low bits of Number and reads the
// calibration data of KAM-3 and KWT-7 inside their input areas (up to register 7, the
// command echo); the command pairs go to the first two output registers.
TEST(CardTables, ServiceBlocksFitTheChannelService)
{
    for (uint16_t type : {uint16_t(34), uint16_t(40)}) {
        const CardTable* table = cardTableByType(type);
        ASSERT_NE(table, nullptr);
        EXPECT_GE(table->params.InRegCount, 8);
        EXPECT_LE(table->params.InRegCount, 10);
        EXPECT_GE(table->params.OutRegCount, 2);
        const uint32_t maxNumber = type == 40 ? 3 : 15;
        for (const TChanParams& c : table->chans) {
            if (c.Dir == kChanIn) {
                EXPECT_LE(uint32_t(c.Number), maxNumber);
            }
        }
    }
}

} // namespace
