#pragma once
// What the walk's line does to the requests that reach it, as real lines do now and then: it goes
// silent (the request is carried out, no answer comes), the block refuses (an exception answer:
// not carried out), answers come past the reply wait (over RTU: carried out, answered too late),
// read answers carry another count than asked (what a late answer to another request looks like
// there), the TCP connection closes (not carried out), or a block carries out its writes without
// answering them. Each fault lasts for a number of requests or until mended. The responder's knob
// is turned for the request in hand, from the request hook, so that the fate of every request is
// known. Not thread-safe: its owner serialises the calls.
#include "tests/sim/responder.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace walker {

// The Modbus functions the program sends.
constexpr uint8_t kFnRead = 3, kFnWrite = 16;

// What became of one request.
struct Fate {
    bool carriedOut = true;
    bool silent = false;   // no answer goes out at all
    bool answered = true;  // answered in time, as asked
    bool data = true;      // its answer, in time or late, carries what was asked (a read, the registers)
};

class LineFaults {
public:
    enum class Kind { None, Silent, Refused, Late, OtherCount };
    // A fault that lasts until it is mended.
    static constexpr int kUntilMended = 1 << 30;

    explicit LineFaults(zelksim::Responder& responder) : responder_(responder) {}

    // The next requests meet the fault (requests 0, or Kind::None: the line answers again).
    // lateMs: how late the answers come (Kind::Late).
    void Arm(Kind kind, int requests, int lateMs = 0);
    Kind Armed() const { return requests_ > 0 ? kind_ : Kind::None; }
    // The connection closes at the next request, which is not carried out.
    void Close();
    // The writes to the block in this position are carried out but not answered (-1: they are
    // answered again).
    void Unanswering(int position) { unanswering_ = position; }

    // The request in hand (function code first); writtenPosition: the position whose outputs it
    // writes, -1 for none. The line answers it with the fate returned.
    Fate Take(const std::vector<uint8_t>& pdu, int writtenPosition);
    // Requests the line has answered in time since it last failed.
    int AnsweredInRow() const { return answeredInRow_; }

private:
    zelksim::Responder& responder_;
    Kind kind_ = Kind::None;
    int requests_ = 0;
    int lateMs_ = 0;
    bool closing_ = false;
    int unanswering_ = -1;
    int answeredInRow_ = 0;
};

} // namespace walker
