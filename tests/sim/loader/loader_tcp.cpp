/*
 * Passes Modbus TCP frames for unit 0xFF to the loader, without the MBAP header. It wraps the
 * loader's PDU in the request's header; any other frame is traced as dropped.
 */
#include "tests/sim/loader/loader_servers.h"

namespace zelksim {

namespace {
constexpr size_t kMbap = 7;
constexpr uint8_t kLoaderUnit = 0xFF;
} // namespace

Reply LoaderTcpFrames::answerTcp(const uint8_t* adu, size_t size)
{
    Reply reply;
    if (adu[2] != 0 || adu[3] != 0 || adu[6] != kLoaderUnit) {
        trace_.dropped("not unit FF of the Modbus protocol", adu, size);
        return reply;
    }
    const Loader::Answer answer = loader_.handle(adu + kMbap, size - kMbap, Loader::Framing::Tcp);
    reply.close = answer.close;
    // A closing answer sends no bytes, only reply.close for the front end.
    if (answer.close || answer.pdu.empty())
        return reply;
    reply.bytes = tcpAnswer(adu, answer.pdu);
    return reply;
}

} // namespace zelksim
