#pragma once
// Command line of zelksim.
#include "tests/sim/line.h"
#include "tests/sim/loader/loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelksim {

// One setting of an analog source: "value", "gain", "offset", "noise" or "ramp".
struct AnalogSetting {
    int position = 0;
    int channel = -1;  // -1: every channel of the block
    std::string key;
    double value = 0;
};

struct Options {
    bool help = false;
    bool tcp = false;
    std::string tcpAddress = "127.0.0.1";
    uint16_t tcpPort = 502;
    bool rtu = false;
    uint8_t rtuAddress = 1;
    bool loader = false;
    uint16_t loaderPort = kLoaderPort;
    LineTypes types = Line::defaultTypes();
    std::vector<AnalogSetting> analog;
    int lateMs = 0;  // every answer this much late
    bool trace = false;
};

// False with a message in *error for a command line that cannot be used.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);
const char* usageText();
// Sets the analog sources of the line's blocks; false with a message for a position whose
// block has no analog sources.
bool applyAnalogSettings(Line& line, const std::vector<AnalogSetting>& settings, std::string* error);

} // namespace zelksim
