#pragma once
// The configuration file's keys: what the program writes into a .zlk file and what it takes
// from one, over the INI codec. Which blocks the codes name is the editor's business.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "app/main/line_model.h"
#include "common/inifile.h"

// The section [Main]: who wrote the file, and when.
struct TConfigFileHeader {
    QString Generator;     // the program's file name
    QString Version;       // its file version, empty when it has none
    QString DateTime;      // in the system's short date and long time formats
    QString ComputerName;  // empty when longer than 16 characters or unknown
    QString UserName;      // likewise
};
TConfigFileHeader ConfigFileHeader(const QDateTime& when);

// What a configuration file holds besides its header.
struct TConfigFileData {
    std::array<int32_t, kLinePositions> Device{};  // block type code per position, 0 empty
    std::vector<uint8_t> Ext;                       // the extended-parameter block as decoded
    int32_t RtuAddr = 255;                          // 1..247, or 255: keep the block's parameters
    uint8_t RS485Baud = 0;                          // 1: 1200 baud, 0: 38400 baud
    uint8_t RS232Baud = 0;
};

// Writes the keys in their order into ini, keeping whatever else it holds. ExtParam is
// written only when ext is not empty.
void PutConfig(common::TIniFile& ini, const TConfigFileHeader& header, const TConfigFileData& data);

// Takes the keys from ini; false when it is no configuration: a Type other than "ZELKConfig",
// an ExtParam with a character that is no hexadecimal digit, or a Modbus address that is
// neither 1..247 nor 255 (0 would address every block, 248..254 none).
bool TakeConfig(const common::TIniFile& ini, TConfigFileData& data);

// Two upper-case digits per byte, high digit first.
QString ExtParamsToHex(const uint8_t* bytes, int32_t size);
// Pairs of digits into bytes (a last lone digit is dropped), at most 300 bytes; false when a
// character is no hexadecimal digit.
bool HexToExtParams(const QString& text, std::vector<uint8_t>& bytes);
