#pragma once
// Serial port over termios: 8 data bits, no parity, one or two stop bits.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Port names as the user knows them ("COM1") are mapped to device paths.
// COMn maps to the device set by setSerialDeviceMapping, else to the one the environment
// variable ZELK_COMn names (ZELK_COM1=/dev/ttyUSB0), else to /dev/ttyS{n-1}; a name that is
// already a path (/dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal) is used as it stands.
std::string serialDevicePath(const std::string& portName);
// Points one port name at another device (tests use a pseudo-terminal); an empty path removes it.
void setSerialDeviceMapping(const std::string& portName, const std::string& devicePath);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // False with the system's reason in *error (for example "Permission denied"); a port that
    // another program, or another SerialPort, holds is "Device or resource busy".
    bool open(const std::string& portName, std::string* error = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Any rate from 110 to 38400 baud, 14400 included; stopBits 1 or 2.
    bool configure(int baudRate, int stopBits, std::string* error = nullptr);
    // Drops what has arrived and not been read; what was written still reaches the peer.
    bool purge();
    // Writes everything and waits until it has left the port; returns bytes written, -1 on error.
    long write(const uint8_t* data, size_t size);
    // One byte within timeoutMs: 0..255, -1 on time-out, -2 on error.
    int readByte(int timeoutMs);

    int handle() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace platform
