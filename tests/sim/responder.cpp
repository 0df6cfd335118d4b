/*
 * Turns Modbus RTU and TCP request frames into answer frames for the simulated line, with faults
 * injected on request of the tests. answerRtu and answerTcp first check the frame. take() then
 * runs the request hook and counts down the fault knobs under mutex_. answerPdu logs the request
 * and gets the line's answer or an exception, and the answer is framed and damaged as the knobs
 * ask. A hold or delay is not waited out here; it is returned in Reply::hold for the front end to
 * run before its write.
 */
#include "tests/sim/responder.h"

#include <chrono>
#include <thread>
#include <string>

namespace zelksim {

// Modbus CRC-16: starts at 0xFFFF and shifts each byte in low bit first with the reflected
// polynomial 0xA001. The low byte of the result goes first on the wire.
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
    // Frames shorter than 4 bytes (address, function, two CRC bytes) fail. The stored CRC is read
    // low byte first.
    return size >= 4 && crc16(frame, size - 2) == (frame[size - 2] | (frame[size - 1] << 8));
}

std::vector<uint8_t> rtuAnswer(uint8_t address, const std::vector<uint8_t>& pdu)
{
    // Frames are sized once: a vector of the first bytes grown by the PDU made g++ 12 at -O3
    // warn of a copy past its end, the empty tail that an insert at the end moves along.
    std::vector<uint8_t> frame(1 + pdu.size() + 2);
    frame[0] = address;
    std::copy(pdu.begin(), pdu.end(), frame.begin() + 1);
    // The CRC covers the address and the PDU: a 5-byte PDU gives an 8-byte frame with the CRC at
    // indices 6 and 7.
    const uint16_t crc = crc16(frame.data(), 1 + pdu.size());
    frame[1 + pdu.size()] = static_cast<uint8_t>(crc);
    frame[2 + pdu.size()] = static_cast<uint8_t>(crc >> 8);
    return frame;
}

// Copies the request's 7 MBAP bytes and rewrites only the length field, which counts the unit byte
// plus the PDU. A 5-byte PDU gives length 6 in a 12-byte frame. requestAdu must hold at least 7
// bytes.
std::vector<uint8_t> tcpAnswer(const uint8_t* requestAdu, const std::vector<uint8_t>& pdu)
{
    const size_t length = pdu.size() + 1;
    std::vector<uint8_t> frame(7 + pdu.size());
    std::copy(requestAdu, requestAdu + 7, frame.begin());
    frame[4] = static_cast<uint8_t>(length >> 8);
    frame[5] = static_cast<uint8_t>(length);
    std::copy(pdu.begin(), pdu.end(), frame.begin() + 7);
    return frame;
}

int modbusRequestLength(const uint8_t* buf, size_t have)
{
    // Whole frames: address, function code, the request's fields, CRC; a byte count in the
    // request adds its data.
    if (have < 2)
        return 0;
    // Fixed bytes plus the byte count found at buf[at], or 0 while that byte has not arrived, so
    // the caller waits for more. Function 16 with a count of 4 at index 6 gives 9 + 4 = 13 bytes.
    const auto counted = [&](size_t at, int fixed) { return have <= at ? 0 : fixed + buf[at]; };
    switch (buf[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: return 8;
    case 7: case 11: case 12: case 17: return 4;
    case 15: case 16: return counted(6, 9);
    case 20: case 21: return counted(2, 5);
    case 22: return 10;
    case 23: return counted(10, 13);
    case 24: return 6;
    // -1 means the length cannot be told from the function code; PtyServer then ends such a frame
    // by silence.
    default: return -1;
    }
}

Responder::Responder(Line& line, uint8_t address) : line_(line)
{
    // The address is stored in the Line, and answerRtu reads it back from there for each frame.
    line_.setRtuAddress(address);
}

int Responder::rtuRequestLength(const uint8_t* buf, size_t have) const
{
    return modbusRequestLength(buf, have);
}

void Responder::silenceNext(int n) { std::lock_guard l(mutex_); knobs_.silence = n; }
void Responder::cutNext(int n) { std::lock_guard l(mutex_); knobs_.cut = n; }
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
void Responder::holdNext(int n)
{
    std::lock_guard l(mutex_);
    knobs_.hold = n;
    // The hold ends only with a release made after this call. With 3 releases so far, holdUntil is
    // 4, so an earlier release does not free the new holds.
    knobs_.holdUntil = releases_ + 1;
}

void Responder::releaseHeld()
{
    {
        std::lock_guard l(mutex_);
        ++releases_;
    }
    // Each held reply waits until releases_ reaches its own holdUntil, so one release frees every
    // hold set before it.
    released_.notify_all();
}

void Responder::delayNext(int n, int ms)
{
    std::lock_guard l(mutex_);
    knobs_.delay = n;
    knobs_.delayMs = ms;
}

void Responder::holdIfAsked(const Knobs& k, Reply& reply)
{
    // A delay takes precedence over a hold when both fall on the same request.
    if (k.delay && k.delayMs > 0) {
        reply.hold = [ms = k.delayMs] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        return;
    }
    if (!k.hold)
        return;
    reply.hold = [this, until = k.holdUntil] {
        std::unique_lock lock(mutex_);
        // The wait gives up after one minute, and the answer is then sent anyway.
        released_.wait_for(lock, std::chrono::minutes(1), [&] { return releases_ >= until; });
    };
}
void Responder::closeNext() { std::lock_guard l(mutex_); knobs_.close = true; }

void Responder::onRequest(RequestHook hook)
{
    std::lock_guard l(mutex_);
    hook_ = std::move(hook);
}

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

Responder::Knobs Responder::take(const uint8_t* pdu, size_t size)
{
    RequestHook hook;
    {
        std::lock_guard l(mutex_);
        hook = hook_;
    }
    // Outside the lock: the hook may wait for the test, which may turn the knobs meanwhile.
    const bool answered = !hook || hook(std::vector<uint8_t>(pdu, pdu + size));
    std::lock_guard l(mutex_);
    // count_ counts every request that gets this far, including ones that end up cut or silenced.
    ++count_;
    Knobs now;
    // A counter gives this request 1 while it is positive and counts down, so silenceNext(2)
    // silences the next two requests; 0 or a negative value does nothing.
    auto use = [](int& counter) {
        if (counter <= 0)
            return 0;
        --counter;
        return 1;
    };
    now.silence = use(knobs_.silence);
    now.cut = use(knobs_.cut);
    // A hook returning false silences the request without spending a silence knob.
    if (!answered)
        now.silence = 1;
    now.badCrc = use(knobs_.badCrc);
    now.exception = use(knobs_.exception);
    now.exceptionCode = knobs_.exceptionCode;
    now.wrongTransaction = use(knobs_.wrongTransaction);
    now.oversized = use(knobs_.oversized);
    now.trailing = use(knobs_.trailing);
    now.trailingBytes = knobs_.trailingBytes;
    now.hold = use(knobs_.hold);
    now.holdUntil = knobs_.holdUntil;
    now.delay = use(knobs_.delay);
    now.delayMs = knobs_.delayMs;
    // close is cleared by whichever request takes the knobs first, RTU included; only answerTcp
    // acts on it.
    now.close = std::exchange(knobs_.close, false);
    return now;
}

void Responder::logRequest(const uint8_t* pdu, size_t size)
{
    std::lock_guard l(mutex_);
    log_.emplace_back(pdu, pdu + size);
}

std::vector<uint8_t> Responder::answerPdu(const uint8_t* pdu, size_t size, const Knobs& k)
{
    // Logging comes first, so refused requests appear in the log as well.
    logRequest(pdu, size);
    // A request refused with an exception is not carried out.
    if (k.exception)
        return {static_cast<uint8_t>(pdu[0] | 0x80), k.exceptionCode};
    std::vector<uint8_t> answer = line_.handlePdu(pdu, size);
    // Only a function 3 answer grows; an exception answer has the high bit set and does not match.
    // A 2-register read with byte count 4 goes out with count 8 and four filler bytes.
    if (k.oversized && answer[0] == 3) {
        answer[1] = static_cast<uint8_t>(answer[1] + 4);
        answer.insert(answer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    }
    return answer;
}

Reply Responder::answerRtu(const uint8_t* frame, size_t size)
{
    Reply reply;
    const uint8_t address = line_.rtuAddress();
    // A damaged frame or one for another address gets no answer, as on a real bus.
    if (!rtuCrcGood(frame, size)) {
        trace_.dropped("bad CRC", frame, size);
        return reply;
    }
    // Broadcasts never reach take(), so the knobs, the hook and count_ do not see them. size - 3
    // strips the address and the CRC.
    if (frame[0] == 0) {
        // A broadcast write is carried out; nobody answers a broadcast.
        if (frame[1] == 16) {
            logRequest(frame + 1, size - 3);
            line_.handlePdu(frame + 1, size - 3);
        }
        trace_.dropped("broadcast, no answer", frame, size);
        return reply;
    }
    if (frame[0] != address) {
        trace_.dropped("for address " + std::to_string(frame[0]), frame, size);
        return reply;
    }
    // Knobs are spent only by frames that passed the CRC check and carry this address.
    const Knobs k = take(frame + 1, size - 3);
    if (k.cut) {
        trace_.dropped("line cut", frame, size);
        return reply;
    }
    const std::vector<uint8_t> pdu = answerPdu(frame + 1, size - 3, k);
    // A silenced request has already been carried out by answerPdu above; a cut one has not.
    if (k.silence)
        return reply;
    reply.bytes = rtuAnswer(address, pdu);
    if (k.badCrc) {
        // Flipping bits in both CRC bytes makes the master's CRC check fail while the rest of the
        // frame stays intact.
        reply.bytes[reply.bytes.size() - 2] ^= 0x5A;
        reply.bytes[reply.bytes.size() - 1] ^= 0x5A;
    }
    if (k.trailing)
        reply.bytes.insert(reply.bytes.end(), static_cast<size_t>(k.trailingBytes), 0x55);
    holdIfAsked(k, reply);
    return reply;
}

Reply Responder::answerTcp(const uint8_t* adu, size_t size)
{
    Reply reply;
    // Fewer than 8 bytes (7 MBAP bytes and a function code) are ignored without a trace.
    if (size < 8)
        return reply;
    if (adu[2] != 0 || adu[3] != 0) {
        trace_.dropped("not the Modbus protocol", adu, size);
        return reply;
    }
    const Knobs k = take(adu + 7, size - 7);
    // A close is acted on before a cut, and the request is neither carried out nor logged.
    if (k.close) {
        reply.close = true;
        return reply;
    }
    if (k.cut) {
        trace_.dropped("line cut", adu, size);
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
    holdIfAsked(k, reply);
    return reply;
}

} // namespace zelksim
