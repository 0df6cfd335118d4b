// The engine with its real links against the simulator's loader, over loopback TCP and a
// pseudo-terminal: images and multi-bank dumps are written byte for byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <tuple>

#include "iocard/card_tables.h"
#include "leadblock/config_image.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "platform/tcp_client.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/sim/sim_process.h"
#include "uploader/access_word.h"
#include "uploader/block_programmer.h"
#include "uploader/rtu_link.h"
#include "uploader/tcp_link.h"

namespace uploader::test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kPort = "COM42";

// Settings of a folder of the test's own: the access word is read from there.
class SettingsFolder : public ::testing::Environment {
public:
    void SetUp() override { platform::setSettingsRoot(dir_.path()); }
    void TearDown() override { platform::setSettingsRoot({}); }

private:
    QTemporaryDir dir_;
};
const auto* const kSettings = ::testing::AddGlobalTestEnvironment(new SettingsFolder);

// The interface words of a configuration: interface 1 at 192.168.7.20/255.255.255.0 via
// 192.168.7.1, interface 2 at 10.1.2.3/255.0.0.0 via 10.0.0.1, then the reserved words.
constexpr uint16_t kExtWords[32] = {192, 168, 7, 20, 255, 255, 255, 0, 192, 168, 7, 1, 0xC0, 0xC1, 0xC2, 0xC3,
                                    10,  1,   2, 3,  255, 0,   0,   0, 10,  0,   0, 1, 0xD0, 0xD1, 0xD2, 0xD3};

// A configuration image made as the leading-block plug-ins make it, of these cards.
Bytes configImage(int interfaces, TCardParams (&cards)[16])
{
    uint8_t ext[64];
    for (size_t i = 0; i < 32; ++i) {
        ext[2 * i] = uint8_t(kExtWords[i]);  // little-endian words
        ext[2 * i + 1] = uint8_t(kExtWords[i] >> 8);
    }
    TLineConfig line{};
    line.Type = cards[0].Type;
    line.Cards = cards;
    line.ExtSize = sizeof ext;
    line.ExtParams = ext;
    Bytes image(configImageSize(interfaces));
    buildConfigImage(line, interfaces, image.data());
    return image;
}

Bytes configImage(int interfaces, uint16_t leadType)
{
    TCardParams cards[16] = {};
    cards[0].Type = leadType;
    cards[1] = {64, 2, {}, {}, 0, 0, 0, 4, 0, nullptr, 0, 0};
    cards[3] = {42, 2, {}, {}, 0, 0, 0, 2, 1, nullptr, 0, 0};
    return configImage(interfaces, cards);
}

// The image of the line the simulator starts with, its block sizes from the description tables.
Bytes configImageOf(int interfaces, const zelksim::LineTypes& types)
{
    TCardParams cards[16] = {};
    for (size_t p = 0; p < types.size(); ++p)
        if (const CardTable* table = cardTableByType(types[p]))
            cards[p] = table->params;
    return configImage(interfaces, cards);
}

// Synthetic bank contents without 0xFF, so that only the padding past a bank looks like it.
Bytes synthetic(size_t size, int seed)
{
    Bytes bank(size);
    for (size_t i = 0; i < size; ++i)
        bank[i] = uint8_t((i * 13 + size_t(seed) * 7) % 251);
    return bank;
}

// A run's parameters for the block at 127.0.0.1, or at address 1 on the port COM<comPort>.
TUploadParams params(const std::vector<Bytes>& banks, int32_t comPort = 42)
{
    TUploadParams p;
    std::strcpy(p.DeviceIp, "127.0.0.1");
    p.ComPort = comPort;
    p.Address = 1;
    p.BaudCode = 9;
    p.Valid = 1;
    p.BankCount = int32_t(banks.size());
    for (size_t i = 0; i < banks.size(); ++i) {
        p.BankData[i] = banks[i].data();
        p.BankSize[i] = int32_t(banks[i].size());
    }
    return p;
}

class EndToEnd : public ::testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        std::string error;
        if (GetParam() == LinkKind::Tcp) {
            ASSERT_TRUE(tcp_.start("127.0.0.1", 0, &error)) << error;
            link_ = std::make_unique<TcpLink>(tcp_.port());
        } else {
            ASSERT_TRUE(pty_.start(&error)) << error;
            platform::setSerialDeviceMapping(kPort, pty_.devicePath());
            link_ = std::make_unique<RtuLink>();
        }
    }
    void TearDown() override { platform::setSerialDeviceMapping(kPort, ""); }

    // One run; the user stops it once the progress has reached stopAt.
    int32_t run(const std::vector<Bytes>& banks, uint16_t expectedType = kNoTypeCheck, int32_t stopAt = -1)
    {
        BlockProgrammer engine(accessWord());
        const TUploadNotify notify{[&](int32_t position) {
            progress_.push_back(position);
            if (stopAt >= 0 && position >= stopAt)
                engine.AbortUpload();
        }};
        return engine.ProgramBlock(params(banks), expectedType, notify, *link_);
    }

    void expectHeld(const std::vector<Bytes>& banks)
    {
        for (size_t i = 0; i < banks.size(); ++i)
            EXPECT_EQ(loader_.bytes(uint32_t(i) << 16, banks[i].size()), banks[i]) << "bank " << i;
    }

    zelksim::Line line_;
    zelksim::Responder responder_{line_, 1};
    zelksim::Loader loader_{line_};
    zelksim::LoaderTcpServer tcp_{loader_};
    zelksim::LoaderPtyServer pty_{responder_, loader_};
    std::unique_ptr<BlockTransport> link_;
    std::vector<int32_t> progress_;
};

TEST_P(EndToEnd, ConfigurationImagesBecomeWhatTheLineReports)
{
    for (int interfaces : {1, 2}) {
        const uint16_t lead = uint16_t(6 + interfaces);
        const std::vector<Bytes> dump = {configImage(interfaces, lead)};
        progress_.clear();
        ASSERT_EQ(run(dump, line_.reg(0x08A9)), 0) << interfaces;
        expectHeld(dump);
        ASSERT_FALSE(progress_.empty());
        EXPECT_EQ(progress_.back(), int32_t(dump[0].size()));
        // The block restarted with the image: its line status block is what the line reports.
        const size_t offset = configImageLineStatusOffset(interfaces);
        for (int i = 0; i < zelksim::kLineStatusWords; ++i)
            ASSERT_EQ(line_.reg(uint16_t(0x08A4 + i)), uint16_t(dump[0][offset + 2 * i] << 8 | dump[0][offset + 2 * i + 1]));
        EXPECT_EQ(line_.reg(0x08A9), lead);
        EXPECT_EQ(line_.type(1), 64);
        EXPECT_EQ(line_.layout(3).inStart, 4);
        // The block took the image's addresses.
        const std::vector<zelksim::Interface> addresses = line_.interfaces();
        ASSERT_EQ(addresses.size(), size_t(interfaces));
        EXPECT_EQ(addresses[0], (zelksim::Interface{{192, 168, 7, 20}, {255, 255, 255, 0}, {192, 168, 7, 1}}));
        if (interfaces == 2) {
            EXPECT_EQ(addresses[1], (zelksim::Interface{{10, 1, 2, 3}, {255, 0, 0, 0}, {10, 0, 0, 1}}));
        }
    }
    EXPECT_EQ(loader_.completed(), 2);
}

// The image the product makes of the simulator's own line reports what the line reported before.
TEST_P(EndToEnd, AnImageOfTheSameLineLeavesTheLineStatusAsItWas)
{
    std::vector<uint16_t> before;
    for (int i = 0; i < zelksim::kLineStatusWords; ++i)
        before.push_back(line_.reg(uint16_t(0x08A4 + i)));
    ASSERT_EQ(run({configImageOf(1, zelksim::Line::defaultTypes())}), 0);
    for (int i = 0; i < zelksim::kLineStatusWords; ++i)
        EXPECT_EQ(line_.reg(uint16_t(0x08A4 + i)), before[size_t(i)]) << "word " << i;
}

// The Modbus RTU address written before the programming is the block's once the upload is complete.
TEST_P(EndToEnd, TheBlockTakesTheWrittenRtuAddress)
{
    const std::vector<Bytes> dump = {configImage(1, 7)};
    TUploadParams p = params(dump);
    p.NewRtuAddr = 9;
    BlockProgrammer engine(accessWord());
    ASSERT_EQ(engine.ProgramBlock(p, kNoTypeCheck, {}, *link_), 0);
    EXPECT_EQ(line_.rtuAddress(), 9);
}

TEST_P(EndToEnd, SeveralBanksWithBankChanges)
{
    // Over RTU every reply ends with 100 ms of silence, so the banks there are short.
    const bool tcp = GetParam() == LinkKind::Tcp;
    zelksim::Loader::Knobs knobs;
    knobs.busyEvery = tcp ? 0 : 3;
    loader_.setKnobs(knobs);
    const std::vector<Bytes> dump = tcp ? std::vector<Bytes>{synthetic(65471, 1), synthetic(300, 2), synthetic(100, 3)}
                                        : std::vector<Bytes>{synthetic(200, 1), synthetic(100, 2)};
    ASSERT_EQ(run(dump), 0);
    expectHeld(dump);
    EXPECT_EQ(progress_.back(), int32_t(dump.size() - 1) * 65536 + int32_t(dump.back().size()));
    // The master skips the padding after a bank's data with a bank change; over TCP the
    // last block of 65471 bytes already reaches the next bank, so only bank 1 needs one.
    EXPECT_EQ(loader_.bankChanges(), 1);
}

TEST_P(EndToEnd, WrongBlockTypeFails)
{
    zelksim::Loader::Knobs knobs;
    knobs.wrongType = true;
    loader_.setKnobs(knobs);
    EXPECT_EQ(run({configImage(1, 7)}, line_.reg(0x08A9)), 5001);
    EXPECT_EQ(loader_.completed(), 0);
}

TEST_P(EndToEnd, StopEndsTheRunWith20)
{
    EXPECT_EQ(run({synthetic(600, 1)}, kNoTypeCheck, 128), 20);
    EXPECT_EQ(loader_.completed(), 0);
    // The link is free again: the next run completes.
    EXPECT_EQ(run({synthetic(300, 1)}), 0);
}

TEST_P(EndToEnd, RefusedAccessWord)
{
    zelksim::Loader::Knobs knobs;
    knobs.refuseAccess = true;
    loader_.setKnobs(knobs);
    EXPECT_EQ(run({configImage(1, 7)}), GetParam() == LinkKind::Tcp ? 102 : 21);
}

TEST_P(EndToEnd, AccessWordIsASettingSharedWithTheLoader)
{
    platform::SettingsStore settings;
    ASSERT_TRUE(settings.writeInteger(kAccessWordSection, kAccessWordName, 0x1357));
    settings.flush();
    const std::vector<Bytes> dump = {configImage(1, 7)};
    EXPECT_EQ(run(dump), 0);
    // A master with another word is refused before anything is erased.
    BlockProgrammer stranger(kDefaultAccessWord);
    EXPECT_NE(stranger.ProgramBlock(params(dump), kNoTypeCheck, {}, *link_), 0);
    settings.deleteValue(kAccessWordSection, kAccessWordName);
    settings.flush();
}

TEST_P(EndToEnd, DroppedDataReply)
{
    zelksim::Loader::Knobs knobs;
    knobs.dropDataReply = 2;
    loader_.setKnobs(knobs);
    const std::vector<Bytes> dump = {synthetic(320, 4)};
    if (GetParam() == LinkKind::Rtu) {
        // RTU asks where to go on and completes.
        EXPECT_EQ(run(dump), 0);
        expectHeld(dump);
    } else {
        EXPECT_EQ(run(dump), 101);
    }
}

TEST(EndToEndTcp, ConnectionClosedMidUpload)
{
    zelksim::Line line;
    zelksim::Loader loader(line);
    zelksim::LoaderTcpServer server(loader);
    std::string error;
    ASSERT_TRUE(server.start("127.0.0.1", 0, &error)) << error;
    zelksim::Loader::Knobs knobs;
    knobs.closeAtDataBlock = 2;
    loader.setKnobs(knobs);
    const std::vector<Bytes> dump = {synthetic(600, 5)};
    TcpLink link(server.port());
    BlockProgrammer engine(accessWord());
    EXPECT_EQ(engine.ProgramBlock(params(dump), kNoTypeCheck, {}, link), 101);
}

// The simulated loader follows the protocol rather than the engine: a master that strays
// from it is refused, so the runs above would catch it. Each row's requests are answered
// but the last, which is refused with an exception.
TEST(SimulatedLoader, RefusesAMasterThatStrays)
{
    using Framing = zelksim::Loader::Framing;
    const uint16_t word = accessWord();
    const Bytes loaderMode = {0x10, 0x08, 0x80, 0x00, 0x01, 0x02, 0x00, 0x07};
    const Bytes begin = {0x0D, 0x30};
    const Bytes access = {0x0D, 0x31, uint8_t(~word & 0xFF), uint8_t(~word >> 8)};
    const Bytes erase = {0x0D, 0x32, uint8_t(word >> 8), uint8_t(word & 0xFF)};
    const auto endAt = [](uint32_t end) {
        return Bytes{0x0D, 0x33, uint8_t(end >> 24), uint8_t(end >> 16), uint8_t(end >> 8), uint8_t(end)};
    };
    const auto block = [](size_t count) {
        Bytes request = {0x0D, 0x34, uint8_t(count >> 8), uint8_t(count & 0xFF)};
        request.resize(4 + count, 0x5A);
        return request;
    };
    const auto prepared = [&](uint32_t end) { return std::vector<Bytes>{loaderMode, begin, access, erase, endAt(end)}; };
    const auto with = [](std::vector<Bytes> requests, std::initializer_list<Bytes> more) {
        requests.insert(requests.end(), more);
        return requests;
    };
    struct Row {
        const char* name;
        Framing framing;
        std::vector<Bytes> requests;
    };
    const Row rows[] = {
        {"begin_outside_loader_mode", Framing::Rtu, {begin}},
        {"main_code_family", Framing::Rtu, {loaderMode, {0x0D, 0xD0}}},
        {"access_before_begin", Framing::Tcp, {loaderMode, access}},
        {"data_before_the_end_address", Framing::Rtu, {loaderMode, begin, access, erase, block(64)}},
        {"rtu_block_of_128", Framing::Rtu, with(prepared(288), {block(128)})},
        {"tcp_block_of_129", Framing::Tcp, with(prepared(288), {block(129)})},
        {"short_block_before_the_end", Framing::Tcp, with(prepared(288), {block(128), block(64)})},
        {"block_past_the_end", Framing::Rtu, with(prepared(96), {block(64), block(64)})},
        {"rtu_empty_block", Framing::Rtu, with(prepared(288), {block(0)})},
    };
    for (const Row& row : rows) {
        zelksim::Line line;
        zelksim::Loader loader(line);
        for (size_t i = 0; i < row.requests.size(); ++i) {
            const Bytes& request = row.requests[i];
            const Bytes answer = loader.handle(request.data(), request.size(), row.framing).pdu;
            const bool refused = !answer.empty() && (answer[0] & 0x80);
            EXPECT_EQ(refused, i + 1 == row.requests.size()) << row.name << ", request " << i;
        }
    }
}

// The loader's TCP port answers the Modbus protocol with unit 0xFF only: the first answer
// that comes back belongs to the third request.
TEST(SimulatedLoader, TcpPortAnswersUnitFFOnly)
{
    zelksim::Line line;
    zelksim::Loader loader(line);
    zelksim::LoaderTcpServer server(loader);
    std::string error;
    ASSERT_TRUE(server.start("127.0.0.1", 0, &error)) << error;
    platform::TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 2000, &error)) << error;
    const Bytes read = {0x03, 0x08, 0xA9, 0x00, 0x01};
    Bytes frames;
    for (const auto& [transaction, protocol, unit] : {std::tuple{1, 0, 0x01}, {2, 1, 0xFF}, {3, 0, 0xFF}}) {
        const Bytes frame = {uint8_t(transaction), 0, 0, uint8_t(protocol), 0, uint8_t(read.size() + 1), uint8_t(unit)};
        frames.insert(frames.end(), frame.begin(), frame.end());
        frames.insert(frames.end(), read.begin(), read.end());
    }
    ASSERT_EQ(client.send(frames.data(), frames.size(), 2000), long(frames.size()));
    uint8_t reply[64];
    ASSERT_GT(client.receive(reply, sizeof reply, 5000), 7);
    EXPECT_EQ(reply[0], 3);
    EXPECT_EQ(reply[6], 0xFF);
}

// On every address of the machine: an upload through the loader's port, then the block at the
// same address (a reconnect after the upload) reports what was written.
TEST(Zelksim, ServesEveryAddressAndTakesTheUpload)
{
    SimProcess sim({"--tcp", "0.0.0.0:0", "--loader", "0"});
    const std::string line = sim.line();
    const std::string loaderLine = sim.line();
    ASSERT_EQ(line.rfind("tcp 0.0.0.0:", 0), 0u) << line;
    ASSERT_EQ(loaderLine.rfind("loader 0.0.0.0:", 0), 0u) << loaderLine;
    const auto portOf = [](const std::string& text) { return uint16_t(std::stoi(text.substr(text.rfind(':') + 1))); };

    const std::vector<Bytes> dump = {configImage(2, 6)};
    TUploadParams p = params(dump);
    p.NewRtuAddr = 17;
    BlockProgrammer engine(accessWord());
    TcpLink tcp(portOf(loaderLine));
    ASSERT_EQ(engine.ProgramBlock(p, kNoTypeCheck, {}, tcp), 0);
    EXPECT_EQ(sim.line(), "configured: rtu address 17, tcp 192.168.7.20 mask 255.255.255.0 router 192.168.7.1, "
                          "tcp 10.1.2.3 mask 255.0.0.0 router 10.0.0.1");

    platform::TcpClient client;
    std::string error;
    ASSERT_TRUE(client.connect("127.0.0.1", portOf(line), 5000, &error)) << error;
    const Bytes read = {0, 1, 0, 0, 0, 6, 0xFF, 0x03, 0x08, 0xA6, 0x00, 0x04};
    ASSERT_EQ(client.send(read.data(), read.size(), 5000), long(read.size()));
    uint8_t reply[64];
    ASSERT_EQ(client.receive(reply, sizeof reply, 20000), 9 + 8);
    const size_t offset = configImageLineStatusOffset(2) + 4;  // from InTotal on
    EXPECT_EQ(Bytes(reply + 9, reply + 17), Bytes(dump[0].begin() + long(offset), dump[0].begin() + long(offset) + 8));
}

TEST(Zelksim, LoaderOnThePseudoTerminalAndItsTcpPort)
{
    // The zelksim program with its loader: the pseudo-terminal and the loader's TCP port.
    SimProcess sim({"--rtu", "--loader", "0"});
    const std::string ptyPath = sim.line();
    const std::string loaderLine = sim.line();
    ASSERT_EQ(loaderLine.rfind("loader 127.0.0.1:", 0), 0u) << loaderLine;
    const auto port = uint16_t(std::stoi(loaderLine.substr(loaderLine.rfind(':') + 1)));

    const std::vector<Bytes> dump = {configImage(2, 6)};
    const TUploadParams p = params(dump, 43);
    BlockProgrammer engine(accessWord());
    TcpLink tcp(port);
    EXPECT_EQ(engine.ProgramBlock(p, kNoTypeCheck, {}, tcp), 0);
    platform::setSerialDeviceMapping("COM43", ptyPath);
    RtuLink rtu;
    EXPECT_EQ(engine.ProgramBlock(p, kNoTypeCheck, {}, rtu), 0);
    platform::setSerialDeviceMapping("COM43", "");
}

INSTANTIATE_TEST_SUITE_P(Links, EndToEnd, ::testing::Values(LinkKind::Tcp, LinkKind::Rtu),
                         [](const auto& info) { return info.param == LinkKind::Tcp ? "Tcp" : "Rtu"; });

} // namespace
} // namespace uploader::test
