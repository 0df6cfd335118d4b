// The simulator as a plain Modbus client sees it: the line model, and zelksim over TCP and RTU.
#include "app/link/cardcommands.h"
#include "tests/sim/area_sizes.h"
#include "tests/sim/line.h"
#include "tests/sim/options.h"
#include "tests/sim/responder.h"
#include "tests/sim/service_blocks.h"
#include "tests/sim/sim_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a function 3 request with start and count high byte first: readPdu(0x0885, 1) gives {3,
// 0x08, 0x85, 0, 1}.
Bytes readPdu(uint16_t start, uint16_t count)
{
    return {3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count)};
}

// Builds a function 16 request. The count's high byte is 0 and the byte count is twice the number
// of values, so 124 values give count 124 and byte count 248.
Bytes writePdu(uint16_t start, const std::vector<uint16_t>& values)
{
    Bytes pdu = {16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0,
                 static_cast<uint8_t>(values.size()), static_cast<uint8_t>(values.size() * 2)};
    for (uint16_t v : values) {
        pdu.push_back(static_cast<uint8_t>(v >> 8));
        pdu.push_back(static_cast<uint8_t>(v));
    }
    return pdu;
}

// Reads a big-endian word from the answer's data; a dataAt of 2 skips the function code and the
// byte count.
uint16_t word(const Bytes& answer, size_t index, size_t dataAt)
{
    return static_cast<uint16_t>((answer[dataAt + 2 * index] << 8) | answer[dataAt + 2 * index + 1]);
}

// Hands the PDU straight to the line model, with no transport framing.
Bytes ask(zelksim::Line& line, const Bytes& pdu)
{
    return line.handlePdu(pdu.data(), pdu.size());
}

// Every area starts where the areas before it end, an empty position included, with the
// output areas after all input areas.
TEST(SimLine, LineStatusBlockCarriesRunningSums)
{
    // Covers the default line, a line with empty positions between blocks, and a line with only
    // the leading block.
    const zelksim::LineTypes lines[] = {
        zelksim::Line::defaultTypes(),
        {4, 0, 42, 0, 0, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 34},
        {4},
    };
    for (const zelksim::LineTypes& types : lines) {
        zelksim::Line line(types);
        // 85 registers of line status come back as the function code, the byte count and 170 data
        // bytes.
        const Bytes answer = ask(line, readPdu(0x08A4, 85));
        ASSERT_EQ(answer.size(), 2u + 170);
        uint16_t inTotal = 0, outTotal = 0;
        for (int p = 0; p < 16; ++p)
            inTotal = static_cast<uint16_t>(inTotal + zelksim::areaSizesOf(types[p]).in);
        // Words 2 and 3 both carry the total of all input areas. Word 4, checked after the loop,
        // carries the total of all output areas.
        EXPECT_EQ(word(answer, 2, 2), inTotal);
        EXPECT_EQ(word(answer, 3, 2), inTotal);
        uint16_t in = 0;
        for (int p = 0; p < 16; ++p) {
            const zelksim::AreaSizes sizes = zelksim::areaSizesOf(types[p]);
            EXPECT_EQ(word(answer, 5 + p, 2), types[p]) << p;
            // From word 21 there are four words per position: input start, input count, output
            // start and output count. Output starts count from the end of all inputs, so with 9
            // inputs in total the first output area starts at 9.
            EXPECT_EQ(word(answer, 21 + 4 * p, 2), in) << p;
            EXPECT_EQ(word(answer, 22 + 4 * p, 2), sizes.in) << p;
            EXPECT_EQ(word(answer, 23 + 4 * p, 2), inTotal + outTotal) << p;
            EXPECT_EQ(word(answer, 24 + 4 * p, 2), sizes.out) << p;
            in = static_cast<uint16_t>(in + sizes.in);
            outTotal = static_cast<uint16_t>(outTotal + sizes.out);
        }
        EXPECT_EQ(word(answer, 4, 2), outTotal);
    }
}

TEST(SimLine, AnswersLikeAModbusSlave)
{
    zelksim::Line line({4, 38});  // KAN-3: inputs 0 to 8, outputs 9 to 17
    struct Row {
        const char* name;
        Bytes request;
        Bytes answer;
    };
    // Exception answers set bit 7 of the function code and carry the Modbus codes 1 (unknown
    // function), 2 (address not served) or 3 (value out of range, here more than the 125 registers
    // a read may carry). A write of 7 to 0x0880 reads back at 0x0885. A read of zero registers is
    // answered empty wherever it points.
    const Row rows[] = {
        {"heartbeat", readPdu(0, 0), {3, 0}},
        {"service mode", {16, 0x08, 0x80, 0, 1, 2, 0, 7}, {16, 0x08, 0x80, 0, 1}},
        {"mode echo", readPdu(0x0885, 1), {3, 2, 0, 7}},
        {"write 0881", {16, 0x08, 0x81, 0, 1, 2, 0xAB, 0xCD}, {16, 0x08, 0x81, 0, 1}},
        {"read 0881", readPdu(0x0881, 1), {3, 2, 0xAB, 0xCD}},
        {"last output", readPdu(17, 1), {3, 2, 0, 0}},
        {"past the outputs", readPdu(17, 2), {0x83, 2}},
        {"between the mode registers", readPdu(0x0882, 1), {0x83, 2}},
        {"past the line status", readPdu(0x08F8, 2), {0x83, 2}},
        {"zero registers elsewhere", readPdu(0x1000, 0), {3, 0}},
        {"more than a read may carry", readPdu(0, 126), {0x83, 3}},
        {"an input register", {16, 0, 0, 0, 1, 2, 0, 1}, {0x90, 2}},
        {"unknown function", {5, 0, 0, 0xFF, 0}, {0x85, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ask(line, row.request), row.answer) << row.name;
}

// A master sends a request again when its answer was lost; the blocks must take the
// repetition as the same command, not as the next step of their protocol.
TEST(SimLine, ServiceBlocksTakeACommandSentAgainOnce)
{
    zelksim::Line line;
    // Writes at an offset into the block's output area and requires a normal function 16 answer,
    // not an exception.
    auto write = [&](int position, int offset, std::vector<uint16_t> values) {
        const uint16_t start = static_cast<uint16_t>(line.layout(position).outStart + offset);
        ASSERT_EQ(ask(line, writePdu(start, values))[0], 16);
    };
    constexpr int kKam3 = 8, kKan3 = 5;  // positions in the default line

    // KAM-3: the store pair twice, then the index pair of word 2 for channel 3.
    write(kKam3, 0, {CmdEnter1, CmdEnter2});
    write(kKam3, 0, {CmdEnter3, CmdEnter4});
    write(kKam3, 0, {0x4142, CodeWord(CmdStore, 0)});
    // The repeated store pair is not taken as an index pair; it only sets the pending word again.
    // The next pair, 0x0203, therefore still stores word 2 under key 3.
    write(kKam3, 0, {0x4142, CodeWord(CmdStore, 0)});
    write(kKam3, 0, {0x4142, 2 * 256 + 3});
    // A store pair followed by the leave pair: the block leaves.
    write(kKam3, 0, {0x5555, CodeWord(CmdStore, 0)});
    write(kKam3, 0, {0, CmdLeave});
    line.withBlock(kKam3, [](zelksim::Block& b) {
        auto& kam3 = dynamic_cast<zelksim::Kam3Block&>(b);
        EXPECT_EQ(kam3.stored(3)[2], 0x4142);
        // Key 0 was never stored, so its words equal a fresh block's all-0xFFFF words.
        EXPECT_EQ(kam3.stored(0), zelksim::Kam3Block().stored(0));
        EXPECT_FALSE(kam3.inService());
    });

    // KAN-3: the handshake word, then the first entry word twice.
    for (uint16_t word : {CmdSelect, CmdEnter2, CmdEnter2, CmdEnter4})
        write(kKan3, 8, {word});
    line.withBlock(kKan3, [](zelksim::Block& b) {
        EXPECT_TRUE(dynamic_cast<zelksim::Kan3Block&>(b).inService());
    });
}

// A written configuration replaces the line: areas, blocks and what is served.
TEST(SimLine, ConfigureTakesTheNewLineAndKeepsBlocksThatStay)
{
    zelksim::Line line({4, 38, 34});
    const zelksim::SlotLayout kam3 = line.layout(2);
    // Puts the KAM-3 at position 2 into service before the line changes.
    ASSERT_EQ(ask(line, writePdu(kam3.outStart, {CmdEnter1, CmdEnter2}))[0], 16);
    ASSERT_EQ(ask(line, writePdu(kam3.outStart, {CmdEnter3, CmdEnter4}))[0], 16);

    // Position 1 becomes empty, while the KAM-3 at position 2 stays and keeps its service state.
    line.configure(zelksim::Line::statusOf({4, 0, 34}));
    EXPECT_EQ(line.type(1), 0);
    // Positions 0 and 1 add no inputs, so position 2's inputs start at 0.
    EXPECT_EQ(line.layout(2).inStart, 0);
    line.withBlock(2, [](zelksim::Block& b) { EXPECT_TRUE(dynamic_cast<zelksim::Kam3Block&>(b).inService()); });
    // One past the last served output: the last output reads normally, and the next address
    // answers exception 2.
    const uint16_t served = static_cast<uint16_t>(line.layout(2).outStart + line.layout(2).outCount);
    EXPECT_EQ(ask(line, readPdu(served - 1, 1))[0], 3);
    EXPECT_EQ(ask(line, readPdu(served, 1)), (Bytes{0x83, 2}));
    // The position status follows: healthy where a block is, nothing where none is.
    EXPECT_EQ(line.reg(0x088C), 0x0005);
}

// An area that a written configuration puts over the leading block's own registers is not laid there.
TEST(SimLine, AConfigurationReachingTheSystemRegistersLeavesThemAlone)
{
    zelksim::Line line;
    zelksim::LineStatus status = zelksim::Line::statusOf({4, 38});
    status[23] = 0x0878;  // position 0's outputs at 0x0878, 16 of them
    status[24] = 16;
    line.configure(status);
    // The mode register at 0x0880 still takes writes and echoes them at 0x0885, while a write to
    // 0x0878 is refused, so no output area was laid there.
    EXPECT_EQ(ask(line, writePdu(0x0880, {7}))[0], 16);
    EXPECT_EQ(ask(line, writePdu(0x0878, {1})), (Bytes{0x90, 2}));
    EXPECT_EQ(line.reg(0x0885), 7);
}

TEST(SimLine, Kan3ReadBackFollowsItsOutputsThroughItsSource)
{
    zelksim::Line line({4, 38});
    // Channel 2 reads its output back doubled plus 3; channels 0 and 1 read back as written.
    line.withBlock(1, [](zelksim::Block& b) { b.analog()->set(2, {.gain = 2, .offset = 3}); });
    ASSERT_EQ(ask(line, writePdu(9, {100, 200, 300}))[0], 16);
    EXPECT_EQ(ask(line, readPdu(0, 3)), (Bytes{3, 6, 0, 100, 0, 200, 0x02, 0x5B}));  // 2 * 300 + 3
}

TEST(SimAnalog, ARampClimbsAndStartsAgainEveryMinute)
{
    zelksim::AnalogInputs inputs;
    double now = 0;
    // The clock returns the local now, so each reading is taken at a chosen time.
    inputs.setClock([&] { return now; });
    inputs.set(3, {.value = 100, .gain = 2, .ramp = 5});
    // Each reading is gain times (value plus ramp times the seconds into the minute). At 10 s that
    // is 2 × (100 + 50) = 300, at 59 s it is 2 × (100 + 295) = 790, and at 60 s the ramp starts
    // over at 200.
    const std::pair<double, double> expected[] = {{0, 200}, {10, 300}, {59, 790}, {60, 200}, {70, 300}};
    for (const auto& [t, reading] : expected) {
        now = t;
        EXPECT_DOUBLE_EQ(inputs.read(3), reading) << t;
    }
}

// The pointers point into the strings themselves, so args must outlive the result. No null entry
// ends the list; parseOptions is given the count instead.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return argv;
}

TEST(SimOptions, ParsesTheCommandLine)
{
    // "1.2:value=-5,ramp=0.5" sets channel 2 of position 1 and yields one setting per key, so the
    // two --analog options give three settings.
    std::vector<std::string> args = {"zelksim", "--tcp", "0.0.0.0:1502", "--rtu", "--addr", "7", "--line",
                                     "4,34,0,40", "--loader", "0", "--analog", "1.2:value=-5,ramp=0.5",
                                     "--analog", "3:noise=2", "--late", "150", "--trace"};
    zelksim::Options o;
    std::string error;
    ASSERT_TRUE(zelksim::parseOptions(int(args.size()), argvOf(args).data(), &o, &error)) << error;
    EXPECT_TRUE(o.tcp && o.rtu && o.trace && o.loader && !o.help);
    EXPECT_EQ(o.tcpAddress, "0.0.0.0");
    EXPECT_EQ(o.tcpPort, 1502);
    EXPECT_EQ(o.rtuAddress, 7);
    EXPECT_EQ(o.loaderPort, 0);
    EXPECT_EQ(o.lateMs, 150);
    EXPECT_EQ(o.types, (zelksim::LineTypes{4, 34, 0, 40}));
    ASSERT_EQ(o.analog.size(), 3u);
    EXPECT_EQ(o.analog[0].position, 1);
    EXPECT_EQ(o.analog[0].channel, 2);
    EXPECT_EQ(o.analog[0].key, "value");
    EXPECT_EQ(o.analog[0].value, -5);
    EXPECT_EQ(o.analog[1].key, "ramp");
    // A source given without a channel part has channel -1, meaning every channel of its position.
    EXPECT_EQ(o.analog[2].channel, -1);

    // The sources as set: channel 2 of position 1, every channel of position 3.
    zelksim::Line line(o.types);
    ASSERT_TRUE(zelksim::applyAnalogSettings(line, o.analog, &error)) << error;
    line.withBlock(1, [](zelksim::Block& b) {
        EXPECT_EQ(b.analog()->source(2).value, -5);
        EXPECT_EQ(b.analog()->source(2).ramp, 0.5);
        EXPECT_EQ(b.analog()->source(1).value, 0);
    });
    line.withBlock(3, [](zelksim::Block& b) { EXPECT_EQ(b.analog()->source(15).noise, 2); });
    EXPECT_FALSE(zelksim::applyAnalogSettings(line, {{0, -1, "gain", 2}}, &error));  // a leading block
    EXPECT_FALSE(zelksim::applyAnalogSettings(line, {{2, -1, "gain", 2}}, &error));  // an empty position

    // Each option is refused on its own: addresses 300 and 0, a TCP port without a host, port
    // 70000, an unknown source key, position 16, channel 16, a key without a value, --late out of
    // range or without a value, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {"--addr", "300"},        {"--addr", "0"},         {"--tcp", "1502"},           {"--line", "4,x"},
        {"--loader", "70000"},    {"--analog", "1:size=2"}, {"--analog", "16:gain=2"},   {"--analog", "1.16:gain=2"},
        {"--analog", "1:gain"},   {"--late", "70000"},     {"--late"},                  {"--frobnicate"},
    };
    // b is a copy, so inserting the program name leaves the table unchanged.
    for (std::vector<std::string> b : bad) {
        b.insert(b.begin(), "zelksim");
        zelksim::Options options;
        EXPECT_FALSE(zelksim::parseOptions(int(b.size()), argvOf(b).data(), &options, &error)) << b[1];
    }
}

// A third-party Modbus client over either transport: raw frames, as mbpoll or pymodbus send them.
class Client {
public:
    enum class Via { Tcp, Rtu };

    // TCP connects to loopback at the port after the last colon of where, whatever host it names.
    // RTU opens the pseudo-terminal in raw mode so that line processing changes no byte.
    Client(Via via, const std::string& where) : via_(via)
    {
        if (via == Via::Tcp) {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1))));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        } else {
            fd_ = ::open(where.c_str(), O_RDWR | O_NOCTTY);
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Client() { ::close(fd_); }

    struct Frame {
        Bytes pdu;
        uint8_t unit = 1;       // RTU address, TCP unit identifier
        uint16_t protocol = 0;  // TCP
        bool badCrc = false;    // RTU
    };
    void send(const Frame& f)
    {
        // The unit is remembered so receive can check the address of an RTU answer.
        unit_ = f.unit;
        Bytes frame;
        if (via_ == Via::Tcp) {
            // Each TCP frame takes the next transaction number, starting at 0x1234. The length
            // field counts the unit byte plus the PDU.
            ++transaction_;
            const size_t length = f.pdu.size() + 1;
            frame = {static_cast<uint8_t>(transaction_ >> 8), static_cast<uint8_t>(transaction_),
                     static_cast<uint8_t>(f.protocol >> 8), static_cast<uint8_t>(f.protocol),
                     static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), f.unit};
            frame.insert(frame.end(), f.pdu.begin(), f.pdu.end());
        } else {
            frame = {f.unit};
            frame.insert(frame.end(), f.pdu.begin(), f.pdu.end());
            // The CRC is sent low byte first. badCrc spoils it with an XOR, so the slave must drop
            // the frame.
            const uint16_t crc = static_cast<uint16_t>(zelksim::crc16(frame.data(), frame.size()) ^ (f.badCrc ? 0x5A5A : 0));
            frame.push_back(static_cast<uint8_t>(crc));
            frame.push_back(static_cast<uint8_t>(crc >> 8));
        }
        ASSERT_EQ(::write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    // The next answer's PDU, framing checked; it must be the answer to the last request sent.
    Bytes receive(size_t pduSize)
    {
        if (via_ == Via::Tcp) {
            const Bytes frame = take(7 + pduSize);
            if (frame.size() < 7)
                return {};
            // An answer arriving late to a request that should have had none carries an older
            // transaction number and fails this check.
            EXPECT_EQ(frame[0] << 8 | frame[1], transaction_) << "an answer to an earlier request";
            // The length field covers the unit byte and the PDU, which is six bytes less than the
            // whole frame.
            EXPECT_EQ(frame[4] << 8 | frame[5], static_cast<int>(frame.size()) - 6);
            return Bytes(frame.begin() + 7, frame.end());
        }
        // An RTU answer is the address, the PDU and two CRC bytes.
        const Bytes frame = take(3 + pduSize);
        if (frame.size() < 4)
            return {};
        EXPECT_EQ(frame[0], unit_);
        EXPECT_TRUE(zelksim::rtuCrcGood(frame.data(), frame.size()));
        return Bytes(frame.begin() + 1, frame.end() - 2);
    }

private:
    // Stops when size bytes have arrived, when poll waits 20 s without data, or at end of stream
    // or a read error.
    Bytes take(size_t size)
    {
        Bytes got;
        uint8_t buf[300];
        pollfd p{fd_, POLLIN, 0};
        while (got.size() < size && ::poll(&p, 1, 20000) > 0) {
            const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, size - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    Via via_;
    int fd_ = -1;
    uint16_t transaction_ = 0x1233;
    uint8_t unit_ = 0;
};

// What a Modbus slave must answer a third-party client, over both transports. A request that
// gets no answer is followed by the next step's, whose answer must be the first to come back.
TEST(Zelksim, AnswersThirdPartyClientsAsAModbusSlave)
{
    using Via = Client::Via;
    // The program's first two output lines name the pseudo-terminal and the bound TCP address, in
    // that order.
    SimProcess sim({"--rtu", "--tcp", "127.0.0.1:0", "--line", "4,38"});
    const std::string pty = sim.line();
    const std::string tcp = sim.line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    ASSERT_EQ(tcp.rfind("tcp 127.0.0.1:", 0), 0u) << tcp;

    // 124 registers exceed the 123 that a Modbus write may carry, so the answer is exception 3.
    Bytes tooLong = writePdu(9, std::vector<uint16_t>(124, 0x1111));
    struct Step {
        Client::Frame request;
        Bytes answer;  // empty: none
    };
    struct Row {
        const char* name;
        std::vector<Via> via;
        std::vector<Step> steps;
    };
    const std::vector<Via> both = {Via::Tcp, Via::Rtu};
    // Reads the mode echo. When it follows a step that must get no answer, its own answer has to
    // be the first to arrive.
    const Step probe = {{readPdu(0x0885, 1)}, {3, 2, 0, 6}};
    const std::vector<Row> rows = {
        {"read the mode echo", both, {probe}},
        {"heartbeat", both, {{{readPdu(0, 0)}, {3, 0}}}},
        {"write outputs, read them and the KAN-3 read-back", both,
         {{{writePdu(9, {0x1234, 0x5678})}, {16, 0, 9, 0, 2}},
          {{readPdu(9, 2)}, {3, 4, 0x12, 0x34, 0x56, 0x78}},
          {{readPdu(0, 2)}, {3, 4, 0x12, 0x34, 0x56, 0x78}}}},
        {"read past the I/O area", both, {{{readPdu(17, 2)}, {0x83, 2}}}},
        {"read a register nobody serves", both, {{{readPdu(0x1000, 1)}, {0x83, 2}}}},
        {"read zero registers of a block without outputs", both, {{{readPdu(18, 0)}, {3, 0}}}},
        {"read 126 registers", both, {{{readPdu(0, 126)}, {0x83, 3}}}},
        {"write an input register", both, {{{writePdu(0, {1})}, {0x90, 2}}}},
        {"write 124 registers", both, {{{tooLong}, {0x90, 3}}}},
        {"write single register (6)", both, {{{{6, 0x08, 0x81, 0, 1}}, {0x86, 1}}, probe}},
        {"read coils (1)", both, {{{{1, 0, 0, 0, 1}}, {0x81, 1}}}},
        {"read input registers (4)", both, {{{{4, 0, 0, 0, 1}}, {0x84, 1}}}},
        {"diagnostics (8)", both, {{{{8, 0, 0, 0x12, 0x34}}, {0x88, 1}}}},
        {"a function without a known length", both, {{{{0x41, 1, 2, 3}}, {0xC1, 1}}, probe}},
        {"any unit identifier", {Via::Tcp}, {{{readPdu(0x0885, 1), 0x11}, {3, 2, 0, 6}}}},
        {"another protocol", {Via::Tcp}, {{{readPdu(0x0885, 1), 0xFF, 1}, {}}, probe}},
        {"a damaged frame", {Via::Rtu}, {{{readPdu(0x0885, 1), 1, 0, true}, {}}, probe}},
        {"another address", {Via::Rtu}, {{{readPdu(0x0885, 1), 7}, {}}, probe}},
        {"a broadcast read", {Via::Rtu}, {{{readPdu(0x0885, 1), 0}, {}}, probe}},
        {"a broadcast write is carried out", {Via::Rtu},
         {{{writePdu(0x0881, {0xBEEF}), 0}, {}}, {{readPdu(0x0881, 1)}, {3, 2, 0xBE, 0xEF}}}},
    };
    // A new client is made for each row and transport, so every row starts on a fresh connection
    // or a freshly opened terminal.
    for (const Row& row : rows) {
        for (Via via : row.via) {
            Client client(via, via == Via::Tcp ? tcp : pty);
            for (const Step& step : row.steps) {
                client.send(step.request);
                // A step expecting no answer is not read. Any answer that did come would be taken
                // by the next step's receive and fail there.
                if (!step.answer.empty()) {
                    EXPECT_EQ(client.receive(step.answer.size()), step.answer)
                        << row.name << (via == Via::Tcp ? " over TCP" : " over RTU");
                }
            }
        }
    }
}

TEST(Zelksim, AnswersOverItsPseudoTerminalAtItsAddress)
{
    SimProcess sim({"--rtu", "--addr", "5"});
    const std::string path = sim.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    Client client(Client::Via::Rtu, path);
    // The request to address 1 gets no answer, so the first answer that arrives must be the one to
    // address 5.
    client.send({readPdu(0x0885, 1), 1});
    client.send({readPdu(0x0885, 1), 5});
    EXPECT_EQ(client.receive(4), (Bytes{3, 2, 0, 6}));
}

TEST(Zelksim, HelpNamesEveryOptionAndEndsWell)
{
    SimProcess sim({"--help"});
    // Reads the usage text to the end of output, which requires the program to end by itself.
    const std::string usage = sim.rest();
    for (const char* option : {"--tcp", "--rtu", "--addr", "--loader", "--line", "--analog", "--trace"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(sim.exitCode(), 0);
}

// The loader's requests are answered only with --loader, over the pseudo-terminal as on its port.
TEST(Zelksim, TheLoaderAnswersOnlyWhenAsked)
{
    // A loader request given as a raw PDU. Without --loader it is answered with exception 1,
    // unknown function.
    const Bytes rtuParameters = {0x64, 1, 1, 0, 0};
    for (bool loader : {false, true}) {
        std::vector<std::string> args = {"--rtu"};
        if (loader)
            args.insert(args.end(), {"--loader", "0"});
        SimProcess sim(args);
        // The pseudo-terminal is named on the first line; with --loader the loader's port follows
        // on the next.
        Client client(Client::Via::Rtu, sim.line());
        if (loader) {
            EXPECT_EQ(sim.line().rfind("loader 127.0.0.1:", 0), 0u);
        }
        client.send({rtuParameters});
        const Bytes answer = loader ? Bytes{0x64, 1} : Bytes{0xE4, 1};
        EXPECT_EQ(client.receive(2), answer);
    }
}

// TERM ends the simulator at any moment of its start: before it has named what it serves,
// however it may end then; once it has, in order, its servers stopped (exit code 0). The pauses
// only spread the moments over its start.
TEST(Zelksim, EndsOnTermAtAnyMomentOfItsStart)
{
    const std::vector<std::string> args = {"--rtu", "--tcp", "127.0.0.1:0", "--loader", "0"};
    // Stops the program right at spawn or after 10 ms, while it is still starting. Any exit code
    // is accepted then.
    for (int pauseMs : {0, 10}) {
        SimProcess sim(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        sim.stop();
    }
    for (int i = 0; i < 4; ++i) {
        SimProcess sim(args);
        // Waits until all three servers are named; TERM must then end the program in order, with
        // exit code 0.
        for (const char* served : {"/dev/", "tcp ", "loader "})
            ASSERT_EQ(sim.line().rfind(served, 0), 0u) << served;
        EXPECT_EQ(sim.stop(), 0) << "TERM as soon as it named what it serves, try " << i;
    }
}

// The trace: time of day first; frames received, sent and dropped; connections closed.
TEST(Zelksim, TracesFramesDropsAndClosedConnections)
{
    SimProcess sim({"--tcp", "127.0.0.1:0", "--trace"});
    const std::string tcp = sim.line();
    {
        // The client lives only in this scope, so its closed connection shows up as the fifth
        // traced event.
        Client client(Client::Via::Tcp, tcp);
        // Protocol 7 under transaction 0x1234 is dropped. The request after it, transaction
        // 0x1235, is answered.
        client.send({readPdu(0x0885, 1), 0xFF, 7});
        client.send({readPdu(0x0885, 1)});
        ASSERT_EQ(client.receive(4).size(), 4u);
    }
    const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d (.*)$)");
    std::vector<std::string> events;
    // errorLine gives an empty line after a 20 s wait or at the end of standard error, which fails
    // the pattern instead of waiting forever.
    while (events.size() < 5) {
        const std::string line = sim.errorLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
        events.push_back(m[1]);
    }
    EXPECT_EQ(events[0].rfind("rx 12 34 00 07", 0), 0u) << events[0];
    EXPECT_EQ(events[1].rfind("dropped (not the Modbus protocol) 12 34 00 07", 0), 0u) << events[1];
    EXPECT_EQ(events[2].rfind("rx 12 35 00 00", 0), 0u) << events[2];
    // The whole answer frame: transaction 0x1235, protocol 0, length 5, unit 1, then function 3,
    // byte count 2 and the word 6.
    EXPECT_EQ(events[3], "tx 12 35 00 00 00 05 01 03 02 00 06");
    EXPECT_EQ(events[4].rfind("closed (connection from 127.0.0.1:", 0), 0u) << events[4];
}

TEST(Zelksim, ReportsAPortItCannotBind)
{
    // The first simulator binds a free port and holds it while it runs, so the second cannot bind
    // the same port and must exit with 1.
    SimProcess first({"--tcp", "127.0.0.1:0"});
    const std::string line = first.line();
    const std::string port = line.substr(line.rfind(':') + 1);
    SimProcess second({"--tcp", "127.0.0.1:" + port});
    EXPECT_EQ(second.exitCode(), 1);
}

} // namespace
