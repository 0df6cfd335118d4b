/*
 * Keeps the whole register map in one vector of 65536 words behind one mutex. statusOf lays out
 * the areas from the block types; configure copies that status to 0x08A4, clips the areas to below
 * 0x0880 and rebuilds blocks whose type changed. handlePdu takes only functions 3 and 16 and
 * checks every addressed register; read lets overlapping blocks refresh their inputs first, write
 * tells each block whose outputs it touched. Public accessors lock for themselves; read, write and
 * setSlotStatusLocked expect the lock held.
 */
#include "tests/sim/line.h"

#include "tests/sim/area_sizes.h"

#include <algorithm>

namespace zelksim {

namespace {

constexpr uint16_t kModeWorking = 6;
constexpr uint8_t kStatusHealthy = 0x05;
constexpr uint16_t kInitial0881 = 0x1234;  // asymmetric, so a swapped write-back shows
// Largest register counts of one read (function 3) and one write (function 16); beyond them the
// request gets exception 3.
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
// Line status words: totals, then the types, then four words per position.
constexpr int kInTotal = 2, kOutBase = 3, kOutTotal = 4, kTypes = 5, kSlots = 21;

// Sets the function's high bit: function 16 with code 2 gives the bytes 0x90, 0x02.
std::vector<uint8_t> exception(uint8_t function, uint8_t code)
{
    return {static_cast<uint8_t>(function | 0x80), code};
}

// Sums in 32 bits, so an area ending at 0xFFFF does not wrap; a count of 0 contains no address.
bool within(uint32_t address, uint32_t first, uint32_t count)
{
    return address >= first && address < first + count;
}

// The I/O areas lie below the leading block's own registers; an area a written
// configuration puts beyond them is left empty rather than laid over those registers.
uint16_t fitting(uint16_t start, uint16_t count)
{
    // Summed as int: start 0x0800 with count 0x100 ends at 0x0900, past 0x0880, so its count
    // becomes 0.
    return start + count <= kRegMode ? count : 0;
}

} // namespace

LineTypes Line::defaultTypes()
{
    return {4, 64, 42, 69, 65, 38, 67, 68, 34, 40, 0, 0, 0, 0, 0, 0};
}

LineStatus Line::statusOf(const LineTypes& types)
{
    // Example: positions with inputs 2 and 3 and outputs 1 and 0 get input starts 0 and 2 and an
    // input total of 5; outputs then start at 5 and 6, with an output total of 1.
    LineStatus s{};
    uint16_t in = 0, out = 0;
    for (int p = 0; p < kPositions; ++p) {
        const AreaSizes sizes = areaSizesOf(types[p]);
        s[kTypes + p] = types[p];
        s[kSlots + 4 * p] = in;
        s[kSlots + 4 * p + 1] = sizes.in;
        s[kSlots + 4 * p + 3] = sizes.out;
        in = static_cast<uint16_t>(in + sizes.in);
    }
    s[kInTotal] = in;
    s[kOutBase] = in;
    for (int p = 0; p < kPositions; ++p) {
        s[kSlots + 4 * p + 2] = static_cast<uint16_t>(in + out);
        out = static_cast<uint16_t>(out + s[kSlots + 4 * p + 3]);
    }
    s[kOutTotal] = out;
    return s;
}

Line::Line(const LineTypes& types) : regs_(0x10000, 0)
{
    regs_[kRegMode] = kModeWorking;
    regs_[kRegModeEcho] = kModeWorking;
    regs_[kReg0881] = kInitial0881;
    configure(statusOf(types));
}

void Line::configure(const LineStatus& status)
{
    std::lock_guard lock(mutex_);
    // The status block is reported as written, even where fitting has emptied an area it names.
    std::copy(status.begin(), status.end(), regs_.begin() + kRegLineStatus);
    inTotal_ = fitting(0, status[kInTotal]);
    outBase_ = status[kOutBase];
    outTotal_ = fitting(outBase_, status[kOutTotal]);
    // The blocks start again from nothing: the areas read zero until a block fills them.
    std::fill(regs_.begin(), regs_.begin() + kRegMode, 0);
    for (int p = 0; p < kPositions; ++p) {
        const uint16_t* slot = &status[kSlots + 4 * p];
        layouts_[p] = {slot[0], fitting(slot[0], slot[1]), slot[2], fitting(slot[2], slot[3])};
        // An existing block of the same type is kept with what it stored; a changed type gets a
        // new block and type 0 none.
        if (!blocks_[p] || types_[p] != status[kTypes + p])
            blocks_[p] = status[kTypes + p] ? makeBlock(status[kTypes + p]) : nullptr;
        types_[p] = status[kTypes + p];
        // Occupied positions report healthy and empty ones 0, overwriting any status byte set
        // before.
        setSlotStatusLocked(p, types_[p] ? kStatusHealthy : 0);
    }
}

void Line::restartBlock(int position)
{
    std::lock_guard lock(mutex_);
    if (!types_[position])
        return;
    blocks_[position] = makeBlock(types_[position]);
    const SlotLayout& l = layouts_[position];
    // The layout was clipped by fitting, so these fills stay below 0x0880; the mode registers are
    // left as they are.
    std::fill_n(regs_.begin() + l.inStart, l.inCount, 0);
    std::fill_n(regs_.begin() + l.outStart, l.outCount, 0);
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

uint16_t Line::type(int position) const
{
    std::lock_guard lock(mutex_);
    return types_[position];
}

SlotLayout Line::layout(int position) const
{
    std::lock_guard lock(mutex_);
    return layouts_[position];
}

void Line::setSlotStatus(int position, uint8_t status)
{
    std::lock_guard lock(mutex_);
    setSlotStatusLocked(position, status);
}

void Line::setSlotStatusLocked(int position, uint8_t status)
{
    // Two positions share a word: position 5 is the high byte of 0x088E, position 4 its low byte.
    uint16_t& word = regs_[kRegSlotState + position / 2];
    if (position % 2)
        word = static_cast<uint16_t>((word & 0x00FF) | (status << 8));
    else
        word = static_cast<uint16_t>((word & 0xFF00) | status);
}

void Line::withBlock(int position, const std::function<void(Block&)>& f)
{
    std::lock_guard lock(mutex_);
    // f runs with the mutex held, so it must not call the line's locking methods; the mutex is not
    // recursive.
    if (blocks_[position])
        f(*blocks_[position]);
}

uint8_t Line::rtuAddress() const
{
    std::lock_guard lock(mutex_);
    return rtuAddress_;
}

void Line::setRtuAddress(uint8_t address)
{
    std::lock_guard lock(mutex_);
    rtuAddress_ = address;
}

std::vector<Interface> Line::interfaces() const
{
    std::lock_guard lock(mutex_);
    return interfaces_;
}

void Line::setInterfaces(const std::vector<Interface>& interfaces)
{
    std::lock_guard lock(mutex_);
    interfaces_ = interfaces;
}

bool Line::readable(uint32_t address) const
{
    // Reads cover both I/O areas, 0x0880 and 0x0881, the mode echo, the slot state words and the
    // line status block; anything between them is refused.
    return within(address, 0, inTotal_) || within(address, outBase_, outTotal_) || within(address, kRegMode, 2)
           || address == kRegModeEcho || within(address, kRegSlotState, kSlotStateWords)
           || within(address, kRegLineStatus, kLineStatusWords);
}

bool Line::writable(uint32_t address) const
{
    // Input areas and the status registers are read-only: only the mode, 0x0881 and the output
    // areas take writes.
    return address == kRegMode || address == kReg0881 || within(address, outBase_, outTotal_);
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
    // Walks every address in 32 bits so start plus count never wraps; a count of 0 passes.
    const auto all = [&](bool (Line::*served)(uint32_t) const) {
        for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a)
            if (!(this->*served)(a))
                return false;
        return true;
    };
    // From here the lock is held through read or write, so block callbacks run locked too.
    std::lock_guard lock(mutex_);
    if (function == 3) {
        // A read of zero registers gets an empty answer wherever it starts: at 0 it is the
        // master's heartbeat, elsewhere its poll of a block without inputs or outputs.
        if (size != 5 || count > kMaxReadCount)
            return exception(function, kExIllegalValue);
        if (!all(&Line::readable))
            return exception(function, kExIllegalAddress);
        return read(start, count);
    }
    // The byte count must equal twice the register count and match the data: 2 registers need byte
    // count 4 and a PDU of 10 bytes.
    if (count < 1 || count > kMaxWriteCount || size < 6 || pdu[5] != count * 2 || size != 6u + count * 2)
        return exception(function, kExIllegalValue);
    if (!all(&Line::writable))
        return exception(function, kExIllegalAddress);
    return write(start, count, pdu + 6);
}

std::vector<uint8_t> Line::read(uint16_t start, uint16_t count)
{
    const uint32_t end = static_cast<uint32_t>(start) + count;
    for (int p = 0; p < kPositions; ++p) {
        const SlotLayout& l = layouts_[p];
        // Only blocks whose input area overlaps the read are asked: inputs at 4 to 7 overlap a
        // read of 6 to 9.
        if (blocks_[p] && l.inCount && start < l.inStart + l.inCount && end > l.inStart)
            blocks_[p]->beforeRead({&regs_[l.outStart], l.outCount}, {&regs_[l.inStart], l.inCount});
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
        // Offsets inside the block's output area: outputs at 10 to 13 written with 12 to 15 give
        // first 2 and count 2.
        const int first = std::max<int>(start, l.outStart) - l.outStart;
        const int last = std::min<int>(end, l.outStart + l.outCount) - l.outStart;
        blocks_[p]->outputsWritten(first, last - first, {&regs_[l.outStart], l.outCount},
                                   {&regs_[l.inStart], l.inCount});
    }
    return {16, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
}

} // namespace zelksim
