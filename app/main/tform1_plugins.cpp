// The plug-ins: loaded once the window has appeared, checked, turned into the block
// menus, and unloaded at shutdown.
#include "app/main/tform1.h"

#include "app/main/maintexts.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QMenu>

void TForm1::WMLoadLibs()
{
    SetBusyCursor(true);
    FHost.LoadLibs(pluginDirectory_.toStdString());
    SetBusyCursor(false);
    if (!FHost.StartupComplete()) {
        UnloadPlugins();
        FLog->WriteLogText(MainTexts::NoPlugins + QStringLiteral("\r\n\r\n"));
        FLog->CloseLog();
        platform::messageBox(this, QApplication::applicationName(), MainTexts::NoPlugins + MainTexts::NoPluginsAdvice,
                             platform::MsgIcon::Error);
        RequestTerminate();
        return;
    }
    BuildBlockMenus();
    ScheduleActionUpdate();
    OpenCommandLineFile();
}

void TForm1::BuildBlockMenus()
{
    // An item's position in its menu is its plug-in's library index.
    for (const TBlockMenuItem& item : FHost.BlockMenuItems()) {
        for (QMenu* menu : {SelectCardMain, SelectCardPopup}) {
            QAction* action = menu->addAction(item.Caption);
            action->setStatusTip(item.Hint);
            action->setToolTip(item.Hint);
            action->setVisible(item.Visible);
        }
    }
}

int32_t TForm1::FindOSLib(bool withIp)
{
    const TOSLibMatch match = FHost.FindOSLib(LineSlots[0], withIp);
    FIpCapable = match.IpCapable;
    FRtuCapable = match.RtuCapable;
    if (match.RtuCapable && FLink->SessionUp() && !FLink->ModeSwitch()) {
        // The parameters to write start from those the running link uses.
        FRtuChanged = false;
        const TRtuParamsToWrite p = RtuParamsFromLink(FLinkType, FRtuAddr, FBaudCode);
        FNewRtuAddr = p.NewRtuAddr;
        FRS485Baud = p.RS485Baud;
        FRS232Baud = p.RS232Baud;
    }
    return match.Index;
}

std::vector<bool> TForm1::CardIsLeading() const
{
    std::vector<bool> leading;
    for (int32_t i = 0; i < FHost.FCardLibCount; ++i)
        leading.push_back(FHost.FCardParams[i]->Role == kRoleLeading);
    return leading;
}

void TForm1::UnloadPlugins()
{
    FHost.UnloadLibs();
}
