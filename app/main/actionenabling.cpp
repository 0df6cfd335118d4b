/*
 * Enabling is derived from TActionState alone. A few commands are always on, and the rest follow
 * either the idle-line rules (mode 0) or the open-configuration rules (any other mode). A link
 * that is ending then overrides everything but the report and an export that was already allowed.
 * The card menus' item flags are sized from CardIsLeading, so they line up with the plug-ins in
 * load order.
 */
#include "app/main/actionenabling.h"

#include <algorithm>

namespace {

using A = TMainAction;

// Counts slots from first on: first 1 skips the leading block at slot 0, so "delete all" on the
// connected line ignores the block it keeps.
bool AnyBlock(const TActionState& s, int first)
{
    return std::any_of(s.SlotHasBlock.begin() + first, s.SlotHasBlock.end(), [](bool b) { return b; });
}

bool HasBlock(const TActionState& s, int slot)
{
    // Out-of-range slots, including -1 for the root, count as empty, so the neighbour checks below
    // need no bounds of their own.
    return slot >= 0 && slot < kLineSlots && s.SlotHasBlock[size_t(slot)];
}

void IdleLine(const TActionState& s, TActionEnabling& e)
{
    auto set = [&](A a, bool on) { e.Enabled[size_t(a)] = on; };
    set(A::ExportConfig, AnyBlock(s, 0));
    set(A::EditConfig, s.SessionUp && s.LineStatusRead && s.LeadingPluginFound);
    set(A::TransStart, !s.SessionUp && !s.ModeSwitch);
    set(A::TransStop, s.SessionUp && !s.ModeSwitch);
    set(A::ClbrChan, s.SessionUp && s.ChannelCalibratable);
    set(A::CfgChan, s.SessionUp && s.ChannelConfigurable);
    set(A::SetValue, s.SessionUp && s.ChannelWritable);
}

void OpenConfiguration(const TActionState& s, TActionEnabling& e)
{
    auto set = [&](A a, bool on) { e.Enabled[size_t(a)] = on; };
    const int slot = s.SelectedSlot;
    const bool fileMode = s.Mode == 1;
    set(A::TransStart, fileMode);
    set(A::TransStop, s.Mode == 2);
    set(A::EditConfig, s.Mode == 2);
    e.EditConfigChecked = true;
    set(A::ImportConfig, true);
    set(A::ExportConfig, true);
    set(A::FileCloseConfig, fileMode);
    set(A::AllCardDel, AnyBlock(s, fileMode ? 0 : 1));
    // The leading block counts as selected either through its grid slot 0 or through the tree's
    // root.
    const bool leadingSelected = (slot == 0 || s.RootSelected) && s.LeadingPluginFound;
    set(A::SetIP, leadingSelected && s.IpCapable);
    set(A::SetRtuParam, leadingSelected && s.RtuCapable);
    // No block item can be chosen with nothing selected, and slot 0 can only be refilled in file
    // mode, because the connected line keeps its leading block.
    e.SelectCardEnabled = slot != -1 && (slot != 0 || fileMode);
    // Slot 0 takes only leading-block descriptions and slots 1 and up only the others; with slot
    // -1 both tests are false, so every item is off.
    for (size_t i = 0; i < s.CardIsLeading.size(); ++i)
        e.CardItemEnabled[i] = slot == 0 ? s.CardIsLeading[i] : slot > 0 && !s.CardIsLeading[i];
    set(A::CardDel, HasBlock(s, slot) && (slot != 0 || fileMode));
    set(A::CardUp, HasBlock(s, slot) && slot >= 2 && !HasBlock(s, slot - 1));
    set(A::CardDown, HasBlock(s, slot) && slot >= 1 && slot <= 14 && !HasBlock(s, slot + 1));
    set(A::SaveConfig, s.LeadingPluginFound && (s.Mode == 2 || s.ServiceMode));
    set(A::FileSaveConfig, fileMode && AnyBlock(s, 0));
    set(A::FileSaveAs, fileMode && AnyBlock(s, 0));
}

} // namespace

TActionEnabling ComputeEnabling(const TActionState& state)
{
    TActionEnabling e;
    e.CardItemEnabled.assign(state.CardIsLeading.size(), false);
    // Available whatever the mode (the link's end aside, below).
    for (A a : {A::FileLoadConfig, A::FileNewConfig, A::Report})
        e.Enabled[size_t(a)] = true;
    if (state.Mode == 0)
        IdleLine(state, e);
    else
        OpenConfiguration(state, e);
    // While the link is being ended, only the commands that neither reach the link nor change
    // the line or the configuration: any other would run inside the wait for that end, and the
    // command that waits would undo it or find it half done.
    if (state.LinkEnding) {
        // The copy keeps the result as it was before the blanking, so ExportConfig stays on only
        // if the mode's own rules had enabled it. EditConfigChecked is left as it is.
        const TActionEnabling unended = e;
        e.Enabled.fill(false);
        for (A a : {A::Report, A::ExportConfig})
            e.Enabled[size_t(a)] = unended.enabled(a);
        e.SelectCardEnabled = false;
        e.CardItemEnabled.assign(e.CardItemEnabled.size(), false);
    }
    return e;
}
