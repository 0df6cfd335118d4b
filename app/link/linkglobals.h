#pragma once
// The objects of the running link, kept by the main window; at most one worker exists.
#include "platform/serial_port.h"

class Tthread_com;
class Tthread_tcp;

// The serial port of a Modbus RTU link, opened and closed by the main window.
extern platform::SerialPort ComHandle;
extern bool ComLinkOpen;
extern bool TcpLinkOpen;
extern Tthread_com* ComThread;
extern Tthread_tcp* TcpThread;
