#pragma once
// Command line of zelksim.
#include "tests/sim/line.h"

#include <cstdint>
#include <string>

namespace zelksim {

struct Options {
    bool tcp = false;
    std::string tcpAddress = "127.0.0.1";
    uint16_t tcpPort = 502;
    bool rtu = false;
    uint8_t rtuAddress = 1;
    LineTypes types = Line::defaultTypes();
    bool trace = false;
};

// False with a message in *error for a command line that cannot be used.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);
const char* usageText();

} // namespace zelksim
