#pragma once
// The check of a typed dotted address in the TCP/IP settings dialog.
#include <cstdint>
#include <string_view>

enum class AddrKind {
    Mask = 0,
    Host = 1,
    HostOrZero = 2,  // a host address that may be all zeros
    Gateway = 3,
};

// True and the four octets stored as words when text is a valid address of the kind;
// false with dest untouched otherwise.
bool parseAddr(std::string_view text, uint16_t dest[4], AddrKind kind);
