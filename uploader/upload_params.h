#pragma once
// What the upload form hands the block-programming engine for one run.
#include <cstdint>

namespace uploader {

// The programming families the engine can write; the form always writes a configuration.
enum UploadKind : int32_t { KindMainCode = 0, KindConfiguration = 1, KindStartCode = 2 };

inline constexpr int kMaxBanks = 3;
inline constexpr int32_t kBankStride = 65536;  // bank i lives at loader address i * 65536
inline constexpr int32_t kMaxBankSize = 65471; // the loader's limit for one bank
inline constexpr uint16_t kNoTypeCheck = 0xFFFF;
inline constexpr uint8_t kNoNewRtuAddr = 0xFF;

struct TUploadParams {
    char DeviceIp[255] = {};  // leading block's IP address text (TCP)
    int32_t ComPort = 0;      // COM port number (RTU)
    int32_t Address = 0;      // Modbus address; its low byte goes into each RTU frame
    int32_t BankCount = 0;
    int32_t Kind = KindConfiguration;
    int32_t BaudCode = 9;     // 0..9, see the RTU link
    uint8_t Valid = 0;        // must be 1
    const uint8_t* BankData[kMaxBanks] = {};
    int32_t BankSize[kMaxBanks] = {};
    uint8_t NewRtuAddr = kNoNewRtuAddr; // 0xFF = write no Modbus RTU parameters
    uint8_t RS485Baud = 0;    // 1 = 1200 baud, 0 = 38400 baud
    uint8_t RS232Baud = 0;
};

} // namespace uploader
