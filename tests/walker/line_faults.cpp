/*
 * Decides each request's Fate. Arm and Close set what comes next; Take, called once per request,
 * uses up the pending close or one armed request, turns the responder's one-shot knob for that
 * request, and counts answers in a row.
 */
#include "tests/walker/line_faults.h"

namespace walker {
namespace {

// What a block answers while it cannot carry a request out: "server device failure".
constexpr uint8_t kRefusal = 4;

} // namespace

void LineFaults::Arm(Kind kind, int requests, int lateMs)
{
    kind_ = kind;
    requests_ = kind == Kind::None ? 0 : requests;
    lateMs_ = lateMs;
    // Arming a real fault restarts the run of answers; arming None or zero requests leaves it as
    // it is.
    if (requests_ > 0) answeredInRow_ = 0;
}

void LineFaults::Close()
{
    closing_ = true;
    answeredInRow_ = 0;
    responder_.closeNext();
}

Fate LineFaults::Take(const std::vector<uint8_t>& pdu, int writtenPosition)
{
    Fate fate;
    const bool read = !pdu.empty() && pdu[0] == kFnRead;
    const bool write = !pdu.empty() && pdu[0] == kFnWrite;
    // A pending close wins over an armed fault and does not use up one of its requests.
    if (std::exchange(closing_, false)) {
        fate = {false, false, false, false};
    } else if (requests_ > 0) {
        --requests_;
        switch (kind_) {
        case Kind::Silent: fate = {true, true, false, false}; break;
        case Kind::Refused:
            responder_.exceptionNext(1, kRefusal);
            fate = {false, false, false, false};
            break;
        case Kind::Late:
            responder_.delayNext(1, lateMs_);
            fate = {true, false, false, true};
            break;
        case Kind::OtherCount:
            // Only a read answer carries a count.
            responder_.oversizedNext(1);
            // A write keeps the default fate, although the knob is still turned.
            if (read) fate = {true, false, false, false};
            break;
        case Kind::None: break;
        }
    }
    // Only a write still answered in time can become silent here; refused, late or closed requests
    // keep their fate.
    if (write && fate.answered && writtenPosition >= 0 && writtenPosition == unanswering_) fate = {true, true, false, false};
    answeredInRow_ = fate.answered ? answeredInRow_ + 1 : 0;
    return fate;
}

} // namespace walker
