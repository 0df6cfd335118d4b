#pragma once
// The simulated line as its leading block presents it over Modbus: the mode registers,
// the position status, the line status block and every block's input and output area,
// and what the block keeps of its configuration (Modbus RTU address, TCP/IP addresses).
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
constexpr int kSlotStateWords = 8;
constexpr int kLineStatusWords = 85;
constexpr int kPositions = 16;

// Modbus exception codes the line answers with.
constexpr uint8_t kExIllegalFunction = 1;
constexpr uint8_t kExIllegalAddress = 2;
constexpr uint8_t kExIllegalValue = 3;

using LineTypes = std::array<uint16_t, kPositions>;
// The line status block in host order, word 0 at register 0x08A4.
using LineStatus = std::array<uint16_t, kLineStatusWords>;

struct SlotLayout {
    uint16_t inStart = 0, inCount = 0, outStart = 0, outCount = 0;
};

// One TCP/IP interface of the leading block, octets in dotted-text order.
struct Interface {
    std::array<uint8_t, 4> ip{}, mask{}, router{};
    bool operator==(const Interface&) const = default;
};

class Line {
public:
    // A leading block and one block of every kind the product knows.
    static LineTypes defaultTypes();
    // The line status block of a line of these types: the input areas in position order from
    // register 0, the output areas after them; an empty position starts where the next area
    // would, so every start is the running sum of the areas before it.
    static LineStatus statusOf(const LineTypes& types);

    explicit Line(const LineTypes& types = defaultTypes());

    // Answers one request PDU (function code first) with the answer PDU.
    std::vector<uint8_t> handlePdu(const uint8_t* pdu, size_t size);

    // The block restarts with a new configuration: this line status block and the blocks it
    // names. A position that keeps its block type keeps its block (and what the block stored).
    void configure(const LineStatus& status);

    // The block at a position is switched off and on again: it comes up in working mode, as a
    // new block of its type, with its areas reading zero.
    void restartBlock(int position);

    uint16_t reg(uint16_t address) const;
    void setReg(uint16_t address, uint16_t value);
    uint16_t type(int position) const;
    SlotLayout layout(int position) const;
    // Status byte of a position (low byte of 0x088C for position 0, high byte for 1, ...).
    void setSlotStatus(int position, uint8_t status);
    // Runs f on a block with the line locked; nothing for an empty position.
    void withBlock(int position, const std::function<void(Block&)>& f);

    uint8_t rtuAddress() const;
    void setRtuAddress(uint8_t address);
    // Empty until a configuration with TCP/IP addresses has been written.
    std::vector<Interface> interfaces() const;
    void setInterfaces(const std::vector<Interface>& interfaces);

private:
    std::vector<uint8_t> read(uint16_t start, uint16_t count);
    std::vector<uint8_t> write(uint16_t start, uint16_t count, const uint8_t* data);
    bool readable(uint32_t address) const;
    bool writable(uint32_t address) const;
    void setSlotStatusLocked(int position, uint8_t status);

    mutable std::mutex mutex_;
    LineTypes types_{};
    std::array<SlotLayout, kPositions> layouts_{};
    std::array<std::unique_ptr<Block>, kPositions> blocks_{};
    uint16_t inTotal_ = 0;
    uint16_t outBase_ = 0;
    uint16_t outTotal_ = 0;
    uint8_t rtuAddress_ = 1;
    std::vector<Interface> interfaces_;
    std::vector<uint16_t> regs_;
};

} // namespace zelksim
