/*
 * Simulates the service side of calibrated blocks behind a line's registers. PairBlock turns each
 * write of output registers 0 and 1 into a command pair and runs a state machine over it: a
 * two-pair entry, a store pair followed by an index pair that keeps one coefficient word,
 * selections, and a leave pair. Kam3Block and TempBlock only lay out what that state shows.
 * Kan3Block runs its own single-word machine with a handshake, and stages words written to its
 * outputs until a store command commits them. Inputs are refilled after every write and before
 * every read.
 */
#include "tests/sim/service_blocks.h"

#include "app/link/cardcommands.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelksim {

namespace {

// Inputs 6 and 7 echo the last command pair, once the input area has at least eight registers.
constexpr int kEcho6 = 6;
constexpr int kEcho7 = 7;
constexpr int kColdJunction = 4;  // KWT-7: the analog source behind input register 6
constexpr int kKan3Service = 8;
constexpr int kKan3SetPoint = 7;
constexpr int kKan3Channels = 8;
constexpr uint32_t kKan3Firmware = 0x00030001;

// Rounds to the nearest integer and saturates: -3.4 gives 0, 70000 gives 65535, and 2.5 gives 3.
uint16_t clamp16(double v)
{
    return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 0xFFFFL));
}

uint32_t clamp32(double v)
{
    return static_cast<uint32_t>(std::clamp<long long>(std::llround(v), 0, 0xFFFFFFFFLL));
}

StoredWords neverWritten()
{
    StoredWords w;
    w.fill(0xFFFF);
    return w;
}

} // namespace

StoredWords PairBlock::stored(int key) const
{
    return words(key);
}

// Any key without a stored word, -1 included, gets one shared all-0xFFFF array. A found entry is
// returned by reference, and std::map keeps that reference valid while other keys are added.
const StoredWords& PairBlock::words(int key) const
{
    static const StoredWords none = neverWritten();
    const auto it = store_.find(key);
    return it == store_.end() ? none : it->second;
}

// Puts the high word first. A pair that would reach past the area is dropped whole: with eight
// inputs, at 6 writes 6 and 7, and at 7 writes nothing.
void PairBlock::put32(std::span<uint16_t> in, int at, uint32_t value)
{
    if (at + 1 < static_cast<int>(in.size())) {
        in[at] = static_cast<uint16_t>(value >> 16);
        in[at + 1] = static_cast<uint16_t>(value);
    }
}

void PairBlock::putEcho(std::span<uint16_t> in) const
{
    if (in.size() > kEcho7) {
        in[kEcho6] = echo6_;
        in[kEcho7] = echo7_;
    }
}

// Only a single write covering exactly outputs 0 and 1 is a command; any other write just
// refreshes the inputs.
void PairBlock::outputsWritten(int first, int count, std::span<uint16_t> outputs, std::span<uint16_t> inputs)
{
    if (first == 0 && count == 2)
        command(outputs[0], outputs[1]);
    present(inputs);
}

void PairBlock::command(uint16_t first, uint16_t second)
{
    if (!service_) {
        // Only the two pairs in a row switch the block over.
        const bool enter = armed_ && first == CmdEnter3 && second == CmdEnter4;
        // Outside service armed_ is recomputed from every pair. Any other pair between the two
        // entry pairs cancels the entry, while a repeated first pair only re-arms.
        armed_ = first == CmdEnter1 && second == CmdEnter2;
        if (!enter)
            return;
        service_ = true;
        phase_ = Phase::Entered;
    }
    // A withheld echo keeps what echo6_ and echo7_ showed, but the pair is still carried out.
    if (!withhold_) {
        echo6_ = first;
        echo7_ = second;
    }
    const bool storePair = second == CodeWord(CmdStore, 0);
    // std::exchange clears storing_ on every pair, so only the pair right after a store pair can
    // be its index pair. Example: the store pair {0x4142, store} followed by {0x4142, 0x0203}
    // gives index 2 and key 3, so word 2 under key 3 becomes 0x4142.
    if (std::exchange(storing_, false) && first == pending_ && !storePair) {
        // The index pair repeats the word of the store pair; its high byte is the index.
        // A store pair sent again (its answer was lost) is no index pair, and anything
        // else after a store pair is an ordinary command.
        const int index = (second >> 8) & 31;
        const int key = second & 0xFF;
        store_.try_emplace(key, neverWritten()).first->second[index] = first;
        // Words 5 and 6 hold a calibration date. The key is remembered under its low two bits, so
        // TempBlock can find the date of each of its four channels.
        if (index == 5 || index == 6)
            dateKey_[key & 3] = key;
        phase_ = Phase::Storing;
        return;
    }
    if (storePair) {
        pending_ = first;
        storing_ = true;
        phase_ = Phase::Storing;
    } else if (first == CmdSelect && (second >> 8) == SelClbr) {
        channel_ = second & 0x0F;
        phase_ = Phase::Selected;
    } else if (first == CmdSelect && (second >> 8) == SelParam) {
        channel_ = second & 0x0F;
        phase_ = Phase::Param;
    } else if (first == CmdChannel) {
        channel_ = second & 0x0F;
        phase_ = Phase::Channel;
    } else if (first == CmdRange) {
        key_ = second & 0xFF;
        phase_ = Phase::Range;
    } else if (first == 0 && second == CmdLeave) {
        service_ = false;
        phase_ = Phase::Working;
    }
}

void Kam3Block::present(std::span<uint16_t> in)
{
    const int n = static_cast<int>(in.size());
    if (phase_ == Phase::Working) {
        for (int k = 0; k < std::min(n, 8); ++k)
            in[k] = clamp16(analog_.read(k));
        return;
    }
    const StoredWords& w = words(channel_);
    if (n < 8)
        return;
    if (phase_ == Phase::Selected) {
        in[0] = clamp16(analog_.read(channel_));
        in[1] = w[5];
        in[2] = w[6];
    } else if (phase_ != Phase::Entered) {
        in[0] = clamp16(analog_.read(channel_));
        std::copy(w.begin() + 1, w.begin() + 5, in.begin() + 1);
    }
    putEcho(in);
}

// KWT-7 keeps the two's-complement bits of its reading: -5 gives 0xFFFFFFFB, which put32 splits
// into 0xFFFF and 0xFFFB. KHT-7 saturates negative readings to 0.
uint32_t TempBlock::rawReading(int channel)
{
    const double v = analog_.read(channel);
    // KWT-7 reports a signed reading (µV), KHT-7 an unsigned one.
    return type() == kTypeKWT7 ? static_cast<uint32_t>(static_cast<int32_t>(std::lround(v))) : clamp32(v);
}

void TempBlock::present(std::span<uint16_t> in)
{
    if (phase_ == Phase::Working) {
        for (int k = 0; k < 4; ++k)
            put32(in, 2 * k, rawReading(k));
        return;
    }
    if (in.size() < 8)
        return;
    // There are only four channels, so the selected channel is taken modulo 4 for both the reading
    // and the date lookup.
    const int channel = channel_ & 3;
    put32(in, 0, rawReading(channel));
    if (phase_ == Phase::Selected) {
        // The date comes from whichever key last stored word 5 or 6 with these low two bits. With
        // no such key, -1 yields all 0xFFFF.
        const auto date = dateKey_.find(channel);
        const StoredWords& w = words(date == dateKey_.end() ? -1 : date->second);
        in[2] = w[5];
        in[3] = w[6];
    } else if (phase_ == Phase::Param) {
        const StoredWords& w = words(channel_);
        in[2] = w[9];
        in[3] = w[10];
        in[4] = w[7];
        in[5] = w[8];
    } else if (phase_ != Phase::Entered) {
        const StoredWords& w = words(key_);
        std::copy(w.begin() + 1, w.begin() + 5, in.begin() + 2);
    }
    putEcho(in);
    const bool measuring = phase_ == Phase::Selected || phase_ == Phase::Range || phase_ == Phase::Param;
    // While measuring, KWT-7 replaces the echo in input 6 with its cold junction reading as a
    // signed 16-bit value.
    if (type() == kTypeKWT7 && measuring)
        in[kEcho6] = static_cast<uint16_t>(static_cast<int16_t>(std::lround(analog_.read(kColdJunction))));
}

std::array<uint16_t, 10> Kan3Block::coefficients(int channel) const
{
    const auto it = coefficients_.find(channel);
    if (it != coefficients_.end())
        return it->second;
    std::array<uint16_t, 10> none;
    none.fill(0xFFFF);
    return none;
}

void Kan3Block::outputsWritten(int first, int count, std::span<uint16_t> outputs, std::span<uint16_t> inputs)
{
    // A single write of output 8 is a command. In service, writes of four or six registers from
    // output 0 stage words 0..3 or 4..9, and a single write of output 7 sets the set-point.
    if (first == kKan3Service && count == 1) {
        command(outputs[kKan3Service]);
    } else if (phase_ != Phase::Working) {
        if (first == 0 && count == 4)
            std::copy_n(outputs.begin(), 4, staged_.begin());
        else if (first == 0 && count == 6)
            std::copy_n(outputs.begin(), 6, staged_.begin() + 4);
        else if (first == kKan3SetPoint && count == 1)
            setPoint_ = outputs[kKan3SetPoint];
    }
    present(outputs, inputs);
}

void Kan3Block::command(uint16_t word)
{
    const int code = word >> 8;
    switch (phase_) {
    // flag_ is set by the handshake word or by setDirectEntry, and is never cleared here; it lets
    // the first entry word arm the block.
    case Phase::Working:
        if (word == CmdSelect && !refuse_)
            flag_ = true;
        else if (word == CmdEnter2 && flag_)
            phase_ = Phase::Armed;
        return;
    // Example: Select, Enter2, Enter2, Enter4 reaches Service. Any other word in Armed drops the
    // block back to Working.
    case Phase::Armed:
        // The same word again is its repetition after a lost answer.
        if (word != CmdEnter2)
            phase_ = word == CmdEnter4 ? Phase::Service : Phase::Working;
        return;
    default:
        break;
    }
    // The leave word is checked first, so it ends every service phase.
    if (word == CmdLeave) {
        phase_ = Phase::Working;
    } else if (phase_ == Phase::Service && code == SelClbr) {
        channel_ = word & 0x0F;
        phase_ = Phase::Ready;
    } else if (phase_ == Phase::Ready && word < 16) {
        channel_ = word;
        phase_ = Phase::Scanning;
    } else if (code == CmdStore && (word & 0x0F) == channel_) {
        auto& c = coefficients_.try_emplace(channel_, coefficients(channel_)).first->second;
        if (second_)
            std::copy(staged_.begin() + 4, staged_.end(), c.begin() + 4);
        else
            std::copy_n(staged_.begin(), 4, c.begin());
    } else if (code == CmdSwitch) {
        second_ = true;
    } else if (code == CmdFinish) {
        second_ = false;
    }
}

void Kan3Block::present(std::span<const uint16_t> out, std::span<uint16_t> in)
{
    // Without service input 8 and all eight outputs, the inputs are left as they are.
    if (in.size() <= kKan3Service || out.size() < kKan3Channels)
        return;
    const std::array<uint16_t, 10> c = coefficients(channel_);
    switch (phase_) {
    case Phase::Ready:
        in[1] = c[8];
        in[2] = c[9];
        in[3] = static_cast<uint16_t>(kKan3Firmware >> 16);
        in[4] = static_cast<uint16_t>(kKan3Firmware);
        break;
    case Phase::Scanning:
        // The set-point read back through the channel's loop; then ADC C, ADC B, DAC C, DAC B.
        in[0] = clamp16(analog_.readAt(channel_, setPoint_));
        std::copy_n(c.begin() + 4, 4, in.begin() + 1);
        std::copy_n(c.begin(), 4, in.begin() + 5);
        // Scanning returns before the flag is set, so input 8 holds coefficient word 3 instead.
        return;
    case Phase::Working:
        for (int k = 0; k < kKan3Channels; ++k)
            in[k] = clamp16(analog_.readAt(k, out[k]));
        break;
    default:
        break;
    }
    // In every other phase, input 8 carries the entry flag as bit 15.
    in[kKan3Service] = flag_ ? 0x8000 : 0;
}

} // namespace zelksim
