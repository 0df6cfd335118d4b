/*
 * Binds this plug-in to osModelKlr27(), without a settings dialog.
 */
#include "leadblock/os_plugin.h"

const OsPlugin& thisOsPlugin()
{
    static const OsPlugin plugin{osModelKlr27(), nullptr};
    return plugin;
}
