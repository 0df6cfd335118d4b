#pragma once
// Modbus master codec of the link worker: builds requests into the worker's transmit
// buffer and checks answers in its receive buffer, keeping the error counters of the
// exchange record. Functions 3 and 16 only; RTU or TCP framing.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform { class NamedSemaphore; }

constexpr uint16_t kRegMode = 0x0880;        // 7 service mode, 6 working mode
constexpr uint16_t kReg0881 = 0x0881;        // kept on entry, 50 while in service mode
constexpr uint16_t kRegModeEcho = 0x0885;
constexpr uint16_t kRegSlotState = 0x088C;   // 8 registers
constexpr uint16_t kRegLineStatus = 0x08A4;  // 85 registers
constexpr uint16_t kSlotStateCount = 8;
constexpr uint16_t kLineStatusCount = 85;
constexpr uint16_t kModeService = 7;
constexpr uint16_t kModeWorking = 6;
constexpr uint16_t kServiceValue0881 = 50;
constexpr int kErrorCountLimit = 10000;
constexpr int kErrorCountDead = 60000;
// Failed exchanges in a row that make a link lost.
constexpr int kErrorCountLost = 16;
// An answer of fewer bytes is a missing or short one.
constexpr int kMinAnswer = 3;

// Modbus RTU CRC-16: initial 0xFFFF, reflected polynomial 0xA001.
uint16_t MbCrc16(const uint8_t* data, size_t size);

class MbFunc {
public:
    // Tcp: 0 RTU framing, anything else TCP framing.
    void Init(uint8_t* tx, uint8_t* rx, int tcp, uint8_t addr,
              std::shared_ptr<platform::NamedSemaphore> semaphore);

    static uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
    static bool IsSlotFault(uint8_t status);

    // Builders: one frame at the start of Tx; the result is its length in bytes.
    int BuildRead(uint16_t start, uint16_t count);
    // data: count words copied unchanged (wire order).
    int BuildWrite(uint16_t start, uint16_t count, const void* data);
    int BuildWrite2(uint16_t start, const void* data) { return BuildWrite(start, 2, data); }
    int ReqLineStatus() { return BuildRead(kRegLineStatus, kLineStatusCount); }
    int ReqSlotState() { return BuildRead(kRegSlotState, kSlotStateCount); }
    int ReqRead0881() { return BuildRead(kReg0881, 1); }
    int ReqWrite0881(uint16_t hostValue);
    int ReqServiceMode();
    int ReqWorkingMode();
    int ReqModeEcho() { return BuildRead(kRegModeEcho, 1); }
    int ReqHeartbeat() { return BuildRead(0, 0); }

    // Checkers of an answer of n bytes in Rx, always against the last request. A missing or
    // short answer (n below kMinAnswer, a transport's failure included) fails its check, and so
    // does one that answers another request: over RTU an answer does not say which request it
    // answers, so it must come from the leading block's address with the request's function
    // and carry exactly the registers asked for (a read) or echo the register and count
    // written (a write). A good read copies never more than destBytes (a destination may be
    // null with destBytes 0).
    bool CheckRead(void* dest, size_t destBytes, int n);
    bool CheckWrite(uint16_t start, uint16_t count, int n);
    bool CheckLineStatus(int n);
    bool CheckSlotState(int n);
    bool CheckRead0881(uint16_t* dest, int n) { return CheckRead(dest, sizeof *dest, n); }
    bool CheckWrite0881(int n) { return CheckWrite(kReg0881, 1, n); }
    bool CheckWriteMode(int n) { return CheckWrite(kRegMode, 1, n); }
    bool CheckServiceMode(int n) { return CheckModeEcho(kModeService, n); }
    bool CheckWorkingMode(int n) { return CheckModeEcho(kModeWorking, n); }
    bool CheckWrite2(uint16_t start, int n) { return CheckWrite(start, 2, n); }
    bool CheckHeartbeat(int n) { return CheckRead(nullptr, 0, n); }

    // Bytes the last successful read copied.
    size_t CopiedBytes() const { return Copied; }
    // The answer to the last request built has passed its check. Over RTU a good answer right
    // after a failed exchange leaves ErrorCount as it was (see Finish).
    bool Answered() const { return AnswerTaken; }
    // A wait for MemorySemaphore failed (the box is queued); the worker must end.
    bool SemaphoreFailed() const { return LockFailed; }

    uint8_t* Tx = nullptr;
    uint8_t* Rx = nullptr;
    int Tcp = 0;
    std::shared_ptr<platform::NamedSemaphore> Semaphore;
    uint8_t Addr = 0;
    uint16_t TransId = 0;

private:
    int Frame(int pduLength);
    bool WellFramed(int n) const;
    const uint8_t* AnswerPdu(int n, int& length) const;
    bool Finish(bool ok, const uint8_t* pdu, int length, void* dest, size_t destBytes);
    bool CheckModeEcho(uint16_t expected, int n);
    bool Lock();

    uint16_t SentTransId = 0;    // transaction id of the last TCP request
    uint8_t RequestFunction = 0;
    uint16_t RequestCount = 0;   // registers asked for by the last read
    size_t Copied = 0;
    bool AnswerTaken = true;    // no request is waiting for its answer, or the last one has it
    bool AfterFailure = false;  // the request before the last one failed
    bool LockFailed = false;
};
