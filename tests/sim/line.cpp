#include "tests/sim/line.h"

#include "tests/sim/area_sizes.h"

#include <algorithm>

namespace zelksim {

namespace {

constexpr uint16_t kModeWorking = 6;
constexpr uint8_t kStatusHealthy = 0x05;
constexpr uint16_t kInitial0881 = 0x1234;  // asymmetric, so a swapped write-back shows

std::vector<uint8_t> exception(uint8_t function, uint8_t code)
{
    return {static_cast<uint8_t>(function | 0x80), code};
}

} // namespace

LineTypes Line::defaultTypes()
{
    return {4, 64, 42, 69, 65, 38, 67, 68, 34, 40, 0, 0, 0, 0, 0, 0};
}

Line::Line(const LineTypes& types) : types_(types), regs_(0x10000, 0)
{
    // Input areas first, in position order; the output areas follow them.
    uint16_t in = 0;
    for (int p = 0; p < kPositions; ++p) {
        if (!types_[p])
            continue;
        const AreaSizes sizes = areaSizesOf(types_[p]);
        layouts_[p].inStart = in;
        layouts_[p].inCount = sizes.in;
        in = static_cast<uint16_t>(in + sizes.in);
    }
    outBase_ = in;
    uint16_t out = in;
    for (int p = 0; p < kPositions; ++p) {
        if (!types_[p])
            continue;
        const AreaSizes sizes = areaSizesOf(types_[p]);
        layouts_[p].outStart = out;
        layouts_[p].outCount = sizes.out;
        out = static_cast<uint16_t>(out + sizes.out);
        blocks_[p] = makeBlock(types_[p]);
    }
    outTotal_ = static_cast<uint16_t>(out - outBase_);

    regs_[kRegMode] = kModeWorking;
    regs_[kRegModeEcho] = kModeWorking;
    regs_[kReg0881] = kInitial0881;
    uint16_t* status = &regs_[kRegLineStatus];
    status[2] = in;
    status[3] = outBase_;
    status[4] = outTotal_;
    for (int p = 0; p < kPositions; ++p) {
        status[5 + p] = types_[p];
        uint16_t* slot = status + 21 + 4 * p;
        slot[0] = layouts_[p].inStart;
        slot[1] = layouts_[p].inCount;
        slot[2] = layouts_[p].outStart;
        slot[3] = layouts_[p].outCount;
        if (types_[p])
            setSlotStatus(p, kStatusHealthy);
    }
}

uint16_t Line::reg(uint16_t address) const
{
    std::lock_guard lock(mutex_);
    return regs_[address];
}

void Line::setReg(uint16_t address, uint16_t value)
{
    std::lock_guard lock(mutex_);
    regs_[address] = value;
}

void Line::setSlotStatus(int position, uint8_t status)
{
    std::lock_guard lock(mutex_);
    uint16_t& word = regs_[kRegSlotState + position / 2];
    if (position % 2)
        word = static_cast<uint16_t>((word & 0x00FF) | (status << 8));
    else
        word = static_cast<uint16_t>((word & 0xFF00) | status);
}

void Line::withBlock(int position, const std::function<void(Block&)>& f)
{
    std::lock_guard lock(mutex_);
    if (blocks_[position])
        f(*blocks_[position]);
}

bool Line::writable(uint32_t address) const
{
    return address == kRegMode || address == kReg0881
           || (address >= outBase_ && address < static_cast<uint32_t>(outBase_) + outTotal_);
}

std::vector<uint8_t> Line::handlePdu(const uint8_t* pdu, size_t size)
{
    if (size < 1)
        return exception(0, kExIllegalFunction);
    const uint8_t function = pdu[0];
    if (function != 3 && function != 16)
        return exception(function, kExIllegalFunction);
    if (size < 5)
        return exception(function, kExIllegalValue);
    const uint16_t start = static_cast<uint16_t>((pdu[1] << 8) | pdu[2]);
    const uint16_t count = static_cast<uint16_t>((pdu[3] << 8) | pdu[4]);
    std::lock_guard lock(mutex_);
    if (function == 3) {
        // A read of zero registers is the master's heartbeat: an empty answer, never an exception.
        if (size != 5 || count > 125)
            return exception(function, kExIllegalValue);
        if (start + count > 0x10000)
            return exception(function, kExIllegalAddress);
        return read(start, count);
    }
    if (count < 1 || count > 123 || size < 6 || pdu[5] != count * 2 || size != 6u + count * 2)
        return exception(function, kExIllegalValue);
    for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a)
        if (!writable(a))
            return exception(function, kExIllegalAddress);
    return write(start, count, pdu + 6);
}

std::vector<uint8_t> Line::read(uint16_t start, uint16_t count)
{
    const uint32_t end = static_cast<uint32_t>(start) + count;
    for (int p = 0; p < kPositions; ++p) {
        const SlotLayout& l = layouts_[p];
        if (blocks_[p] && l.inCount && start < l.inStart + l.inCount && end > l.inStart)
            blocks_[p]->beforeRead({&regs_[l.inStart], l.inCount});
    }
    std::vector<uint8_t> answer{3, static_cast<uint8_t>(count * 2)};
    for (uint32_t a = start; a < end; ++a) {
        answer.push_back(static_cast<uint8_t>(regs_[a] >> 8));
        answer.push_back(static_cast<uint8_t>(regs_[a]));
    }
    return answer;
}

std::vector<uint8_t> Line::write(uint16_t start, uint16_t count, const uint8_t* data)
{
    for (int i = 0; i < count; ++i)
        regs_[start + i] = static_cast<uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    // The leading block reports the mode it was last given.
    if (start <= kRegMode && start + count > kRegMode)
        regs_[kRegModeEcho] = regs_[kRegMode];
    const uint32_t end = static_cast<uint32_t>(start) + count;
    for (int p = 0; p < kPositions; ++p) {
        const SlotLayout& l = layouts_[p];
        if (!blocks_[p] || !l.outCount || start >= l.outStart + l.outCount || end <= l.outStart)
            continue;
        const int first = std::max<int>(start, l.outStart) - l.outStart;
        const int last = std::min<int>(end, l.outStart + l.outCount) - l.outStart;
        blocks_[p]->outputsWritten(first, last - first, {&regs_[l.outStart], l.outCount},
                                   {&regs_[l.inStart], l.inCount});
    }
    return {16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
}

} // namespace zelksim
