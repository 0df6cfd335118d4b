#include "tests/sim/loader/loader_servers.h"

namespace zelksim {

int LoaderRtuFrames::rtuRequestLength(const uint8_t* buf, size_t have) const
{
    if (have < 2)
        return 0;
    switch (buf[1]) {
    case 0x64: return 8;
    case 14: return 5;
    case 13:
        if (have < 3)
            return 0;
        switch (buf[2] & 0x0F) {
        case 0: return 5;
        case 1: case 2: return 7;
        case 3: return 9;
        case 4: return have < 5 ? 0 : 7 + (buf[3] << 8 | buf[4]);
        default: return 5;
        }
    default:
        return responder_.rtuRequestLength(buf, have);
    }
}

Reply LoaderRtuFrames::answerRtu(const uint8_t* frame, size_t size)
{
    // The line's responder answers, and drops, everything that is not a good request of the
    // loader's to the block's address.
    const uint8_t address = responder_.line().rtuAddress();
    if (!rtuCrcGood(frame, size) || frame[0] != address || !loader_.ownsRequest(frame + 1, size - 3))
        return responder_.answerRtu(frame, size);
    Reply reply;
    const Loader::Answer a = loader_.handle(frame + 1, size - 3, Loader::Framing::Rtu);
    if (!a.pdu.empty())
        reply.bytes = rtuAnswer(address, a.pdu);
    return reply;
}

} // namespace zelksim
