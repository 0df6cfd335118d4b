/*
 * Binds this plug-in to osModelKno5(), without a settings dialog.
 */
#include "leadblock/os_plugin.h"

const OsPlugin& thisOsPlugin()
{
    static const OsPlugin plugin{osModelKno5(), nullptr};
    return plugin;
}
