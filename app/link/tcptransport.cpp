#include "app/link/tcptransport.h"

#include "app/link/mbap.h"
#include "platform/poll_wait.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// A request that cannot start leaving within this time is a failed connection.
constexpr int kSendWaitMs = 1;

// Drops the first count of the held bytes at the start of buf; the bytes still held.
size_t DropFront(uint8_t* buf, size_t held, size_t count)
{
    std::memmove(buf, buf + count, held - count);
    return held - count;
}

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
    // The reply timeout bounds the whole exchange, whatever the block sends meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeout);
    // An answer that came too late for its own request must not be taken for this one.
    // The end of the connection is left in place for the receive below to see.
    Socket.drain(deadline);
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
    return ReceiveAnswer(tx, rx, rxSize, deadline);
}

// A block's stack may hold small segments back: an answer can come in pieces, and one that
// came too late for its own request can still arrive now, alone or in one piece with this
// request's answer. Taking whatever one receive brings would leave every later exchange one
// answer behind, each failing although the block answers all. So the answer is taken whole by
// its length field, and answers of other transactions are passed over, all before the deadline:
// a peer that never stops sending ends the exchange there as silence does.
int TcpTransport::ReceiveAnswer(const uint8_t* request, uint8_t* rx, size_t rxSize,
                                std::chrono::steady_clock::time_point deadline)
{
    size_t held = 0;   // bytes at the start of rx, from the start of a frame on
    size_t stale = 0;  // bytes of a passed-over answer still to come
    // Time is up: what came of this request's answer fails its check.
    const auto timedOut = [&] { return held >= 2 && MbapSameTransaction(rx, request) ? static_cast<int>(held) : 0; };
    for (;;) {
        const long received = Socket.receive(rx + held, rxSize - held, platform::remainingMs(deadline));
        if (received == 0)
            return timedOut();
        // The block closing the connection is a missing answer; a later send or receive fails for good.
        if (received == -1)
            return 0;
        if (received < 0)
            return static_cast<int>(received);
        held += static_cast<size_t>(received);
        const size_t rest = std::min(stale, held);
        held = DropFront(rx, held, rest);
        stale -= rest;
        while (held >= kMbapPrefix) {
            const size_t size = MbapFrameSize(rx);
            if (MbapSameTransaction(rx, request)) {
                // An answer longer than the buffer is cut; its check fails.
                if (held >= size || held == rxSize)
                    return static_cast<int>(std::min(size, held));
                break;
            }
            const size_t drop = std::min(size, held);
            held = DropFront(rx, held, drop);
            stale = size - drop;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return timedOut();
    }
}
