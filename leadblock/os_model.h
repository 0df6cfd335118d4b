#pragma once
// Per-model data of the leading-block plug-ins: one code base, built once per model.
#include <cstdint>
#include <string_view>
#include <vector>

struct OsModel {
    uint8_t code;                      // N of OsCode 00 N 00 00
    std::string_view blockName;        // the leading block the model runs on, as the line shows it
    std::string_view osName;
    std::string_view description;      // UTF-8; Windows-1251 in the record
    std::vector<uint16_t> types;
    std::vector<uint16_t> extraTypes;
    std::vector<uint16_t> uploaders;
    int32_t extSize;
    int32_t mbType;                    // ovkOS_GetMBType bits
    int tcpInterfaces;                 // interfaces edited and converted: 0, 1 or 2
    bool queriesOnly;                  // answers the model queries only (no image, no settings)

    // Interfaces the configuration image has room for (the models without TCP/IP
    // still reserve one).
    int imageInterfaces() const { return tcpInterfaces == 2 ? 2 : 1; }
};

const OsModel& osModelKsm3_6();
const OsModel& osModelKsm8();
const OsModel& osModelKno5();
const OsModel& osModelKlr27();
const OsModel& osModelKlrN6();
