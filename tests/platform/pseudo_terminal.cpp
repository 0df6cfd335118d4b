/*
 * Opens a pseudo-terminal master in raw mode and keeps the slave's path, which the serial port
 * under test opens; send and receive act as the device's side. A failed set-up leaves master_ at
 * -1, so isOpen reports false.
 */
#include "pseudo_terminal.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || !::ptsname(fd)) {
        ::close(fd);
        return;
    }
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    master_ = fd;
    portPath_ = ::ptsname(fd);
}

PseudoTerminal::~PseudoTerminal() { hangUp(); }

void PseudoTerminal::send(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part; the loop sends the rest and gives up silently on error.
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> PseudoTerminal::receive(size_t count, int timeoutMs)
{
    std::vector<uint8_t> bytes;
    // One deadline for the whole call, so repeated polls never add up past timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{master_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        uint8_t buffer[256];
        // Reads no more than still asked, so surplus bytes stay queued for the next call.
        size_t want = std::min(sizeof buffer, count - bytes.size());
        ssize_t n = ::read(master_, buffer, want);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void PseudoTerminal::hangUp()
{
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}
