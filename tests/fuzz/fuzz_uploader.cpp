// The block-programming engine against a simulated loader. In the sound-block mode the loader
// answers every request truthfully (busy, erase under way, still busy on a poll are its own
// answers), and over RTU the line loses or garbles requests and replies as the input says;
// a run may fail, but a success must leave every byte of the image in the block. Once the
// input is used up the line and the block work perfectly, so every run ends. In the raw mode
// the replies are any bytes.
#include "tests/fuzz/fuzz_input.h"
#include "uploader/block_programmer.h"

#include <array>
#include <vector>

namespace {

using uploader::BlockReply;
using uploader::LinkKind;

// The loader's address space holds kMaxBanks strides, and each bank's data lands at bank *
// kBankStride plus its offset.
constexpr int kMemory = uploader::kMaxBanks * uploader::kBankStride;
// Only exchanges made after the input runs out count toward this limit.
constexpr int kSoundExchanges = 6000;  // more than any run needs against a perfect block

// Each byte depends on bank, offset and seed, so a byte written to the wrong place seldom matches;
// bank 1, offset 2, seed 0 gives 2*13 + 71 = 97.
uint8_t imageByte(int bank, int32_t offset, uint8_t seed) { return uint8_t(offset * 13 + bank * 71 + seed); }

class Loader final : public uploader::BlockTransport {
public:
    // Both arrays start zeroed; written_ lets Holds tell a byte never written from a written zero.
    Loader(fuzz::Input& in, LinkKind kind, bool raw, uint16_t type)
        : in_(in), kind_(kind), raw_(raw), type_(type), memory_(kMemory), written_(kMemory)
    {
    }

    LinkKind kind() const override { return kind_; }
    int32_t open(const uploader::TUploadParams&, const std::atomic<bool>&) override { return 0; }
    int32_t wait(int milliseconds, bool) override
    {
        // No time passes; the check only bounds the requested wait to 0 through 25500 ms.
        fuzz::check(milliseconds >= 0 && milliseconds <= 25500, "a wait the block asked for");
        return 0;
    }
    void close() override {}

    int32_t exchange(const std::vector<uint8_t>& request, BlockReply& reply) override
    {
        // The reply is reset so no field carries over from the previous exchange.
        reply = BlockReply{};
        fuzz::check(!request.empty(), "a request has a function code");
        // Once the input is empty the loader answers perfectly, so going past kSoundExchanges
        // means the engine does not finish.
        if (in_.empty() && ++sound_ > kSoundExchanges)
            fuzz::fail("the engine finishes against a perfect block");
        if (raw_) {
            reply.pdu = in_.bytes(260);
            // An empty PDU gives a short frame of 0 to 4 received bytes; otherwise the count is
            // the PDU size plus three.
            reply.received = reply.pdu.empty() ? in_.byte() % 5 : reply.pdu.size() + 3;
            // Over TCP the CRC is good whenever anything arrived; over RTU one input byte in four
            // marks it bad.
            reply.crcGood = kind_ == LinkKind::Tcp ? reply.received > 0 : in_.byte() % 4 != 0;
            // Once the input is used up the raw loader reports a nonzero transport result instead
            // of another reply.
            if (in_.empty())
                return 998;
            return 0;
        }
        // Over RTU the line may lose the request or the reply, or garble the reply.
        const uint8_t line = kind_ == LinkKind::Rtu && !in_.empty() ? in_.byte() : 0;
        // Over RTU a line byte from 0xF0 to 0xF7 loses the request and one from 0xF8 up loses the
        // reply; over TCP, or with no input left, the line is 0 and clean.
        const bool requestLost = line >= 0xF0 && line < 0xF8;
        const bool replyLost = line >= 0xF8;
        std::vector<uint8_t> answer;
        if (!requestLost)
            answer = answerTo(request);
        if (requestLost || replyLost) {
            // An odd line byte means nothing arrived; an even one gives 1 to 9 bytes with a bad
            // CRC, and 5 or more of them carry filler, e.g. 7 received gives 4 bytes.
            reply.received = line & 1 ? 0 : 1 + in_.byte() % 9;
            reply.crcGood = false;
            reply.pdu = reply.received >= 5 ? std::vector<uint8_t>(reply.received - 3, 0x0D) : std::vector<uint8_t>{};
            return 0;
        }
        reply.pdu = answer;
        reply.received = answer.size() + 3;
        reply.crcGood = true;
        return 0;
    }

    // Whether the block holds every byte of the image.
    bool Holds(const uploader::TUploadParams& p) const
    {
        for (int bank = 0; bank < p.BankCount; ++bank)
            for (int32_t offset = 0; offset < p.BankSize[bank]; ++offset) {
                // A byte must have been written since the last erase and must equal the image byte
                // at the same bank and offset.
                const int32_t at = bank * uploader::kBankStride + offset;
                if (!written_[size_t(at)] || memory_[size_t(at)] != p.BankData[bank][offset])
                    return false;
            }
        return true;
    }

private:
    // What the block's own choices are; none once the input is used up.
    int choice(int count) { return in_.empty() ? 0 : in_.below(count); }

    std::vector<uint8_t> answerTo(const std::vector<uint8_t>& q)
    {
        const size_t n = q.size();
        switch (q[0]) {
        case 0x10: return {0x10, 0x08, 0x80, 0x00, 0x01};
        // The type register answers with type_ high byte first, so the engine reads blockType.
        case 0x03: return {0x03, 0x02, uint8_t(type_ >> 8), uint8_t(type_)};
        case 0x64: return {0x64, 0x01};
        case 0x0E: return loaderCommand(n >= 2 ? q[1] : 0);
        case 0x0D: break;
        default: fuzz::fail("a request of a known function");
        }
        fuzz::check(n >= 2, "a programming request has its step");
        const uint8_t sub = q[1];
        // Only the low four bits of the step select it; the whole byte is echoed back.
        switch (sub & 0x0F) {
        case 0:
            // The start step rewinds the write position to zero.
            position_ = 0;
            return {0x0D, sub, 1, 0, 0};
        case 1: return {0x0D, sub, 0};
        case 2:
            // An erase forgets earlier writes, so Holds counts only data written after the last
            // erase.
            std::fill(written_.begin(), written_.end(), 0);
            // A nonzero erasing_ lets each later status poll report not ready until one poll comes
            // out ready; with no input left choice gives 0 and the erase is done at once.
            erasing_ = choice(4);
            if (erasing_ > 0)
                return {0x0D, sub, 0, uint8_t(choice(30))};
            return {0x0D, sub, 1, 0};
        case 3: return {0x0D, sub};
        case 4: {
            fuzz::check(n >= 4, "a data block has its count");
            // The data block is the step, a two-byte big-endian count, then that many data bytes.
            const size_t count = size_t(q[2] << 8 | q[3]);
            fuzz::check(count == n - 4, "a data block's count is its length");
            fuzz::check(count <= (kind_ == LinkKind::Tcp ? 128u : 64u), "a data block fits the loader's buffer");
            // An empty data block while the loader is busy is a poll, which may be answered still
            // busy, using up one busy poll.
            if (count == 0 && busy_ > 0 && choice(2)) {
                --busy_;
                return {0x8D, 9};  // still busy
            }
            for (size_t k = 0; k < count; ++k) {
                fuzz::check(position_ < kMemory, "data stays inside the loader's address space");
                memory_[size_t(position_)] = q[4 + k];
                written_[size_t(position_)] = 1;
                ++position_;
            }
            // After writing data the block becomes busy for 1 to 3 polls when choice(6) gives 1,
            // and flags it with 0xFF in its reply.
            busy_ = count > 0 && choice(6) == 1 ? 1 + choice(3) : 0;
            return {0x0D, sub, 0, 0, uint8_t(busy_ > 0 ? 0xFF : 0), uint8_t(choice(30))};
        }
        default: fuzz::fail("a programming step the loader knows");
        }
    }

    std::vector<uint8_t> loaderCommand(uint8_t sub)
    {
        const auto at = [&](uint8_t s) {
            if (kind_ == LinkKind::Tcp && s == 5)
                return std::vector<uint8_t>{0x0E, s};
            // The write position goes out as four bytes, high byte first; over TCP command 5
            // answers without it.
            const uint32_t p = uint32_t(position_);
            return std::vector<uint8_t>{0x0E, s, uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        };
        switch (sub) {
        case 1: {
            // The poll waits on an unfinished erase first, otherwise on the busy count, and clears
            // whichever it waits on once ready.
            int& wait = erasing_ > 0 ? erasing_ : busy_;
            const bool ready = wait == 0 || choice(2) == 0;
            if (ready)
                wait = 0;
            return {0x0E, 0x01, uint8_t(ready ? 1 : 0)};
        }
        case 4: return at(4);
        case 5:
            // Command 5 moves the position to the next multiple of 0x10000; position 0x12345
            // becomes 0x20000.
            position_ = ((position_ >> 16) + 1) << 16;
            return at(5);
        default: fuzz::fail("a loader command the loader knows");
        }
    }

    fuzz::Input& in_;
    LinkKind kind_;
    bool raw_;
    uint16_t type_;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> written_;
    int32_t position_ = 0;
    int busy_ = 0;
    int erasing_ = 0;
    int sound_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    // Bit 0 of the mode picks TCP; bits 1 and 2 both set pick raw replies, one mode in four.
    const LinkKind kind = mode & 1 ? LinkKind::Tcp : LinkKind::Rtu;
    const bool raw = (mode & 6) == 6;

    uploader::TUploadParams p;
    p.Valid = 1;
    // One run in eight takes a kind from -1 to 2; the others program a configuration.
    p.Kind = in.below(8) == 0 ? in.below(4) - 1 : uploader::KindConfiguration;
    p.BankCount = 1 + in.below(3);
    const uint8_t seed = in.byte();
    std::array<std::vector<uint8_t>, uploader::kMaxBanks> banks;
    for (int b = 0; b < p.BankCount; ++b) {
        const uint16_t w = in.word();
        // Word values from 0xFFF0 up give banks just below kMaxBankSize, e.g. 0xFFF3 gives
        // kMaxBankSize - 3; the rest give 1 to 700 bytes.
        const int32_t bankSize = w >= 0xFFF0 ? uploader::kMaxBankSize - (w & 0xF) : 1 + w % 700;
        banks[size_t(b)].resize(size_t(bankSize));
        for (int32_t k = 0; k < bankSize; ++k)
            banks[size_t(b)][size_t(k)] = imageByte(b, k, seed);
        p.BankData[b] = banks[size_t(b)].data();
        p.BankSize[b] = bankSize;
    }
    const uint16_t expectedType = in.flag() ? in.word() : uploader::kNoTypeCheck;
    p.NewRtuAddr = in.flag() ? in.byte() : uploader::kNoNewRtuAddr;
    // The block's type matches the expected one unless a flag draws a different word, so type
    // mismatches are tried as well.
    const uint16_t blockType = in.flag() ? in.word() : expectedType;
    // The highest progress position is the last bank's start plus its size; with two banks and a
    // second bank of 100 bytes it is kBankStride + 100.
    const int32_t end = (p.BankCount - 1) * uploader::kBankStride + p.BankSize[p.BankCount - 1];

    Loader loader(in, kind, raw, blockType);
    uploader::BlockProgrammer engine(0x5A3C);
    const uploader::TUploadNotify notify{[&](int32_t position) {
        fuzz::check(position >= 0 && position <= end, "progress stays within the image");
    }};
    const int32_t result = engine.ProgramBlock(p, expectedType, notify, loader);
    // Raw replies can claim anything, so only runs against the truthful loader are held to these
    // checks.
    if (result == 0 && !raw) {
        fuzz::check(loader.Holds(p), "a successful run leaves the whole image in the block");
        fuzz::check(expectedType == uploader::kNoTypeCheck || blockType == expectedType ||
                        p.Kind != uploader::KindConfiguration,
                    "a block of another type is not programmed");
    }
    return 0;
}
