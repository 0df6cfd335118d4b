/*
 * Carries Modbus TCP exchanges to the leading block for the programming engine. open keeps the
 * stop flag's address and the host, then connects. exchange frames each PDU with the next
 * transaction number, sends it whole and reads one reply. wait sleeps and can reconnect. Every
 * blocking step looks at the stop flag, so a stop ends it early.
 */
#include "uploader/tcp_link.h"

#include <algorithm>
#include <cstring>

#include "uploader/link_wait.h"
#include "uploader/modbus_frames.h"
#include "uploader/upload_errors.h"

namespace uploader {

namespace {

constexpr int kIoTimeoutMs = 1001; // one second and a half millisecond, rounded up
constexpr size_t kMaxTcpReply = 1024;
constexpr size_t kMaxHost = 253;
constexpr int kReconnectAttempts = 10;
constexpr int kPauseMs = 5;

// A positive errno becomes the base plus errno, so 111 gives 10111; zero or a negative value gives
// the fixed 128.
int32_t systemError(int error)
{
    return error > 0 ? kSystemErrorBase + error : 128;
}

} // namespace

int32_t TcpLink::connect()
{
    // Drops any earlier connection, so a retry from wait starts afresh.
    client_.close();
    int error = 0;
    // A stop ends a connect under way: the user need not sit out the time-out of an
    // unreachable block, and the form's end does not wait for it.
    if (!client_.connect(host_, port_, connectTimeoutMs_, nullptr, &error, abort_))
        return abort_ && *abort_ ? kStoppedByUser : systemError(error);
    return 0;
}

int32_t TcpLink::open(const TUploadParams& params, const std::atomic<bool>& abort)
{
    abort_ = &abort;
    // The host text ends at the first NUL and never exceeds 253 characters.
    host_.assign(params.DeviceIp, strnlen(params.DeviceIp, std::min(sizeof params.DeviceIp, kMaxHost)));
    return connect();
}

int32_t TcpLink::exchange(const std::vector<uint8_t>& pdu, BlockReply& reply)
{
    reply = BlockReply{};
    if (!client_.isOpen())
        return 126;
    if (*abort_)
        return 0;
    // Wraps from 65535 to 0; tcpReply matches the answer against this number.
    const uint16_t transaction = transaction_++;
    const std::vector<uint8_t> frame = tcpFrame(transaction, pdu);
    size_t sent = 0;
    while (sent < frame.size() && !*abort_) {
        const long n = client_.send(frame.data() + sent, frame.size() - sent, kIoTimeoutMs);
        if (n < 0)
            return systemError(int(-n));
        if (n == 0)
            break;
        sent += size_t(n);
    }
    if (*abort_)
        return 0;
    if (sent < frame.size())
        return 1021;
    if (!client_.isOpen())
        return 126;

    uint8_t buffer[kMaxTcpReply];
    const long n = client_.receive(buffer, sizeof buffer, kIoTimeoutMs);
    // Receive failures come as -(errno + 1): -105 gives errno 104 and code 10104, while -1 and 0
    // leave nothing received.
    if (n < -1)
        return systemError(int(-n - 1));
    const size_t received = n > 0 ? size_t(n) : 0; // a closed peer answers nothing
    if (!tcpReply(buffer, received, transaction, reply))
        return 101;
    return 0;
}

int32_t TcpLink::wait(int milliseconds, bool reconnect)
{
    if (reconnect)
        client_.close();
    sleepUnlessStopped(milliseconds, abort_);
    if (!reconnect)
        return 0;
    // Makes up to ten connects, each bounded by the connect time-out; 127 when all fail without a
    // stop.
    for (int attempt = 0; attempt < kReconnectAttempts && !*abort_; ++attempt)
        if (connect() == 0)
            return 0;
    return *abort_ ? 0 : 127;
}

void TcpLink::pause()
{
    sleepUnlessStopped(kPauseMs, abort_);
}

} // namespace uploader
