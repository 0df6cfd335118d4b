#include "platform/serial_port.h"

#include "platform/poll_wait.h"

// termios2 (any baud rate through BOTHER) lives in the kernel's own header, which
// clashes with the C library's <termios.h>; this file therefore uses only the ioctls.
#include <asm/termbits.h>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex g_mappingMutex;
std::map<std::string, std::string>& mappings()
{
    static std::map<std::string, std::string> table;
    return table;
}

// "com3" and "COM3" are the same port.
std::string normalizedName(const std::string& portName)
{
    std::string upper = portName;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The number of a "COMn" name, 0 when the name is not of that form.
int comNumber(const std::string& upper)
{
    if (upper.size() < 4 || upper.size() > 6 || upper.compare(0, 3, "COM") != 0)
        return 0;
    int n = 0;
    for (size_t i = 3; i < upper.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(upper[i])))
            return 0;
        n = n * 10 + (upper[i] - '0');
    }
    return n;
}

void setError(std::string* error, const std::string& what, int code)
{
    if (error)
        *error = what + ": " + std::strerror(code);
}

// Serial devices are usually open to one group (dialout): naming it tells the user the way in.
std::string accessHint(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    const group* owner = ::getgrgid(info.st_gid);
    return owner && owner->gr_name ? std::string(" (the device is open to the group ") + owner->gr_name + ")"
                                   : std::string();
}

// A write that cannot make progress for this long counts as failed.
constexpr int kWriteTimeoutMs = 1000;

} // namespace

std::string serialDevicePath(const std::string& portName)
{
    const std::string key = normalizedName(portName);
    {
        std::lock_guard lock(g_mappingMutex);
        auto it = mappings().find(key);
        if (it != mappings().end())
            return it->second;
    }
    if (int n = comNumber(key); n > 0) {
        // The user's own choice for the session: ZELK_COM3=/dev/ttyUSB0 puts COM3 on a USB adapter.
        const std::string variable = "ZELK_COM" + std::to_string(n);
        if (const char* path = std::getenv(variable.c_str()); path && *path)
            return path;
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    return portName;
}

void setSerialDeviceMapping(const std::string& portName, const std::string& devicePath)
{
    std::lock_guard lock(g_mappingMutex);
    if (devicePath.empty())
        mappings().erase(normalizedName(portName));
    else
        mappings()[normalizedName(portName)] = devicePath;
}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& portName, std::string* error)
{
    close();
    const std::string path = serialDevicePath(portName);
    // Non-blocking throughout: every read and write waits in poll() with its own time-out,
    // and opening never waits for a modem's carrier.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        setError(error, path, code);
        if (error && code == EACCES)
            *error += accessHint(path);
        return false;
    }
    // A port belongs to one program at a time, as the user expects of a COM port. The kernel's
    // exclusive mode does not stop a privileged program, so the device is also locked, and
    // the lock is taken first: a port another program holds is left as it is (no settings
    // written, nothing flushed, its exclusive mode kept), only this descriptor is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        setError(error, path, code == EWOULDBLOCK ? EBUSY : code);
        ::close(fd);
        return false;
    }
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        setError(error, path, errno); // not a terminal
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        setError(error, path, errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SerialPort::close()
{
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        // Released here, not at the last close: a child process started meanwhile may still
        // hold a copy of the descriptor until it runs its program.
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

bool SerialPort::configure(int baudRate, int stopBits, std::string* error)
{
    if (fd_ < 0) {
        setError(error, "configure", EBADF);
        return false;
    }
    if (baudRate <= 0 || (stopBits != 1 && stopBits != 2)) {
        setError(error, "configure", EINVAL);
        return false;
    }
    termios2 tio{};
    if (::ioctl(fd_, TCGETS2, &tio) != 0) {
        setError(error, "configure", errno);
        return false;
    }
    // Raw binary bytes: no translation, no echo, no software or hardware flow control.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_ispeed = static_cast<speed_t>(baudRate);
    tio.c_ospeed = static_cast<speed_t>(baudRate);
    // VMIN 1 makes an empty non-blocking read fail with EAGAIN instead of returning 0.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd_, TCSETS2, &tio) != 0) {
        setError(error, "configure", errno);
        return false;
    }
    // DTR and RTS on, as the devices expect; lines that a port lacks are not an error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
    return true;
}

bool SerialPort::purge()
{
    // Input only: write() has waited until our bytes left the port, so on a real line the
    // output queue is empty here; on a pseudo-terminal or a virtual port it would still hold
    // the request the slow peer has not yet read, and flushing it would lose that request.
    return fd_ >= 0 && ::ioctl(fd_, TCFLSH, TCIFLUSH) == 0;
}

long SerialPort::write(const uint8_t* data, size_t size)
{
    if (fd_ < 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return -1;
        int ready = pollFor(fd_, POLLOUT, kWriteTimeoutMs);
        if (ready < 0)
            return -1;
        if (ready == 0)
            break; // the port does not take more; report what went out
    }
    // Wait until the bytes have left the port (tcdrain).
    while (::ioctl(fd_, TCSBRK, 1) != 0) {
        if (errno != EINTR)
            return -1;
    }
    return static_cast<long>(done);
}

int SerialPort::readByte(int timeoutMs)
{
    if (fd_ < 0)
        return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int events = pollFor(fd_, POLLIN, remainingMs(deadline));
        if (events < 0)
            return -2;
        if (events == 0)
            return -1;
        uint8_t byte = 0;
        ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -2;
        if (events & (POLLHUP | POLLERR | POLLNVAL))
            return -2; // the device went away
    }
}

} // namespace platform
