#pragma once
// Which commands of the main window are enabled: computed in one place from a plain
// picture of the window's state, and only applied by the window.
#include "app/main/mainactions.h"

#include <array>
#include <vector>

inline constexpr int kLineSlots = 16;

struct TActionState {
    int Mode = 0;                 // 0 no configuration open, 1 from a file, 2 editing the connected line
    bool SessionUp = false;       // the link has reached service mode
    bool ModeSwitch = false;      // a switch into or out of service mode is running
    // The link is being ended: service mode is being left, or the link's worker is ending.
    bool LinkEnding = false;
    bool LineStatusRead = false;  // the line status block of this connection has been read
    bool ServiceMode = false;     // the hidden service display
    // Mode 0: a leading-block plug-in serves the connected line; modes 1 and 2: the
    // configuration's leading-block plug-in is known.
    bool LeadingPluginFound = false;
    bool IpCapable = false;
    bool RtuCapable = false;
    std::array<bool, kLineSlots> SlotHasBlock{};
    int SelectedSlot = -1;        // -1: the root or nothing
    bool RootSelected = false;    // nothing selected in the block grid and the tree's root selected
    // Mode 0, for the selected channel row of a healthy block.
    bool ChannelCalibratable = false;
    bool ChannelConfigurable = false;
    bool ChannelWritable = false;
    // Per I/O block description plug-in, in load order: it describes a leading block.
    std::vector<bool> CardIsLeading;
};

struct TActionEnabling {
    std::array<bool, kMainActionCount> Enabled{};
    bool EditConfigChecked = false;
    bool SelectCardEnabled = false;       // both "select block" submenus
    std::vector<bool> CardItemEnabled;    // per block item, same order as CardIsLeading

    bool enabled(TMainAction action) const { return Enabled[size_t(action)]; }
};

TActionEnabling ComputeEnabling(const TActionState& state);
