/*
 * Builds and parses the block-programming frames: RTU puts the address before the PDU and the CRC
 * after it, and TCP puts a seven-byte MBAP header before it. Both reply parsers fill a BlockReply
 * and always set received, even for a frame they reject.
 */
#include "uploader/modbus_frames.h"

#include <algorithm>

namespace uploader {

uint16_t modbusCrc(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> rtuFrame(uint8_t address, const std::vector<uint8_t>& pdu)
{
    std::vector<uint8_t> frame;
    frame.reserve(pdu.size() + 3);
    frame.push_back(address);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    const uint16_t crc = modbusCrc(frame.data(), frame.size());
    // The CRC goes low byte first, the order rtuReply also checks.
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

BlockReply rtuReply(const uint8_t* frame, size_t received)
{
    BlockReply reply;
    reply.received = received;
    // From 4 bytes on, the last two are taken as the CRC, so a 4-byte frame can pass the CRC yet
    // leave the PDU empty, since the PDU needs 5 bytes.
    if (received > 3) {
        const uint16_t crc = modbusCrc(frame, received - 2);
        reply.crcGood = frame[received - 2] == (crc & 0xFF) && frame[received - 1] == (crc >> 8);
    }
    if (received >= 5)
        reply.pdu.assign(frame + 1, frame + received - 2);
    return reply;
}

std::vector<uint8_t> tcpFrame(uint16_t transaction, const std::vector<uint8_t>& pdu)
{
    // Sized once: a header vector grown by the PDU made g++ 12 at -O3 warn of a copy past its
    // end, the empty tail that an insert at the end moves along.
    const size_t length = pdu.size() + 1;
    // Bytes 2 and 3 stay zero from the sizing; the transaction is written low byte first and the
    // length high byte first, the length counting the unit byte plus the PDU.
    std::vector<uint8_t> frame(kMbapSize + pdu.size());
    frame[0] = uint8_t(transaction & 0xFF);
    frame[1] = uint8_t(transaction >> 8);
    frame[4] = uint8_t(length >> 8);
    frame[5] = uint8_t(length & 0xFF);
    frame[6] = kTcpUnit;
    std::copy(pdu.begin(), pdu.end(), frame.begin() + kMbapSize);
    return frame;
}

bool tcpReply(const uint8_t* frame, size_t received, uint16_t transaction, BlockReply& reply)
{
    reply = BlockReply{};
    reply.received = received;
    if (received <= kMbapSize)
        return false;
    const uint16_t id = uint16_t(frame[0] | frame[1] << 8);
    const size_t length = size_t(frame[4]) << 8 | frame[5];
    // The length must equal received minus the six bytes before the unit byte; for example, 12
    // bytes received need length 6, leaving a 5-byte PDU.
    if (id != transaction || frame[6] != kTcpUnit || length != received - 6)
        return false;
    reply.crcGood = true;
    reply.pdu.assign(frame + kMbapSize, frame + received);
    return true;
}

} // namespace uploader
