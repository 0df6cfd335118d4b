// The block-programming engine against scripted replies: every row is one run.
#include <gtest/gtest.h>

#include "tests/uploader/scripted_transport.h"
#include "uploader/block_programmer.h"

namespace uploader::test {
namespace {

// erase() below hard-codes the bytes 0x12, 0x34, which match this value high byte first, so the
// two must change together.
constexpr uint16_t kWord = 0x1234;
constexpr uint8_t kX = 0x30; // the configuration family

// The same pattern fills the banks handed to the engine and builds the expected data requests, so
// a data step matches only if the engine sends the bank bytes unchanged and in order. The cast
// keeps the low byte: bank 1, offset 2 gives 2*7 + 31 + 1 = 46.
uint8_t dumpByte(int bank, int32_t offset) { return uint8_t(offset * 7 + bank * 31 + 1); }

// ---- script builders -------------------------------------------------------------------

void append(std::vector<Step>& to, const Step& step) { to.push_back(step); }
// The second overload lets a whole prepared sequence such as preparation() be passed wherever a
// single Step could go.
void append(std::vector<Step>& to, const std::vector<Step>& steps) { to.insert(to.end(), steps.begin(), steps.end()); }
// The fold calls append once per argument, left to right, so the script keeps the order in which
// the parts are written.
template <typename... Parts> std::vector<Step> seq(const Parts&... parts)
{
    std::vector<Step> all;
    (append(all, parts), ...);
    return all;
}

// The default loader-mode reply repeats the first five bytes of this request.
const Bytes kLoaderRequest = {0x10, 0x08, 0x80, 0x00, 0x01, 0x02, 0x00, 0x07};
Step loaderMode(ScriptReply reply = answer({0x10, 0x08, 0x80, 0x00, 0x01})) { return {kLoaderRequest, reply}; }
Step typeCheck(ScriptReply reply) { return {{0x03, 0x08, 0xA9, 0x00, 0x01}, reply}; }

// The second byte counts up from the family byte. With kX = 0x30, begin sends 0x30, access 0x31,
// erase 0x32, end address 0x33 and data blocks 0x34.
Step begin(ScriptReply reply, uint8_t x = kX) { return {{0x0D, x}, reply}; }
Step access(ScriptReply reply, uint8_t x = kX) { return {{0x0D, uint8_t(x + 1), 0xCB, 0xED}, reply}; }
Step erase(ScriptReply reply, uint8_t x = kX) { return {{0x0D, uint8_t(x + 2), 0x12, 0x34}, reply}; }
Step endAddress(int32_t end, ScriptReply reply, uint8_t x = kX)
{
    // The end address is written high byte first: 288 becomes 00 00 01 20, and kTwoBanksEnd
    // (65566) becomes 00 01 00 1E.
    return {{0x0D, uint8_t(x + 3), uint8_t(end >> 24), uint8_t(end >> 16), uint8_t(end >> 8), uint8_t(end)}, reply};
}
// These are the well-formed replies. Each "_length" row uses the same bytes with one byte dropped,
// for example begin answered with {0x0D, kX, 1, 0}, and expects a separate result code for RTU and
// for TCP.
ScriptReply begun(uint8_t x = kX) { return answer({0x0D, x, 1, 0, 0}); }
ScriptReply accessOk(uint8_t x = kX) { return answer({0x0D, uint8_t(x + 1), 0}); }
ScriptReply erased(uint8_t x = kX) { return answer({0x0D, uint8_t(x + 2), 1, 0}); }
ScriptReply endOk(uint8_t x = kX) { return answer({0x0D, uint8_t(x + 3)}); }

// The four preparation steps come in a fixed order, and every family builds its replies from the
// same x.
std::vector<Step> preparation(int32_t end, uint8_t x = kX)
{
    return {begin(begun(x), x), access(accessOk(x), x), erase(erased(x), x), endAddress(end, endOk(x), x)};
}

// The data request for the wire addresses from..from+count, padded with 0xFF past a bank.
Bytes dataRequest(const std::vector<int32_t>& banks, int32_t from, int count, uint8_t x = kX)
{
    // The block length is written high byte first, and the payload follows it.
    Bytes r = {0x0D, uint8_t(x + 4), uint8_t(count >> 8), uint8_t(count)};
    for (int32_t pos = from; pos < from + count; ++pos) {
        // A wire address holds the bank in its upper 16 bits and the offset in its lower 16 bits.
        // For kTwoBanks, a request from 64 with count 64 covers offsets 64..127 of bank 0: offsets
        // 64..99 carry data and 100..127 are padded with 0xFF.
        const int bank = pos >> 16;
        const int32_t offset = pos & 0xFFFF;
        r.push_back(offset < banks[bank] ? dumpByte(bank, offset) : 0xFF);
    }
    return r;
}
// A busy reply differs from dataOk in its fifth byte, 0xFF instead of 0x00, and carries the tenths
// value as its last byte.
ScriptReply dataOk(uint8_t x = kX) { return answer({0x0D, uint8_t(x + 4), 0, 0, 0x00, 0}); }
ScriptReply dataBusy(uint8_t tenths) { return answer({0x0D, kX + 4, 0, 0, 0xFF, tenths}); }

// The data steps follow one another, and `from` moves on by each count. The counts must add up to
// the bytes still to be sent, for example 64+64+64+64+32 = 288. The rows expect 64-byte blocks on
// RTU and 128-byte blocks on TCP.
std::vector<Step> blocks(const std::vector<int32_t>& banks, int32_t from, std::vector<int> counts, uint8_t x = kX)
{
    std::vector<Step> steps;
    for (int count : counts) {
        steps.push_back({dataRequest(banks, from, count, x), dataOk(x)});
        from += count;
    }
    return steps;
}

Step rtuPoll(ScriptReply reply) { return {{0x0E, 0x01}, reply}; }
ScriptReply pollAnswer(uint8_t ready) { return answer({0x0E, 0x01, ready}); }
Step rtuResume(ScriptReply reply) { return {{0x0E, 0x04}, reply}; }
Step bankChange(ScriptReply reply) { return {{0x0E, 0x05}, reply}; }
// The position is written high byte first after the function and sub bytes, just like the end
// address. A negative p, as in the out-of-dump row, appears in its two's-complement bytes.
ScriptReply at(uint8_t function, uint8_t sub, int32_t p)
{
    return answer({function, sub, uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
}
// Compared with dataRequest, this poll carries a count of zero and no payload.
Step tcpPoll(ScriptReply reply) { return {{0x0D, kX + 4, 0, 0}, reply}; }
// The reply keeps the function byte with its top bit set and then gives the code, so
// exception(0x0D, 9) gives {0x8D, 9}.
ScriptReply exception(uint8_t function, uint8_t code) { return answer({uint8_t(function | 0x80), code}); }

const std::vector<int32_t> k288 = {288};
const std::vector<int32_t> kTwoBanks = {100, 30};
// The second bank starts at wire address 65536, so after 30 bytes in it the end address is 65536 +
// 30.
constexpr int32_t kTwoBanksEnd = 65536 + 30;

// ---- the table ---------------------------------------------------------------------------

struct Row {
    // This name becomes the test name through the generator at the bottom of the file, so each row
    // needs its own name made of letters, digits and underscores.
    std::string name;
    LinkKind link = LinkKind::Rtu;
    std::vector<int32_t> banks = k288;
    // The rows that keep this default or the default 0xFF address script neither the type check
    // nor the 0x64 step, while the rows that set them script those steps first.
    uint16_t expectedType = 0xFFFF;
    uint8_t newRtuAddr = 0xFF;
    int32_t kind = 1;
    // A non-zero value is the result the rows expect when opening the link fails. The row with
    // openCode 40 expects result 40 and scripts no steps at all.
    int32_t openCode = 0;
    bool stopInWait = false;
    std::vector<Step> script = {};
    // Zero is the result of a complete run, and the rows for whole runs leave it at that.
    int32_t result = 0;
    // This list must equal every wait the transport records, in order, so a row that leaves it
    // empty also asserts that no wait happened.
    std::vector<Wait> waits = {};
    int32_t lastProgress = -1; // -1: not looked at
};

std::vector<Row> rows()
{
    const auto tcp = LinkKind::Tcp;
    // The head steps, such as the type check and the RTU parameters, go before loader mode, and
    // the rest is the plain 288-byte run.
    const auto okRun = [](std::vector<Step> head, std::vector<int> counts) {
        return seq(head, loaderMode(), preparation(288), blocks(k288, 0, counts));
    };
    // Each row is one complete run. The "Checks before anything is sent" rows script no steps, so
    // any request the engine sent would leave them failing. The kind 5 row expects result 1000
    // right after loader mode. The row with a bank of 65471 gets past the checks and stops only at
    // openCode 40.
    return {
        // Whole runs.
        {.name = "rtu_288_bytes_in_blocks_of_64", .script = okRun({}, {64, 64, 64, 64, 32}), .lastProgress = 288},
        {.name = "tcp_288_bytes_in_blocks_of_128", .link = tcp, .script = okRun({}, {128, 128, 32}), .lastProgress = 288},
        {.name = "type_check_and_rtu_parameters_first", .expectedType = 7, .newRtuAddr = 5,
         .script = okRun({typeCheck(answer({0x03, 0x02, 0x00, 0x07})), Step{{0x64, 0x01, 5, 0, 0}, answer({0x64, 0x01})}},
                         {64, 64, 64, 64, 32})},
        {.name = "main_code_family", .kind = 0,
         .script = seq(loaderMode(), preparation(288, 0xD0), blocks(k288, 0, {64, 64, 64, 64, 32}, 0xD0))},
        {.name = "start_code_family", .kind = 2,
         .script = seq(loaderMode(), preparation(288, 0xC0), blocks(k288, 0, {64, 64, 64, 64, 32}, 0xC0))},
        {.name = "kind_outside_the_families", .kind = 5, .script = {loaderMode()}, .result = 1000},

        // Checks before anything is sent.
        {.name = "no_banks", .banks = {}, .result = 4},
        {.name = "four_banks", .banks = {1, 1, 1, 1}, .result = 4},
        {.name = "empty_bank", .banks = {288, 0}, .result = 5},
        {.name = "bank_above_65471", .banks = {65472}, .result = 6},
        {.name = "bank_of_65471_passes_the_checks", .banks = {65471}, .openCode = 40, .result = 40},

        // Type check and Modbus RTU parameters.
        {.name = "type_differs", .expectedType = 7, .script = {typeCheck(answer({0x03, 0x02, 0x00, 0x08}))}, .result = 5001},
        {.name = "type_reply_of_wrong_length", .expectedType = 7,
         .script = {typeCheck(answer({0x03, 0x02, 0x00, 0x07, 0x00}))}, .result = 5000},
        {.name = "rtu_type_reply_read_without_crc", .expectedType = 7,
         .script = {typeCheck({{0x03, 0x02, 0x00, 0x07}, 7, false}), loaderMode(linkFails(998))}, .result = 998},
        {.name = "rtu_parameters_refused", .newRtuAddr = 5, .script = {Step{{0x64, 0x01, 5, 0, 0}, answer({0x64, 0x02})}},
         .result = 5002},
        {.name = "tcp_type_check_exception", .link = tcp, .expectedType = 7, .script = {typeCheck(exception(0x03, 2))},
         .result = 5000},
        {.name = "tcp_rtu_parameters_exception", .link = tcp, .newRtuAddr = 5,
         .script = {Step{{0x64, 0x01, 5, 0, 0}, exception(0x64, 1)}}, .result = 5002},

        // Loader mode.
        {.name = "rtu_silent_loader_mode_moves_on", .script = seq(loaderMode(silence()), preparation(288),
                                                                  blocks(k288, 0, {64, 64, 64, 64, 32}))},
        {.name = "tcp_loader_mode_exception_ignored", .link = tcp,
         .script = seq(loaderMode(exception(0x10, 4)), preparation(288), blocks(k288, 0, {128, 128, 32}))},

        // RTU programming failures.
        {.name = "rtu_exception", .script = {loaderMode(), begin(exception(0x0D, 1))}, .result = 21},
        {.name = "rtu_wrong_function", .script = {loaderMode(), begin(answer({0x0E, kX, 1, 0, 0}))}, .result = 22},
        {.name = "rtu_bad_crc", .script = {loaderMode(), begin(garbled(8))}, .result = 23},
        {.name = "rtu_short_garble", .script = {loaderMode(), begin(garbled(4))}, .result = 24},
        {.name = "rtu_no_reply", .script = {loaderMode(), begin(silence())}, .result = 24},
        {.name = "rtu_begin_length", .script = {loaderMode(), begin(answer({0x0D, kX, 1, 0}))}, .result = 26},
        {.name = "rtu_access_length", .script = {loaderMode(), begin(begun()), access(answer({0x0D, kX + 1}))}, .result = 28},
        {.name = "rtu_erase_length", .script = {loaderMode(), begin(begun()), access(accessOk()), erase(accessOk())},
         .result = 30},
        {.name = "rtu_end_address_length", .script = seq(loaderMode(), begin(begun()), access(accessOk()), erase(erased()),
                                                         endAddress(288, answer({0x0D, kX + 3, 0}))), .result = 32},
        {.name = "rtu_data_reply_length",
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 64), answer({0x0D, kX + 4, 0, 0, 0})}),
         .result = 1001},
        {.name = "link_fails_without_code", .script = {loaderMode(linkFails(998))}, .result = 998},

        // TCP programming failures.
        {.name = "tcp_begin_length", .link = tcp, .script = {loaderMode(), begin(answer({0x0D, kX, 1, 0}))}, .result = 1011},
        {.name = "tcp_access_length", .link = tcp, .script = {loaderMode(), begin(begun()), access(answer({0x0D, kX + 1}))},
         .result = 1012},
        {.name = "tcp_erase_length", .link = tcp, .script = {loaderMode(), begin(begun()), access(accessOk()), erase(accessOk())},
         .result = 1013},
        {.name = "tcp_end_address_length", .link = tcp,
         .script = seq(loaderMode(), begin(begun()), access(accessOk()), erase(erased()), endAddress(288, answer({0x0D, kX + 3, 0}))),
         .result = 1014},
        {.name = "tcp_data_reply_length", .link = tcp,
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 128), answer({0x0D, kX + 4, 0, 0, 0})}),
         .result = 1015},
        {.name = "tcp_exception", .link = tcp, .script = {loaderMode(), begin(begun()), access(exception(0x0D, 2))}, .result = 102},
        {.name = "tcp_unexpected_function", .link = tcp, .script = {loaderMode(), begin(answer({0x03, kX, 1, 0, 0}))},
         .result = 128},
        {.name = "tcp_busy_exception_outside_busy_poll", .link = tcp, .script = {loaderMode(), begin(exception(0x0D, 9))},
         .result = 121},
        {.name = "tcp_system_error", .link = tcp, .script = {loaderMode(linkFails(10111))}, .result = 10111},

        // Erase under way.
        {.name = "rtu_erase_under_way_polls_then_starts_again",
         .script = seq(loaderMode(), begin(begun()), access(accessOk()), erase(answer({0x0D, kX + 2, 0, 0})),
                       rtuPoll(pollAnswer(0)), rtuPoll(silence()), rtuPoll(garbled(6)), rtuPoll(pollAnswer(1)),
                       preparation(288), blocks(k288, 0, {64, 64, 64, 64, 32})),
         .waits = {{3000, false}}},
        {.name = "tcp_erase_under_way_reconnects_then_starts_again", .link = tcp,
         .script = seq(loaderMode(), begin(begun()), access(accessOk()), erase(answer({0x0D, kX + 2, 0, 25})),
                       preparation(288), blocks(k288, 0, {128, 128, 32})),
         .waits = {{500, true}}},

        // Busy blocks.
        {.name = "rtu_busy_block_polls_until_ready",
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 64), dataBusy(0)},
                       rtuPoll(pollAnswer(0)), rtuPoll(silence()), rtuPoll(pollAnswer(1)), blocks(k288, 64, {64, 64, 64, 32}))},
        {.name = "tcp_busy_block_waits_and_polls", .link = tcp,
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 128), dataBusy(21)},
                       tcpPoll(dataOk()), blocks(k288, 128, {128, 32})),
         .waits = {{100, false}}},
        {.name = "tcp_busy_last_block_succeeds_after_the_wait", .link = tcp,
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {128, 128}), Step{dataRequest(k288, 256, 32), dataBusy(25)}),
         .waits = {{500, false}}, .lastProgress = 288},
        {.name = "tcp_busy_exception_retried", .link = tcp,
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 128), dataBusy(20)},
                       tcpPoll(exception(0x0D, 9)), tcpPoll(dataOk()), blocks(k288, 128, {128, 32})),
         .waits = {{2000, false}, {1000, false}}},
        {.name = "tcp_seventh_busy_exception_fails", .link = tcp,
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 128), dataBusy(5)},
                       std::vector<Step>(7, tcpPoll(exception(0x0D, 9)))),
         .result = 125, .waits = {{500, false}, {1000, false}, {1000, false}, {1000, false}, {1000, false},
                                  {1000, false}, {1000, false}, {1000, false}}},

        // Lost replies and resume.
        {.name = "rtu_lost_last_reply_resumes_without_sending_again",
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {64, 64, 64, 64}),
                       Step{dataRequest(k288, 256, 32), silence()}, rtuResume(at(0x0E, 0x04, 288))),
         .lastProgress = 288},
        {.name = "rtu_resume_point_below_the_end_is_honoured",
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {64, 64, 64, 64}),
                       Step{dataRequest(k288, 256, 32), silence()}, rtuResume(at(0x0E, 0x04, 256)), blocks(k288, 256, {32}))},
        {.name = "rtu_resume_asked_until_answered",
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {64}), Step{dataRequest(k288, 64, 64), garbled(9)},
                       rtuResume(silence()), rtuResume(answer({0x0E, 0x04, 0, 0})), rtuResume(at(0x0E, 0x04, 64)),
                       blocks(k288, 64, {64, 64, 64, 32}))},
        {.name = "rtu_resume_point_zero_sends_again_from_the_start",
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 64), silence()},
                       rtuResume(at(0x0E, 0x04, 0)), blocks(k288, 0, {64, 64, 64, 64, 32})),
         .lastProgress = 288},
        {.name = "rtu_resume_point_outside_the_dump_ignored",
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {64}), Step{dataRequest(k288, 64, 64), silence()},
                       rtuResume(at(0x0E, 0x04, -64)), blocks(k288, 128, {64, 64, 32}))},

        // Bank changes.
        {.name = "rtu_bank_change", .banks = kTwoBanks,
         .script = seq(loaderMode(), preparation(kTwoBanksEnd), blocks(kTwoBanks, 0, {64}),
                       Step{dataRequest(kTwoBanks, 64, 64), dataBusy(0)}, rtuPoll(pollAnswer(1)),
                       bankChange(at(0x0E, 0x05, 65536)), blocks(kTwoBanks, 65536, {30})),
         .lastProgress = kTwoBanksEnd},
        {.name = "rtu_bank_change_garbled", .banks = kTwoBanks,
         .script = seq(loaderMode(), preparation(kTwoBanksEnd), Step{dataRequest(kTwoBanks, 0, 64), dataBusy(0)},
                       rtuPoll(pollAnswer(1)), Step{dataRequest(kTwoBanks, 64, 64), dataBusy(0)}, rtuPoll(pollAnswer(1)),
                       bankChange(garbled(9))),
         .result = 34},
        {.name = "rtu_bank_change_unanswered", .banks = kTwoBanks,
         .script = seq(loaderMode(), preparation(kTwoBanksEnd), blocks(kTwoBanks, 0, {64}),
                       Step{dataRequest(kTwoBanks, 64, 64), dataBusy(0)}, rtuPoll(pollAnswer(1)), bankChange(silence())),
         .result = 35},
        {.name = "rtu_bank_change_without_position", .banks = kTwoBanks,
         .script = seq(loaderMode(), preparation(kTwoBanksEnd), blocks(kTwoBanks, 0, {64}),
                       Step{dataRequest(kTwoBanks, 64, 64), dataBusy(0)}, rtuPoll(pollAnswer(1)),
                       bankChange(answer({0x0E, 0x05}))),
         .result = 34},
        {.name = "tcp_bank_change", .link = tcp, .banks = kTwoBanks,
         .script = seq(loaderMode(), preparation(kTwoBanksEnd), Step{dataRequest(kTwoBanks, 0, 128), dataBusy(1)},
                       tcpPoll(dataOk()), bankChange(answer({0x0E, 0x05})), blocks(kTwoBanks, 65536, {30})),
         .waits = {{100, false}}, .lastProgress = kTwoBanksEnd},

        // Stops.
        {.name = "stop_during_loader_mode", .script = {loaderMode(stopped(answer({0x10, 0x08, 0x80, 0x00, 0x01})))}, .result = 20},
        {.name = "stop_during_a_data_block", .link = tcp,
         .script = seq(loaderMode(), preparation(288), blocks(k288, 0, {128}), Step{dataRequest(k288, 128, 128), stopped(dataOk())}),
         .result = 20},
        {.name = "stop_during_the_erase_wait", .stopInWait = true,
         .script = seq(loaderMode(), begin(begun()), access(accessOk()), erase(answer({0x0D, kX + 2, 0, 0}))),
         .result = 20, .waits = {{3000, false}}},
        {.name = "stop_during_the_busy_wait", .link = tcp, .stopInWait = true,
         .script = seq(loaderMode(), preparation(288), Step{dataRequest(k288, 0, 128), dataBusy(5)}),
         .result = 20, .waits = {{500, false}}},
    };
}

// Without this, gtest would print each parameter as raw bytes in failure messages; with it, only
// the row name appears.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BlockProgrammerTest : public ::testing::TestWithParam<Row> {};

TEST_P(BlockProgrammerTest, Run)
{
    const Row& row = GetParam();
    std::vector<Bytes> banks;
    TUploadParams params;
    params.Valid = 1;
    params.Kind = row.kind;
    params.NewRtuAddr = row.newRtuAddr;
    params.BankCount = int32_t(row.banks.size());
    // At most three banks are filled. The four_banks row still sets BankCount to 4 and expects
    // result 4 before any bank data is used. std::max keeps a negative size from becoming a huge
    // vector.
    for (size_t i = 0; i < row.banks.size() && i < 3; ++i) {
        Bytes bank(size_t(std::max(row.banks[i], 0)));
        for (size_t offset = 0; offset < bank.size(); ++offset)
            bank[offset] = dumpByte(int(i), int32_t(offset));
        banks.push_back(std::move(bank));
    }
    for (size_t i = 0; i < banks.size(); ++i) {
        // An empty bank is handed over as a null pointer with size 0, which is the case the
        // empty_bank row checks and expects result 5 for.
        params.BankData[i] = banks[i].empty() ? nullptr : banks[i].data();
        // The size comes from the row itself and not from the filled vector, so the row with a
        // bank of 65472 hands over exactly that size.
        params.BankSize[i] = row.banks[i];
    }

    BlockProgrammer engine(kWord);
    ScriptedTransport link(row.link, row.script);
    // The transport is given the engine, and the rows that set stopInWait stop the run through it
    // during a wait.
    link.engine = &engine;
    link.openCode = row.openCode;
    link.stopInWait = row.stopInWait;
    std::vector<int32_t> progress;
    // Every progress value is recorded so that the last one can be compared with lastProgress.
    const TUploadNotify notify{[&](int32_t p) { progress.push_back(p); }};

    EXPECT_EQ(engine.ProgramBlock(params, row.expectedType, notify, link), row.result);
    // A script that was not used up means the engine stopped before the row expected it to.
    EXPECT_EQ(link.used(), link.length()) << "script not used up";
    EXPECT_EQ(link.waits, row.waits);
    // Every open must be matched by a close, on failing rows as well as on successful ones.
    EXPECT_EQ(link.closed, link.opened);
    // If a row expects progress but none was reported, ASSERT stops the test before back() is read
    // from an empty vector.
    if (row.lastProgress >= 0) {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), row.lastProgress);
    }
}

// The third argument builds each test name from the row's name instead of its index.
INSTANTIATE_TEST_SUITE_P(Rows, BlockProgrammerTest, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

// The stop flag is cleared by the next start: a stopped run does not spoil the following one.
TEST(BlockProgrammer, StopDoesNotCarryOverToTheNextRun)
{
    Bytes bank(288);
    TUploadParams params;
    params.Valid = 1;
    params.BankCount = 1;
    params.BankData[0] = bank.data();
    params.BankSize[0] = 288;
    BlockProgrammer engine(kWord);
    // The abort comes before ProgramBlock. The run must still reach the transport and return the
    // link's 998, not the 20 that the stop rows expect.
    engine.AbortUpload();
    ScriptedTransport link(LinkKind::Rtu, {loaderMode(linkFails(998))});
    link.engine = &engine;
    EXPECT_EQ(engine.ProgramBlock(params, 0xFFFF, {}, link), 998);
}

} // namespace
} // namespace uploader::test
