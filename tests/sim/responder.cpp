#include "tests/sim/responder.h"

namespace zelksim {

uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

bool rtuCrcGood(const uint8_t* frame, size_t size)
{
    return size >= 4 && crc16(frame, size - 2) == (frame[size - 2] | (frame[size - 1] << 8));
}

std::vector<uint8_t> rtuAnswer(uint8_t address, const std::vector<uint8_t>& pdu)
{
    std::vector<uint8_t> frame{address};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    const uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

std::vector<uint8_t> tcpAnswer(const uint8_t* requestAdu, const std::vector<uint8_t>& pdu)
{
    const size_t length = pdu.size() + 1;
    std::vector<uint8_t> frame(requestAdu, requestAdu + 7);
    frame[4] = static_cast<uint8_t>(length >> 8);
    frame[5] = static_cast<uint8_t>(length);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return frame;
}

int Responder::rtuRequestLength(const uint8_t* buf, size_t have) const
{
    if (have < 2)
        return 0;
    if (buf[1] == 3)
        return 8;
    if (buf[1] == 16)
        return have < 7 ? 0 : 9 + buf[6];
    return -1;
}

void Responder::silenceNext(int n) { std::lock_guard l(mutex_); knobs_.silence = n; }
void Responder::badCrcNext(int n) { std::lock_guard l(mutex_); knobs_.badCrc = n; }
void Responder::exceptionNext(int n, uint8_t code)
{
    std::lock_guard l(mutex_);
    knobs_.exception = n;
    knobs_.exceptionCode = code;
}
void Responder::wrongTransactionNext(int n) { std::lock_guard l(mutex_); knobs_.wrongTransaction = n; }
void Responder::oversizedNext(int n) { std::lock_guard l(mutex_); knobs_.oversized = n; }
void Responder::trailingNext(int n, int bytes)
{
    std::lock_guard l(mutex_);
    knobs_.trailing = n;
    knobs_.trailingBytes = bytes;
}
void Responder::delayNext(int n, int ms)
{
    std::lock_guard l(mutex_);
    knobs_.delay = n;
    knobs_.delayMs = ms;
}
void Responder::closeNext() { std::lock_guard l(mutex_); knobs_.close = true; }

std::vector<std::vector<uint8_t>> Responder::takeLog()
{
    std::lock_guard l(mutex_);
    return std::exchange(log_, {});
}

size_t Responder::requestCount() const
{
    std::lock_guard l(mutex_);
    return count_;
}

Responder::Knobs Responder::take()
{
    std::lock_guard l(mutex_);
    ++count_;
    Knobs now;
    auto use = [](int& counter) {
        if (counter <= 0)
            return 0;
        --counter;
        return 1;
    };
    now.silence = use(knobs_.silence);
    now.badCrc = use(knobs_.badCrc);
    now.exception = use(knobs_.exception);
    now.exceptionCode = knobs_.exceptionCode;
    now.wrongTransaction = use(knobs_.wrongTransaction);
    now.oversized = use(knobs_.oversized);
    now.trailing = use(knobs_.trailing);
    now.trailingBytes = knobs_.trailingBytes;
    now.delay = use(knobs_.delay);
    now.delayMs = knobs_.delayMs;
    now.close = std::exchange(knobs_.close, false);
    return now;
}

void Responder::trace(const char* what, const uint8_t* data, size_t size)
{
    if (!trace_)
        return;
    std::fprintf(trace_, "%s", what);
    for (size_t i = 0; i < size; ++i)
        std::fprintf(trace_, " %02X", data[i]);
    std::fprintf(trace_, "\n");
    std::fflush(trace_);
}

std::vector<uint8_t> Responder::answerPdu(const uint8_t* pdu, size_t size, const Knobs& k)
{
    {
        std::lock_guard l(mutex_);
        log_.emplace_back(pdu, pdu + size);
    }
    std::vector<uint8_t> answer = line_.handlePdu(pdu, size);
    if (k.exception)
        answer = {static_cast<uint8_t>(pdu[0] | 0x80), k.exceptionCode};
    else if (k.oversized && answer[0] == 3) {
        answer[1] = static_cast<uint8_t>(answer[1] + 4);
        answer.insert(answer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    }
    return answer;
}

Reply Responder::answerRtu(const uint8_t* frame, size_t size)
{
    trace("rx", frame, size);
    Reply reply;
    // A damaged frame or one for another address gets no answer, as on a real bus.
    if (!rtuCrcGood(frame, size) || frame[0] != address_)
        return reply;
    const Knobs k = take();
    const std::vector<uint8_t> pdu = answerPdu(frame + 1, size - 3, k);
    if (k.silence)
        return reply;
    reply.bytes = rtuAnswer(address_, pdu);
    if (k.badCrc) {
        reply.bytes[reply.bytes.size() - 2] ^= 0x5A;
        reply.bytes[reply.bytes.size() - 1] ^= 0x5A;
    }
    if (k.trailing)
        reply.bytes.insert(reply.bytes.end(), static_cast<size_t>(k.trailingBytes), 0x55);
    reply.delayMs = k.delay ? k.delayMs : 0;
    trace("tx", reply.bytes.data(), reply.bytes.size());
    return reply;
}

Reply Responder::answerTcp(const uint8_t* adu, size_t size)
{
    trace("rx", adu, size);
    Reply reply;
    if (size < 8)
        return reply;
    const Knobs k = take();
    if (k.close) {
        reply.close = true;
        return reply;
    }
    const std::vector<uint8_t> pdu = answerPdu(adu + 7, size - 7, k);
    if (k.silence)
        return reply;
    reply.bytes = tcpAnswer(adu, pdu);
    if (k.wrongTransaction) {
        // The id of the request before this one (the counter runs low byte first).
        const uint16_t id = static_cast<uint16_t>((adu[0] | (adu[1] << 8)) - 1);
        reply.bytes[0] = static_cast<uint8_t>(id);
        reply.bytes[1] = static_cast<uint8_t>(id >> 8);
    }
    if (k.trailing)
        reply.bytes.insert(reply.bytes.end(), static_cast<size_t>(k.trailingBytes), 0x55);
    reply.delayMs = k.delay ? k.delayMs : 0;
    trace("tx", reply.bytes.data(), reply.bytes.size());
    return reply;
}

} // namespace zelksim
