#include "app/link/tcptransport.h"

namespace {
// A request that cannot start leaving within this time is a failed connection.
constexpr int kSendWaitMs = 1;
} // namespace

bool TcpTransport::Connect(const std::string& host, uint16_t port)
{
    Socket.close();
    if (Socket.connect(host, port, kConnectTimeoutMs))
        return true;
    Socket.close();
    return false;
}

int TcpTransport::Transact(const uint8_t* tx, int length, uint8_t* rx, size_t rxSize)
{
    if (!Socket.isOpen())
        return -1;
    // An answer that came too late for its own request must not be taken for this one.
    // The end of the connection is left in place for the receive below to see.
    Socket.drain();
    int remaining = length;
    while (remaining > 0) {
        const long sent = Socket.send(tx + (length - remaining), static_cast<size_t>(remaining), kSendWaitMs);
        if (sent < 0)
            return static_cast<int>(sent);
        if (sent == 0)
            break;
        remaining -= static_cast<int>(sent);
    }
    if (remaining > 0 || !Socket.isOpen())
        return -1;
    const long received = Socket.receive(rx, rxSize, ReplyTimeout);
    // The block closing the connection is a missing answer; a later send or receive fails for good.
    if (received == -1)
        return 0;
    return static_cast<int>(received);
}
