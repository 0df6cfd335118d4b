// The rows of the register map for a sample line, their names and their orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/main/mbreg_rows.h"
#include "platform/cp1251.h"
#include "tests/host/no_memory_rows.h"
#include "tests/host/sample_line.h"

namespace {

// The texts of all rcCount columns of one row, as UTF-8 strings, so they compare with the literals
// in this file.
std::vector<std::string> rowTexts(const TModbusRegisterRows& rows, int row)
{
    std::vector<std::string> texts;
    for (int col = 0; col < rcCount; ++col)
        texts.push_back(rows.CellText(col, row).toStdString());
    return texts;
}

// Every row from 0 to FRowCount - 1, in the current order.
std::vector<std::vector<std::string>> allRows(const TModbusRegisterRows& rows)
{
    std::vector<std::vector<std::string>> texts;
    for (int row = 0; row < rows.FRowCount; ++row)
        texts.push_back(rowTexts(rows, row));
    return texts;
}

} // namespace

TEST(ModbusRegisterRows, SampleLineSortedByBlock)
{
    SampleLine line;
    TModbusRegisterRows rows;
    ASSERT_TRUE(rows.Build(line.registers));
    // Inputs of all blocks from register 1 in position order (3, 4, 1, 2 registers), then the
    // outputs (2, 3, 0, 1); within a block by register, then bit.
    const std::vector<std::vector<std::string>> expected = {
        {"1: КДВ-31", "DIN1", "1", "1"},  {"1: КДВ-31", "DIN2", "1", "16"}, {"1: КДВ-31", "DIN3", "2", "2"},
        {"1: КДВ-31", "AIN1", "3", ""},   {"1: КДВ-31", "DOUT3", "12", "3"}, {"1: КДВ-31", "AOUT1", "13", ""},
        {"2: KCC-4", "COUNT1", "4", ""},  {"2: KCC-4", "COUNT2", "5", ""},   {"2: KCC-4", "COUNT3", "6", ""},
        {"2: KCC-4", "COUNT4", "7", ""},  {"3: KPWM", "CHC", "14", ""},      {"3: KPWM", "PWM1", "15", ""},
        {"3: KPWM", "PWM6", "16", ""},    {"3: KPWM", "DOUT1", "16", "1"},   {"3: KPWM", "DOUT3", "16", "3"},
        {"4: KAN-3", "AIN1", "9", ""},    {"4: KAN-3", "AOUT1", "17", ""},   {"5: X", "?IN1", "10", ""},
        {"5: X", "LIN2", "11", ""},
    };
    EXPECT_EQ(allRows(rows), expected);
    // Row 4 is block 1's DOUT3. Its raw fields match the texts "12" and "3", and Slot 1 is the
    // number in front of the block name.
    EXPECT_EQ(rows.FRows[4].Bit, 3);
    EXPECT_EQ(rows.FRows[4].Register, 12);
    EXPECT_EQ(rows.FRows[4].Slot, 1);
    // Column 4 is one past the last column and row FRowCount one past the last row; both give an
    // empty text rather than a failure.
    EXPECT_EQ(rows.CellText(4, 0), QString());
    EXPECT_EQ(rows.CellText(0, rows.FRowCount), QString());
}

TEST(ModbusRegisterRows, ALineWithoutChannelsHasNoRows)
{
    SampleLine line;
    for (__TConfigRegisters& entry : line.registers)
        entry.ChanCount = 0;
    TModbusRegisterRows rows;
    // A line without channels builds successfully with zero rows; an empty map is not an error.
    EXPECT_TRUE(rows.Build(line.registers));
    EXPECT_EQ(rows.FRowCount, 0);
}

TEST(ModbusRegisterRows, RowsThatCannotBeAllocatedAreNone)
{
    SampleLine line;
    NoMemoryRows rows;
    // Build reports the failed allocation and leaves neither rows nor an array.
    EXPECT_FALSE(rows.Build(line.registers));
    EXPECT_EQ(rows.FRowCount, 0);
    EXPECT_EQ(rows.FRows, nullptr);

    // More rows than the count can hold never reach the allocation.
    line.registers[0].ChanCount = line.registers[1].ChanCount = std::numeric_limits<int32_t>::max();
    TModbusRegisterRows tooMany;
    EXPECT_FALSE(tooMany.Build(line.registers));
    EXPECT_EQ(tooMany.FRowCount, 0);
}

// Header clicks in turn: which order they leave, the sort marks of the four sections (the
// grid proposes none) and the first row's block and register.
TEST(ModbusRegisterRows, SortSequence)
{
    SampleLine line;
    TModbusRegisterRows rows;
    ASSERT_TRUE(rows.Build(line.registers));
    // Clicking the sorting section reverses its direction, while switching sections keeps the
    // direction. From block descending, a register click gives register descending; from register
    // ascending, a block click gives block ascending.
    const struct {
        int click;  // -1: as built
        bool byBlock, ascending;
        std::vector<TGridSortDirection> marks;
        const char* firstBlock;
        const char* firstRegister;
    } steps[] = {
        {-1, true, true, {gsAscending, gsNone, gsNone, gsNone}, "1: КДВ-31", "1"},
        {rcBlock, true, false, {gsDescending, gsNone, gsNone, gsNone}, "5: X", "11"},
        {rcRegister, false, false, {gsNone, gsNone, gsDescending, gsNone}, "4: KAN-3", "17"},
        {rcRegister, false, true, {gsNone, gsNone, gsAscending, gsNone}, "1: КДВ-31", "1"},
        {rcChannel, false, true, {gsNone, gsNone, gsAscending, gsNone}, "1: КДВ-31", "1"},
        {rcBit, false, true, {gsNone, gsNone, gsAscending, gsNone}, "1: КДВ-31", "1"},
        {rcBlock, true, true, {gsAscending, gsNone, gsNone, gsNone}, "1: КДВ-31", "1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        if (step.click >= 0) {
            // True only for the block and register sections, the two that change the order;
            // channel and bit clicks change nothing.
            EXPECT_EQ(rows.HeaderClick(step.click), step.click == rcBlock || step.click == rcRegister);
        }
        EXPECT_EQ(rows.FSortByBlock, step.byBlock);
        EXPECT_EQ(rows.FSortAscending, step.ascending);
        for (int section = 0; section < rcCount; ++section)
            EXPECT_EQ(rows.SortDirection(section, gsNone), step.marks[section]) << section;
        EXPECT_EQ(rows.CellText(rcBlock, 0).toStdString(), step.firstBlock);
        EXPECT_EQ(rows.CellText(rcRegister, 0).toStdString(), step.firstRegister);

        // Every neighbouring pair in the order's keys.
        const auto keys = [&](const _TRegRowVal& r) {
            return step.byBlock ? std::vector<int>{r.Slot, r.Register, r.Bit} : std::vector<int>{r.Register, r.Bit};
        };
        for (int i = 1; i < rows.FRowCount; ++i) {
            const auto a = keys(rows.FRows[i - 1]), b = keys(rows.FRows[i]);
            // Equal neighbours pass in either direction, as with two rows of the same register and
            // bit.
            EXPECT_TRUE(step.ascending ? a <= b : b <= a) << i;
        }
    }
    // For a section that does not sort, the mark the grid proposes comes back unchanged.
    EXPECT_EQ(rows.SortDirection(rcChannel, gsDescending), gsDescending);
}
