// The dialog's check of typed addresses.
#include <gtest/gtest.h>

#include "leadblock/address_check.h"

namespace {

// One row per typed text: the kind it is checked as, whether the check accepts it, and the four
// words an accepted text must store.
struct Case {
    const char* text;
    AddrKind kind;
    bool valid;
    uint16_t words[4];
};

const Case kCases[] = {
    {"192.168.0.1", AddrKind::Host, true, {192, 168, 0, 1}},
    {"10.0.0.254", AddrKind::Host, true, {10, 0, 0, 254}},
    {"10.0.0.255", AddrKind::Host, false, {}},          // broadcast part refused for a host
    {"0.0.0.0", AddrKind::Host, false, {}},
    {"255.255.255.255", AddrKind::Host, false, {}},
    {"255.255.255.0", AddrKind::Mask, true, {255, 255, 255, 0}},
    {"255.255.255.255", AddrKind::Mask, true, {255, 255, 255, 255}},
    {"0.0.0.0", AddrKind::Mask, false, {}},
    {"0.0.0.0", AddrKind::Gateway, true, {0, 0, 0, 0}},  // no gateway
    {"192.168.0.255", AddrKind::Gateway, false, {}},
    {"192.168.0.1", AddrKind::Gateway, true, {192, 168, 0, 1}},
    {"0.0.0.0", AddrKind::HostOrZero, true, {0, 0, 0, 0}},
    {"1.2.3.1234", AddrKind::Host, false, {}},            // a part of four digits
    {"1234.2.3.4", AddrKind::Host, false, {}},
    {"10.1.2", AddrKind::Host, false, {}},                // a missing part
    {"10.1.2.3.4", AddrKind::Host, false, {}},            // a fifth part
    {"1.1.1.65546", AddrKind::Gateway, false, {}},        // not taken as 1.1.1.10
    {"255.0.0.65536", AddrKind::Mask, false, {}},
    {"10.0.0.-1", AddrKind::Gateway, false, {}},
    {"1.2.3.4", AddrKind::Host, true, {1, 2, 3, 4}},      // seven characters
    {"abc", AddrKind::Host, false, {}},
    {"", AddrKind::Gateway, false, {}},
    {"10.0.0.1 ", AddrKind::Host, false, {}},
};

TEST(AddressCheck, TypedAddresses)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" kind " + std::to_string(int(c.kind)));
        // Every word starts at 7, so a refused text that wrote even one part before failing is
        // caught below.
        uint16_t words[4] = {7, 7, 7, 7};
        EXPECT_EQ(parseAddr(c.text, words, c.kind), c.valid);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(words[k], c.valid ? c.words[k] : 7);  // a refused text stores nothing
    }
}

} // namespace
