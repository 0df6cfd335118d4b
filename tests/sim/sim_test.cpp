// The simulator as a plain Modbus client sees it: the line model, and zelksim over TCP and RTU.
#include "app/link/cardcommands.h"
#include "tests/sim/line.h"
#include "tests/sim/options.h"
#include "tests/sim/responder.h"
#include "tests/sim/service_blocks.h"
#include "tests/sim/sim_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readPdu(uint16_t start, uint16_t count)
{
    return {3, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count)};
}

uint16_t word(const Bytes& answer, size_t index, size_t dataAt)
{
    return static_cast<uint16_t>((answer[dataAt + 2 * index] << 8) | answer[dataAt + 2 * index + 1]);
}

TEST(SimLine, LineStatusBlockIsConsistentWithTheAreas)
{
    zelksim::Line line;
    const Bytes answer = line.handlePdu(readPdu(0x08A4, 85).data(), 5);
    ASSERT_EQ(answer.size(), 2u + 170);
    const uint16_t inTotal = word(answer, 2, 2), outBase = word(answer, 3, 2), outTotal = word(answer, 4, 2);
    EXPECT_EQ(outBase, inTotal);
    uint16_t in = 0, out = outBase;
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(word(answer, 5 + p, 2), zelksim::Line::defaultTypes()[p]);
        if (!word(answer, 5 + p, 2))
            continue;
        EXPECT_EQ(word(answer, 21 + 4 * p, 2), in) << p;
        EXPECT_EQ(word(answer, 23 + 4 * p, 2), out) << p;
        in = static_cast<uint16_t>(in + word(answer, 22 + 4 * p, 2));
        out = static_cast<uint16_t>(out + word(answer, 24 + 4 * p, 2));
    }
    EXPECT_EQ(in, inTotal);
    EXPECT_EQ(out - outBase, outTotal);
}

TEST(SimLine, AnswersTheModeRegistersAndTheHeartbeat)
{
    zelksim::Line line;
    struct Row {
        Bytes request;
        Bytes answer;
    };
    const std::vector<Row> rows = {
        {readPdu(0, 0), {3, 0}},
        {{16, 0x08, 0x80, 0, 1, 2, 0, 7}, {16, 0x08, 0x80, 0, 1}},
        {readPdu(0x0885, 1), {3, 2, 0, 7}},
        {{16, 0x08, 0x81, 0, 1, 2, 0xAB, 0xCD}, {16, 0x08, 0x81, 0, 1}},
        {readPdu(0x0881, 1), {3, 2, 0xAB, 0xCD}},
        {{16, 0x00, 0x00, 0, 1, 2, 0, 1}, {0x90, 2}},   // an input register is not writable
        {{5, 0, 0, 0xFF, 0}, {0x85, 1}},                // an unknown function
        {readPdu(0, 126), {0x83, 3}},                   // more than a read may carry
    };
    for (const Row& row : rows)
        EXPECT_EQ(line.handlePdu(row.request.data(), row.request.size()), row.answer);
}

// A master sends a request again when its answer was lost; the blocks must take the
// repetition as the same command, not as the next step of their protocol.
TEST(SimLine, ServiceBlocksTakeACommandSentAgainOnce)
{
    zelksim::Line line;
    auto write = [&](int position, int offset, std::vector<uint16_t> values) {
        const uint16_t start = static_cast<uint16_t>(line.layout(position).outStart + offset);
        Bytes pdu = {16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0,
                     static_cast<uint8_t>(values.size()), static_cast<uint8_t>(values.size() * 2)};
        for (uint16_t v : values) {
            pdu.push_back(static_cast<uint8_t>(v >> 8));
            pdu.push_back(static_cast<uint8_t>(v));
        }
        ASSERT_EQ(line.handlePdu(pdu.data(), pdu.size())[0], 16);
    };
    constexpr int kKam3 = 8, kKan3 = 5;  // positions in the default line

    // KAM-3: the store pair twice, then the index pair of word 2 for channel 3.
    write(kKam3, 0, {CmdEnter1, CmdEnter2});
    write(kKam3, 0, {CmdEnter3, CmdEnter4});
    write(kKam3, 0, {0x4142, CodeWord(CmdStore, 0)});
    write(kKam3, 0, {0x4142, CodeWord(CmdStore, 0)});
    write(kKam3, 0, {0x4142, 2 * 256 + 3});
    // A store pair followed by the leave pair: the block leaves.
    write(kKam3, 0, {0x5555, CodeWord(CmdStore, 0)});
    write(kKam3, 0, {0, CmdLeave});
    line.withBlock(kKam3, [](zelksim::Block& b) {
        auto& kam3 = dynamic_cast<zelksim::Kam3Block&>(b);
        EXPECT_EQ(kam3.stored(3)[2], 0x4142);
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

TEST(SimOptions, ParsesTheCommandLine)
{
    const char* argv[] = {"zelksim", "--tcp", "127.0.0.2:1502", "--rtu", "--addr", "7", "--line", "4,34,0,40", "--trace"};
    zelksim::Options o;
    std::string error;
    ASSERT_TRUE(zelksim::parseOptions(9, const_cast<char**>(argv), &o, &error)) << error;
    EXPECT_TRUE(o.tcp && o.rtu && o.trace);
    EXPECT_EQ(o.tcpAddress, "127.0.0.2");
    EXPECT_EQ(o.tcpPort, 1502);
    EXPECT_EQ(o.rtuAddress, 7);
    EXPECT_EQ(o.types[1], 34);
    EXPECT_EQ(o.types[3], 40);
    EXPECT_EQ(o.types[4], 0);
    const char* bad[] = {"zelksim", "--addr", "300"};
    EXPECT_FALSE(zelksim::parseOptions(3, const_cast<char**>(bad), &o, &error));
}

Bytes exchange(int fd, const Bytes& request, size_t expected)
{
    EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    Bytes answer;
    uint8_t buf[300];
    pollfd p{fd, POLLIN, 0};
    while (answer.size() < expected && ::poll(&p, 1, 2000) > 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        answer.insert(answer.end(), buf, buf + n);
    }
    return answer;
}

TEST(Zelksim, AnswersAPlainModbusTcpClient)
{
    SimProcess sim({"--tcp", "127.0.0.1:0", "--line", "4,38"});
    const std::string first = sim.line();
    ASSERT_EQ(first.rfind("tcp 127.0.0.1:", 0), 0u) << first;
    const int port = std::stoi(first.substr(first.rfind(':') + 1));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Transaction 0x0102, unit 0xFF: read InTotal, OutBase, OutTotal and the first two types.
    const Bytes answer = exchange(fd, {0x02, 0x01, 0, 0, 0, 6, 0xFF, 3, 0x08, 0xA6, 0, 5}, 9 + 10);
    ASSERT_EQ(answer.size(), 19u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 9), (Bytes{0x02, 0x01, 0, 0, 0, 13, 0xFF, 3, 10}));
    EXPECT_EQ(word(answer, 0, 9), 9);   // KAN-3 inputs
    EXPECT_EQ(word(answer, 1, 9), 9);
    EXPECT_EQ(word(answer, 2, 9), 9);   // KAN-3 outputs
    EXPECT_EQ(word(answer, 3, 9), 4);
    EXPECT_EQ(word(answer, 4, 9), 38);
    ::close(fd);
}

TEST(Zelksim, AnswersOverItsPseudoTerminal)
{
    SimProcess sim({"--rtu", "--addr", "5"});
    const std::string path = sim.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    Bytes request = {5, 3, 0x08, 0x85, 0, 1};
    const uint16_t crc = zelksim::crc16(request.data(), request.size());
    request.push_back(static_cast<uint8_t>(crc));
    request.push_back(static_cast<uint8_t>(crc >> 8));
    const Bytes answer = exchange(fd, request, 7);
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 5), (Bytes{5, 3, 2, 0, 6}));
    EXPECT_EQ(zelksim::crc16(answer.data(), 5), answer[5] | (answer[6] << 8));
    ::close(fd);
}

TEST(Zelksim, ReportsAPortItCannotBind)
{
    SimProcess first({"--tcp", "127.0.0.1:0"});
    const std::string line = first.line();
    const std::string port = line.substr(line.rfind(':') + 1);
    SimProcess second({"--tcp", "127.0.0.1:" + port});
    EXPECT_EQ(second.exitCode(), 1);
}

} // namespace
