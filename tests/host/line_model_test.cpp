// The register table built from the line model and the block descriptions.
#include <gtest/gtest.h>

#include <vector>

#include "app/main/line_model.h"
#include "platform/cp1251.h"

namespace {

TCardParams card(uint16_t type, const char* name, int32_t in, int32_t out)
{
    TCardParams params{};
    params.Type = type;
    // The name is encoded into the fixed Name buffer, bounded by its size.
    platform::copyCp1251(params.Name, sizeof params.Name, name);
    params.InRegCount = in;
    params.OutRegCount = out;
    return params;
}

// Bases and counts of one position, as {InBase, InCount, OutBase, OutCount}.
struct Span {
    int inBase, inCount, outBase, outCount;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s)
{
    return out << "{" << s.inBase << ", " << s.inCount << ", " << s.outBase << ", " << s.outCount << "}";
}

} // namespace

TEST(LineModel, StartsEmpty)
{
    // Every position starts as its own slot, type 0, with CardIndex -1 meaning empty.
    for (int i = 0; i < kLinePositions; ++i) {
        EXPECT_EQ(LineSlots[i].Slot, i);
        EXPECT_EQ(LineSlots[i].Type, 0);
        EXPECT_EQ(LineSlots[i].CardIndex, -1);
    }
}

TEST(LineModel, RegisterTable)
{
    // Only the second block has channels, so the Chans and ChanCount checks can tell the blocks
    // apart.
    TChanParams chans[2]{};
    TCardParams cards[] = {card(30, "КДВ-31", 2, 1), card(31, "KAM-3", 4, 0), card(32, "KNO-5", 0, 3)};
    cards[1].ChanCount = 2;
    cards[1].Chans = chans;
    const TCardParams* const params[] = {&cards[0], &cards[1], &cards[2]};

    // Per case: the CardIndex of positions 0 to 3 (the rest empty) and the spans expected there.
    const struct {
        const char* name;
        std::vector<int32_t> indexes;
        std::vector<Span> spans;
    } cases[] = {
        {"an empty line", {}, {}},
        {"inputs of every block before any output", {0, 1, 2}, {{0, 2, 6, 1}, {2, 4, 7, 0}, {6, 0, 7, 3}}},
        {"a gap takes no registers", {0, -1, 2}, {{0, 2, 2, 1}, {0, 0, 0, 0}, {2, 0, 3, 3}}},
        {"an index past the loaded plug-ins takes no registers", {3, 1}, {{0, 0, 0, 0}, {0, 4, 4, 0}}},
        {"a block twice", {2, 0, 0}, {{0, 0, 4, 3}, {0, 2, 7, 1}, {2, 2, 8, 1}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TLineSlot line[kLinePositions];
        ResetLineSlots(line);
        for (size_t i = 0; i < test.indexes.size(); ++i)
            line[i].CardIndex = test.indexes[i];
        __TConfigRegisters table[kLinePositions];
        // The stale entry checks that the build resets every entry, including those past the used
        // positions.
        table[9].Type = 77;  // left over from an earlier build
        table[9].Name = "old";
        BuildConfigRegisters(line, params, 3, table);
        for (int i = 0; i < kLinePositions; ++i) {
            const Span want = i < static_cast<int>(test.spans.size()) ? test.spans[i] : Span{};
            const __TConfigRegisters& entry = table[i];
            EXPECT_EQ((Span{entry.InBase, entry.InCount, entry.OutBase, entry.OutCount}), want) << i;
            // A position is described only when its index lies between 0 and the three loaded
            // plug-ins.
            const TCardParams* described = i < static_cast<int>(test.indexes.size()) && test.indexes[i] >= 0
                    && test.indexes[i] < 3
                ? params[test.indexes[i]]
                : nullptr;
            EXPECT_EQ(entry.Type, described ? described->Type : 0) << i;
            EXPECT_EQ(entry.Chans, described ? described->Chans : nullptr) << i;
            EXPECT_EQ(entry.ChanCount, described ? described->ChanCount : 0) << i;
            // The name must be empty exactly where no block is described.
            EXPECT_EQ(entry.Name.isEmpty(), described == nullptr) << i;
        }
    }
}

TEST(LineModel, NamesAreDecodedFromWindows1251)
{
    TCardParams cards[] = {card(30, "КДВ-31", 2, 1)};
    const TCardParams* const params[] = {&cards[0]};
    TLineSlot line[kLinePositions];
    ResetLineSlots(line);
    // The name was stored in Windows-1251 by card. The build must decode it back into the same
    // text.
    line[5].CardIndex = 0;
    __TConfigRegisters table[kLinePositions];
    BuildConfigRegisters(line, params, 1, table);
    EXPECT_EQ(table[5].Name, QString("КДВ-31"));
}
