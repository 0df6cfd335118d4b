#pragma once
// The service side of the calibrated blocks. KAM-3, KHT-7 and KWT-7 take command pairs at
// their first two output registers and echo each pair in input registers 6 and 7; KAN-3
// takes single commands at its service output 8 and flags direct entry in bit 15 of
// input 8. Every coefficient word written is kept, so a later entry reads it back.
#include "tests/sim/analog.h"
#include "tests/sim/blocks.h"

#include <array>
#include <map>

namespace zelksim {

constexpr uint16_t kTypeKAM3 = 34;
constexpr uint16_t kTypeKAN3 = 38;
constexpr uint16_t kTypeKWT7 = 40;
constexpr uint16_t kTypeKHT7 = 42;

// Coefficient words as the block keeps them: 32 per key, 0xFFFF while never written.
using StoredWords = std::array<uint16_t, 32>;

class PairBlock : public Block {
public:
    using Block::Block;
    void outputsWritten(int first, int count, std::span<uint16_t> outputs, std::span<uint16_t> inputs) override;
    void beforeRead(std::span<const uint16_t>, std::span<uint16_t> inputs) override { present(inputs); }
    AnalogInputs* analog() override { return &analog_; }

    AnalogInputs& inputs() { return analog_; }
    bool inService() const { return service_; }
    // The block carries out every pair but no longer echoes it: its echo registers keep what
    // they showed (a block whose entry echo never comes, or one that stops answering later).
    void withholdEcho(bool on) { withhold_ = on; }
    // Words stored by index pairs whose channel byte was key.
    StoredWords stored(int key) const;

protected:
    enum class Phase { Working, Entered, Selected, Channel, Range, Param, Storing };
    // Fills the input area for the phase the block is in.
    virtual void present(std::span<uint16_t> in) = 0;
    void putEcho(std::span<uint16_t> in) const;
    static void put32(std::span<uint16_t> in, int at, uint32_t value);
    const StoredWords& words(int key) const;

    AnalogInputs analog_;
    Phase phase_ = Phase::Working;
    int channel_ = 0;  // the selected channel (low four bits)
    int key_ = 0;      // channel byte of the last range pair
    std::map<int, int> dateKey_;  // per channel: the key its calibration date was last stored under
    uint16_t echo6_ = 0, echo7_ = 0;

private:
    void command(uint16_t first, uint16_t second);

    bool armed_ = false;
    bool service_ = false;
    bool withhold_ = false;
    bool storing_ = false;  // the last pair was a store pair: the next one carries the index
    uint16_t pending_ = 0;
    std::map<int, StoredWords> store_;
};

// KAM-3: channel raw code at I, C at I+1..2, B at I+3..4 (stored words 1 to 4); after the
// selection the previous calibration date (stored words 5 and 6) at I+1..2.
class Kam3Block final : public PairBlock {
public:
    Kam3Block() : PairBlock(kTypeKAM3) {}

private:
    void present(std::span<uint16_t> in) override;
};

// KHT-7 and KWT-7: raw 32-bit reading at I..I+1; calibration date at I+2..3 after the
// selection; C at I+2..3 and B at I+4..5 of the entry a range pair selects; in parameter
// mode the date at I+2..3, filter code at I+4 and configuration word at I+5 (stored words
// 9, 10, 7 and 8). KWT-7 shows its cold junction (source 4) at I+6 while measuring.
class TempBlock final : public PairBlock {
public:
    explicit TempBlock(uint16_t type) : PairBlock(type) {}

private:
    void present(std::span<uint16_t> in) override;
    uint32_t rawReading(int channel);
};

// KAN-3: outputs O..O+7 are the DAC channels, O+8 the service output; inputs I..I+7 read
// them back through each channel's source (gain, offset, noise), I+8 is the service input.
// In scanning the set-point at O+7 is read back at I.
class Kan3Block final : public Block {
public:
    Kan3Block() : Block(kTypeKAN3) {}
    void outputsWritten(int first, int count, std::span<uint16_t> outputs, std::span<uint16_t> inputs) override;
    void beforeRead(std::span<const uint16_t> outputs, std::span<uint16_t> inputs) override
    {
        present(outputs, inputs);
    }
    AnalogInputs* analog() override { return &analog_; }

    AnalogInputs& inputs() { return analog_; }
    // Direct entry allowed from the start (else the master must shake hands first).
    void setDirectEntry(bool on) { flag_ = on; }
    // The block never answers the handshake.
    void refuseHandshake(bool on) { refuse_ = on; }
    bool inService() const { return phase_ != Phase::Working; }
    // The ten coefficient words of a channel: DAC C, DAC B, ADC C, ADC B, date (two words each).
    std::array<uint16_t, 10> coefficients(int channel) const;

private:
    enum class Phase { Working, Armed, Service, Ready, Scanning };
    void command(uint16_t word);
    void present(std::span<const uint16_t> out, std::span<uint16_t> in);

    AnalogInputs analog_;
    Phase phase_ = Phase::Working;
    bool flag_ = false;
    bool refuse_ = false;
    int channel_ = 0;
    bool second_ = false;  // the next staged block is words 4 to 9
    uint16_t setPoint_ = 0;
    std::array<uint16_t, 10> staged_{};
    std::map<int, std::array<uint16_t, 10>> coefficients_;
};

} // namespace zelksim
