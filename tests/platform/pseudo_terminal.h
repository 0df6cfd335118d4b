#pragma once
// A pseudo-terminal pair standing in for a device at the other end of a serial line.
#include <cstdint>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return master_ >= 0; }
    // The device path the serial port opens.
    const std::string& portPath() const { return portPath_; }

    // The device's side.
    void send(const std::vector<uint8_t>& bytes);
    // Whatever arrives within timeoutMs, up to count bytes.
    std::vector<uint8_t> receive(size_t count, int timeoutMs);
    // The device goes away.
    void hangUp();

private:
    int master_ = -1;
    std::string portPath_;
};

// The output speed the port's line settings hold (read back through termios2).
long serialOutputSpeed(int fd);
