#pragma once
// Blocking TCP client with time-outs on every step.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // IPv4 address in dotted form (as inet_addr reads it). False with the reason in *error; *errorCode gets errno.
    // When stop is given, setting it ends a connect still under way (ECANCELED) within a few
    // milliseconds instead of at its time-out.
    bool connect(const std::string& host, uint16_t port, int timeoutMs,
                 std::string* error = nullptr, int* errorCode = nullptr,
                 const std::atomic<bool>* stop = nullptr);
    // Shuts the sending side down and closes.
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Waits until writable (timeoutMs) and sends once (MSG_NOSIGNAL).
    // Bytes sent, 0 when not writable in time, -errno on error.
    long send(const uint8_t* data, size_t size, int timeoutMs);
    // Waits until readable (timeoutMs) and receives once.
    // Bytes received, 0 on time-out, -1 when the peer closed, -errno-1 on error.
    long receive(uint8_t* buffer, size_t size, int timeoutMs);
    // Discards whatever has arrived, until nothing is queued or until has passed (a peer that
    // keeps sending would otherwise hold it for ever); returns the number of bytes dropped.
    size_t drain(std::chrono::steady_clock::time_point until);

    int handle() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace platform
