#include "platform/tcp_client.h"
#include "tests/test_time_limit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Blocks until the socket reports one of events, or an error or hang-up, which are
// reported whatever is asked.
void waitForEvent(int fd, short events)
{
    pollfd p{fd, events, 0};
    ASSERT_EQ(::poll(&p, 1, -1), 1);
}

// A listening socket on a free loopback port.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, backlog) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    int accept()
    {
        peer_ = ::accept(fd_, nullptr, nullptr);
        return peer_;
    }
    void closePeer()
    {
        ::close(peer_);
        peer_ = -1;
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    uint16_t port_ = 0;
};

// A loopback port on which nobody listens.
uint16_t closedPort()
{
    Listener listener;
    return listener.port(); // closed again when listener goes
}

} // namespace

TEST(TcpClient, ExchangesWithAServer)
{
    Listener server;
    ASSERT_NE(server.port(), 0);
    TcpClient client;
    std::string error;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 1000, &error)) << error;
    int peer = server.accept();
    ASSERT_GE(peer, 0);

    const std::vector<uint8_t> request = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x08, 0xA4, 0x00, 0x55};
    ASSERT_EQ(client.send(request.data(), request.size(), 500), static_cast<long>(request.size()));
    std::vector<uint8_t> got(64);
    ASSERT_EQ(::recv(peer, got.data(), got.size(), 0), static_cast<ssize_t>(request.size()));
    got.resize(request.size());
    EXPECT_EQ(got, request);

    const uint8_t answer[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x02};
    ASSERT_EQ(::send(peer, answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
    uint8_t buffer[500];
    EXPECT_EQ(client.receive(buffer, sizeof buffer, 1000), static_cast<long>(sizeof answer));
    EXPECT_EQ(buffer[7], 0x83);

    // A late answer of an earlier request is dropped before the next one.
    ASSERT_EQ(::send(peer, answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
    waitForEvent(client.handle(), POLLIN);
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    EXPECT_EQ(client.drain(later), sizeof answer);
    EXPECT_EQ(client.drain(later), 0u);
    EXPECT_EQ(client.receive(buffer, sizeof buffer, 0), 0);

    client.close();
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 0) << "the server sees the end of the connection";
}

TEST(TcpClient, ReceiveTimesOutOnASilentServer)
{
    Listener server;
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 1000));
    ASSERT_GE(server.accept(), 0);
    uint8_t buffer[16];
    // A slow machine can only make the wait longer, so only its lower bound is checked.
    for (int timeoutMs : {0, 150}) {
        auto start = Clock::now();
        EXPECT_EQ(client.receive(buffer, sizeof buffer, timeoutMs), 0);
        EXPECT_GE(msSince(start), timeoutMs);
    }
    // The server going away reads as "closed", not as a time-out.
    server.closePeer();
    EXPECT_EQ(client.receive(buffer, sizeof buffer, kBeyondTheTestTimeLimitMs), -1);
}

TEST(TcpClient, SendingToAClosedPeerFailsWithoutASignal)
{
    Listener server;
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 1000));
    ASSERT_GE(server.accept(), 0);
    server.closePeer();
    // The closed peer answers the first byte with a reset. The writes after it fail, and a write
    // failing with EPIPE would raise SIGPIPE and end the program without MSG_NOSIGNAL; the first
    // may report the reset itself instead, the next one never does.
    const uint8_t byte = 1;
    ASSERT_EQ(client.send(&byte, 1, kBeyondTheTestTimeLimitMs), 1);
    waitForEvent(client.handle(), 0);
    const long first = client.send(&byte, 1, kBeyondTheTestTimeLimitMs);
    EXPECT_TRUE(first == -EPIPE || first == -ECONNRESET) << first;
    EXPECT_EQ(client.send(&byte, 1, kBeyondTheTestTimeLimitMs), -EPIPE);
}

TEST(TcpClient, RefusedPortFailsWithoutWaitingOutTheTimeout)
{
    TcpClient client;
    std::string error;
    int code = 0;
    const uint16_t port = closedPort();
    EXPECT_FALSE(client.connect("127.0.0.1", port, kBeyondTheTestTimeLimitMs, &error, &code));
    EXPECT_EQ(code, ECONNREFUSED);
    EXPECT_EQ(error, "127.0.0.1:" + std::to_string(port) + ": Connection refused");
    EXPECT_FALSE(client.isOpen());
    uint8_t buffer[4];
    EXPECT_LT(client.send(buffer, sizeof buffer, 10), 0);
    EXPECT_LT(client.receive(buffer, sizeof buffer, 10), -1);
}

// Only the lower bound of the wait is checked, as a slow machine can only make it longer.
TEST(TcpClient, ConnectTimesOutOnAServerThatDoesNotAnswer)
{
    // A listener that never accepts stops answering connection requests once its queue is full.
    Listener server(0);
    std::vector<TcpClient> queued(8);
    int code = 0;
    size_t attempt = 0;
    Clock::time_point start;
    for (; attempt < queued.size(); ++attempt) {
        start = Clock::now();
        if (!queued[attempt].connect("127.0.0.1", server.port(), 200, nullptr, &code))
            break;
    }
    ASSERT_LT(attempt, queued.size()) << "the listener's queue never filled";
    EXPECT_EQ(code, ETIMEDOUT);
    EXPECT_GE(msSince(start), 200);
}

TEST(TcpClient, TextThatIsNoAddressIsRefusedWithoutALookup)
{
    for (const char* text : {"no-such-host.invalid", "", "192.168.1.300", "1.2.3.4.5"}) {
        TcpClient client;
        std::string error;
        int code = 0;
        EXPECT_FALSE(client.connect(text, 502, 500, &error, &code)) << text;
        EXPECT_EQ(code, EINVAL) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
