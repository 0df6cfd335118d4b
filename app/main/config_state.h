#pragma once
// The state of the configuration being edited, shared by the main window, its editor and its
// configuration files. The main window holds it as members of its own.
#include <QString>
#include <cstdint>

#include "leadblock/ovkos.h"

// FNewRtuAddr's value (and a configuration file's RtuAddr) that keeps the block's own Modbus
// RTU parameters.
constexpr uint8_t kKeepRtuParams = 0xFF;

struct TConfigState {
    int32_t FMode = 0;          // 0 no configuration open, 1 from a file, 2 the connected line's
    bool FReconnect = false;    // mode 2 was entered from a connection, which is made again on leaving
    int32_t FOSIndex = -1;      // the configuration's leading-block plug-in; -1 none
    bool FIpCapable = false;    // the leading block has TCP/IP settings
    bool FIpSet = false;        // they were accepted in the TCP/IP dialog (or read complete from a file)
    bool FRtuCapable = false;   // the leading block has Modbus RTU parameters
    bool FRtuChanged = false;   // they were accepted in their dialog (or read from a file)
    uint8_t FNewRtuAddr = 1;    // 255: keep the block's parameters
    uint8_t FRS485Baud = 0;     // 1: 1200 baud, 0: 38400 baud
    uint8_t FRS232Baud = 0;
    TMBData FMBData = {};       // the leading block's TCP/IP addresses as the window keeps them
    bool FModified = false;
    QString FFileName;          // the file of mode 1; empty for a new configuration
};
