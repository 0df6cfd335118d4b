/*
 * Binds this plug-in to osModelKlrN6(), without a settings dialog.
 */
#include "leadblock/os_plugin.h"

const OsPlugin& thisOsPlugin()
{
    static const OsPlugin plugin{osModelKlrN6(), nullptr};
    return plugin;
}
