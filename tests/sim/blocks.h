#pragma once
// The I/O blocks of the simulated line. A plain block is just its register areas;
// blocks with a service side react to what the master writes into their outputs.
#include <cstdint>
#include <memory>
#include <span>

namespace zelksim {

class AnalogInputs;

class Block {
public:
    explicit Block(uint16_t type) : type_(type) {}
    virtual ~Block() = default;
    uint16_t type() const { return type_; }

    // The master wrote output registers [first, first + count) of this block; outputs and
    // inputs are the block's whole areas (host order). The line's lock is held.
    virtual void outputsWritten(int /*first*/, int /*count*/, std::span<uint16_t> /*outputs*/,
                                std::span<uint16_t> /*inputs*/) {}
    // The master is about to read the block's inputs.
    virtual void beforeRead(std::span<const uint16_t> /*outputs*/, std::span<uint16_t> /*inputs*/) {}
    // The simulated sources behind the block's inputs; none for a plain block.
    virtual AnalogInputs* analog() { return nullptr; }

private:
    uint16_t type_;
};

std::unique_ptr<Block> makeBlock(uint16_t type);

} // namespace zelksim
