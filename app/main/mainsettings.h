#pragma once
// The main window's settings in the program's key: the link settings of the section
// Connection, written when the window closes, and the layout in the key itself, written
// when the window is destroyed. Every value is decimal text or a string.
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class SettingsStore;
}

// Baud rate of each speed code 0 to 9; a code above 9 runs at the speed of code 9.
inline constexpr std::array<int32_t, 10> kSpeedBauds = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
inline constexpr int32_t BaudOfSpeedCode(uint8_t code)
{
    return kSpeedBauds[code > 9 ? 9 : code];
}
inline constexpr std::array<int32_t, 10> kDefaultTmMb = {300, 300, 200, 200, 200, 150, 100, 80, 50, 30};
// The leading block's address before the user has chosen one.
inline constexpr const char* kDefaultIpAddr = "192.168.0.100";
inline constexpr int kDefaultSplitterPos = 241;
inline constexpr int kDefaultHighlightTime = 1000;
inline constexpr int kGridLayoutCount = 3;

struct TLinkSettings {
    std::string ComName = "COM1";  // "COM" and the port number
    uint8_t BaudCode = 9;
    uint8_t RtuAddr = 1;
    std::string IpAddr;            // at most 19 characters
    int32_t LinkType = 300;        // below 200 Modbus RTU, else Modbus TCP
    std::array<int32_t, 10> TmMb = kDefaultTmMb;
};

// Window placement as kept: -1 each when never saved.
struct TWindowPlacementValues {
    int Left = -1;
    int Top = -1;
    int Width = -1;
    int Height = -1;
    int Monitor = -1;
    int State = -1;  // 0 normal, 1 minimised, 2 maximised
};

struct TLayoutSettings {
    TWindowPlacementValues Placement;
    int SplitterPos = kDefaultSplitterPos;
    std::array<QString, kGridLayoutCount> GridLayouts;
    int HighlightTime = kDefaultHighlightTime;
};

struct TMainSettings {
    TLinkSettings Link;
    TLayoutSettings Layout;
};

// Reads the link settings, then the layout; missing values and values that are not numbers
// read as their defaults.
TMainSettings ReadMainSettings(const platform::SettingsStore& store);
// The section Connection. Failures are ignored.
void WriteLinkSettings(platform::SettingsStore& store, const TLinkSettings& link);
// The key itself, in the order the placement, splitter, grid layouts and highlight time are kept.
void WriteLayoutSettings(platform::SettingsStore& store, const TLayoutSettings& layout);

// Where the window goes: nothing unless a size was saved; a saved monitor that still exists
// shifts the rectangle by its top-left corner; a state other than normal or maximised is normal.
struct TWindowPlacement {
    bool Apply = false;
    QRect Rect;
    int State = 0;
};
TWindowPlacement PlacementFromSettings(const TWindowPlacementValues& values, const std::vector<QRect>& monitors);
// The values to keep for a window whose normal rectangle is normalRect on monitor monitorIndex.
TWindowPlacementValues PlacementForSave(const QRect& normalRect, int state, int monitorIndex, const QRect& monitorRect);
