#pragma once
// Runs the TCP/IP settings dialog for ovkOS_SetupExtParams of the TCP/IP models.
#include <cstdint>

// 0 OK (block updated), 1 cancelled, -1 the dialog cannot be made (no application object
// in the host, or its creation failed). hostWindow is the host's QWidget or null.
int32_t runTcpIpDialog(uint8_t* extParams, int interfaces, void* hostWindow);
