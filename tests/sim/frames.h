#pragma once
// What the pseudo-terminal and TCP front ends ask of whatever answers their frames: the
// line's responder, or the loader with the line behind it.
#include "tests/sim/trace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zelksim {

struct Reply {
    std::vector<uint8_t> bytes;  // empty: no answer
    std::function<void()> hold;  // when set, the answer is sent late: once this returns
    bool close = false;          // close the connection instead of answering
};

class RtuFrames {
public:
    // Length of the RTU request at the start of buf, 0 while not yet known (too few bytes),
    // or -1 when its function does not tell: such a frame ends with the line's silence.
    virtual int rtuRequestLength(const uint8_t* buf, size_t have) const = 0;
    virtual Reply answerRtu(const uint8_t* frame, size_t size) = 0;
    virtual Trace& trace() = 0;

protected:
    ~RtuFrames() = default;
};

class TcpFrames {
public:
    // adu: the MBAP header followed by the PDU.
    virtual Reply answerTcp(const uint8_t* adu, size_t size) = 0;
    virtual Trace& trace() = 0;

protected:
    ~TcpFrames() = default;
};

} // namespace zelksim
