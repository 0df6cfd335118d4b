// What a block shows of the cut operation a record was kept for, by its outputs and inputs read at
// the next link: the leave goes only to a block whose command outputs hold a word of that
// operation or, where they cannot tell, whose inputs show the scan; a KAN-3's AOUT8 is given its
// value only while it holds a set-point the operation wrote and the block shows the operation, and
// is asked about where it holds one and the block does not.
#include "app/link/cardcommands.h"
#include "app/service/chanservice_frame.h"
#include "app/service/chanservice_owed.h"

#include <gtest/gtest.h>

using namespace service;

namespace {

constexpr uint16_t kBefore = 1234;               // AOUT8 before the calibration
constexpr uint16_t kLast = 760, kEarlier = 1141;  // set-points the calibration wrote, the last first
// The channel's coefficients as the scan shows them at I+1 to I+8.
constexpr TScanView kScan = {0xBFC0, 0x0000, 0x3F80, 0x0000, 0x0000, 0x0000, 0x3F80, 0x0000};

TEST(OwedSight, Kan3)
{
    enum Inputs { Scanning, Working };
    struct Case {
        const char* name;
        int channel;
        uint16_t aout8, command;  // O+7, O+8
        bool scanKept;
        Inputs inputs;
        TOwedSight sight;  // leave, set-point, guessed, ask
    };
    const Case cases[] = {
        {"scanning AOUT1, as the cut left it", 0, kLast, 0, true, Scanning, {true, true, false, false}},
        {"scanning AOUT1, the last set-point not sent yet", 0, kEarlier, 0, true, Scanning, {true, true, false, false}},
        {"scanning AOUT1, no set-point written yet", 0, kBefore, 0, true, Scanning, {true, false, false, false}},
        {"scanning AOUT1, AOUT8 set from elsewhere", 0, 777, 0, true, Scanning, {true, false, false, false}},
        {"switched off and on: the scan word of AOUT1, AOUT8 0", 0, 0, 0, true, Working, {false, false, false, false}},
        {"working, 0 at the service output, AOUT8 still driven", 0, kLast, 0, true, Working, {false, false, false, true}},
        {"AOUT1 cut before its scan was seen", 0, kBefore, 0, false, Scanning, {true, false, true, false}},
        {"AOUT1 cut before its scan was seen, AOUT8 driven", 0, kLast, 0, false, Working, {true, false, true, true}},
        {"scanning AOUT4", 3, kLast, 3, true, Scanning, {true, true, false, false}},
        {"the scan word of another channel", 3, kLast, 2, true, Scanning, {false, false, false, true}},
        {"ready", 3, kBefore, CodeWord(SelClbr, 3), false, Working, {true, false, false, false}},
        {"the handshake only", 3, kBefore, CmdSelect, false, Working, {true, false, false, false}},
        {"storing its coefficients", 3, kLast, CodeWord(CmdStore, 3), true, Scanning, {true, true, false, false}},
        {"left over another port, AOUT8 still driven", 0, kLast, CmdLeave, true, Working, {false, false, false, true}},
        {"left over another port, AOUT8 set by hand", 0, 777, CmdLeave, true, Working, {false, false, false, false}},
        {"left over another port, AOUT8 given back", 0, kBefore, CmdLeave, true, Working, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        TOwedLeave owed = OwedLeave(5, kTypeKAN3, kBefore);
        owed.Channel = c.channel;
        owed.Driven = {kLast, kEarlier};
        if (c.scanKept) owed.Scan = kScan;
        std::vector<uint16_t> outputs(9, 0);
        outputs[7] = c.aout8;
        outputs[8] = c.command;
        std::vector<uint16_t> inputs = {812, 1620, 2431, 3240, 760, 761, 759, 758, 0x8000};
        if (c.inputs == Scanning) std::copy(kScan.begin(), kScan.end(), inputs.begin() + 1);
        EXPECT_EQ(StillOwed(owed, outputs, inputs), c.sight) << c.name;
    }
    // A record without a set-point (the user wrote AOUT8 since) owes the leave alone.
    TOwedLeave owed = OwedLeave(5, kTypeKAN3);
    owed.Channel = 3;
    std::vector<uint16_t> outputs(9, 0);
    outputs[7] = kLast;
    outputs[8] = 3;
    EXPECT_EQ(StillOwed(owed, outputs, {}), (TOwedSight{true, false, false, false}));
    // Outputs too few to hold the service output show nothing.
    EXPECT_EQ(StillOwed(owed, std::vector<uint16_t>(8, 0), {}), TOwedSight{});
}

TEST(OwedSight, PairBlocks)
{
    struct Case {
        const char* name;
        uint16_t first, second;
        bool leave;
    };
    const Case cases[] = {
        {"the first entry pair", CmdEnter1, CmdEnter2, true},
        {"the second entry pair", CmdEnter3, CmdEnter4, true},
        {"calibration selected", CmdSelect, CodeWord(SelClbr, 2), true},
        {"parameters selected", CmdSelect, CodeWord(SelParam, 2), true},
        {"another channel selected", CmdSelect, CodeWord(SelClbr, 1), false},
        {"the channel confirmed", CmdChannel, 2, true},
        {"a range of the channel", CmdRange, 4 << 2 | 2, true},
        {"a word stored", 0x4120, CodeWord(CmdStore, 0), true},
        {"its index pair", 0x4120, 3 << 8 | 2, true},
        {"the leave", 0, CmdLeave, false},
        {"switched off and on", 0, 0, false},
        {"values of the user's own", 1000, 2000, false},
    };
    for (const uint16_t type : {kTypeKAM3, kTypeKHT7, kTypeKWT7}) {
        for (const Case& c : cases) {
            TOwedLeave owed = OwedLeave(2, type);
            owed.Channel = 2;
            EXPECT_EQ(StillOwed(owed, std::vector<uint16_t>{c.first, c.second}, {}), (TOwedSight{c.leave}))
                << c.name << ", type " << type;
        }
    }
}

} // namespace
