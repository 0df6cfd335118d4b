// The window's settings: read when it is made, the link settings written when it closes,
// the layout written when it is destroyed.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/main/mainsettings.h"
#include "common/ex_controls.h"
#include "platform/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>

namespace {

// The geometry of each screen, used to check a saved window placement against the current screens.
std::vector<QRect> MonitorRects()
{
    std::vector<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) rects.push_back(screen->geometry());
    return rects;
}

// Copies at most N-1 bytes and always ends with a NUL. For example, a 20-character name into a
// 16-byte array keeps 15 characters.
template <size_t N>
void CopyText(char (&target)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

} // namespace

// The link settings and layout come from the current user's scope, and the support URL from the
// machine scope. Widgets and menus must already exist, because the splitter, grids and SupportItem
// are set here.
void TForm1::ReadSettings()
{
    const platform::SettingsStore user(platform::SettingsScope::CurrentUser);
    const TMainSettings settings = ReadMainSettings(user);
    const TLinkSettings& link = settings.Link;
    FRtuAddr = link.RtuAddr;
    CopyText(FIpAddr, link.IpAddr);
    CopyText(FComName, link.ComName);
    FBaudCode = link.BaudCode;
    FLinkType = link.LinkType;
    FTmMb = link.TmMb;
    // The second pane gets the rest of the width, clamped at 0 when the saved position exceeds the
    // window width.
    Splitter1->setSizes({settings.Layout.SplitterPos, std::max(0, width() - settings.Layout.SplitterPos)});
    const std::array<TGridView*, kGridLayoutCount> grids = {CardGrid0, ChanGrid0, ChanGrid1};
    // The grid order must match SaveLayout, since layouts are stored by index.
    for (size_t i = 0; i < grids.size(); ++i) grids[i]->Columns()->SetLayout(settings.Layout.GridLayouts[i]);
    FHighlightTime = settings.Layout.HighlightTime;

    const platform::SettingsStore machine(platform::SettingsScope::LocalMachine);
    FSupportUrl = machine.readString(QString(), QStringLiteral("SupportUrl"));
    SupportItem->setEnabled(!FSupportUrl.isEmpty());

    const TWindowPlacement placement = PlacementFromSettings(settings.Layout.Placement, MonitorRects());
    // A placement that PlacementFromSettings rejects leaves the window's default geometry. State 2
    // is the same code that SaveLayout writes for maximised.
    if (placement.Apply) {
        setGeometry(placement.Rect);
        if (placement.State == 2) setWindowState(Qt::WindowMaximized);
    }
}

// The char arrays are read up to their first NUL when assigned to the strings.
void TForm1::WriteConnectionSettings()
{
    TLinkSettings link;
    link.ComName = FComName;
    link.BaudCode = FBaudCode;
    link.RtuAddr = FRtuAddr;
    link.IpAddr = FIpAddr;
    link.LinkType = FLinkType;
    link.TmMb = FTmMb;
    platform::SettingsStore user(platform::SettingsScope::CurrentUser);
    WriteLinkSettings(user, link);
}

void TForm1::SaveLayout()
{
    TLayoutSettings layout;
    // State 1 means minimised, 2 maximised and 0 otherwise; minimised wins if both flags are set.
    const int state = windowState() & Qt::WindowMinimized ? 1 : windowState() & Qt::WindowMaximized ? 2 : 0;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* current = screen();
    // indexOf gives -1 when the window's screen is not in the list, and a null screen saves an
    // empty rectangle.
    const int monitor = int(screens.indexOf(current));
    // normalGeometry keeps the restored size and position, so a maximised window reopens with its
    // normal size.
    layout.Placement = PlacementForSave(normalGeometry(), state, monitor, current ? current->geometry() : QRect());
    layout.SplitterPos = Panel1->width();
    const std::array<TGridView*, kGridLayoutCount> grids = {CardGrid0, ChanGrid0, ChanGrid1};
    for (size_t i = 0; i < grids.size(); ++i) layout.GridLayouts[i] = grids[i]->Columns()->GetLayout();
    layout.HighlightTime = FHighlightTime;
    platform::SettingsStore user(platform::SettingsScope::CurrentUser);
    WriteLayoutSettings(user, layout);
}
