#pragma once
// What one leading-block plug-in is built from: its model data and, for the TCP/IP
// models, the settings dialog. Each plug-in names its own in a file of its own.
#include <cstdint>

#include "leadblock/os_model.h"

// Runs the TCP/IP settings dialog on the block (0 OK, 1 cancelled, -1 not made).
using TcpIpDialogRun = int32_t (*)(uint8_t* extParams, int interfaces, void* hostWindow);

struct OsPlugin {
    const OsModel& model;
    TcpIpDialogRun runDialog;  // null for the models without TCP/IP settings
};

const OsPlugin& thisOsPlugin();
