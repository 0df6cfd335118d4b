#include "tests/sim/loader/loader_servers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelksim {

namespace {

constexpr size_t kMbap = 7;
constexpr uint8_t kLoaderUnit = 0xFF;

// Reads exactly n bytes; false when the peer closed, failed or the server stops.
bool readAll(int fd, uint8_t* out, size_t n, const std::atomic<bool>& stopping)
{
    size_t have = 0;
    while (have < n) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (stopping.load())
            return false;
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        const ssize_t got = ::recv(fd, out + have, n - have, 0);
        if (got <= 0)
            return false;
        have += size_t(got);
    }
    return true;
}

} // namespace

bool LoaderTcpServer::start(const std::string& address, uint16_t port, std::string* error)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (listenFd_ < 0 || ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1
        || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0) {
        *error = std::strerror(errno);
        stop();
        return false;
    }
    socklen_t length = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void LoaderTcpServer::stop()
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

void LoaderTcpServer::acceptLoop()
{
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        std::lock_guard lock(clientsMutex_);
        clientThreads_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoaderTcpServer::serve(int fd)
{
    uint8_t header[kMbap];
    std::vector<uint8_t> pdu;
    for (;;) {
        if (!readAll(fd, header, kMbap, stopping_)) {
            if (!stopping_.load())
                ++closed_;
            break;
        }
        const size_t length = size_t(header[4]) << 8 | header[5];
        if (length < 1)
            break;
        pdu.resize(length - 1);
        if (!readAll(fd, pdu.data(), pdu.size(), stopping_))
            break;
        // The loader answers unit 0xFF of the Modbus protocol only.
        if (header[2] != 0 || header[3] != 0 || header[6] != kLoaderUnit)
            continue;
        const Loader::Answer answer = loader_.handle(pdu.data(), pdu.size(), Loader::Framing::Tcp);
        if (answer.close)
            break;
        if (answer.pdu.empty())
            continue;
        std::vector<uint8_t> frame(header, header + kMbap);
        const size_t replyLength = answer.pdu.size() + 1;
        frame[4] = uint8_t(replyLength >> 8);
        frame[5] = uint8_t(replyLength);
        frame.insert(frame.end(), answer.pdu.begin(), answer.pdu.end());
        // One send per answer: the master takes a reply from one receive.
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
            break;
    }
    ::close(fd);
}

} // namespace zelksim
