// Built into the TCP/IP plug-ins themselves: the dialog's one instance is exported.
#include "leadblock/tcpip_dialog.h"

#include <QApplication>

#include "leadblock/tcpipproperties.h"

extern "C" {
__attribute__((visibility("default"))) TPropertiesTcpIp* PropertiesTcpIp = nullptr;
}

int32_t runTcpIpDialog(uint8_t* extParams, int interfaces, void* hostWindow)
{
    // The plug-in runs inside the host's application object and never makes its own.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return -1;
    auto* host = static_cast<QWidget*>(hostWindow);
    TPropertiesTcpIp* dialog = nullptr;
    try {
        dialog = new TPropertiesTcpIp(host);
    } catch (...) {
        return -1;
    }
    PropertiesTcpIp = dialog;
    int32_t result = 1;
    try {
        result = dialog->Execute(extParams, interfaces == 2, host);
    } catch (...) {
        result = -1;
    }
    PropertiesTcpIp = nullptr;
    delete dialog;
    return result;
}
