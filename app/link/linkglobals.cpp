/*
 * Defines the link globals: at start no link is open and no worker exists.
 */
#include "app/link/linkglobals.h"

platform::SerialPort ComHandle;
bool ComLinkOpen = false;
bool TcpLinkOpen = false;
Tthread_com* ComThread = nullptr;
Tthread_tcp* TcpThread = nullptr;
