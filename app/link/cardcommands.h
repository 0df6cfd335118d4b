#pragma once
// Command words of the I/O blocks' service side: written by the link worker into a block's
// output area and echoed by the block in its input area. One value per name, used by the
// worker and by the simulator alike. Code bytes form the high byte of a word whose low
// byte carries the channel.
#include <cstdint>

constexpr uint16_t CmdEnter1 = 0xA55A;   // first pair of the switch into service mode
constexpr uint16_t CmdEnter2 = 0x5AA5;
constexpr uint16_t CmdEnter3 = 0xC33C;   // second pair; the block echoes CmdEnter4
constexpr uint16_t CmdEnter4 = 0x3CC3;
constexpr uint16_t CmdSelect = 0xE11E;   // channel selection; also the KAN-3 handshake
constexpr uint16_t CmdChannel = 0xD22D;  // confirms the channel (second word: channel)
constexpr uint16_t CmdRange = 0xB44B;    // range or input (second word: channel with index)
constexpr uint16_t CmdLeave = 0x9669;    // back to working mode

constexpr uint8_t SelClbr = 0xC1;    // channel selection for calibration
constexpr uint8_t SelParam = 0xC2;   // channel selection for the parameters
constexpr uint8_t CmdStore = 0xC3;   // store the word just sent
constexpr uint8_t CmdSwitch = 0xC4;  // KAN-3: between the two coefficient blocks
constexpr uint8_t CmdFinish = 0xC5;  // KAN-3: after the second coefficient block

// Type codes of the block kinds with a service side.
constexpr uint16_t kTypeKAM3 = 34;
constexpr uint16_t kTypeKAN3 = 38;
constexpr uint16_t kTypeKWT7 = 40;
constexpr uint16_t kTypeKHT7 = 42;

constexpr uint16_t CodeWord(uint8_t code, int channel)
{
    return static_cast<uint16_t>((code << 8) | (channel & 0xFF));
}
