// Frames the codec builds and the answers it accepts or refuses, with the error counters.
#include "app/link/mbfunc.h"
#include "app/link/mbsharedmemory.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture shared by the codec tests: each test starts with a fresh semaphore and zeroed shared
// memory, and the codec writes requests into tx and reads answers from rx, both 500 bytes.
class MbFuncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GetMemorySemaphoreName fills this caller buffer and returns it; the MbNames test shows
        // the name ends with the process id.
        char name[kMbObjectNameSize];
        semaphore = platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
        // A failed creation ends SetUp here, so no test runs against a null semaphore.
        ASSERT_TRUE(semaphore);
        // Clears the error counter, exception mark and slot flags left by an earlier test.
        MbSharedMemory = {};
    }

    void init(bool tcp, uint8_t addr = 1)
    {
        // The third argument is nonzero only for TCP; answer() then reads func.Tcp to choose the
        // framing.
        func.Init(tx, rx, tcp ? 100 : 0, addr, semaphore);
    }

    // An answer to the last request: RTU with its CRC, or TCP with the MBAP header
    // echoing the transaction id (shifted by idShift).
    int answer(const Bytes& pdu, int idShift = 0, uint8_t addr = 1)
    {
        Bytes a;
        if (func.Tcp) {
            // The id is read from the request just built, low byte first: tx starting 0x03 0x12
            // gives 0x1203, and idShift -1 turns it into 0x1202, an id already used.
            const uint16_t id = static_cast<uint16_t>(tx[0] | (tx[1] << 8)) + idShift;
            // The MBAP length counts the unit byte plus the PDU: the six-byte read answer {3, 4,
            // 0, 1, 0, 2} gives 7.
            const size_t length = pdu.size() + 1;
            // Protocol id 0, length high byte first, then unit 0xFF as the requests carry it.
            a = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0,
                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0xFF};
            a.insert(a.end(), pdu.begin(), pdu.end());
        } else {
            a = {addr};
            a.insert(a.end(), pdu.begin(), pdu.end());
            // The CRC covers the address and the PDU and is appended low byte first.
            const uint16_t crc = MbCrc16(a.data(), a.size());
            a.push_back(static_cast<uint8_t>(crc));
            a.push_back(static_cast<uint8_t>(crc >> 8));
        }
        // The check methods read the answer from rx; the returned size is what a transport would
        // pass as n.
        std::memcpy(rx, a.data(), a.size());
        return static_cast<int>(a.size());
    }

    std::shared_ptr<platform::NamedSemaphore> semaphore;
    MbFunc func;
    uint8_t tx[500] = {};
    uint8_t rx[500] = {};
};

TEST_F(MbFuncTest, RtuReadOfOneRegisterIsTheGoldenFrame)
{
    init(false, 1);
    // 8 bytes: address, function, two-byte start, two-byte count and two CRC bytes, the CRC 0x0A84
    // sent as 0x84 0x0A.
    ASSERT_EQ(func.BuildRead(0, 1), 8);
    EXPECT_EQ(Bytes(tx, tx + 8), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
}

TEST_F(MbFuncTest, TcpFramesCarryTheCounterLowByteFirstAndUnitFF)
{
    init(true);
    func.TransId = 0x1203;
    // 12 bytes: the 7-byte MBAP header and a read of 85 registers from 0x08A4; its length field 6
    // counts unit, function and four bytes.
    ASSERT_EQ(func.ReqLineStatus(), 12);
    EXPECT_EQ(Bytes(tx, tx + 12), (Bytes{0x03, 0x12, 0, 0, 0, 6, 0xFF, 3, 0x08, 0xA4, 0, 85}));
    // Each build advances TransId, so the write below carries 0x04 0x12.
    EXPECT_EQ(func.TransId, 0x1204);
    // HostToWire values come out in the frame as AB CD 01 02, register high byte first.
    const uint16_t data[2] = {HostToWire(0xABCD), HostToWire(0x0102)};
    // 17 = 7 header bytes + function + start (2) + count (2) + byte count (1) + 4 data bytes; the
    // length field 11 is 17 - 6.
    ASSERT_EQ(func.BuildWrite2(0x0010, data), 17);
    EXPECT_EQ(Bytes(tx, tx + 17),
              (Bytes{0x04, 0x12, 0, 0, 0, 11, 0xFF, 16, 0x00, 0x10, 0, 2, 4, 0xAB, 0xCD, 0x01, 0x02}));
}

TEST_F(MbFuncTest, RequestBuildersWriteTheLeadingBlockRegisters)
{
    init(false, 7);
    struct Row { std::function<int()> build; Bytes pdu; };
    const std::vector<Row> rows = {
        {[&] { return func.ReqSlotState(); }, {3, 0x08, 0x8C, 0, 8}},
        {[&] { return func.ReqRead0881(); }, {3, 0x08, 0x81, 0, 1}},
        {[&] { return func.ReqWrite0881(0x1234); }, {16, 0x08, 0x81, 0, 1, 2, 0x12, 0x34}},
        {[&] { return func.ReqServiceMode(); }, {16, 0x08, 0x80, 0, 1, 2, 0, 7}},
        {[&] { return func.ReqWorkingMode(); }, {16, 0x08, 0x80, 0, 1, 2, 0, 6}},
        {[&] { return func.ReqModeEcho(); }, {3, 0x08, 0x85, 0, 1}},
        {[&] { return func.ReqHeartbeat(); }, {3, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const int n = row.build();
        // Over RTU each frame is the PDU plus one address byte and two CRC bytes.
        ASSERT_EQ(n, static_cast<int>(row.pdu.size()) + 3);
        EXPECT_EQ(tx[0], 7);
        // Only the bytes between the address and the CRC are compared with the row's PDU.
        EXPECT_EQ(Bytes(tx + 1, tx + n - 2), row.pdu);
        // The CRC covers every byte but its own two and is stored low byte first.
        const uint16_t crc = MbCrc16(tx, static_cast<size_t>(n - 2));
        EXPECT_EQ(tx[n - 2], crc & 0xFF);
        EXPECT_EQ(tx[n - 1], crc >> 8);
    }
}

// One row per answer: how the check ends and what it does to the error counters.
struct CheckCase {
    const char* name;
    bool tcp;
    std::function<void(MbFunc&)> request;
    Bytes pdu;
    int idShift;
    // Runs on the framed bytes after answer() builds them, so a case can break one field with the
    // rest well formed.
    std::function<void(Bytes&)> damage;  // applied to the framed answer
    std::function<bool(MbFunc&, int)> check;
    bool passes;
    // Written into shared memory before the request; the After fields are what the check must
    // leave there.
    int errorsBefore;
    uint8_t exceptionBefore;
    int errorsAfter;
    uint8_t exceptionAfter;
};

TEST_F(MbFuncTest, AnswerChecksKeepTheErrorCounters)
{
    auto read2 = [](MbFunc& f) { f.BuildRead(0x20, 2); };
    auto heartbeat = [](MbFunc& f) { f.ReqHeartbeat(); };
    auto write0881 = [](MbFunc& f) { f.ReqWrite0881(50); };
    auto modeEcho = [](MbFunc& f) { f.ReqModeEcho(); };
    uint16_t sink[2] = {};
    // sink holds two registers, so sizeof sink gives the check 4 bytes of room.
    auto checkRead = [&](MbFunc& f, int n) { return f.CheckRead(sink, sizeof sink, n); };
    auto checkWrite0881 = [](MbFunc& f, int n) { return f.CheckWrite0881(n); };
    auto checkService = [](MbFunc& f, int n) { return f.CheckServiceMode(n); };
    auto heartbeatCheck = [](MbFunc& f, int n) { return f.CheckHeartbeat(n); };
    auto none = [](Bytes&) {};
    // Flips the low bit of the last byte, the CRC high byte, so only the CRC is wrong.
    auto badCrc = [](Bytes& a) { a.back() ^= 0x01; };
    // Recomputes the CRC after an edit so that the edited field is the only fault.
    auto recrc = [](Bytes& a) {
        const uint16_t crc = MbCrc16(a.data(), a.size() - 2);
        a[a.size() - 2] = static_cast<uint8_t>(crc);
        a[a.size() - 1] = static_cast<uint8_t>(crc >> 8);
    };
    auto badCount = [&](Bytes& a) {
        // In an RTU answer byte 2 is the byte count; 6 no longer matches the 4 data bytes.
        a[2] = 6;
        recrc(a);
    };

    // Function 3, byte count 4, registers 1 and 2: the answer read2's two-register request
    // expects.
    const Bytes good2 = {3, 4, 0, 1, 0, 2};
    const std::vector<CheckCase> cases = {
        {"rtu good read", false, read2, good2, 0, none, checkRead, true, 5, 1, 0, 0},
        {"rtu bad crc", false, read2, good2, 0, badCrc, checkRead, false, 0, 0, 1, 0},
        {"rtu bad crc keeps the exception mark", false, read2, good2, 0, badCrc, checkRead, false, 2, 1, 3, 1},
        {"rtu exception answer", false, read2, {0x83, 2}, 0, none, checkRead, false, 0, 0, 1, 1},
        {"tcp exception answer", true, read2, {0x83, 2}, 0, none, checkRead, false, 0, 0, 1, 1},
        {"tcp old transaction id", true, read2, good2, -1, none, checkRead, false, 0, 0, 1, 0},
        {"tcp byte count that does not fit the length", true, read2, good2, 0,
         [](Bytes& a) { a[8] = 6; }, checkRead, false, 0, 0, 1, 0},
        {"rtu heartbeat with byte count 0", false, heartbeat, {3, 0}, 0, none, heartbeatCheck, true, 3, 0, 0, 0},
        {"tcp heartbeat with byte count 0", true, heartbeat, {3, 0}, 0, none, heartbeatCheck, true, 3, 0, 0, 0},
        {"rtu write answer", false, write0881, {16, 0x08, 0x81, 0, 1}, 0, none, checkWrite0881, true, 1, 0, 0, 0},
        {"rtu write answer with another start", false, write0881, {16, 0x08, 0x80, 0, 1}, 0, none,
         checkWrite0881, false, 0, 0, 1, 0},
        {"tcp write answer with another count", true, write0881, {16, 0x08, 0x81, 0, 2}, 0, none,
         checkWrite0881, false, 0, 0, 1, 0},
        {"rtu answer from another address", false, read2, good2, 0, [&](Bytes& a) {
             // Address 2 answers a codec set up for address 1; the CRC is made valid again.
             a[0] = 2;
             recrc(a);
         }, checkRead, false, 0, 0, 1, 0},
        {"error counter saturates", false, read2, good2, 0, badCrc, checkRead, false, 10000, 0, 10000, 0},
        {"error counter reaches the limit", false, read2, good2, 0, badCrc, checkRead, false, 9999, 0, 10000, 0},
        {"mode echo with another value is a good exchange", false, modeEcho, {3, 2, 0, 6}, 0, none,
         checkService, false, 4, 1, 0, 0},
        {"mode echo 7", true, modeEcho, {3, 2, 0, 7}, 0, none, checkService, true, 4, 0, 0, 0},
        {"rtu wrong byte count", false, read2, good2, 0, badCount, checkRead, false, 0, 0, 1, 0},
        // Well-framed answers to another request: over RTU nothing else tells them apart.
        {"rtu read answer of more registers than asked", false, read2, {3, 8, 0, 1, 0, 2, 0, 3, 0, 4}, 0, none,
         checkRead, false, 0, 0, 1, 0},
        {"tcp read answer of fewer registers than asked", true, read2, {3, 2, 0, 1}, 0, none, checkRead, false,
         0, 0, 1, 0},
        {"rtu heartbeat answered with a register", false, heartbeat, {3, 2, 0, 1}, 0, none, heartbeatCheck, false,
         0, 0, 1, 0},
        {"rtu read answer of another function", false, read2, {4, 4, 0, 1, 0, 2}, 0, none, checkRead, false, 0, 0,
         1, 0},
        {"rtu write echo to a read", false, read2, {16, 0, 0x20, 0, 2}, 0, none, checkRead, false, 0, 0, 1, 0},
        {"rtu read answer to a write", false, write0881, {3, 2, 0, 50}, 0, none, checkWrite0881, false, 0, 0, 1, 0},
        {"rtu write echo of another count", false, write0881, {16, 0x08, 0x81, 0, 2}, 0, none, checkWrite0881,
         false, 0, 0, 1, 0},
        {"tcp write echo of another register", true, write0881, {16, 0x08, 0x80, 0, 1}, 0, none, checkWrite0881,
         false, 0, 0, 1, 0},
        // An exception answer to another request is no refusal of this one.
        {"rtu exception answer of another function", false, read2, {0x90, 2}, 0, none, checkRead, false, 0, 0, 1,
         0},
        {"tcp exception answer of another function", true, write0881, {0x83, 2}, 0, none, checkWrite0881, false,
         0, 0, 1, 0},
        {"rtu exception answer from another address", false, read2, {0x83, 2}, 0, [&](Bytes& a) {
             // An exception frame from address 2 counts as an error and leaves the exception mark
             // at 0.
             a[0] = 2;
             recrc(a);
         }, checkRead, false, 0, 0, 1, 0},
        {"rtu exception answer to a write", false, write0881, {0x90, 4}, 0, none, checkWrite0881, false, 0, 0, 1,
         1},
    };
    // In each row a good exchange sets the counter and mark to 0, a refused answer adds one error
    // up to 10000, and only an exception with the request's own function (0x83 to a read, 0x90 to
    // a write of 16) sets the mark to 1.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // init resets the codec for the row's framing, but shared memory carries over, hence the
        // seeding below.
        init(c.tcp);
        MbSharedMemory.ErrorCount = c.errorsBefore;
        MbSharedMemory.ExceptionReply = c.exceptionBefore;
        c.request(func);
        int n = answer(c.pdu, c.idShift);
        // The answer goes through a vector so damage can edit it, then returns to rx with n taken
        // from the vector.
        Bytes a(rx, rx + n);
        c.damage(a);
        std::memcpy(rx, a.data(), a.size());
        n = static_cast<int>(a.size());
        EXPECT_EQ(c.check(func, n), c.passes);
        EXPECT_EQ(MbSharedMemory.ErrorCount, c.errorsAfter);
        EXPECT_EQ(MbSharedMemory.ExceptionReply, c.exceptionAfter);
        // A good exchange, whatever the answer says.
        EXPECT_EQ(func.Answered(), c.errorsAfter == 0);
    }
}

// Over RTU the first good answer after a failed exchange may be the failed request's own, come
// late: the failures are cleared only by the second good answer in a row. A TCP answer carries its
// request's transaction id and clears them at once.
TEST_F(MbFuncTest, AfterAFailedExchangeOverRtuTheSecondGoodAnswerClearsTheFailures)
{
    // How the exchange before fails: an answer refused by its check, or none at all (the worker
    // counts a missing answer itself, without a check).
    const std::vector<std::pair<const char*, bool>> failures = {{"refused", true}, {"missing", false}};
    // Both framings are run with both kinds of failure, four runs in all.
    for (const bool tcp : {false, true}) {
        for (const auto& [name, refused] : failures) {
            SCOPED_TRACE(testing::Message() << (tcp ? "tcp " : "rtu ") << name);
            init(tcp);
            // Shared memory is cleared per run; ErrorCount 2 then stands for failures already
            // counted.
            MbSharedMemory = {};
            MbSharedMemory.ErrorCount = 2;
            uint16_t word = 0;
            // In the missing case no check runs, so ErrorCount stays at 2.
            func.ReqRead0881();
            if (refused) {
                // Two registers in answer to a read of one: refused, and ErrorCount becomes 3.
                EXPECT_FALSE(func.CheckRead(&word, sizeof word, answer({3, 4, 0, 1, 0, 2})));
            }
            const int32_t failed = MbSharedMemory.ErrorCount;
            func.ReqRead0881();
            // The first good answer: over TCP the counter drops to 0, over RTU it stays at failed.
            EXPECT_TRUE(func.CheckRead(&word, sizeof word, answer({3, 2, 0, 7})));
            EXPECT_TRUE(func.Answered());
            EXPECT_EQ(WireToHost(word), 7);
            EXPECT_EQ(MbSharedMemory.ErrorCount, tcp ? 0 : failed);
            func.ReqRead0881();
            // The second good answer in a row clears the counter over RTU too.
            EXPECT_TRUE(func.CheckRead(&word, sizeof word, answer({3, 2, 0, 8})));
            EXPECT_EQ(MbSharedMemory.ErrorCount, 0);
        }
    }
}

TEST_F(MbFuncTest, TcpExceptionMarkComesFromTheFunctionCodeNotTheTransactionId)
{
    init(true);
    // Both id bytes of 0x8383 have bit 7 set, as an exception function code would.
    func.TransId = 0x8383;
    func.BuildRead(0, 1);
    // A refused answer whose transaction id bytes have bit 7 set is no exception answer.
    const int n = answer({3, 2, 0});
    // A null destination of size 0 takes no register data.
    EXPECT_FALSE(func.CheckRead(nullptr, 0, n));
    EXPECT_EQ(MbSharedMemory.ExceptionReply, 0);
}

TEST_F(MbFuncTest, AMissingOrShortAnswerFailsEveryCheckWithinTheBuffer)
{
    // What a transport hands over when nothing or too little came, or when it failed. Bytes of
    // ones would pass the CRC of an empty frame and carry an exception bit.
    using Check = std::function<bool(MbFunc&, int)>;
    uint16_t word = 0;
    const std::vector<Check> checks = {
        [&](MbFunc& f, int n) { return f.CheckRead(&word, sizeof word, n); },
        [](MbFunc& f, int n) { return f.CheckWrite0881(n); },
        [](MbFunc& f, int n) { return f.CheckLineStatus(n); },
    };
    for (const bool tcp : {false, true}) {
        init(tcp);
        for (const Check& check : checks) {
            // Negative, zero and one- or two-byte lengths, each read against rx filled with 0xFF.
            for (const int n : {-1, 0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << (tcp ? "tcp" : "rtu") << " n = " << n);
                MbSharedMemory = {};
                func.ReqRead0881();
                std::memset(rx, 0xFF, sizeof rx);
                EXPECT_FALSE(check(func, n));
                // Each failure adds exactly one error and never sets the exception mark.
                EXPECT_EQ(MbSharedMemory.ErrorCount, 1);
                EXPECT_EQ(MbSharedMemory.ExceptionReply, 0);
            }
        }
    }
}

TEST_F(MbFuncTest, TransactionIdFFFFIsAcceptedWhenJustSent)
{
    init(true);
    // Building the heartbeat wraps TransId from 0xFFFF to 0; the check must still accept the
    // echoed 0xFFFF.
    func.TransId = 0xFFFF;
    func.ReqHeartbeat();
    EXPECT_TRUE(func.CheckHeartbeat(answer({3, 0})));
    EXPECT_EQ(func.TransId, 0);
}

TEST_F(MbFuncTest, ARefusedReadCopiesNothingAndAGoodOneNoMoreThanTheDestinationHolds)
{
    init(false);
    uint16_t dest[2] = {0xEEEE, 0xEEEE};
    // The block answers four registers to a read of two.
    func.BuildRead(0x10, 2);
    // Four registers answer a read of two: the answer is refused before anything is copied.
    EXPECT_FALSE(func.CheckRead(dest, sizeof dest, answer({3, 8, 0, 1, 0, 2, 0, 3, 0, 4})));
    EXPECT_EQ(dest[0], 0xEEEE);
    EXPECT_EQ(dest[1], 0xEEEE);
    EXPECT_EQ(func.CopiedBytes(), 0u);
    // A destination with room for one register gets one.
    func.BuildRead(0x10, 2);
    // The answer holds two registers but the destination has room for 2 bytes, so only register 9
    // is copied.
    ASSERT_TRUE(func.CheckRead(dest, sizeof(uint16_t), answer({3, 4, 0, 9, 0, 8})));
    EXPECT_EQ(WireToHost(dest[0]), 9);
    EXPECT_EQ(dest[1], 0xEEEE);
    EXPECT_EQ(func.CopiedBytes(), 2u);
}

TEST_F(MbFuncTest, SlotStateSetsTheFaultFlagsFromTheSwappedBytes)
{
    init(false);
    func.ReqSlotState();
    // Register 0x088C + k: high byte position 2k+1, low byte position 2k.
    const Bytes statuses = {0x00, 0x10, 0x01, 0x03, 0x05, 0x07, 0x06, 0x0C,
                            0x09, 0x0F, 0x0A, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // Function 3 and byte count 16 for the eight registers from 0x088C.
    Bytes pdu = {3, 16};
    for (size_t k = 0; k < 8; ++k) {
        // High byte first on the wire: position 2k+1, then position 2k.
        pdu.push_back(statuses[2 * k + 1]);
        pdu.push_back(statuses[2 * k]);
    }
    ASSERT_TRUE(func.CheckSlotState(answer(pdu)));
    for (int p = 0; p < 16; ++p) {
        const uint8_t s = statuses[p];
        // Worked values: position 1 holds 0x10 (above 15), position 3 holds 0x03 and position 11
        // holds 0xFF; all three must be flagged.
        const bool faulty = s > 15 || s == 0x03 || s == 0x07 || s == 0x0C || s == 0x0F;
        EXPECT_EQ(MbSharedMemory.SlotFault[p], faulty ? 1 : 0) << "position " << p;
    }
}

TEST_F(MbFuncTest, FailedSemaphoreWaitLeavesTheCountersAndIsReported)
{
    init(false);
    func.BuildRead(0, 1);
    const int n = answer({3, 2, 0, 1});
    std::vector<QString> shown;
    // The hook records the message box text in place of showing it, and checks that the icon is
    // Error.
    platform::setMessageBoxHook([&](const QString&, const QString& text, platform::MsgIcon icon, platform::MsgButtons) {
        EXPECT_EQ(icon, platform::MsgIcon::Error);
        shown.push_back(text);
        return 1;
    });
    // Only the next semaphore wait fails, the one CheckRead makes.
    platform::failNextWait();
    uint16_t word = 0;
    EXPECT_FALSE(func.CheckRead(&word, sizeof word, n));
    // The hook is removed so later message boxes are not captured by this lambda.
    platform::setMessageBoxHook({});
    EXPECT_TRUE(func.SemaphoreFailed());
    // The answer was never judged, so no error is counted.
    EXPECT_EQ(MbSharedMemory.ErrorCount, 0);
    EXPECT_EQ(shown, std::vector<QString>{"Semaphoe TimeOut"});
}

TEST(MbNames, CarryTheProcessId)
{
    char a[kMbObjectNameSize], b[kMbObjectNameSize];
    // Both names end with getpid(), so objects of different processes do not share a name.
    EXPECT_EQ(std::string(GetMemorySemaphoreName(a)), "ZELK_MEMORY_SEMAFORE_" + std::to_string(getpid()));
    EXPECT_EQ(std::string(GetMbMutexName(b)), "ZELK_MB_MUTEX_" + std::to_string(getpid()));
}

} // namespace
