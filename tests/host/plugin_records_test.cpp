// Records a plug-in may hand the host that the host cannot use safely: each is refused as
// a failed parameter call would be, handed back to the plug-in that made it, and the
// library unloaded; usable records at the limits are kept.
#include <gtest/gtest.h>

#include <vector>

#include "app/main/plugin_host.h"
#include "app/main/plugin_records.h"
#include "tests/host/plugin_folder.h"

namespace {

// One row of the card cases: a name shown through SCOPED_TRACE, a change applied to an otherwise
// usable three-channel block, and whether CardParamsUsable and the host must accept the result.
struct CardCase {
    const char* name;
    // The change also gets the channel vector, so a case can edit a row or resize the table; after
    // a resize it must point card.Chans at the new data itself.
    void (*change)(TCardParams& card, std::vector<TChanParams>& chans);
    bool usable;
};

// Each refused case breaks one field of the plain block, and each accepted one sits right at a
// limit. For example, register counts and a register offset of 65535 pass while 65536 fails, and a
// null Chans passes only with ChanCount 0.
const CardCase cardCases[] = {
    {"a plain block", [](TCardParams&, std::vector<TChanParams>&) {}, true},
    {"negative ChanCount", [](TCardParams& c, std::vector<TChanParams>&) { c.ChanCount = -1; }, false},
    {"ChanCount above 65535", [](TCardParams& c, std::vector<TChanParams>&) { c.ChanCount = 65536; }, false},
    {"negative InChanCount", [](TCardParams& c, std::vector<TChanParams>&) { c.InChanCount = -1; }, false},
    {"OutChanCount above 65535", [](TCardParams& c, std::vector<TChanParams>&) { c.OutChanCount = 70000; }, false},
    {"negative InRegCount", [](TCardParams& c, std::vector<TChanParams>&) { c.InRegCount = -5; }, false},
    {"OutRegCount above 65535", [](TCardParams& c, std::vector<TChanParams>&) { c.OutRegCount = 65536; }, false},
    {"register counts of 65535", [](TCardParams& c, std::vector<TChanParams>&) { c.InRegCount = c.OutRegCount = 65535; },
     true},
    {"no channel table behind channels", [](TCardParams& c, std::vector<TChanParams>&) { c.Chans = nullptr; }, false},
    {"no channel table and no channels",
     [](TCardParams& c, std::vector<TChanParams>&) { c.Chans = nullptr, c.ChanCount = 0; }, true},
    {"a register offset above 65535", [](TCardParams&, std::vector<TChanParams>& ch) { ch[2].RegOffset = 65536; },
     false},
    {"a register offset of 65535", [](TCardParams&, std::vector<TChanParams>& ch) { ch[2].RegOffset = 65535; }, true},
    {"type 68 without inputs", [](TCardParams& c, std::vector<TChanParams>&) { c.Type = 68, c.InChanCount = 0; },
     false},
    {"type 68 with one input", [](TCardParams& c, std::vector<TChanParams>&) { c.Type = 68, c.InChanCount = 1; }, true},
    {"more than 100 channels",
     [](TCardParams& c, std::vector<TChanParams>& ch) {
         // Resizing can move the rows, so Chans is taken from data() again on the next line; the
         // added rows are value-initialised.
         ch.resize(101);
         c.Chans = ch.data();
         // Both counts become 101, while OutChanCount keeps the 1 that PlainCard set.
         c.ChanCount = c.InChanCount = 101;
     },
     true},
};

// Same shape as CardCase, for the leading-block record TOSParams.
struct OSCase {
    const char* name;
    void (*change)(TOSParams& os);
    bool usable;
};

// File-level storage, so every copied TOSParams can still point here while the host loads the
// library.
uint16_t someTypes[] = {6, 7};
// Every case but the null one points ExtParams at this zero-filled buffer; the cases change only
// ExtSize, never the buffer.
uint8_t someExtParams[kMaxExtSize] = {};

// ExtSize is probed at 149, which passes, and at 150, which fails, in the same way the card cases
// probe 65535 and 65536.
const OSCase osCases[] = {
    {"a plain model", [](TOSParams&) {}, true},
    {"negative TypeCount", [](TOSParams& os) { os.TypeCount = -1; }, false},
    {"no Types behind TypeCount", [](TOSParams& os) { os.Types = nullptr; }, false},
    {"no Types and no TypeCount", [](TOSParams& os) { os.Types = nullptr, os.TypeCount = 0; }, true},
    {"negative ExtraTypeCount", [](TOSParams& os) { os.ExtraTypeCount = -2; }, false},
    {"no ExtraTypes behind ExtraTypeCount", [](TOSParams& os) { os.ExtraTypeCount = 2; }, false},
    {"negative UploaderCount", [](TOSParams& os) { os.UploaderCount = -1; }, false},
    {"no Uploaders behind UploaderCount", [](TOSParams& os) { os.UploaderCount = 1, os.Uploaders = nullptr; }, false},
    {"negative ExtSize", [](TOSParams& os) { os.ExtSize = -1; }, false},
    {"ExtSize above 149", [](TOSParams& os) { os.ExtSize = 150; }, false},
    {"ExtSize of 149", [](TOSParams& os) { os.ExtSize = 149; }, true},
    {"no ExtParams behind ExtSize", [](TOSParams& os) { os.ExtParams = nullptr; }, false},
};

// Three channels over two input registers and one output register.
struct PlainCard {
    // card.Chans points into this vector, so a copied PlainCard would still point at the
    // original's rows.
    std::vector<TChanParams> chans = std::vector<TChanParams>(3);
    TCardParams card{};

    // Builds the usable block first and applies the case's change last, so every case starts from
    // the same valid record.
    explicit PlainCard(const CardCase& test)
    {
        // The row order matters: "a register offset" cases edit ch[2], so at least three rows must
        // exist.
        chans[0] = TChanParams{kChanIn, kValDiscrete, 0, 1, 0, 0, {}};
        chans[1] = TChanParams{kChanIn, kValWord, 1, 0, 1, 0, {}};
        chans[2] = TChanParams{kChanOut, kValWord, 0, 0, 2, 0, {}};
        // Only the Card record of the fakeCard setup is kept. The counts and Chans set below
        // replace whatever it carried.
        card = fakeCard(30, "KNO-5").Card;
        // The counts agree with the three rows: two inputs and one output over register areas of 2
        // and 1.
        card.ChanCount = 3;
        card.InChanCount = 2;
        card.OutChanCount = 1;
        card.InRegCount = 2;
        card.OutRegCount = 1;
        card.Chans = chans.data();
        // Runs after Chans is set, so a case can null it or replace it.
        test.change(card, chans);
    }
};

// Returns by value. Types and ExtParams still point at the file-level arrays, so the copy stays
// valid after return.
TOSParams plainOS(const OSCase& test)
{
    // fakeOS gets the two codes in someTypes, matching TypeCount; only its OS record is kept.
    TOSParams os = fakeOS(someTypes, 2).OS;
    // With no uploaders the Uploaders pointer is never looked at, until a case raises the count.
    os.UploaderCount = 0;
    os.ExtSize = 8;
    os.ExtParams = someExtParams;
    test.change(os);
    return os;
}

// The host given a folder with the one stand-in: its record is kept (one entry in the table
// counted by the member), or handed back and its library unloaded, without a word.
void expectKeptOrHandedBack(const FakePluginSetup& setup, int32_t TPluginHost::*count, bool usable)
{
    // Each call uses a fresh folder, so the host sees only x.so.
    PluginFolder folder;
    folder.addFake("x.so", setup);
    TPluginHost host;
    host.LoadLibs(folder.path());
    // The pointer to member picks FCardLibCount or FOSLibCount, so one helper serves both record
    // kinds.
    EXPECT_EQ(host.*count, usable ? 1 : 0);
    // A kept record sees only the get call. A refused one is freed through the library's own free
    // export and then unloaded, in that order.
    const std::vector<std::string> kept = {"x.so get"};
    const std::vector<std::string> handedBack = {"x.so get", "x.so free", "x.so unload"};
    EXPECT_EQ(takeFakeEvents(), usable ? kept : handedBack);
}

} // namespace

TEST(PluginRecords, CardChecks)
{
    // The block is rebuilt for each case, so no change carries into the next one.
    for (const CardCase& test : cardCases) {
        SCOPED_TRACE(test.name);
        PlainCard plain(test);
        EXPECT_EQ(CardParamsUsable(&plain.card), test.usable);
    }
    // A null record is refused as well.
    EXPECT_FALSE(CardParamsUsable(nullptr));
}

TEST(PluginRecords, LeadingBlockChecks)
{
    for (const OSCase& test : osCases) {
        SCOPED_TRACE(test.name);
        const TOSParams os = plainOS(test);
        EXPECT_EQ(OSParamsUsable(&os), test.usable);
    }
    EXPECT_FALSE(OSParamsUsable(nullptr));
}

TEST(PluginRecords, TheHostRefusesUnusableCardsSilentlyAndHandsThemBack)
{
    for (const CardCase& test : cardCases) {
        SCOPED_TRACE(test.name);
        PlainCard plain(test);
        // fakeCard(0) supplies the rest of the setup. plain must outlive the load below, because
        // setup.Card.Chans points into plain.chans.
        FakePluginSetup setup = fakeCard(0);
        setup.Card = plain.card;
        expectKeptOrHandedBack(setup, &TPluginHost::FCardLibCount, test.usable);
    }
}

TEST(PluginRecords, TheHostRefusesUnusableLeadingBlocksSilentlyAndHandsThemBack)
{
    for (const OSCase& test : osCases) {
        SCOPED_TRACE(test.name);
        // The OS record is replaced by the case's model, which keeps the someTypes pointer.
        FakePluginSetup setup = fakeOS(someTypes, 2);
        setup.OS = plainOS(test);
        expectKeptOrHandedBack(setup, &TPluginHost::FOSLibCount, test.usable);
    }
}

TEST(PluginRecords, TextsAreReadNoFurtherThanTheirFields)
{
    // The field is filled with no terminator at all.
    char name[32];
    std::fill(std::begin(name), std::end(name), 'N');
    // With no terminator the text is exactly the 32 bytes of the field, not a read past it.
    EXPECT_EQ(RecordText(name).size(), 32u);
    name[5] = '\0';
    // With a terminator at index 5 the text stops there.
    EXPECT_EQ(RecordText(name), "NNNNN");
}
