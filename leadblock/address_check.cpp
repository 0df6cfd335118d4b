/*
 * Checks a typed dotted address in two passes: inet_addr screens the whole text for the all-zero
 * and INADDR_NONE results each kind rejects, then the text is split strictly into four decimal
 * parts of one to three characters, each within 255 for a mask or 254 otherwise. The octets reach
 * dest only after all four parts pass.
 */
#include "leadblock/address_check.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

namespace {
// Accepts one leading plus, then needs from_chars to use every remaining character: "+12" gives
// 12, while "", "+" and "1a" fail.
bool parsePart(std::string_view part, int& value)
{
    const char* first = part.data();
    const char* last = first + part.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}
} // namespace

bool parseAddr(std::string_view text, uint16_t dest[4], AddrKind kind)
{
    const in_addr_t none = INADDR_NONE;
    const in_addr_t converted = inet_addr(std::string(text).c_str());
    switch (kind) {
    case AddrKind::Mask:
        if (converted == 0)
            return false;
        break;
    case AddrKind::Host:
        if (converted == 0 || converted == none)
            return false;
        break;
    case AddrKind::HostOrZero:
        if (converted == none)
            return false;
        break;
    case AddrKind::Gateway:
        // No default gateway at all is a valid setting.
        if (converted == 0) {
            for (int k = 0; k < 4; ++k)
                dest[k] = 0;
            return true;
        }
        break;
    }
    if (text.size() < 6 || text.size() > 15)
        return false;
    const unsigned limit = kind == AddrKind::Mask ? 255 : 254;
    uint16_t words[4];
    std::string_view rest = text;
    for (int k = 0; k < 4; ++k) {
        std::string_view part = rest;
        if (k < 3) {
            const size_t dot = rest.find('.');
            // The dot must close a part of one to three characters.
            if (dot == std::string_view::npos || dot < 1 || dot > 3)
                return false;
            part = rest.substr(0, dot);
            rest.remove_prefix(dot + 1);
        }
        int value = 0;
        // The whole value is compared: cut to 16 bits, 65546 would pass as 10.
        if (!parsePart(part, value) || value < 0 || value > int(limit))
            return false;
        words[k] = uint16_t(value);
    }
    for (int k = 0; k < 4; ++k)
        dest[k] = words[k];
    return true;
}
