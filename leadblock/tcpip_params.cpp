/*
 * Moves interface addresses between the extended-parameter block and TTcpIpExtParams, TMBData and
 * text. readIface and writeIface are the only code that touches the block's bytes. They assemble
 * words byte by byte, so neither the block's alignment nor the host byte order matters. The
 * conversions and the text form all read interfaces through readIface. The block must hold as many
 * interfaces as the count passed in.
 */
#include "leadblock/tcpip_params.h"

#include <cstddef>
#include <cstring>

namespace {
// A 32-byte interface record gives 16 words.
constexpr size_t kIfaceWords = sizeof(TTcpIpExtParams) / 2;

void toOctets(const uint16_t words[4], uint8_t octets[4])
{
    // Only the low byte survives; word 300 becomes 44.
    for (int k = 0; k < 4; ++k)
        octets[k] = uint8_t(words[k]);
}

void toWords(const uint8_t octets[4], uint16_t words[4])
{
    for (int k = 0; k < 4; ++k)
        words[k] = octets[k];
}
} // namespace

TTcpIpExtParams readIface(const uint8_t* ext, int i)
{
    uint16_t words[kIfaceWords];
    const uint8_t* from = ext + i * sizeof(TTcpIpExtParams);
    for (size_t w = 0; w < kIfaceWords; ++w)
        words[w] = uint16_t(from[2 * w] | from[2 * w + 1] << 8);
    TTcpIpExtParams iface;
    // This guarantees the memcpy fills the record exactly, with no byte left unset.
    static_assert(sizeof iface == sizeof words);
    std::memcpy(&iface, words, sizeof iface);
    return iface;
}

void writeIface(uint8_t* ext, int i, const TTcpIpExtParams& iface)
{
    uint16_t words[kIfaceWords];
    std::memcpy(words, &iface, sizeof words);
    uint8_t* to = ext + i * sizeof(TTcpIpExtParams);
    for (size_t w = 0; w < kIfaceWords; ++w) {
        to[2 * w] = uint8_t(words[w]);
        to[2 * w + 1] = uint8_t(words[w] >> 8);
    }
}

std::string addressText(const uint16_t words[4])
{
    return std::to_string(words[0]) + "." + std::to_string(words[1]) + "." + std::to_string(words[2]) + "."
           + std::to_string(words[3]);
}

void extToMBData(const uint8_t* ext, int interfaces, TMBData& data)
{
    const TTcpIpExtParams first = readIface(ext, 0);
    toOctets(first.Ip, data.Ip1);
    toOctets(first.Mask, data.Mask1);
    toOctets(first.Router, data.Router1);
    if (interfaces < 2)
        return;
    const TTcpIpExtParams second = readIface(ext, 1);
    toOctets(second.Ip, data.Ip2);
    toOctets(second.Mask, data.Mask2);
    toOctets(second.Router, data.Router2);
}

void mbDataToExt(const TMBData& data, int interfaces, uint8_t* ext)
{
    // The whole interface is read first, and only the address words are replaced, so the rest of
    // the record is written back as it was.
    TTcpIpExtParams first = readIface(ext, 0);
    toWords(data.Ip1, first.Ip);
    toWords(data.Mask1, first.Mask);
    toWords(data.Router1, first.Router);
    writeIface(ext, 0, first);
    if (interfaces < 2)
        return;
    TTcpIpExtParams second = readIface(ext, 1);
    toWords(data.Ip2, second.Ip);
    toWords(data.Mask2, second.Mask);
    toWords(data.Router2, second.Router);
    writeIface(ext, 1, second);
}

std::string extParamsText(const uint8_t* ext, int interfaces)
{
    std::string text;
    for (int i = 0; i < interfaces; ++i) {
        const TTcpIpExtParams iface = readIface(ext, i);
        // A blank line separates consecutive interfaces.
        if (i > 0)
            text += "\n";
        text += "Интерфейс " + std::to_string(i + 1) + "=Протокол TCP/IP\n";
        text += "IP-адрес=" + addressText(iface.Ip) + "\n";
        text += "Маска подсети=" + addressText(iface.Mask) + "\n";
        text += "Шлюз=" + addressText(iface.Router) + "\n";
    }
    return text;
}
