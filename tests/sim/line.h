#pragma once
// The simulated line as its leading block presents it over Modbus: the mode registers,
// the position status, the line status block and every block's input and output area.
#include "tests/sim/blocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zelksim {

constexpr uint16_t kRegMode = 0x0880;
constexpr uint16_t kReg0881 = 0x0881;
constexpr uint16_t kRegModeEcho = 0x0885;
constexpr uint16_t kRegSlotState = 0x088C;
constexpr uint16_t kRegLineStatus = 0x08A4;
constexpr int kLineStatusWords = 85;
constexpr int kPositions = 16;

// Modbus exception codes the line answers with.
constexpr uint8_t kExIllegalFunction = 1;
constexpr uint8_t kExIllegalAddress = 2;
constexpr uint8_t kExIllegalValue = 3;

using LineTypes = std::array<uint16_t, kPositions>;

struct SlotLayout {
    uint16_t inStart = 0, inCount = 0, outStart = 0, outCount = 0;
};

class Line {
public:
    // A leading block and one block of every kind the product knows.
    static LineTypes defaultTypes();

    explicit Line(const LineTypes& types = defaultTypes());

    // Answers one request PDU (function code first) with the answer PDU.
    std::vector<uint8_t> handlePdu(const uint8_t* pdu, size_t size);

    uint16_t reg(uint16_t address) const;
    void setReg(uint16_t address, uint16_t value);
    uint16_t type(int position) const { return types_[position]; }
    SlotLayout layout(int position) const { return layouts_[position]; }
    // Status byte of a position (low byte of 0x088C for position 0, high byte for 1, ...).
    void setSlotStatus(int position, uint8_t status);
    // Runs f on a block with the line locked; nothing for an empty position.
    void withBlock(int position, const std::function<void(Block&)>& f);

private:
    std::vector<uint8_t> read(uint16_t start, uint16_t count);
    std::vector<uint8_t> write(uint16_t start, uint16_t count, const uint8_t* data);
    bool writable(uint32_t address) const;

    mutable std::mutex mutex_;
    LineTypes types_{};
    std::array<SlotLayout, kPositions> layouts_{};
    std::array<std::unique_ptr<Block>, kPositions> blocks_{};
    uint16_t outBase_ = 0;
    uint16_t outTotal_ = 0;
    std::vector<uint16_t> regs_;
};

} // namespace zelksim
