#pragma once
// Framing of the block-programming requests and replies: Modbus RTU (address, PDU, CRC)
// and Modbus TCP (MBAP header, PDU).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uploader/block_transport.h"

namespace uploader {

// Standard Modbus CRC-16: initial 0xFFFF, reflected polynomial 0xA001, no final XOR.
uint16_t modbusCrc(const uint8_t* data, size_t size);

std::vector<uint8_t> rtuFrame(uint8_t address, const std::vector<uint8_t>& pdu);
// The reply as the engine sees it: CRC verdict (more than 3 bytes and matching), and the
// PDU after the address when at least 5 bytes came. The address byte is not looked at.
BlockReply rtuReply(const uint8_t* frame, size_t received);

inline constexpr uint8_t kTcpUnit = 0xFF;
inline constexpr size_t kMbapSize = 7;

std::vector<uint8_t> tcpFrame(uint16_t transaction, const std::vector<uint8_t>& pdu);
// False when the frame is too short or its transaction, unit or length is wrong.
bool tcpReply(const uint8_t* frame, size_t received, uint16_t transaction, BlockReply& reply);

} // namespace uploader
