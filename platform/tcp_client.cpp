#include "platform/tcp_client.h"

#include "platform/poll_wait.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

bool fail(std::string* error, int* errorCode, int code, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(code);
    if (errorCode)
        *errorCode = code;
    return false;
}

// Only addresses are taken: the leading block is always named by its IPv4 address, and a name
// lookup could block far beyond the connect time-out on a machine without a name server.
bool resolve(const std::string& host, uint16_t port, sockaddr_in& address, std::string* error, int* errorCode)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_aton(host.c_str(), &address.sin_addr) != 0)
        return true;
    if (error)
        *error = host + ": " + std::strerror(EINVAL);
    if (errorCode)
        *errorCode = EINVAL;
    return false;
}

// Waits for a connect under way as pollFor does, in short slices while a stop flag is given:
// -ECANCELED once it is set.
int waitConnected(int fd, int timeoutMs, const std::atomic<bool>* stop)
{
    if (stop == nullptr)
        return pollFor(fd, POLLOUT, timeoutMs);
    constexpr int kSliceMs = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (*stop)
            return -ECANCELED;
        const int left = remainingMs(deadline);
        const int events = pollFor(fd, POLLOUT, std::min(left, kSliceMs));
        if (events != 0 || left <= kSliceMs)
            return events;
    }
}

} // namespace

TcpClient::~TcpClient() { close(); }

bool TcpClient::connect(const std::string& host, uint16_t port, int timeoutMs, std::string* error, int* errorCode,
                        const std::atomic<bool>* stop)
{
    close();
    sockaddr_in address{};
    if (!resolve(host, port, address, error, errorCode))
        return false;
    const std::string peer = host + ":" + std::to_string(port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return fail(error, errorCode, errno, "socket");
    // Connect without blocking so that an unreachable device costs the caller's
    // time-out, not the system's two minutes.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int code = errno;
        if (code != EINPROGRESS) {
            ::close(fd);
            return fail(error, errorCode, code, peer);
        }
        int events = waitConnected(fd, timeoutMs, stop);
        if (events <= 0) {
            ::close(fd);
            return fail(error, errorCode, events == 0 ? ETIMEDOUT : -events, peer);
        }
        socklen_t size = sizeof code;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0)
            code = errno;
        if (code != 0) {
            ::close(fd);
            return fail(error, errorCode, code, peer);
        }
    }
    // Requests are small and answered one at a time: send each at once.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Back to blocking for whoever uses the handle; our own calls poll first and pass MSG_DONTWAIT.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    return true;
}

void TcpClient::close()
{
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_WR);
        ::close(fd_);
        fd_ = -1;
    }
}

long TcpClient::send(const uint8_t* data, size_t size, int timeoutMs)
{
    if (fd_ < 0)
        return -EBADF;
    int events = pollFor(fd_, POLLOUT, timeoutMs);
    if (events < 0)
        return events;
    if (events == 0)
        return 0;
    for (;;) {
        ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
    }
}

long TcpClient::receive(uint8_t* buffer, size_t size, int timeoutMs)
{
    if (fd_ < 0)
        return -EBADF - 1;
    if (size == 0)
        return 0; // an empty receive would read as the peer closing
    int events = pollFor(fd_, POLLIN, timeoutMs);
    if (events < 0)
        return events - 1;
    if (events == 0)
        return 0;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n == 0)
            return -1;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno - 1;
    }
}

size_t TcpClient::drain(std::chrono::steady_clock::time_point until)
{
    if (fd_ < 0)
        return 0;
    size_t dropped = 0;
    uint8_t buffer[512];
    while (std::chrono::steady_clock::now() < until) {
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return dropped; // nothing more queued, the peer closed, or an error the next receive reports
    }
    return dropped;
}

} // namespace platform
