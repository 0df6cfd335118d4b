// The command table and the enabling of the commands by mode, selection and link state.
#include "app/main/actionenabling.h"
#include "app/main/mainactions.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using A = TMainAction;

// The table is indexed by the action enum: each entry's Action equals its position, its name is
// unique and its long hint is not empty.
TEST(MainActions, TableHoldsEveryCommandOnceWithItsHint)
{
    std::set<std::string> names;
    for (size_t i = 0; i < MainActionTable().size(); ++i) {
        const TMainActionInfo& info = MainActionTable()[i];
        EXPECT_EQ(size_t(info.Action), i) << info.Name;
        EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
        EXPECT_FALSE(info.LongHint.isEmpty()) << info.Name;
    }
    // The hint joins short and long text with '|'; LongHintOf takes the part after it and
    // ShortHintOf the part before.
    const QString stop = MainActionHint(MainActionInfo(A::TransStop));
    EXPECT_EQ(stop, QStringLiteral("Разорвать соединение|Разрыв соединения c ведущим блоком линейки блоков ZELK"));
    EXPECT_EQ(LongHintOf(stop), QStringLiteral("Разрыв соединения c ведущим блоком линейки блоков ZELK"));
    EXPECT_EQ(ShortHintOf(stop), QStringLiteral("Разорвать соединение"));
    // Without a short hint the long hint stands alone, and is both parts.
    const QString report = MainActionHint(MainActionInfo(A::Report));
    EXPECT_EQ(report, QStringLiteral("Открытие файла журнала калибровки каналов"));
    EXPECT_EQ(LongHintOf(report), report);
    EXPECT_EQ(ShortHintOf(report), report);
    // Spot checks of the table's shortcut and image fields for two entries.
    EXPECT_EQ(MainActionInfo(A::CardDel).Shortcut, QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(MainActionInfo(A::FileSaveConfig).Image, 2);
}

// A line with a leading block in position 0, blocks in 1 and 3, the rest empty.
TActionState LineWithBlocks(int mode, int selected)
{
    // Tests pass mode 1 for a file's line and 2 for a device's, as the case names show; slot -1
    // means the root is selected.
    TActionState s;
    s.Mode = mode;
    s.SlotHasBlock[0] = s.SlotHasBlock[1] = s.SlotHasBlock[3] = true;
    s.SelectedSlot = selected;
    s.LeadingPluginFound = true;
    // One flag per plug-in; only the first is a leading-block plug-in.
    s.CardIsLeading = {true, false, false};
    return s;
}

struct EnablingCase {
    const char* what;
    TActionState state;
    // Compared over the whole table, so an extra enabled action fails as surely as a missing one.
    std::set<A> enabled;  // every other action is disabled
};

TEST(ActionEnabling, EachStateEnablesExactlyItsCommands)
{
    // A default state is idle: only TransStart is added to the three actions below.
    TActionState idle;
    TActionState switching;
    switching.ModeSwitch = true;
    TActionState watching;
    watching.SessionUp = true;
    watching.LineStatusRead = true;
    watching.LeadingPluginFound = true;
    watching.SlotHasBlock[0] = true;
    // Each state copies the one before it and adds one condition, so each case differs from the
    // previous by that condition alone.
    TActionState channel = watching;
    channel.ChannelWritable = true;
    channel.ChannelCalibratable = true;
    TActionState leaving = channel;
    leaving.ModeSwitch = true;
    leaving.LinkEnding = true;
    // A lost link's worker ending: no mode switch, the session still up.
    TActionState ending = channel;
    // The session stays up and no mode switch is on, yet the set is cut to the same two actions as
    // when leaving service mode.
    ending.LinkEnding = true;
    // The connected line's configuration, while the link is left for it.
    TActionState deviceLeaving = LineWithBlocks(2, 1);
    deviceLeaving.LinkEnding = true;
    TActionState fileRoot = LineWithBlocks(1, -1);
    fileRoot.RootSelected = true;
    fileRoot.IpCapable = true;
    TActionState fileService = LineWithBlocks(1, 0);
    fileService.ServiceMode = true;
    fileService.RtuCapable = true;
    // Enabled in every case except the three link-ending ones, which keep only Report and
    // ExportConfig.
    const std::set<A> always = {A::FileNewConfig, A::FileLoadConfig, A::Report};
    auto with = [&](std::initializer_list<A> more) {
        std::set<A> all = always;
        all.insert(more);
        return all;
    };
    // In the file cases, position 1 differs from position 3 only by lacking CardUp. The root with
    // IpCapable adds SetIP. The leading block in service display with RtuCapable adds SetRtuParam
    // and SaveConfig. In a device's line, an empty position gets the same set as the leading
    // block.
    const EnablingCase cases[] = {
        {"idle", idle, with({A::TransStart})},
        {"entering service mode", switching, with({})},
        {"watching the line", watching, with({A::TransStop, A::EditConfig, A::ExportConfig})},
        {"output channel selected", channel,
         with({A::TransStop, A::EditConfig, A::ExportConfig, A::SetValue, A::ClbrChan})},
        // Nothing that would run inside the wait for the link's end and be undone by what waits.
        {"leaving service mode", leaving, {A::Report, A::ExportConfig}},
        {"the worker of a lost link ending", ending, {A::Report, A::ExportConfig}},
        {"device, the link left for it", deviceLeaving, {A::Report, A::ExportConfig}},
        {"file, position 3 selected", LineWithBlocks(1, 3),
         with({A::TransStart, A::ImportConfig, A::ExportConfig, A::FileCloseConfig, A::AllCardDel, A::CardDel,
               A::CardUp, A::CardDown, A::FileSaveConfig, A::FileSaveAs})},
        {"file, position 1 selected", LineWithBlocks(1, 1),
         with({A::TransStart, A::ImportConfig, A::ExportConfig, A::FileCloseConfig, A::AllCardDel, A::CardDel,
               A::CardDown, A::FileSaveConfig, A::FileSaveAs})},
        {"file, root selected", fileRoot,
         with({A::TransStart, A::ImportConfig, A::ExportConfig, A::FileCloseConfig, A::AllCardDel, A::SetIP,
               A::FileSaveConfig, A::FileSaveAs})},
        {"file, leading block, service display", fileService,
         with({A::TransStart, A::ImportConfig, A::ExportConfig, A::FileCloseConfig, A::AllCardDel, A::SetRtuParam,
               A::CardDel, A::SaveConfig, A::FileSaveConfig, A::FileSaveAs})},
        {"device, leading block selected", LineWithBlocks(2, 0),
         with({A::TransStop, A::EditConfig, A::ImportConfig, A::ExportConfig, A::AllCardDel, A::SaveConfig})},
        {"device, empty position 2", LineWithBlocks(2, 2),
         with({A::TransStop, A::EditConfig, A::ImportConfig, A::ExportConfig, A::AllCardDel, A::SaveConfig})},
    };
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every action in the table is checked against the case's set, enabled and disabled alike.
        const TActionEnabling e = ComputeEnabling(c.state);
        for (const TMainActionInfo& info : MainActionTable())
            EXPECT_EQ(e.enabled(info.Action), c.enabled.contains(info.Action)) << info.Name;
    }
}

TEST(ActionEnabling, BlockItemsFollowThePosition)
{
    struct Case {
        int mode;
        int slot;
        bool submenu;
        // The items follow the plug-in order of CardIsLeading in LineWithBlocks.
        std::vector<bool> items;  // plug-ins: leading, I/O, I/O
    };
    // The submenu is off in mode 0 and at the root. In a file it is on at slot 0 with only the
    // leading item, and at slot 5 with only the I/O items. In a device it is on at slot 15 but off
    // at slot 0.
    const Case cases[] = {
        {0, 3, false, {false, false, false}},
        {1, -1, false, {false, false, false}},
        {1, 0, true, {true, false, false}},
        {2, 0, false, {true, false, false}},  // the leading block stays in a device's line
        {1, 5, true, {false, true, true}},
        {2, 15, true, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " slot " << c.slot);
        const TActionEnabling e = ComputeEnabling(LineWithBlocks(c.mode, c.slot));
        EXPECT_EQ(e.SelectCardEnabled, c.submenu);
        // The items are not checked in mode 0, where the submenu is off.
        if (c.mode != 0) {
            EXPECT_EQ(e.CardItemEnabled, c.items);
        }
        // EditConfigChecked is true in every nonzero mode.
        EXPECT_EQ(e.EditConfigChecked, c.mode != 0);
    }
}

} // namespace
