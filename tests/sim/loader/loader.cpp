#include "tests/sim/loader/loader.h"

#include "uploader/access_word.h"

namespace zelksim {

namespace {

constexpr uint8_t kFnRead = 3;
constexpr uint8_t kFnProgram = 13;
constexpr uint8_t kFnLoader = 14;
constexpr uint8_t kFnRtuParameters = 0x64;
constexpr uint16_t kRegBlockType = 0x08A9;
constexpr uint32_t kBank = 0x10000;
constexpr int kBanks = 3;
constexpr uint8_t kBusy = 0xFF;
constexpr uint8_t kBusyTenths = 1;   // the master waits 100 ms
constexpr uint8_t kExceptionAccess = 1;
constexpr uint16_t kModeLoader = 7;
constexpr uint16_t kModeWorking = 6;
// The block holds a configuration only: the programming steps 0x30 to 0x3F.
constexpr uint8_t kConfigurationFamily = 0x30;
constexpr size_t kRtuBlock = 64;
constexpr size_t kTcpBlock = 128;

// Configuration images by their size: one or two interfaces, each with twelve address words
// (address, mask, router; one octet a word) before the line status block.
constexpr size_t kImageOneInterface = 288;
constexpr size_t kImageTwoInterfaces = 320;
constexpr size_t kIfaceWords = 12;
constexpr uint8_t kMaxRtuAddress = 247;

std::vector<uint8_t> be32(uint8_t function, uint8_t sub, uint32_t value)
{
    return {function, sub, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

Loader::Answer refuse(uint8_t function, uint8_t code)
{
    return {{uint8_t(function | 0x80), code}, false};
}

} // namespace

Loader::Loader(Line& line) : line_(line), memory_(kBanks * kBank, 0xFF) {}

void Loader::setKnobs(const Knobs& knobs)
{
    std::lock_guard lock(mutex_);
    knobs_ = knobs;
}

std::vector<uint8_t> Loader::bytes(uint32_t from, size_t count) const
{
    std::lock_guard lock(mutex_);
    if (from >= memory_.size())
        return {};
    const size_t n = std::min<size_t>(count, memory_.size() - from);
    return {memory_.begin() + from, memory_.begin() + from + n};
}

int Loader::completed() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

int Loader::bankChanges() const
{
    std::lock_guard lock(mutex_);
    return bankChanges_;
}

std::vector<uint8_t> Loader::rtuParameters() const
{
    std::lock_guard lock(mutex_);
    return rtuParameters_;
}

bool Loader::ownsRequest(const uint8_t* pdu, size_t size) const
{
    if (size == 0)
        return false;
    if (pdu[0] == kFnRead) {
        std::lock_guard lock(mutex_);
        return knobs_.wrongType && size == 5 && (pdu[1] << 8 | pdu[2]) == kRegBlockType && (pdu[3] << 8 | pdu[4]) == 1;
    }
    return pdu[0] == kFnRtuParameters || pdu[0] == kFnProgram || pdu[0] == kFnLoader;
}

Loader::Answer Loader::handle(const uint8_t* pdu, size_t size, Framing framing)
{
    if (size == 0)
        return {};
    const bool owned = ownsRequest(pdu, size);
    std::lock_guard lock(mutex_);
    switch (pdu[0]) {
    case kFnRead:
        if (owned) {
            const uint16_t type = uint16_t(line_.reg(kRegBlockType) + 1);
            return {{kFnRead, 2, uint8_t(type >> 8), uint8_t(type)}, false};
        }
        break;
    case kFnRtuParameters:
        if (size != 5 || pdu[1] != 1)
            return refuse(pdu[0], 3);
        rtuParameters_.assign(pdu + 2, pdu + 5);
        return {{kFnRtuParameters, 1}, false};
    case kFnProgram:
        return program(pdu, size, framing);
    case kFnLoader:
        return loaderCommand(pdu, size);
    default:
        break;
    }
    return {line_.handlePdu(pdu, size), false};
}

Loader::Answer Loader::program(const uint8_t* pdu, size_t size, Framing framing)
{
    if (size < 2 || (pdu[1] & 0xF0) != kConfigurationFamily)
        return refuse(kFnProgram, kExIllegalFunction);
    const uint8_t sub = pdu[1];
    const uint16_t word = uploader::accessWord();
    switch (sub & 0x0F) {
    case 0:
        // Programming starts only once the block has been put into its loader mode.
        if (size != 2 || line_.reg(kRegMode) != kModeLoader)
            return refuse(kFnProgram, kExIllegalFunction);
        pos_ = 0;
        begun_ = true;
        accessGiven_ = false;
        erased_ = false;
        endGiven_ = false;
        dataBlocks_ = 0;
        return {{kFnProgram, sub, 1, 0, 0}, false};
    case 1: {
        const uint16_t complement = size == 4 ? uint16_t(pdu[2] | pdu[3] << 8) : 0;
        if (!begun_ || knobs_.refuseAccess || complement != uint16_t(~word))
            return refuse(kFnProgram, kExceptionAccess);
        accessGiven_ = true;
        return {{kFnProgram, sub, 0}, false};
    }
    case 2:
        if (!accessGiven_ || size != 4 || uint16_t(pdu[2] << 8 | pdu[3]) != word)
            return refuse(kFnProgram, kExceptionAccess);
        std::fill(memory_.begin(), memory_.end(), 0xFF);
        erased_ = true;
        return {{kFnProgram, sub, 1, 0}, false};
    case 3:
        if (!erased_ || size != 6)
            return refuse(kFnProgram, 3);
        end_ = uint32_t(pdu[2]) << 24 | uint32_t(pdu[3]) << 16 | uint32_t(pdu[4]) << 8 | pdu[5];
        if (end_ > memory_.size())
            return refuse(kFnProgram, 3);
        endGiven_ = true;
        return {{kFnProgram, sub}, false};
    case 4: {
        const size_t count = size >= 4 ? size_t(pdu[2] << 8 | pdu[3]) : size_t(-1);
        if (!endGiven_ || size != 4 + count)
            return refuse(kFnProgram, 3);
        return data(sub, pdu + 4, count, framing);
    }
    default:
        return refuse(kFnProgram, 1);
    }
}

Loader::Answer Loader::data(uint8_t sub, const uint8_t* bytes, size_t count, Framing framing)
{
    if (count == 0) { // the TCP master's poll after a busy answer; RTU polls with function 14
        if (framing != Framing::Tcp)
            return refuse(kFnProgram, kExIllegalValue);
        return {{kFnProgram, sub, 0, 0, 0, 0}, false};
    }
    // Every block is full but the one that reaches the end address, and none passes it.
    const size_t block = framing == Framing::Rtu ? kRtuBlock : kTcpBlock;
    if (count > block || pos_ + count > end_ || (count < block && pos_ + count != end_))
        return refuse(kFnProgram, kExIllegalValue);
    ++dataBlocks_;
    if (dataBlocks_ == knobs_.closeAtDataBlock)
        return {{}, true};
    for (size_t i = 0; i < count && pos_ < memory_.size(); ++i)
        memory_[pos_++] = bytes[i];
    if (pos_ == end_) {
        ++completed_;
        applyImage();
    }
    if (dataBlocks_ == knobs_.dropDataReply)
        return {};
    // Busy now and then, and whenever a block ends in the padding past a bank's data: the
    // master may then skip to the next bank.
    const bool busy = (knobs_.busyEvery > 0 && dataBlocks_ % knobs_.busyEvery == 0) || bytes[count - 1] == 0xFF;
    if (busy)
        pollsSinceBusy_ = 0;
    return {{kFnProgram, sub, uint8_t(count >> 8), uint8_t(count), busy ? kBusy : uint8_t(0), kBusyTenths}, false};
}

Loader::Answer Loader::loaderCommand(const uint8_t* pdu, size_t size)
{
    if (size != 2)
        return refuse(kFnLoader, 3);
    switch (pdu[1]) {
    case 1: // poll: not ready at the first poll after a busy answer
        return {{kFnLoader, 1, uint8_t(pollsSinceBusy_++ == 0 ? 0 : 1)}, false};
    case 4: // where to go on
        return {be32(kFnLoader, 4, pos_), false};
    case 5: // next bank
        pos_ = (pos_ / kBank + 1) * kBank;
        ++bankChanges_;
        return {be32(kFnLoader, 5, pos_), false};
    default:
        return refuse(kFnLoader, 1);
    }
}

// The block restarts with its new configuration: it reports the image's line status block,
// takes the image's TCP/IP addresses and the Modbus RTU address written before.
void Loader::applyImage()
{
    const size_t interfaces = end_ == kImageOneInterface ? 1 : end_ == kImageTwoInterfaces ? 2 : 0;
    if (interfaces) {
        const auto word = [&](size_t index) { return uint16_t(memory_[2 * index] << 8 | memory_[2 * index + 1]); };
        LineStatus status{};
        for (size_t i = 0; i < status.size(); ++i)
            status[i] = word(kIfaceWords * interfaces + i);
        line_.configure(status);
        std::vector<Interface> addresses(interfaces);
        for (size_t k = 0; k < interfaces; ++k) {
            for (size_t octet = 0; octet < 4; ++octet) {
                addresses[k].ip[octet] = uint8_t(word(kIfaceWords * k + octet));
                addresses[k].mask[octet] = uint8_t(word(kIfaceWords * k + 4 + octet));
                addresses[k].router[octet] = uint8_t(word(kIfaceWords * k + 8 + octet));
            }
        }
        line_.setInterfaces(addresses);
    }
    // Addresses a master cannot reach the block at (0 is the broadcast) are not taken.
    if (rtuParameters_.size() == 3 && rtuParameters_[0] >= 1 && rtuParameters_[0] <= kMaxRtuAddress)
        line_.setRtuAddress(rtuParameters_[0]);
    line_.setReg(kRegMode, kModeWorking);
    line_.setReg(kRegModeEcho, kModeWorking);
}

} // namespace zelksim
