/*
 * Carries the engine's requests over the COM port. open stores the stop flag and the low byte of
 * the address, exchange frames one PDU, writes it and reads the reply byte by byte, and wait only
 * sleeps and ignores reconnect. open must come before exchange or wait, since both read the stored
 * stop flag.
 */
#include "uploader/rtu_link.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "uploader/link_wait.h"
#include "uploader/modbus_frames.h"

namespace uploader {

namespace {

constexpr size_t kMaxRtuReply = 100;
constexpr int kInterByteMs = 100;

} // namespace

int RtuLink::baudRate(int32_t baudCode)
{
    static constexpr int kRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
    return baudCode >= 0 && baudCode < 10 ? kRates[baudCode] : 38400;
}

int32_t RtuLink::open(const TUploadParams& params, const std::atomic<bool>& abort)
{
    abort_ = &abort;
    address_ = static_cast<uint8_t>(params.Address & 0xFF);
    if (!port_.open("COM" + std::to_string(params.ComPort)))
        return 40;
    // As with the block's own loader, a refused setting is not fatal: the exchange will tell.
    port_.configure(baudRate(params.BaudCode), 2);
    return 0;
}

int32_t RtuLink::exchange(const std::vector<uint8_t>& pdu, BlockReply& reply)
{
    reply = BlockReply{};
    // A stopped run or an empty PDU returns 0 with an empty reply (received 0), so the engine sees
    // no reply rather than a link failure.
    if (*abort_ || pdu.empty())
        return 0;
    const std::vector<uint8_t> frame = rtuFrame(address_, pdu);
    port_.purge();
    // A short write has no code of its own, hence 998.
    if (port_.write(frame.data(), frame.size()) < long(frame.size()))
        return 998;
    if (*abort_)
        return 0;

    using clock = std::chrono::steady_clock;
    // The overall deadline grows with the frame; for example, an 8-byte frame allows 10 * 8 + 500
    // = 580 ms for the whole reply.
    const auto deadline = clock::now() + std::chrono::milliseconds(10 * frame.size() + 500);
    uint8_t buffer[kMaxRtuReply];
    size_t received = 0;
    while (received < kMaxRtuReply) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        // The first byte may use all the time left, but after it a gap of 100 ms ends the reply,
        // which is also capped at 100 bytes.
        const int timeout = received == 0 ? int(left) : int(std::min<long long>(left, kInterByteMs));
        const int byte = port_.readByte(timeout);
        if (byte < 0)
            break;
        buffer[received++] = static_cast<uint8_t>(byte);
    }
    reply = rtuReply(buffer, received);
    return 0;
}

int32_t RtuLink::wait(int milliseconds, bool)
{
    sleepUnlessStopped(milliseconds, abort_);
    return 0;
}

} // namespace uploader
