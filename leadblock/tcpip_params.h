#pragma once
// The TCP/IP interface addresses inside the extended-parameter block: reading and
// writing interfaces, conversions to and from TMBData, and the text form.
#include <cstdint>
#include <string>

#include "leadblock/ovkos.h"

// Interface i (0 or 1) of the block; the block holds little-endian words at any alignment.
TTcpIpExtParams readIface(const uint8_t* ext, int i);
void writeIface(uint8_t* ext, int i, const TTcpIpExtParams& iface);

// Four words in decimal joined by ".".
std::string addressText(const uint16_t words[4]);

// The low byte of each address word of the interfaces goes into TMBData; nothing else changes.
void extToMBData(const uint8_t* ext, int interfaces, TMBData& data);
// Each octet of TMBData goes zero-extended into its word; the Reserved words stay.
void mbDataToExt(const TMBData& data, int interfaces, uint8_t* ext);

// "Интерфейс 1=Протокол TCP/IP\n..." for the interfaces, in UTF-8.
std::string extParamsText(const uint8_t* ext, int interfaces);
