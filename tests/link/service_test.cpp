// The channel-service sequences end to end against the blocks of the simulator, driven
// the way the channel-service drivers drive them: targets, payloads and awaited states.
#include "app/link/cardcommands.h"
#include "tests/link/worker_fixture.h"

#include <array>

namespace {

constexpr int kKht7 = 2, kKan3 = 5, kKam3 = 8, kKwt7 = 9;  // positions in the default line

class ServiceTest : public WorkerFixture {
protected:
    // Payload words in wire order from host values; word 20 the end, word 21 the start index.
    void setPayload(const std::map<int, uint16_t>& words, uint16_t start, uint16_t end)
    {
        shared([&](TMbSharedMemory& m) {
            std::memset(m.Payload, 0, sizeof m.Payload);
            for (const auto& [index, value] : words) {
                const uint16_t wire = HostToWire(value);
                std::memcpy(m.Payload + 2 * index, &wire, 2);
            }
            std::memcpy(m.Payload + 40, &end, 2);
            std::memcpy(m.Payload + 42, &start, 2);
        });
    }
    void setChannel(int32_t channel) { shared([&](TMbSharedMemory& m) { m.Selection.Channel = channel; }); }
    uint16_t in(int position, int k)
    {
        return shared([&](TMbSharedMemory& m) { return WireToHost(m.Regs[line.layout(position).inStart + k]); });
    }
    // Switches the coefficient-write target so that the request is a new one, and waits
    // until the write has ended in 112 and the block holds the words.
    void writeWords(const std::function<bool()>& stored)
    {
        shared([](TMbSharedMemory& m) { m.Target = m.Target == 96 ? 97 : 96; });
        ASSERT_TRUE(waitUntil([&] { return stored() && state() == 112; }));
    }
    // Runs f on the simulated block with the line locked (the simulator's threads use it too).
    template <typename B, typename F>
    auto onBlock(int position, F f)
    {
        decltype(f(std::declval<B&>())) result{};
        line.withBlock(position, [&](zelksim::Block& b) { result = f(dynamic_cast<B&>(b)); });
        return result;
    }
    bool run(int32_t target, int32_t awaited)
    {
        setTarget(target);
        return waitForState(awaited);
    }
};

TEST_P(ServiceTest, Kam3EnterWriteLeaveAndReadBack)
{
    enterService();
    select(kKam3, 3);
    ASSERT_TRUE(run(64, 76));
    ASSERT_TRUE(waitForRequests(2));  // 76 refreshes the image from its first read on
    // Never calibrated: the previous date and the coefficients read all ones.
    shared([](TMbSharedMemory& m) {
        for (uint8_t b : m.PrevClbrDate)
            EXPECT_EQ(b, 0xFF);
    });
    EXPECT_EQ(in(kKam3, 1), 0xFFFF);
    ASSERT_TRUE(run(78, 78));

    // C and B as singles, then the DOS time and date as the program keeps them (unswapped).
    const std::map<int, uint16_t> words = {{1, 0x3F80}, {2, 0x0000}, {3, 0x4000}, {4, 0x1234},
                                           {5, 0x3412}, {6, 0x2159}};
    setPayload(words, 1, 7);
    responder.takeLog();
    writeWords([&] {
        const zelksim::StoredWords s = onBlock<zelksim::Kam3Block>(kKam3, [](auto& b) { return b.stored(3); });
        return std::all_of(words.begin(), words.end(), [&](auto& w) { return s[w.first] == w.second; });
    });
    // Each word: the store pair, the echo read, the index pair, the echo read; then the channel.
    const zelksim::SlotLayout l = line.layout(kKam3);
    std::vector<Pdu> pairs;
    for (const Pdu& p : responder.takeLog())
        if (p[0] == 16)
            pairs.push_back(p);
    pairs = withoutRepeats(pairs);
    ASSERT_EQ(pairs.size(), 13u);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(pairs[2 * (i - 1)], writePdu(l.outStart, {words.at(i), CodeWord(CmdStore, 0)}));
        EXPECT_EQ(pairs[2 * (i - 1) + 1], writePdu(l.outStart, {words.at(i), static_cast<uint16_t>(i * 256 + 3)}));
    }
    EXPECT_EQ(pairs[12], writePdu(l.outStart, {CmdChannel, 3}));

    ASSERT_TRUE(run(80, 84));
    EXPECT_FALSE(onBlock<zelksim::Kam3Block>(kKam3, [](auto& b) { return b.inService(); }));
    ASSERT_TRUE(run(20, 16));

    // A second entry shows what was written.
    ASSERT_TRUE(run(64, 76));
    ASSERT_TRUE(waitForRequests(2));
    shared([](TMbSharedMemory& m) {
        const uint8_t expected[4] = {0x34, 0x12, 0x21, 0x59};
        EXPECT_EQ(0, std::memcmp(m.PrevClbrDate, expected, 4));
    });
    EXPECT_EQ(in(kKam3, 1), 0x3F80);
    EXPECT_EQ(in(kKam3, 4), 0x1234);
    ASSERT_TRUE(run(80, 84));
}

TEST_P(ServiceTest, AWriteFromStartToEndIndexWritesEachWordOnce)
{
    enterService();
    select(kKam3, 1);
    ASSERT_TRUE(run(64, 76));
    ASSERT_TRUE(run(78, 78));
    // Start equal to end still writes one word.
    setPayload({{2, 0x0AB0}}, 2, 2);
    auto stored = [&] { return onBlock<zelksim::Kam3Block>(kKam3, [](auto& b) { return b.stored(1); }); };
    writeWords([&] { return stored()[2] == 0x0AB0; });
    EXPECT_EQ(stored()[3], 0xFFFF);
    ASSERT_TRUE(run(80, 84));
}

TEST_P(ServiceTest, Kht7RangeSwitchingAndStore)
{
    enterService();
    const int channel = 1;
    select(kKht7, channel);
    onBlock<zelksim::TempBlock>(kKht7, [&](auto& b) { return b.inputs().set(channel, {123456}), 0; });
    ASSERT_TRUE(run(160, 165));
    EXPECT_EQ((in(kKht7, 0) << 16) | in(kKht7, 1), 123456);
    EXPECT_EQ(in(kKht7, 2), 0xFFFF);  // no calibration date yet

    // Entries 0 and 3 (the one that carries the date), C in words 1-2, B in words 3-4.
    for (int entry : {0, 3}) {
        const int ch8 = entry << 2 | channel;
        std::map<int, uint16_t> words = {{1, static_cast<uint16_t>(0x1000 + entry)}, {2, 0x0002},
                                         {3, static_cast<uint16_t>(0x3000 + entry)}, {4, 0x0004}};
        uint16_t end = 5;
        if (entry == 3) {
            words[5] = 0x5A21;
            words[6] = 0x7C00;
            end = 7;
        }
        setChannel(ch8);
        setPayload(words, 1, end);
        writeWords([&] {
            const zelksim::StoredWords s = onBlock<zelksim::TempBlock>(kKht7, [&](auto& b) { return b.stored(ch8); });
            return std::all_of(words.begin(), words.end(), [&](auto& w) { return s[w.first] == w.second; });
        });
    }
    ASSERT_TRUE(run(80, 84));
    EXPECT_FALSE(onBlock<zelksim::TempBlock>(kKht7, [](auto& b) { return b.inService(); }));

    // Entry again: the date, then the two entries read back through range switches 166 and 167.
    setChannel(channel);
    ASSERT_TRUE(run(160, 165));
    EXPECT_EQ(in(kKht7, 2), 0x5A21);
    EXPECT_EQ(in(kKht7, 3), 0x7C00);
    int32_t target = 165;
    for (int entry : {0, 3, 2}) {
        const int ch8 = entry << 2 | channel;
        setChannel(ch8);
        target = target == 166 ? 167 : 166;
        setTarget(target);
        ASSERT_TRUE(waitUntil([&] { return state() == 169 && in(kKht7, 7) == ch8; }));
        const uint16_t c = entry == 2 ? 0xFFFF : static_cast<uint16_t>(0x1000 + entry);
        EXPECT_EQ(in(kKht7, 2), c) << entry;
        EXPECT_EQ(in(kKht7, 4), entry == 2 ? 0xFFFF : 0x3000 + entry) << entry;
    }
    ASSERT_TRUE(run(80, 84));
}

TEST_P(ServiceTest, Kwt7CalibrationAndTheParameterSequence)
{
    enterService();
    const int channel = 2;
    select(kKwt7, channel);
    onBlock<zelksim::TempBlock>(kKwt7, [&](auto& b) {
        b.inputs().set(channel, {-1500});
        b.inputs().set(4, {2150});  // cold junction
        return 0;
    });

    // Parameters: filter code, configuration word and date in words 7 to 10.
    ASSERT_TRUE(run(176, 165));
    EXPECT_EQ(in(kKwt7, 4), 0xFFFF);
    const std::map<int, uint16_t> params = {{7, 0x0003}, {8, 0x0142}, {9, 0x5A22}, {10, 0x6000}};
    setPayload(params, 7, 11);
    writeWords([&] {
        const zelksim::StoredWords s = onBlock<zelksim::TempBlock>(kKwt7, [&](auto& b) { return b.stored(channel); });
        return std::all_of(params.begin(), params.end(), [&](auto& w) { return s[w.first] == w.second; });
    });
    ASSERT_TRUE(run(80, 84));
    ASSERT_TRUE(run(176, 165));
    EXPECT_EQ(in(kKwt7, 4), 0x0003);
    EXPECT_EQ(in(kKwt7, 5), 0x0142);
    EXPECT_EQ(in(kKwt7, 2), 0x5A22);
    EXPECT_EQ(in(kKwt7, 3), 0x6000);
    ASSERT_TRUE(run(80, 84));

    // Calibration: the signed reading and the cold junction while measuring the second input.
    ASSERT_TRUE(run(160, 165));
    EXPECT_EQ(static_cast<int32_t>((in(kKwt7, 0) << 16) | in(kKwt7, 1)), -1500);
    setChannel(1 << 2 | channel);
    setTarget(166);
    ASSERT_TRUE(waitUntil([&] { return state() == 169 && in(kKwt7, 7) == (1 << 2 | channel); }));
    EXPECT_EQ(in(kKwt7, 6), 2150);
    // The channel selected again, as the driver does before its dialog.
    setChannel(channel);
    ASSERT_TRUE(run(163, 165));
    ASSERT_TRUE(run(80, 84));
}

TEST_P(ServiceTest, Kan3HandshakeScanStoreAndLeave)
{
    enterService();
    const int channel = 4;
    select(kKan3, channel);
    auto kan3 = [&](auto f) { return onBlock<zelksim::Kan3Block>(kKan3, f); };
    kan3([&](auto& b) { return b.inputs().set(channel, {0, 2.0, 5.0}), 0; });
    ASSERT_EQ(in(kKan3, 8) & 0x8000, 0);

    // Without the block's service flag: the handshake first.
    ASSERT_TRUE(run(126, 132));
    EXPECT_EQ(in(kKan3, 3), 0x0003);
    setTarget(133);
    ASSERT_TRUE(waitUntil([&] { int s = state(); return s == 135 || s == 136; }));
    // The dialog's set-point goes out through the image; the block reads it back.
    const zelksim::SlotLayout l = line.layout(kKan3);
    shared([&](TMbSharedMemory& m) { m.Regs[l.outStart + 7] = HostToWire(1234); });
    ASSERT_TRUE(waitUntil([&] { return line.reg(static_cast<uint16_t>(l.outStart + 7)) == 1234 && in(kKan3, 0) == 2473; }));

    std::map<int, uint16_t> words;
    for (int k = 0; k < 10; ++k)
        words[k] = static_cast<uint16_t>(0x4100 + k);
    setPayload(words, 0, 0);
    ASSERT_TRUE(run(137, 144));
    const std::array<uint16_t, 10> stored = kan3([&](auto& b) { return b.coefficients(channel); });
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(stored[k], words[k]) << k;
    EXPECT_FALSE(kan3([](auto& b) { return b.inService(); }));
    ASSERT_TRUE(run(20, 16));

    // The flag is set now: straight in, and the block shows what was stored.
    ASSERT_TRUE(run(128, 132));
    EXPECT_EQ(in(kKan3, 1), 0x4108);
    EXPECT_EQ(in(kKan3, 2), 0x4109);
    setTarget(133);
    ASSERT_TRUE(waitUntil([&] { int s = state(); return s == 135 || s == 136; }));
    EXPECT_EQ(in(kKan3, 1), 0x4104);  // ADC C
    EXPECT_EQ(in(kKan3, 5), 0x4100);  // DAC C
    ASSERT_TRUE(run(143, 144));
    EXPECT_FALSE(kan3([](auto& b) { return b.inService(); }));
}

TEST_P(ServiceTest, Kan3WithoutTheHandshakeKeepsTrying)
{
    onBlock<zelksim::Kan3Block>(kKan3, [](auto& b) { return b.refuseHandshake(true), 0; });
    enterService();
    select(kKan3, 0);
    setTarget(126);
    ASSERT_TRUE(waitUntil([&] { return state() == 127; }));
    ASSERT_TRUE(waitForRequests(6));
    const int s = state();
    EXPECT_TRUE(s == 126 || s == 127) << s;
}

TEST_P(ServiceTest, AWrongEchoKeepsTheWorkerInTheEchoState)
{
    enterService();
    select(kKht7, 0);
    ASSERT_TRUE(run(160, 165));
    // The block stops answering range pairs with their echo: the KHT-7 leaves service mode behind
    // the worker's back, so the echo register holds something else.
    const zelksim::SlotLayout l = line.layout(kKht7);
    line.withBlock(kKht7, [&](zelksim::Block& b) {
        std::vector<uint16_t> out{0, CmdLeave};
        std::vector<uint16_t> inputs(l.inCount);
        b.outputsWritten(0, 2, out, inputs);
    });
    setChannel(2 << 2);
    setTarget(166);
    ASSERT_TRUE(waitUntil([&] { return state() == 168; }));
    ASSERT_TRUE(waitForRequests(5));
    EXPECT_EQ(state(), 168);
}

INSTANTIATE_TEST_SUITE_P(Links, ServiceTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
