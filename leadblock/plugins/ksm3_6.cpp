/*
 * Binds this plug-in to osModelKsm3_6(), with the TCP/IP settings dialog.
 */
#include "leadblock/os_plugin.h"
#include "leadblock/tcpip_dialog.h"

const OsPlugin& thisOsPlugin()
{
    static const OsPlugin plugin{osModelKsm3_6(), runTcpIpDialog};
    return plugin;
}
