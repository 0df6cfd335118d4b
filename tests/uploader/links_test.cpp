// The two programming links: framing, and the links against a local listener and a
// pseudo-terminal standing in for the leading block.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "platform/serial_port.h"
#include "tests/uploader/scripted_transport.h"
#include "uploader/modbus_frames.h"
#include "uploader/rtu_link.h"
#include "uploader/tcp_link.h"
#include "uploader/upload_errors.h"

namespace uploader::test {
namespace {

// The expected frame is the address byte, the five-byte PDU, then the two CRC bytes with the low
// one first.
TEST(Frames, RtuFrameCarriesAddressAndCrcLowByteFirst)
{
    EXPECT_EQ(hex(rtuFrame(0x01, {0x03, 0x00, 0x00, 0x00, 0x0A})), "01 03 00 00 00 0A C5 CD ");
}

TEST(Frames, RtuReplyVerdicts)
{
    // For each frame: whether its CRC checks and which PDU comes out. The received count must
    // always equal the frame's full length.
    struct Case { Bytes frame; bool crcGood; Bytes pdu; };
    const Bytes good = rtuFrame(0x01, {0x0D, 0x33});
    Bytes bad = good;
    // Flipping the lowest bit of the last CRC byte spoils the check but leaves the PDU bytes
    // alone, so the PDU is still handed back with crcGood false.
    bad.back() ^= 1;
    // Together these cases show a CRC verdict from four bytes on and a PDU only from five bytes
    // on. A three-byte or empty frame gets neither.
    const Case cases[] = {
        {good, true, {0x0D, 0x33}},
        {bad, false, {0x0D, 0x33}},
        {rtuFrame(0x01, {0x0D}), true, {}},      // four bytes: good CRC, no PDU
        {{0x01, 0x0D, 0x33}, false, {}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        // The reply is parsed from a raw pointer and length, as a link hands over its receive
        // buffer.
        const BlockReply reply = rtuReply(c.frame.data(), c.frame.size());
        EXPECT_EQ(reply.crcGood, c.crcGood) << hex(c.frame);
        EXPECT_EQ(hex(reply.pdu), hex(c.pdu)) << hex(c.frame);
        EXPECT_EQ(reply.received, c.frame.size());
    }
}

TEST(Frames, TcpHeaderChecks)
{
    // The transaction 0x0102 goes out low byte first (02 01), the protocol is 00 00, and the
    // length 00 03 counts the unit byte plus the two PDU bytes. Then come the unit FF and the PDU.
    EXPECT_EQ(hex(tcpFrame(0x0102, {0x0D, 0x30})), "02 01 00 00 00 03 FF 0D 30 ");
    // tcpReply checks the transaction against the expected one, the unit against FF, and the
    // length against the bytes that follow. A seven-byte header with no PDU fails.
    struct Case { Bytes frame; bool ok; };
    const Case cases[] = {
        {{0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0xFF, 0x0D, 0x30}, true},
        {{0x02, 0x01, 0x55, 0x55, 0x00, 0x03, 0xFF, 0x0D, 0x30}, true},  // protocol not looked at
        {{0x01, 0x02, 0x00, 0x00, 0x00, 0x03, 0xFF, 0x0D, 0x30}, false}, // transaction
        {{0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x0D, 0x30}, false}, // unit
        {{0x02, 0x01, 0x00, 0x00, 0x00, 0x04, 0xFF, 0x0D, 0x30}, false}, // length
        {{0x02, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF}, false},             // header only
    };
    for (const Case& c : cases) {
        BlockReply reply;
        EXPECT_EQ(tcpReply(c.frame.data(), c.frame.size(), 0x0102, reply), c.ok) << hex(c.frame);
    }
}

TEST(UploadErrorText, TextsAndCodeSuffixes)
{
    // Known codes get fixed texts with the code appended, an unknown code gets the generic text,
    // and kSystemErrorBase plus an errno gets the system's own message for that errno.
    EXPECT_EQ(UploadErrorText(21), "Ошибка протокола обмена с ведущм блоком(код 21).");
    EXPECT_EQ(UploadErrorText(101), "Ошибка протокола обмена с ведущим блоком(код 101).");
    EXPECT_EQ(UploadErrorText(24), "Нет овета от ведущего блока(код 24).");
    EXPECT_EQ(UploadErrorText(5001), "Тип ведущего блока не соответствует заданному (код 5001).");
    EXPECT_EQ(UploadErrorText(125), "Неизвестная ошибка (код 125).");
    EXPECT_EQ(UploadErrorText(kSystemErrorBase + ECONNREFUSED),
              std::string("Ошибка связи с ведущим блоком: ") + std::strerror(ECONNREFUSED) + ".");
}

// ---- TCP -------------------------------------------------------------------------------

// A listener on a free port of the loopback interface.
class Listener {
public:
    // Binding port 0 on loopback lets the system pick a free port; getsockname then reads back
    // which one.
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t length = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    // Closing is idempotent: fd_ becomes -1, so the destructor does not close it a second time.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    uint16_t port() const { return port_; }
    // The next connection within timeoutMs, or -1.
    int accept(int timeoutMs = 3000)
    {
        // Polling first keeps a test from blocking forever when the link never connects. Both a
        // time-out and a poll error give -1.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1 ? ::accept(fd_, nullptr, nullptr) : -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Only the address is set here; the port comes from the TcpLink constructor.
TUploadParams tcpParams()
{
    TUploadParams params;
    std::strcpy(params.DeviceIp, "127.0.0.1");
    return params;
}

// One recv of up to 1024 bytes after at most 3 s of waiting. A request is expected in a single
// piece, and time-out, error or a closed peer all give an empty result.
Bytes readFrame(int fd)
{
    Bytes buffer(1024);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1)
        return {};
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    buffer.resize(n > 0 ? size_t(n) : 0);
    return buffer;
}

// MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that would
// end the whole test process.
void sendBytes(int fd, const Bytes& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

// The same link is closed and reopened: run 0 must use transaction 0 and run 1 transaction 1, so
// the counter is not reset by close or open.
TEST(TcpLink, ExchangeAndTransactionsRunOnAcrossRuns)
{
    Listener listener;
    std::atomic<bool> abort{false};
    TcpLink link(listener.port());
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(link.open(tcpParams(), abort), 0);
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        // The fake device checks the framed request and answers with the function bytes plus three
        // data bytes under the same transaction.
        std::thread device([&] {
            const Bytes request = readFrame(peer);
            EXPECT_EQ(hex(request), hex(tcpFrame(uint16_t(run), {0x0D, 0x30})));
            sendBytes(peer, tcpFrame(uint16_t(run), {0x0D, 0x30, 1, 2, 3}));
        });
        BlockReply reply;
        EXPECT_EQ(link.exchange({0x0D, 0x30}, reply), 0);
        device.join();
        // The reply's PDU is what follows the seven-byte header.
        EXPECT_EQ(hex(reply.pdu), "0D 30 01 02 03 ");
        link.close();
        ::close(peer);
    }
}

// The device sends only the first 5 bytes, then holds the rest until the exchange has returned.
// The split is therefore certain, and the link's single read of a short header yields 101.
TEST(TcpLink, ReplySplitOverTwoReceivesFails)
{
    Listener listener;
    std::atomic<bool> abort{false};
    TcpLink link(listener.port());
    ASSERT_EQ(link.open(tcpParams(), abort), 0);
    const int peer = listener.accept();
    // The rest of the reply comes once the link has taken what came first.
    std::promise<void> exchanged;
    std::thread device([&] {
        readFrame(peer);
        const Bytes frame = tcpFrame(0, {0x0D, 0x30, 1, 2, 3});
        sendBytes(peer, Bytes(frame.begin(), frame.begin() + 5));
        exchanged.get_future().wait();
        sendBytes(peer, Bytes(frame.begin() + 5, frame.end()));
    });
    BlockReply reply;
    EXPECT_EQ(link.exchange({0x0D, 0x30}, reply), 101);
    exchanged.set_value();
    device.join();
    ::close(peer);
}

// The listener is destroyed at the end of the block, so nothing listens on its port and the
// connect is refused.
TEST(TcpLink, RefusedConnectionIsASystemError)
{
    uint16_t port;
    {
        Listener closed;
        port = closed.port();
    }
    std::atomic<bool> abort{false};
    TcpLink link(port);
    EXPECT_EQ(link.open(tcpParams(), abort), kSystemErrorBase + ECONNREFUSED);
    BlockReply reply;
    // After a failed open, an exchange has no connection and gives 126 instead of touching the
    // socket.
    EXPECT_EQ(link.exchange({0x0D, 0x30}, reply), 126);
}

TEST(TcpLink, WaitWithReconnect)
{
    Listener listener;
    std::atomic<bool> abort{false};
    TcpLink link(listener.port());
    ASSERT_EQ(link.open(tcpParams(), abort), 0);
    const int first = listener.accept();
    // A wait with reconnect drops the current connection and opens a new one, so the listener sees
    // a second accept.
    EXPECT_EQ(link.wait(10, true), 0);
    const int second = listener.accept();
    EXPECT_GE(second, 0);
    // The first connection was dropped for the wait.
    char byte;
    // recv returning 0 means the link closed its side of the first connection.
    EXPECT_EQ(::recv(first, &byte, 1, 0), 0);
    ::close(first);
    ::close(second);

    listener.close();
    // With the listener gone the reconnect cannot succeed, and wait reports 127.
    EXPECT_EQ(link.wait(0, true), 127);
}

// ---- RTU -------------------------------------------------------------------------------

class Pty {
public:
    // Opens a pseudo-terminal master in raw mode, so no line discipline alters the bytes. It maps
    // COM77 to the slave's path, so an RtuLink opening port 77 talks to this object.
    Pty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        termios raw{};
        ::tcgetattr(master_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master_, TCSANOW, &raw);
        platform::setSerialDeviceMapping("COM77", ::ptsname(master_));
    }
    ~Pty()
    {
        platform::setSerialDeviceMapping("COM77", "");
        ::close(master_);
    }
    // Collects up to count bytes, waiting at most 2 s for each chunk. It returns fewer bytes on
    // silence or a read error.
    Bytes receive(size_t count)
    {
        Bytes bytes;
        while (bytes.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1)
                break;
            uint8_t buffer[256];
            // Reading no more than is still wanted leaves any surplus in the terminal for a later
            // call.
            const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    void send(const Bytes& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

private:
    int master_ = -1;
};

// Port 77 matches the COM77 mapping that Pty installs.
TUploadParams rtuParams()
{
    TUploadParams params;
    params.ComPort = 77;
    params.Address = 0x105; // only the low byte goes on the wire
    return params;
}

TEST(RtuLink, ExchangeFramesTheRequestAndReadsTheReply)
{
    Pty pty;
    std::atomic<bool> abort{false};
    RtuLink link;
    ASSERT_EQ(link.open(rtuParams(), abort), 0);
    std::thread device([&] {
        // The four-byte PDU becomes a seven-byte frame: address 0x05 (the low byte of 0x105), the
        // PDU, and two CRC bytes.
        EXPECT_EQ(hex(pty.receive(7)), hex(rtuFrame(0x05, {0x0D, 0x33, 0x00, 0x01})));
        // A four-byte answer: as in the frame tests, its CRC checks but it carries no PDU.
        pty.send(rtuFrame(0x05, {0x0D}));
    });
    BlockReply reply;
    EXPECT_EQ(link.exchange({0x0D, 0x33, 0x00, 0x01}, reply), 0);
    device.join();
    EXPECT_EQ(reply.received, 4u);
    EXPECT_TRUE(reply.crcGood);
    EXPECT_TRUE(reply.pdu.empty());
    link.close();
}

// Only the lower bound of the wait is checked: a slow machine can only make it longer.
TEST(RtuLink, SilenceGivesNoReplyNotBeforeTheTotalTimeout)
{
    Pty pty;
    std::atomic<bool> abort{false};
    RtuLink link;
    ASSERT_EQ(link.open(rtuParams(), abort), 0);
    const auto start = std::chrono::steady_clock::now();
    BlockReply reply;
    // Silence is not a link error: exchange still returns 0, and the lack of an answer shows only
    // as received 0.
    EXPECT_EQ(link.exchange({0x0E, 0x01}, reply), 0); // 5 bytes: 550 ms in all
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.received, 0u);
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));
}

TEST(RtuLink, PortThatCannotBeOpened)
{
    // Mapping COM78 to a path that does not exist makes the open fail with 40.
    platform::setSerialDeviceMapping("COM78", "/nonexistent/tty");
    std::atomic<bool> abort{false};
    RtuLink link;
    TUploadParams params = rtuParams();
    params.ComPort = 78;
    EXPECT_EQ(link.open(params, abort), 40);
    platform::setSerialDeviceMapping("COM78", "");
}

} // namespace
} // namespace uploader::test
