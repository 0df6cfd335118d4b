#pragma once
// One Modbus TCP exchange on the link's own connection: send the request, wait for its answer
// within the reply timeout, taking it whole by its length field. The exchange ends within the
// reply timeout whatever the block sends.
#include "platform/tcp_client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class TcpTransport {
public:
    static constexpr int kConnectTimeoutMs = 3000;

    explicit TcpTransport(int32_t replyTimeout) : ReplyTimeout(replyTimeout) {}

    // Connects with a time-out: an unreachable block must not freeze the program.
    bool Connect(const std::string& host, uint16_t port);
    void Disconnect() { Socket.close(); }
    bool IsOpen() const { return Socket.isOpen(); }

    // Answer length in rx, 0 when none came in time or the block closed the connection,
    // negative when the connection failed.
    int Transact(const uint8_t* tx, int length, uint8_t* rx, size_t rxSize);

private:
    int ReceiveAnswer(const uint8_t* request, uint8_t* rx, size_t rxSize, std::chrono::steady_clock::time_point deadline);

    int32_t ReplyTimeout;
    platform::TcpClient Socket;
};
