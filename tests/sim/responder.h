#pragma once
// Modbus framing of the simulated leading block (RTU and TCP) with the fault knobs the
// tests turn, and an optional trace of every frame. The in-process front end: tests may
// hand it frames directly; the TCP and pseudo-terminal front ends do the same.
#include "tests/sim/frames.h"
#include "tests/sim/line.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace zelksim {

uint16_t crc16(const uint8_t* data, size_t size);
// Whether an RTU frame ends with the CRC of what comes before it (low byte first).
bool rtuCrcGood(const uint8_t* frame, size_t size);
// An answer's RTU frame: address, PDU, CRC.
std::vector<uint8_t> rtuAnswer(uint8_t address, const std::vector<uint8_t>& pdu);
// An answer's TCP frame: the request's MBAP header with the answer's length, then the PDU.
std::vector<uint8_t> tcpAnswer(const uint8_t* requestAdu, const std::vector<uint8_t>& pdu);

class Responder : public RtuFrames, public TcpFrames {
public:
    explicit Responder(Line& line, uint8_t address = 1) : line_(line), address_(address) {}

    // The line frames functions 3 and 16 only.
    int rtuRequestLength(const uint8_t* buf, size_t have) const override;
    Reply answerRtu(const uint8_t* frame, size_t size) override;
    Reply answerTcp(const uint8_t* adu, size_t size) override;

    // Fault knobs; each applies to the next n requests that reach the line.
    void silenceNext(int n);
    void badCrcNext(int n);
    void exceptionNext(int n, uint8_t code = 4);
    void wrongTransactionNext(int n);
    // Read answers carry two registers more than asked for, with a matching byte count.
    void oversizedNext(int n);
    // Bytes appended after the answer (for answers longer than a master reads).
    void trailingNext(int n, int bytes);
    void delayNext(int n, int ms);
    // TCP: the connection is closed at the next request.
    void closeNext();

    // Request PDUs (function code first) in the order received.
    std::vector<std::vector<uint8_t>> takeLog();
    size_t requestCount() const;

    void setTrace(std::FILE* out) { trace_ = out; }
    void trace(const char* what, const uint8_t* data, size_t size);
    Line& line() { return line_; }

private:
    struct Knobs {
        int silence = 0, badCrc = 0, exception = 0, wrongTransaction = 0, oversized = 0;
        int trailing = 0, trailingBytes = 0, delay = 0, delayMs = 0;
        uint8_t exceptionCode = 4;
        bool close = false;
    };
    // Takes this request's share of the knobs.
    Knobs take();
    std::vector<uint8_t> answerPdu(const uint8_t* pdu, size_t size, const Knobs& k);

    Line& line_;
    uint8_t address_;
    std::FILE* trace_ = nullptr;
    mutable std::mutex mutex_;
    Knobs knobs_;
    std::vector<std::vector<uint8_t>> log_;
    size_t count_ = 0;
};

} // namespace zelksim
