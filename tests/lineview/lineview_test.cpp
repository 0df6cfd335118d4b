// What the live view shows of a line: node texts and pictures, channel names and pictures,
// the copy of the selected block's registers and the values decoded from it.
#include "app/main/lineview_images.h"
#include "app/main/lineview_names.h"
#include "app/main/lineview_slot.h"
#include "app/main/lineview_values.h"
#include "iocard/card_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lineview;

namespace {

// Builds a zero-filled channel record with just the fields the naming, picture and decoding code
// reads here.
TChanParams Chan(uint8_t dir, uint32_t valType, uint32_t regOffset, uint16_t bitMask = 0, uint32_t number = 0)
{
    TChanParams c{};
    c.Dir = dir;
    c.ValType = valType;
    c.RegOffset = regOffset;
    c.BitMask = bitMask;
    c.Number = number;
    return c;
}

// Builds a zero-filled I/O card. strncpy copies at most sizeof Name − 1 bytes, so the zero fill
// keeps the name terminated.
TCardParams Card(uint16_t type, const char* name, int32_t inRegs, int32_t outRegs)
{
    TCardParams c{};
    c.Type = type;
    c.Role = kRoleIo;
    std::strncpy(c.Name, name, sizeof c.Name - 1);
    c.InRegCount = inRegs;
    c.OutRegCount = outRegs;
    return c;
}

} // namespace

// Blocks with fixed row names are named by row. Type 10 has none, so the value type picks the
// letter and the direction picks IN or OUT. The index is Number + 1, computed without wrapping:
// 0xFFFFFFFF gives 4294967296. Value types 0 and 7 show as ?.
TEST(ChannelName, ByBlockTypeAndRow)
{
    struct Case {
        uint16_t type;
        int32_t inputs;
        int row;
        TChanParams chan;
        const char* expected;
    };
    // Blocks with fixed row names ignore the channel record, so one record serves all their cases.
    const TChanParams any = Chan(kChanIn, kValWord, 0);
    // With 14 inputs, KRS-3.5 rows 0..13 are AIN1..14, row 14 is CMD and row 15 is MODE. From row
    // 16 there are two rows per PWM output, T1 then T0. Row 27 is (27 − 16)/2 + 1 = PWM6, odd so
    // T0, and row 28 is CMD again.
    const Case cases[] = {
        {kTypeKrs3, 0, 0, any, "CHC"},
        {kTypeKrs3, 0, 1, any, "PWM1"},
        {kTypeKrs3, 0, 6, any, "PWM6"},
        {kTypeKrs3, 0, 7, any, "DOUT1"},
        {kTypeKrs3, 0, 12, any, "DOUT6"},
        {kTypeKfa2, 0, 0, any, "COUNT1"},
        {kTypeKfa2, 0, 3, any, "COUNT4"},
        {kTypeKrs3_5, 14, 0, any, "AIN1"},
        {kTypeKrs3_5, 14, 13, any, "AIN14"},
        {kTypeKrs3_5, 14, 14, any, "CMD"},
        {kTypeKrs3_5, 14, 15, any, "MODE"},
        {kTypeKrs3_5, 14, 16, any, "PWM1-T1"},
        {kTypeKrs3_5, 14, 17, any, "PWM1-T0"},
        {kTypeKrs3_5, 14, 27, any, "PWM6-T0"},
        {kTypeKrs3_5, 14, 28, any, "CMD"},
        // A description without inputs would leave nothing to count groups by.
        {kTypeKrs3_5, 0, 16, Chan(kChanOut, kValWord, 0, 0, 2), "AOUT3"},
        {10, 0, 0, Chan(kChanIn, 1, 0, 1, 0), "DIN1"},
        {10, 0, 0, Chan(kChanOut, 2, 0, 0, 4), "AOUT5"},
        {10, 0, 0, Chan(kChanIn, 3, 0, 0, 0), "FIN1"},
        {10, 0, 0, Chan(kChanIn, 4, 0, 0, 0), "IIN1"},
        {10, 0, 0, Chan(kChanOut, 5, 0, 0, 0), "BOUT1"},
        {10, 0, 0, Chan(kChanIn, 6, 0, 0, 9), "LIN10"},
        {10, 0, 0, Chan(kChanIn, 7, 0, 0, 0), "?IN1"},
        {10, 0, 0, Chan(kChanIn, 0, 0, 0, 0), "?IN1"},
        {10, 0, 0, Chan(kChanIn, 2, 0, 0, 0xFFFFFFFF), "AIN4294967296"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelName(c.type, c.inputs, c.row, c.chan).toStdString(), c.expected)
            << "type " << c.type << " row " << c.row;
}

TEST(ChannelName, TheRealKrs3_5TableCountsItsInputs)
{
    // The real KRS-3.5 table must report the input count the naming expects, or rows 16 and 27
    // would not fall on the PWM pairs.
    const TCardParams& card = cardTableKRS3_5().params;
    ASSERT_EQ(card.InChanCount, kKrs3_5InputChannels);
    ASSERT_GT(card.ChanCount, 27);
    EXPECT_EQ(ChannelName(card.Type, card.InChanCount, 16, card.Chans[16]), "PWM1-T1");
    EXPECT_EQ(ChannelName(card.Type, card.InChanCount, 27, card.Chans[27]), "PWM6-T0");
}

TEST(SlotHealthy, ByRegisterAreasAndStatus)
{
    struct Case {
        unsigned flags;
        uint8_t status;
        bool healthy;
    };
    // These flags say which register areas the slot has.
    const unsigned both = kSlotHasInputs | kSlotHasOutputs;
    // A slot with inputs faults on 0x03 but not on 0x01 or 0x0C. A slot with outputs faults on
    // 0x0C but not on 0x03 or 0x04. A slot with both also faults on 0x10, but not on 0x05.
    const Case cases[] = {
        {0, 0xFF, true},  // no registers: always healthy
        {both, 0, true},
        {both, 16, false},
        {both, 15, false},
        {kSlotHasInputs, 0x03, false},
        {kSlotHasInputs, 0x0C, true},
        {kSlotHasInputs, 0x01, true},
        {kSlotHasOutputs, 0x0C, false},
        {kSlotHasOutputs, 0x03, true},
        {kSlotHasOutputs, 0x04, true},
        {both, 0x05, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotHealthy(c.flags, c.status), c.healthy) << c.flags << " " << int(c.status);
}

TEST(DescribeSlot, TextPictureAndDescriptionByReportedType)
{
    // The register counts decide a slot's areas. KAM-3 has inputs only, so output status bits
    // cannot fault it.
    const TCardParams kam3 = Card(kTypeKam3, "KAM-3", 10, 0);
    const TCardParams kan3 = Card(kTypeKan3, "KAN-3", 2, 17);
    const TCardParams dv = Card(31, "KDV-31", 1, 1);
    // A card with no registers is always healthy, so status 0xFF still gives the healthy picture.
    const TCardParams leading = Card(4, "KNO-5", 0, 0);
    // This is a second card of type 31. The first match in the list wins, so position 3 reports
    // index 2.
    const TCardParams dvAgain = Card(31, "second", 1, 1);
    const std::vector<const TCardParams*> cards{&kam3, &kan3, &dv, &leading, &dvAgain};
    struct Case {
        int position;
        uint16_t type;  // host order
        uint8_t status;
        bool lineKnown;
        SlotDescription expected;
    };
    // An unknown type shows its value as four hex digits, with index −1 and type 0. A zero type is
    // an empty slot, shown as ? while the line is not known.
    const Case cases[] = {
        {1, kTypeKam3, 0, true, {0, kTypeKam3, "1: KAM-3", kImageAnalogHealthy}},
        {1, kTypeKam3, 0x03, true, {0, kTypeKam3, "1: KAM-3", kImageAnalogFaulty}},
        // KAM-3 has no outputs: their bits do not count.
        {1, kTypeKam3, 0x0C, true, {0, kTypeKam3, "1: KAM-3", kImageAnalogHealthy}},
        {2, kTypeKan3, 0x0C, true, {1, kTypeKan3, "2: KAN-3", kImageKan3Faulty}},
        {2, kTypeKan3, 0, true, {1, kTypeKan3, "2: KAN-3", kImageKan3Healthy}},
        {3, 31, 0x20, true, {2, 31, "3: KDV-31", kImageOtherFaulty}},
        {3, 31, 0, true, {2, 31, "3: KDV-31", kImageOtherHealthy}},
        {0, 4, 0xFF, true, {3, 4, "0: KNO-5", kImageOtherHealthy}},
        {5, 0x0063, 0, true, {-1, 0, "5: 0x0063", kImageUnknownBlock}},
        {5, 0xBEEF, 0, true, {-1, 0, "5: 0xBEEF", kImageUnknownBlock}},
        {3, 0, 0, false, {-1, 0, "3: ?", kImageEmptySlot}},
        {3, 0, 0, true, {-1, 0, "3: (Нет блока)", kImageEmptySlot}},
    };
    for (const Case& c : cases) {
        // Types go in wire order, as the line reports them. Only the position and the card's name
        // make up the text.
        const SlotDescription d = DescribeSlot(c.position, HostToWire(c.type), c.status, cards, c.lineKnown);
        EXPECT_EQ(d.CardIndex, c.expected.CardIndex) << c.expected.Text.toStdString();
        EXPECT_EQ(d.Type, c.expected.Type) << c.expected.Text.toStdString();
        EXPECT_EQ(d.Text, c.expected.Text);
        EXPECT_EQ(d.Image, c.expected.Image) << c.expected.Text.toStdString();
    }
}

TEST(ChannelImage, ByBlockTypeNodePictureAndRow)
{
    struct Case {
        uint16_t type;
        int node;
        int row;
        uint8_t dir;
        int expected;
    };
    // KAM-3 input rows 0..7 and KAN-3 output rows 9..16 are calibratable, as are KHT-7 and KWT-7
    // inputs. KHT-7 outputs and other blocks get the plain picture. A faulty node picture makes
    // the row the faulty channel picture.
    const Case cases[] = {
        {kTypeKam3, kImageAnalogHealthy, 0, kChanIn, kImageCalibratableInput},
        {kTypeKam3, kImageAnalogHealthy, 7, kChanIn, kImageCalibratableInput},
        {kTypeKam3, kImageAnalogHealthy, 8, kChanIn, kImageChannel},
        {kTypeKam3, kImageAnalogFaulty, 0, kChanIn, kImageChannelFaulty},
        {kTypeKan3, kImageKan3Healthy, 8, kChanOut, kImageChannel},
        {kTypeKan3, kImageKan3Healthy, 9, kChanOut, kImageCalibratableOutput},
        {kTypeKan3, kImageKan3Healthy, 16, kChanOut, kImageCalibratableOutput},
        {kTypeKan3, kImageKan3Healthy, 17, kChanOut, kImageChannel},
        {kTypeKan3, kImageKan3Faulty, 9, kChanOut, kImageChannelFaulty},
        {kTypeKht7, kImageAnalogHealthy, 3, kChanIn, kImageCalibratableInput},
        {kTypeKht7, kImageAnalogHealthy, 3, kChanOut, kImageChannel},
        {kTypeKwt7, kImageAnalogHealthy, 0, kChanIn, kImageCalibratableInput},
        {kTypeKwt7, kImageAnalogFaulty, 0, kChanIn, kImageChannelFaulty},
        {31, kImageOtherHealthy, 0, kChanIn, kImageChannel},
        {31, kImageOtherFaulty, 0, kChanIn, kImageChannelFaulty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelImage(c.type, c.node, c.row, Chan(c.dir, kValWord, 0)), c.expected)
            << "type " << c.type << " node " << c.node << " row " << c.row;
}

namespace {

// A register image whose word at address a holds a + 0x1000 (wire order).
struct Image {
    // Each word's value names its own address, so a copied word shows where it came from. For
    // example, 0x112C came from register 300.
    Image()
    {
        for (int a = 0; a < kMbRegCount; ++a) regs[a] = HostToWire(uint16_t(a + 0x1000));
    }
    uint16_t regs[kMbRegCount];
};

// The fields follow TMbSelection's order, with the first two fixed at 1 and 0. Starts and counts
// are stored in wire order.
TMbSelection Selection(uint16_t inStart, uint16_t inCount, uint16_t outStart, uint16_t outCount)
{
    return {1, 0, HostToWire(inStart), HostToWire(outStart), HostToWire(inCount), HostToWire(outCount)};
}

} // namespace

TEST(CopyRegisterImage, AreasTakenModuloTheImageAndNeverPastIt)
{
    const Image image;
    struct Case {
        const char* name;
        TMbSelection selection;
        int inCount, outCount;
        uint16_t firstIn, firstOut;  // host order, 0xFFFF when nothing was copied
    };
    // Start 2040 plus 8 registers reaches register 2047, so 8 of the 20 are copied. 0x0805 modulo
    // 2048 is 5, giving 0x1005, and 0xF800 wraps to 0. Output start 300 reads 0x112C. Counts
    // 0x0100 and 0x0101 copy 0 and 1.
    const Case cases[] = {
        {"plain", Selection(10, 4, 100, 2), 4, 2, 0x100A, 0x1064},
        {"a count of 0x0100 copies nothing", Selection(10, 0x0100, 100, 0x0101), 0, 1, 0xFFFF, 0x1064},
        {"up to register 2047 only", Selection(2040, 20, 0, 0), 8, 0, 0x17F8, 0xFFFF},
        {"starts modulo 2048", Selection(0x0805, 1, 0xF800, 3), 1, 3, 0x1005, 0x1000},
        {"at most 255 each", Selection(0, 255, 300, 255), 255, 255, 0x1000, 0x112C},
    };
    for (const Case& c : cases) {
        RegisterCopy copy;
        // The 0x5555 fill proves the function itself writes 0xFFFF into every slot it did not copy
        // into.
        std::fill(std::begin(copy.Regs), std::end(copy.Regs), uint16_t(0x5555));
        CopyRegisterImage(image.regs, c.selection, copy);
        EXPECT_EQ(copy.InCount, c.inCount) << c.name;
        EXPECT_EQ(copy.OutCount, c.outCount) << c.name;
        EXPECT_EQ(copy.Regs[0], c.firstIn) << c.name;
        // The outputs start at kAreaSize, after the whole input half.
        EXPECT_EQ(copy.Regs[kAreaSize], c.firstOut) << c.name;
        for (int i = c.inCount; i < kAreaSize; ++i) ASSERT_EQ(copy.Regs[i], 0xFFFF) << c.name << " in " << i;
        for (int i = c.outCount; i < kAreaSize; ++i)
            ASSERT_EQ(copy.Regs[kAreaSize + i], 0xFFFF) << c.name << " out " << i;
        // The sources are consecutive, so the last copied word is the first plus its distance.
        if (c.inCount > 1) {
            EXPECT_EQ(copy.Regs[c.inCount - 1], copy.Regs[0] + c.inCount - 1) << c.name;
        }
    }
}

TEST(ChannelValueText, DecodedThroughTheChannelRecord)
{
    RegisterCopy copy;
    std::fill(std::begin(copy.Regs), std::end(copy.Regs), uint16_t(0xFFFF));
    // The inputs hold reg2 = 6, reg3 = 0xF5, reg4..5 = 0xFFFF 0xFFFE and reg6..7 = 1, 2. Only two
    // output words are counted as copied.
    const uint16_t in[] = {0x0000, 0x8001, 0x0006, 0x00F5, 0xFFFF, 0xFFFE, 0x0001, 0x0002};
    std::copy(std::begin(in), std::end(in), copy.Regs);
    copy.InCount = 8;
    copy.Regs[kAreaSize] = 0x1234;
    copy.Regs[kAreaSize + 1] = 0x0000;
    copy.OutCount = 2;
    struct Case {
        const char* name;
        TChanParams chan;
        const char* expected;
    };
    // Traced: 6 & 4 is set, giving 1, and 6 & 1 is clear, giving 0. 0xF5 & 0xF0 = 240 is not
    // shifted. 1·65536 + 2 = 65538, and 0xFFFFFFFE read signed is −2. A long at output 1 lacks its
    // low word, so the whole value reads −1, not 65535. 0x1234·65536 = 305397760.
    const Case cases[] = {
        {"bit set", Chan(kChanIn, kValDiscrete, 2, 0x0004), "1"},
        {"bit clear", Chan(kChanIn, kValDiscrete, 2, 0x0001), "0"},
        {"word", Chan(kChanIn, kValWord, 1), "32769"},
        {"word under a mask", Chan(kChanIn, kValWord, 3, 0x00F0), "240"},
        {"integer, whole-word mask", Chan(kChanIn, kValInt, 3, 0xFFFF), "245"},
        {"long, high word first", Chan(kChanIn, kValLong, 6), "65538"},
        {"long, negative", Chan(kChanIn, kValLong, 4), "-2"},
        {"an output", Chan(kChanOut, kValWord, 0), "4660"},
        {"float is not shown", Chan(kChanIn, 3, 0), "?"},
        {"byte is not shown", Chan(kChanIn, 5, 0), "?"},
        {"unknown type", Chan(kChanIn, 0, 0), "?"},
        // Registers the timer did not copy read as missing.
        {"word beyond the copied count", Chan(kChanOut, kValWord, 2), "65535"},
        {"bit beyond the copied count", Chan(kChanOut, kValDiscrete, 5, 0x0001), "1"},
        {"long whose low word was not copied", Chan(kChanOut, kValLong, 1), "-1"},
        {"long whose words were both copied", Chan(kChanOut, kValLong, 0), "305397760"},
        // Offsets past an area never read the other area or past the buffer.
        {"input offset in the output half", Chan(kChanIn, kValWord, kAreaSize), "65535"},
        {"output offset past the buffer", Chan(kChanOut, kValWord, 70000), "65535"},
        {"long at the end of the offsets", Chan(kChanIn, kValLong, 0xFFFFFFFF), "-1"},
    };
    // An offset at or past its area's copied count reads as 0xFFFF, even when the buffer holds
    // another area's data there.
    for (const Case& c : cases) EXPECT_EQ(ChannelValueText(c.chan, copy).toStdString(), c.expected) << c.name;
}

TEST(ShowValue, AChangeIsMarkedForTheHighlightTime)
{
    struct Case {
        const char* name;
        const char* before;
        uint32_t tick;
        const char* text;
        uint32_t now;
        uint32_t expectedTick;
    };
    // Tick 0 means plain, and ages are taken as unsigned differences. Traced: 0x100 − 0xFFFFFF00 =
    // 512, which is within the 1000, so the mark stays. 0x1000 − 0xFFFFF000 = 8192 clears it.
    const Case cases[] = {
        {"a new value is marked now", "1", 0, "2", 5000, 5000},
        {"unchanged within the time stays marked", "2", 5000, "2", 5500, 5000},
        {"unchanged for exactly the time stays marked", "2", 5000, "2", 6000, 5000},
        {"unchanged for longer is plain again", "2", 5000, "2", 6001, 0},
        {"plain stays plain", "2", 0, "2", 900000, 0},
        {"a mark across the tick wrap", "2", 0xFFFFFF00u, "2", 0x100, 0xFFFFFF00u},
        {"a stale mark across the wrap", "2", 0xFFFFF000u, "2", 0x1000, 0},
    };
    for (const Case& c : cases) {
        QString value = QString::fromLatin1(c.before);
        uint32_t tick = c.tick;
        // 1000 is the highlight time, in the same units as now.
        ShowValue(value, tick, QString::fromLatin1(c.text), c.now, 1000);
        EXPECT_EQ(value.toStdString(), c.text) << c.name;
        EXPECT_EQ(tick, c.expectedTick) << c.name;
    }
}

TEST(ChannelActionsFor, WhatTheChannelCommandsMayDo)
{
    struct Case {
        const char* name;
        uint16_t type;
        int rowImage;
        TChanParams chan;
        bool calibrate, configure, write;
    };
    TChanParams service = Chan(kChanOut, kValWord, 8);
    service.Service = 1;
    // A faulty row picture allows nothing. A service channel allows nothing either, even on a
    // block whose outputs can be written. Only KHT-7 and KWT-7 inputs can be configured.
    const Case cases[] = {
        {"KAM-3 input", kTypeKam3, kImageCalibratableInput, Chan(kChanIn, kValWord, 0), true, false, false},
        {"KAM-3 input of a faulty block", kTypeKam3, kImageChannelFaulty, Chan(kChanIn, kValWord, 0), false, false,
         false},
        {"KAN-3 output 7", kTypeKan3, kImageCalibratableOutput, Chan(kChanOut, kValWord, 7), true, false, true},
        {"KAN-3 service output 8", kTypeKan3, kImageChannel, service, false, false, false},
        {"KAN-3 input", kTypeKan3, kImageChannel, Chan(kChanIn, kValWord, 0), false, false, false},
        {"KHT-7 input", kTypeKht7, kImageCalibratableInput, Chan(kChanIn, kValWord, 0), true, true, false},
        {"KHT-7 output", kTypeKht7, kImageChannel, Chan(kChanOut, kValWord, 0), false, false, true},
        {"KWT-7 input", kTypeKwt7, kImageCalibratableInput, Chan(kChanIn, kValWord, 0), true, true, false},
        {"other output", 31, kImageChannel, Chan(kChanOut, kValDiscrete, 0, 1), false, false, true},
        {"other output of a faulty block", 31, kImageChannelFaulty, Chan(kChanOut, kValDiscrete, 0, 1), false,
         false, false},
    };
    for (const Case& c : cases) {
        // The row picture decides calibration, so a calibratable row on a faulty block is never
        // offered.
        const ChannelActions a = ChannelActionsFor(c.type, c.rowImage, c.chan);
        EXPECT_EQ(a.Calibrate, c.calibrate) << c.name;
        EXPECT_EQ(a.Configure, c.configure) << c.name;
        EXPECT_EQ(a.Write, c.write) << c.name;
    }
}
