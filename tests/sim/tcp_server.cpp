#include "tests/sim/tcp_server.h"

#include "tests/sim/device_thread.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace zelksim {

namespace {

// Waits for input on fd; false when the server stops or the wait fails.
bool waitReadable(int fd, const std::atomic<bool>& stopping)
{
    while (!stopping.load()) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Reads exactly size bytes; false on end of connection, error or stop.
bool readAll(int fd, uint8_t* buf, size_t size, const std::atomic<bool>& stopping)
{
    size_t have = 0;
    while (have < size) {
        if (!waitReadable(fd, stopping))
            return false;
        const ssize_t n = ::recv(fd, buf + have, size - have, 0);
        if (n <= 0)
            return false;
        have += static_cast<size_t>(n);
    }
    return true;
}

// A late answer counts as sent once the master's end has taken it: nothing of it is left
// unacknowledged (the master may read it at any moment from then on).
void waitAcknowledged(int fd)
{
    constexpr int kMaxWaits = 5000;
    int unacknowledged = 0;
    for (int i = 0; i < kMaxWaits && ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

bool TcpServer::start(const std::string& address, uint16_t port, std::string* error)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        *error = std::strerror(errno);
        return false;
    }
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        *error = "not an IPv4 address: " + address;
        ::close(std::exchange(listenFd_, -1));
        return false;
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0) {
        *error = std::strerror(errno);
        ::close(std::exchange(listenFd_, -1));
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TcpServer::stop()
{
    stopping_.store(true);
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(clientsMutex_);
        threads.swap(clientThreads_);
    }
    for (std::thread& t : threads)
        t.join();
    if (listenFd_ >= 0)
        ::close(std::exchange(listenFd_, -1));
}

void TcpServer::acceptLoop()
{
    while (waitReadable(listenFd_, stopping_)) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        char host[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
        const std::string name = std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ++accepted_;
        std::lock_guard lock(clientsMutex_);
        clientThreads_.emplace_back([this, fd, name] {
            RunAsADevice();
            serve(fd, name);
        });
    }
}

void TcpServer::serve(int fd, const std::string& peer)
{
    Trace& trace = frames_.trace();
    // The length field may announce up to 65535 bytes; a frame too long for Modbus is still
    // read whole and answered, so the stream stays in step.
    std::vector<uint8_t> adu(7 + 0xFFFF);
    const char* why = "by the master";
    while (!stopping_.load()) {
        if (!readAll(fd, adu.data(), 7, stopping_)) {
            if (!stopping_.load())
                ++closed_;
            break;
        }
        const size_t length = static_cast<size_t>((adu[4] << 8) | adu[5]);
        if (length < 2) {
            trace.dropped("no function code", adu.data(), 7);
            why = "a frame without a function code";
            break;
        }
        if (!readAll(fd, adu.data() + 7, length - 1, stopping_))
            break;
        trace.received(adu.data(), 6 + length);
        const Reply reply = frames_.answerTcp(adu.data(), 6 + length);
        if (reply.close) {
            why = "by the block";
            break;
        }
        if (reply.bytes.empty())
            continue;
        if (reply.hold)
            reply.hold();
        // One write per answer: a master that reads once must get it whole.
        if (::send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL) < 0)
            break;
        if (reply.hold)
            waitAcknowledged(fd);
        trace.sent(reply.bytes.data(), reply.bytes.size(), static_cast<bool>(reply.hold));
    }
    if (!stopping_.load())
        trace.closed("connection from " + peer + " " + why);
    ::close(fd);
}

} // namespace zelksim
