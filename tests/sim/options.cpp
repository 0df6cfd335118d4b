#include "tests/sim/options.h"

#include <charconv>
#include <string_view>

namespace zelksim {

namespace {

bool parseNumber(std::string_view text, unsigned long max, unsigned long* value)
{
    unsigned long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max)
        return false;
    *value = v;
    return true;
}

bool parseTypes(std::string_view text, LineTypes* types)
{
    LineTypes result{};
    size_t position = 0;
    while (!text.empty()) {
        if (position >= result.size())
            return false;
        const size_t comma = text.find(',');
        unsigned long v = 0;
        if (!parseNumber(text.substr(0, comma), 0xFFFF, &v))
            return false;
        result[position++] = static_cast<uint16_t>(v);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    *types = result;
    return position > 0;
}

} // namespace

const char* usageText()
{
    return "usage: zelksim [--tcp [ADDR:PORT]] [--rtu] [--addr N] [--line T0,T1,...] [--trace]\n"
           "  --tcp ADDR:PORT  Modbus TCP server (default 127.0.0.1:502)\n"
           "  --rtu            Modbus RTU on a pseudo-terminal; its path is the first output line\n"
           "  --addr N         Modbus RTU address (default 1)\n"
           "  --line T0,...    block type code of each position, 0 = empty\n"
           "  --trace          print every frame\n";
}

bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (arg == "--tcp") {
            o->tcp = true;
            if (!hasValue)
                continue;
            const std::string_view value = argv[++i];
            const size_t colon = value.rfind(':');
            unsigned long port = 0;
            if (colon == std::string_view::npos || !parseNumber(value.substr(colon + 1), 0xFFFF, &port)) {
                *error = "--tcp wants ADDR:PORT";
                return false;
            }
            o->tcpAddress = std::string(value.substr(0, colon));
            o->tcpPort = static_cast<uint16_t>(port);
        } else if (arg == "--rtu") {
            o->rtu = true;
        } else if (arg == "--addr") {
            unsigned long v = 0;
            if (!hasValue || !parseNumber(argv[++i], 247, &v) || v == 0) {
                *error = "--addr wants 1 to 247";
                return false;
            }
            o->rtuAddress = static_cast<uint8_t>(v);
        } else if (arg == "--line") {
            if (!hasValue || !parseTypes(argv[++i], &o->types)) {
                *error = "--line wants up to 16 type codes separated by commas";
                return false;
            }
        } else if (arg == "--trace") {
            o->trace = true;
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
    }
    if (!o->tcp && !o->rtu)
        o->tcp = true;
    return true;
}

} // namespace zelksim
