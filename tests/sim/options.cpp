/*
 * Parses zelksim's command line into Options, then applies the collected analog settings to a
 * Line. parseOptions walks argv once. An option that takes a value consumes the next argument only
 * when that argument does not start with '-'. Small helpers reject partial or out-of-range
 * numbers. While parsing, analog settings are checked only for their form; applyAnalogSettings
 * later checks that the position has analog inputs, since it needs the Line built from the parsed
 * types.
 */
#include "tests/sim/options.h"

#include "tests/sim/analog.h"

#include <charconv>
#include <map>
#include <string>
#include <string_view>

namespace zelksim {

namespace {

// A minute: the longest a held answer waits (Responder::holdNext) as well.
constexpr unsigned long kMaxLateMs = 60000;

// std::from_chars must consume the whole text as a T: "12" gives 12, while "12x", "" or a value
// outside T's range return false and leave *value untouched.
template <typename T>
bool parseNumber(std::string_view text, T* value)
{
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    *value = v;
    return true;
}

// For unsigned types from_chars takes no minus sign, so "-1" fails here rather than wrapping; the
// accepted range is 0 to max.
bool parseCount(std::string_view text, unsigned long max, unsigned long* value)
{
    return parseNumber(text, value) && *value <= max;
}

// Splits text at every comma.
std::vector<std::string_view> items(std::string_view text)
{
    std::vector<std::string_view> out;
    // Always yields at least one piece: "" gives one empty piece and "a,,b" gives "a", "", "b".
    // Empty pieces then fail the number parsers.
    for (;;) {
        const size_t comma = text.find(',');
        out.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return out;
        text = text.substr(comma + 1);
    }
}

// Codes fill positions from 0 in order and the rest stay 0; "7,0,9" sets positions 0 to 2. More
// codes than result.size() fail, and *types is written only when every code passed.
bool parseTypes(std::string_view text, LineTypes* types)
{
    LineTypes result{};
    const std::vector<std::string_view> codes = items(text);
    if (codes.size() > result.size())
        return false;
    for (size_t p = 0; p < codes.size(); ++p) {
        unsigned long v = 0;
        if (!parseCount(codes[p], 0xFFFF, &v))
            return false;
        result[p] = static_cast<uint16_t>(v);
    }
    *types = result;
    return true;
}

// Gives a pointer to the double member of AnalogSource named by key, or nullptr for an unknown
// key.
double AnalogSource::*sourceField(std::string_view key)
{
    static const std::map<std::string_view, double AnalogSource::*> fields = {
        {"value", &AnalogSource::value}, {"gain", &AnalogSource::gain},  {"offset", &AnalogSource::offset},
        {"noise", &AnalogSource::noise}, {"ramp", &AnalogSource::ramp},
    };
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : it->second;
}

// P[.C]:KEY=V[,KEY=V...]
bool parseAnalog(std::string_view text, std::vector<AnalogSetting>* settings)
{
    // "3.1:gain=2,offset=-0.5" gives two settings for position 3, channel 1, one per key.
    // "3:value=10" leaves channel at -1, meaning every channel. Settings pushed for earlier items
    // stay in *settings when a later item fails.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view where = text.substr(0, colon);
    AnalogSetting s;
    const size_t dot = where.find('.');
    unsigned long position = 0, channel = 0;
    if (dot != std::string_view::npos) {
        // The channel after the dot is parsed and cut off first, so that only the position is left
        // in where; it ranges from 0 to AnalogInputs::kCount - 1.
        if (!parseCount(where.substr(dot + 1), AnalogInputs::kCount - 1, &channel))
            return false;
        s.channel = static_cast<int>(channel);
        where = where.substr(0, dot);
    }
    if (!parseCount(where, kPositions - 1, &position))
        return false;
    s.position = static_cast<int>(position);
    for (std::string_view item : items(text.substr(colon + 1))) {
        const size_t equals = item.find('=');
        // The key must be one sourceField knows, which applyAnalogSettings relies on when it
        // dereferences the member pointer.
        if (equals == std::string_view::npos || !sourceField(item.substr(0, equals))
            || !parseNumber(item.substr(equals + 1), &s.value))
            return false;
        s.key = std::string(item.substr(0, equals));
        settings->push_back(s);
    }
    return true;
}

// ADDR:PORT
bool parseEndpoint(std::string_view text, std::string* address, uint16_t* port)
{
    const size_t colon = text.rfind(':');
    unsigned long p = 0;
    if (colon == std::string_view::npos || !parseCount(text.substr(colon + 1), 0xFFFF, &p))
        return false;
    *address = std::string(text.substr(0, colon));
    *port = static_cast<uint16_t>(p);
    return true;
}

} // namespace

const char* usageText()
{
    return "usage: zelksim [--tcp [ADDR:PORT]] [--rtu] [--addr N] [--loader [PORT]] [--line T0,T1,...]\n"
           "               [--analog P[.C]:KEY=V[,KEY=V...]]... [--late MS] [--trace] [--help]\n"
           "  --tcp ADDR:PORT  Modbus TCP server (default 127.0.0.1:502; 0.0.0.0 serves every\n"
           "                   address of the machine; port 0 picks a free port)\n"
           "  --rtu            Modbus RTU on a pseudo-terminal; its path is the first output line\n"
           "  --addr N         Modbus RTU address (default 1)\n"
           "  --loader [PORT]  the leading block's loader: its requests on the pseudo-terminal and on\n"
           "                   its TCP port at the --tcp address (default 16452; 0 picks a free port)\n"
           "  --line T0,...    block type code of each position, 0 = empty\n"
           "  --analog P[.C]:KEY=V,...  the analog source of channel C (all channels when left out) of\n"
           "                   the block in position P; KEY is value, gain, offset, noise (the\n"
           "                   reading varies by up to this much) or ramp (units per second added\n"
           "                   to the value, starting again every minute)\n"
           "  --late MS        every answer leaves MS ms late, as through a slow modem or gateway\n"
           "  --trace          every frame received, sent or dropped and every connection closed,\n"
           "                   with the time, on standard error\n"
           "  --help           this text\n";
}

// Fields not named on the command line keep the defaults in Options. A repeated option overwrites
// the earlier value, except --analog, which appends. Parsing stops at the first unusable argument
// with *error set.
bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An empty following argument also counts as a value and then fails its parser. "--loader
        // --trace" keeps the default loader port, and "--late -5" fails as a missing value.
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--tcp") {
            o->tcp = true;
            if (hasValue && !parseEndpoint(argv[++i], &o->tcpAddress, &o->tcpPort)) {
                *error = "--tcp wants ADDR:PORT";
                return false;
            }
        } else if (arg == "--rtu") {
            o->rtu = true;
        } else if (arg == "--addr") {
            unsigned long v = 0;
            // Address 0 is the broadcast address, which Responder::answerRtu carries out without
            // answering, so it is refused here.
            if (!hasValue || !parseCount(argv[++i], 247, &v) || v == 0) {
                *error = "--addr wants 1 to 247";
                return false;
            }
            o->rtuAddress = static_cast<uint8_t>(v);
        } else if (arg == "--loader") {
            o->loader = true;
            unsigned long v = 0;
            // The port changes only when a value followed; 0 passes, which the usage text gives as
            // picking a free port.
            if (hasValue && !parseCount(argv[++i], 0xFFFF, &v)) {
                *error = std::string("--loader: not a port: ") + argv[i];
                return false;
            }
            if (hasValue)
                o->loaderPort = static_cast<uint16_t>(v);
        } else if (arg == "--line") {
            if (!hasValue || !parseTypes(argv[++i], &o->types)) {
                *error = "--line wants up to 16 type codes separated by commas";
                return false;
            }
        } else if (arg == "--analog") {
            if (!hasValue || !parseAnalog(argv[++i], &o->analog)) {
                *error = "--analog wants P[.C]:KEY=V[,KEY=V...] with KEY value, gain, offset, noise or ramp";
                return false;
            }
        } else if (arg == "--late") {
            unsigned long v = 0;
            // The cap of kMaxLateMs keeps the cast to int below in range.
            if (!hasValue || !parseCount(argv[++i], kMaxLateMs, &v)) {
                *error = "--late wants 0 to " + std::to_string(kMaxLateMs) + " ms";
                return false;
            }
            o->lateMs = static_cast<int>(v);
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

// Settings apply in command-line order, so a later setting of the same key for the same channel
// wins. found is set only inside the callback for a block that has analog inputs; every other
// outcome ends with the error.
bool applyAnalogSettings(Line& line, const std::vector<AnalogSetting>& settings, std::string* error)
{
    for (const AnalogSetting& s : settings) {
        bool found = false;
        line.withBlock(s.position, [&](Block& block) {
            AnalogInputs* inputs = block.analog();
            if (!inputs)
                return;
            found = true;
            for (int c = 0; c < AnalogInputs::kCount; ++c) {
                // Channel -1 lets every channel through; otherwise only the named channel changes.
                if (s.channel >= 0 && c != s.channel)
                    continue;
                // Read, change one field, write back: only the field named by s.key changes, and
                // the source's other fields keep what was set before.
                AnalogSource source = inputs->source(c);
                source.*sourceField(s.key) = s.value;
                inputs->set(c, source);
            }
        });
        if (!found) {
            *error = "--analog: the block in position " + std::to_string(s.position) + " has no analog inputs";
            return false;
        }
    }
    return true;
}

} // namespace zelksim
