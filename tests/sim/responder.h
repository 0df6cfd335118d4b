#pragma once
// Modbus framing of the simulated leading block (RTU and TCP) with the fault knobs the
// tests turn, and an optional trace of every frame. The in-process front end: tests may
// hand it frames directly; the TCP and pseudo-terminal front ends do the same.
#include "tests/sim/frames.h"
#include "tests/sim/line.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zelksim {

uint16_t crc16(const uint8_t* data, size_t size);
// Whether an RTU frame ends with the CRC of what comes before it (low byte first).
bool rtuCrcGood(const uint8_t* frame, size_t size);
// An answer's RTU frame: address, PDU, CRC.
std::vector<uint8_t> rtuAnswer(uint8_t address, const std::vector<uint8_t>& pdu);
// Length of a standard Modbus RTU request by its function code, as RtuFrames::rtuRequestLength.
int modbusRequestLength(const uint8_t* buf, size_t have);
// An answer's TCP frame: the request's MBAP header with the answer's length, then the PDU.
std::vector<uint8_t> tcpAnswer(const uint8_t* requestAdu, const std::vector<uint8_t>& pdu);

// Answers as a Modbus slave does: a damaged RTU frame, one for another address and a TCP
// frame of another protocol get no answer; a broadcast (RTU address 0) is carried out
// without one; everything else gets the line's answer or exception.
class Responder : public RtuFrames, public TcpFrames {
public:
    // The line takes the Modbus RTU address.
    Responder(Line& line, uint8_t address = 1);

    int rtuRequestLength(const uint8_t* buf, size_t have) const override;
    Reply answerRtu(const uint8_t* frame, size_t size) override;
    Reply answerTcp(const uint8_t* adu, size_t size) override;
    Trace& trace() override { return trace_; }

    // Fault knobs; each applies to the next n requests that reach the line.
    void silenceNext(int n);
    // The line is cut: the requests are neither carried out nor answered (n = 0 mends it).
    void cutNext(int n);
    void badCrcNext(int n);
    // Exception answers: the requests are refused, not carried out.
    void exceptionNext(int n, uint8_t code = 4);
    void wrongTransactionNext(int n);
    // Read answers carry two registers more than asked for, with a matching byte count.
    void oversizedNext(int n);
    // Bytes appended after the answer (for answers longer than a master reads).
    void trailingNext(int n, int bytes);
    // The answers are held back until releaseHeld() (or for at most a minute): a master
    // waiting for them times out first, whatever the machine's load.
    void holdNext(int n);
    void releaseHeld();
    // The next n answers each take ms to come, as on a slow line (a slave that answers in time,
    // only slowly); n = 0 ends it.
    void delayNext(int n, int ms);
    // TCP: the connection is closed at the next request.
    void closeNext();
    // Runs for every request that reaches the line (its PDU, function code first), in the front
    // end's thread before the line takes it, so it may hold that front end; false: the request
    // is carried out without an answer, as with silenceNext. An empty function ends it.
    using RequestHook = std::function<bool(const std::vector<uint8_t>& pdu)>;
    void onRequest(RequestHook hook);

    // Request PDUs (function code first) in the order received.
    std::vector<std::vector<uint8_t>> takeLog();
    size_t requestCount() const;

    Line& line() { return line_; }

private:
    struct Knobs {
        int silence = 0, cut = 0, badCrc = 0, exception = 0, wrongTransaction = 0, oversized = 0;
        int trailing = 0, trailingBytes = 0, hold = 0, delay = 0, delayMs = 0;
        uint64_t holdUntil = 0;  // the count of releases that ends the hold
        uint8_t exceptionCode = 4;
        bool close = false;
    };
    // Takes this request's share of the knobs; the hook may silence it.
    Knobs take(const uint8_t* pdu, size_t size);
    // Sets what the front end does before it sends an answer.
    void holdIfAsked(const Knobs& k, Reply& reply);
    void logRequest(const uint8_t* pdu, size_t size);
    std::vector<uint8_t> answerPdu(const uint8_t* pdu, size_t size, const Knobs& k);

    Line& line_;
    Trace trace_;
    mutable std::mutex mutex_;
    Knobs knobs_;
    RequestHook hook_;
    std::condition_variable released_;
    uint64_t releases_ = 0;
    std::vector<std::vector<uint8_t>> log_;
    size_t count_ = 0;
};

} // namespace zelksim
