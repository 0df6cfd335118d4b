#include "app/link/mbfunc.h"

#include "app/link/linkmessages.h"
#include "app/link/mbap.h"
#include "app/link/mbsharedmemory.h"
#include "platform/named_objects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kFnRead = 3;
constexpr uint8_t kFnWrite = 16;
constexpr int kTcpHeader = 7;   // MBAP header up to and including the unit identifier
constexpr uint8_t kTcpUnit = 0xFF;

void PutBe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

uint16_t GetBe16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

uint16_t MbCrc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void MbFunc::Init(uint8_t* tx, uint8_t* rx, int tcp, uint8_t addr,
                  std::shared_ptr<platform::NamedSemaphore> semaphore)
{
    Tx = tx;
    Rx = rx;
    Tcp = tcp;
    Addr = addr;
    Semaphore = std::move(semaphore);
    AnswerTaken = true;
}

bool MbFunc::IsSlotFault(uint8_t status)
{
    return IsSlotFaultByte(status);
}

int MbFunc::Frame(int pduLength)
{
    AfterFailure = !AnswerTaken;
    AnswerTaken = false;
    if (Tcp) {
        Tx[0] = static_cast<uint8_t>(TransId);
        Tx[1] = static_cast<uint8_t>(TransId >> 8);
        SentTransId = TransId;
        ++TransId;
        Tx[2] = 0;
        Tx[3] = 0;
        PutBe16(Tx + 4, static_cast<uint16_t>(pduLength + 1));
        Tx[6] = kTcpUnit;
        return kTcpHeader + pduLength;
    }
    Tx[0] = Addr;
    const int length = 1 + pduLength;
    const uint16_t crc = MbCrc16(Tx, static_cast<size_t>(length));
    Tx[length] = static_cast<uint8_t>(crc);
    Tx[length + 1] = static_cast<uint8_t>(crc >> 8);
    return length + 2;
}

int MbFunc::BuildRead(uint16_t start, uint16_t count)
{
    uint8_t* pdu = Tx + (Tcp ? kTcpHeader : 1);
    pdu[0] = kFnRead;
    PutBe16(pdu + 1, start);
    PutBe16(pdu + 3, count);
    RequestFunction = kFnRead;
    RequestCount = count;
    return Frame(5);
}

int MbFunc::BuildWrite(uint16_t start, uint16_t count, const void* data)
{
    uint8_t* pdu = Tx + (Tcp ? kTcpHeader : 1);
    pdu[0] = kFnWrite;
    PutBe16(pdu + 1, start);
    PutBe16(pdu + 3, count);
    pdu[5] = static_cast<uint8_t>(count * 2);
    std::memcpy(pdu + 6, data, static_cast<size_t>(count) * 2);
    RequestFunction = kFnWrite;
    RequestCount = 0;
    return Frame(6 + count * 2);
}

int MbFunc::ReqWrite0881(uint16_t hostValue)
{
    const uint16_t wire = HostToWire(hostValue);
    return BuildWrite(kReg0881, 1, &wire);
}

int MbFunc::ReqServiceMode()
{
    const uint16_t wire = HostToWire(kModeService);
    return BuildWrite(kRegMode, 1, &wire);
}

int MbFunc::ReqWorkingMode()
{
    const uint16_t wire = HostToWire(kModeWorking);
    return BuildWrite(kRegMode, 1, &wire);
}

bool MbFunc::WellFramed(int n) const
{
    // A missing or short answer is no frame: it has no CRC or function code to look at.
    if (n < kMinAnswer)
        return false;
    if (Tcp) {
        if (n < kTcpHeader)
            return false;
        const uint16_t id = static_cast<uint16_t>(Rx[0] | (Rx[1] << 8));
        return id == SentTransId && Rx[2] == 0 && Rx[3] == 0 && Rx[6] == kTcpUnit
               && MbapFrameSize(Rx) == static_cast<size_t>(n);
    }
    const uint16_t crc = MbCrc16(Rx, static_cast<size_t>(n - 2));
    return Rx[n - 2] == static_cast<uint8_t>(crc) && Rx[n - 1] == static_cast<uint8_t>(crc >> 8);
}

bool MbFunc::Lock()
{
    if (Semaphore && Semaphore->wait(platform::kWaitInfinite) == platform::WaitResult::Signaled)
        return true;
    LockFailed = true;
    PostSemaphoreTimeout();
    return false;
}

// The PDU of a well-framed answer from the leading block (over RTU: from its address), null for
// any other; length is the PDU's.
const uint8_t* MbFunc::AnswerPdu(int n, int& length) const
{
    if (!WellFramed(n))
        return nullptr;
    if (Tcp) {
        length = n - kTcpHeader;
        return Rx + kTcpHeader;
    }
    if (Rx[0] != Addr)
        return nullptr;
    length = n - 3;
    return Rx + 1;
}

bool MbFunc::Finish(bool ok, const uint8_t* pdu, int length, void* dest, size_t destBytes)
{
    if (!Lock())
        return false;
    AnswerTaken = ok;
    if (ok) {
        // A read answer carries exactly the registers asked for; the destination may hold fewer.
        Copied = std::min(static_cast<size_t>(RequestCount) * 2, destBytes);
        if (Copied)
            std::memcpy(dest, pdu + 2, Copied);
        // Over RTU the first good answer after a failed exchange may be the failed request's own,
        // come late: on a line whose answers all come late, one in two would pass so, and the link
        // would look sound. The failures are cleared by a second good answer in a row.
        if (Tcp || !AfterFailure)
            MbSharedMemory.ErrorCount = 0;
        MbSharedMemory.ExceptionReply = 0;
    } else {
        if (MbSharedMemory.ErrorCount < kErrorCountLimit)
            ++MbSharedMemory.ErrorCount;
        // Only the block's refusal of this request is an exception answer: its function code with
        // bit 7 set, and the exception code.
        if (pdu && length == 2 && pdu[0] == (RequestFunction | 0x80))
            MbSharedMemory.ExceptionReply = 1;
    }
    Semaphore->release();
    return ok;
}

bool MbFunc::CheckRead(void* dest, size_t destBytes, int n)
{
    Copied = 0;
    int length = 0;
    const uint8_t* pdu = AnswerPdu(n, length);
    // An answer of another count belongs to another request, whatever its registers say.
    const bool ok = pdu && length >= 2 && pdu[0] == kFnRead && pdu[1] == 2 * RequestCount && pdu[1] + 2 == length;
    return Finish(ok, pdu, length, dest, destBytes);
}

bool MbFunc::CheckWrite(uint16_t start, uint16_t count, int n)
{
    int length = 0;
    const uint8_t* pdu = AnswerPdu(n, length);
    const bool ok = pdu && length == 5 && pdu[0] == kFnWrite && GetBe16(pdu + 1) == start && GetBe16(pdu + 3) == count;
    return Finish(ok, pdu, length, nullptr, 0);
}

bool MbFunc::CheckLineStatus(int n)
{
    return CheckRead(&MbSharedMemory.LineStatus, sizeof MbSharedMemory.LineStatus, n);
}

bool MbFunc::CheckSlotState(int n)
{
    if (!CheckRead(MbSharedMemory.SlotState, sizeof MbSharedMemory.SlotState, n))
        return false;
    if (!Lock())
        return false;
    for (int p = 0; p < 16; ++p)
        MbSharedMemory.SlotFault[p] = IsSlotFault(MbSharedMemory.SlotState[p ^ 1]) ? 1 : 0;
    Semaphore->release();
    return true;
}

bool MbFunc::CheckModeEcho(uint16_t expected, int n)
{
    uint16_t word = 0;
    return CheckRead(&word, sizeof word, n) && WireToHost(word) == expected;
}
