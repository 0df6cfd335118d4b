/*
 * Converts between the settings store and the main window's settings structures. Link values are
 * read from and written to the Connection section, and the placement, splitter, grid layouts and
 * highlight time under kKey. Reads replace bad values with defaults, and each write function
 * flushes the store after its last value. PlacementFromSettings and PlacementForSave turn the
 * stored monitor-relative rectangle into screen coordinates and back.
 */
#include "app/main/mainsettings.h"

#include <cstdint>
#include <limits>

#include "platform/settings_store.h"

namespace {

const QString kConnection = QStringLiteral("Connection");
const QString kKey;  // the product key itself

// Index i here matches index i in PlacementField, which is how both loops pair a key with its
// field; i must be 0 to 5.
const char* const kPlacementNames[] = {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight", "WindowMonitor",
                                       "WindowState"};

int* PlacementField(TWindowPlacementValues& values, int i)
{
    int* fields[] = {&values.Left, &values.Top, &values.Width, &values.Height, &values.Monitor, &values.State};
    return fields[i];
}

// Zero-based: TmMb0 to TmMb9, one per element of TmMb.
QString TmMbName(int i)
{
    return QStringLiteral("TmMb%1").arg(i);
}

QString GridLayoutName(int i)
{
    // One-based names: layout 0 is kept as GridLayout1.
    return QStringLiteral("GridLayout%1").arg(i + 1);
}

bool ValidComPort(int port)
{
    return port >= 1 && port <= 255;
}

void ReadLink(const platform::SettingsStore& store, TLinkSettings& link)
{
    // Truncated to eight bits, so a stored 257 becomes address 1.
    link.RtuAddr = uint8_t(store.readInteger(kConnection, QStringLiteral("RtuAddr"), 1));
    const QString ip = store.readString(kConnection, QStringLiteral("IpAddr"), QString::fromLatin1(kDefaultIpAddr));
    // An address longer than 19 characters is dropped as empty rather than cut short.
    link.IpAddr = ip.size() > 19 ? std::string() : ip.toStdString();
    int port = store.readInteger(kConnection, QStringLiteral("ComPort"), 1);
    if (!ValidComPort(port)) port = 1;
    link.ComName = "COM" + std::to_string(port);
    const int baud = store.readInteger(kConnection, QStringLiteral("BaudRate"), 9);
    // Any code outside 1 to 9 reads as 9.
    link.BaudCode = uint8_t(baud >= 1 && baud <= 9 ? baud : 9);
    link.LinkType = store.readInteger(kConnection, QStringLiteral("LinkType"), 300);
    for (int i = 0; i < int(link.TmMb.size()); ++i)
        link.TmMb[size_t(i)] = store.readInteger(kConnection, TmMbName(i), kDefaultTmMb[size_t(i)]);
}

} // namespace

TMainSettings ReadMainSettings(const platform::SettingsStore& store)
{
    TMainSettings settings;
    ReadLink(store, settings.Link);
    for (int i = 0; i < 6; ++i)
        *PlacementField(settings.Layout.Placement, i) = store.readInteger(kKey, QString::fromLatin1(kPlacementNames[i]), -1);
    settings.Layout.SplitterPos = store.readInteger(kKey, QStringLiteral("SplitterPos"), kDefaultSplitterPos);
    for (int i = 0; i < kGridLayoutCount; ++i)
        settings.Layout.GridLayouts[size_t(i)] = store.readString(kKey, GridLayoutName(i));
    settings.Layout.HighlightTime = store.readInteger(kKey, QStringLiteral("HighlightTime"), kDefaultHighlightTime);
    return settings;
}

void WriteLinkSettings(platform::SettingsStore& store, const TLinkSettings& link)
{
    // The port is the number after "COM": "COM12" gives 12, while a short or non-numeric name
    // gives 0, which is kept as port 1.
    int port = 0;
    if (link.ComName.size() > 3) {
        bool ok = false;
        port = QString::fromStdString(link.ComName.substr(3)).toInt(&ok);
        if (!ok) port = 0;
    }
    store.writeInteger(kConnection, QStringLiteral("RtuAddr"), link.RtuAddr);
    store.writeString(kConnection, QStringLiteral("IpAddr"), QString::fromStdString(link.IpAddr));
    store.writeInteger(kConnection, QStringLiteral("ComPort"), ValidComPort(port) ? port : 1);
    store.writeInteger(kConnection, QStringLiteral("BaudRate"), link.BaudCode);
    store.writeInteger(kConnection, QStringLiteral("LinkType"), link.LinkType);
    for (int i = 0; i < int(link.TmMb.size()); ++i)
        store.writeInteger(kConnection, TmMbName(i), link.TmMb[size_t(i)]);
    store.flush();
}

void WriteLayoutSettings(platform::SettingsStore& store, const TLayoutSettings& layout)
{
    // Copied because PlacementField takes a non-const structure.
    TWindowPlacementValues placement = layout.Placement;
    // Kept in this order: the rectangle, the state, then the monitor.
    for (int i : {0, 1, 2, 3, 5, 4})
        store.writeInteger(kKey, QString::fromLatin1(kPlacementNames[i]), *PlacementField(placement, i));
    store.writeInteger(kKey, QStringLiteral("SplitterPos"), layout.SplitterPos);
    for (int i = 0; i < kGridLayoutCount; ++i)
        store.writeString(kKey, GridLayoutName(i), layout.GridLayouts[size_t(i)]);
    store.writeInteger(kKey, QStringLiteral("HighlightTime"), layout.HighlightTime);
    store.flush();
}

TWindowPlacement PlacementFromSettings(const TWindowPlacementValues& values, const std::vector<QRect>& monitors)
{
    TWindowPlacement placement;
    if (values.Width == -1 || values.Height == -1)
        return placement;
    // The values come from the settings file unchecked: a rectangle whose edges, shifted to
    // its monitor, lie beyond the coordinate range cannot be a window and is not applied.
    int64_t left = values.Left, top = values.Top;
    // A monitor index that no longer exists leaves the offsets unshifted.
    if (values.Monitor >= 0 && values.Monitor < int(monitors.size())) {
        left += monitors[size_t(values.Monitor)].left();
        top += monitors[size_t(values.Monitor)].top();
    }
    const auto fits = [](int64_t v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    // Example: Left 2147483000 on a monitor whose left edge is 1920 gives 2147484920, past the int
    // maximum, so nothing is applied.
    if (!fits(left) || !fits(top) || !fits(left + values.Width - 1) || !fits(top + values.Height - 1))
        return placement;
    placement.Apply = true;
    placement.Rect = QRect(int(left), int(top), values.Width, values.Height);
    // A saved minimised state (1) comes back as normal.
    placement.State = values.State == 2 ? 2 : 0;
    return placement;
}

TWindowPlacementValues PlacementForSave(const QRect& normalRect, int state, int monitorIndex, const QRect& monitorRect)
{
    // The rectangle is stored relative to its monitor: a normal rectangle at (2020, 50) on a
    // monitor whose top-left is (1920, 0) is kept as (100, 50), and PlacementFromSettings adds the
    // corner back.
    const QRect rect = normalRect.translated(-monitorRect.topLeft());
    return {rect.left(), rect.top(), rect.width(), rect.height(), monitorIndex, state};
}
