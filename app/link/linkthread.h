#pragma once
// What both link workers share: the thread, the named objects, the bus cycle and the
// state machine. The two workers differ only in their transport (Transact).
#include "app/link/mbfunc.h"
#include "app/link/mbsharedmemory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
class NamedMutex;
class NamedSemaphore;
}
class TOwedLine;

class TLinkThread {
public:
    // Every pause of the worker goes through one function so tests can shorten them.
    using SleepFunction = std::function<void(int ms)>;

    TLinkThread(const TLinkThread&) = delete;
    TLinkThread& operator=(const TLinkThread&) = delete;
    virtual ~TLinkThread();

    // Starts a worker that was created suspended; does nothing when it already runs.
    void Resume();
    // Asks the worker to end after its current step.
    void Terminate();
    bool Terminated() const { return TerminateFlag.load(); }
    // Waits until Execute has returned (at once when the thread never started).
    void WaitFor();
    // Used while holding MbMutex by a driver that forces block polling or the block's leave.
    void SetActiveTarget(int32_t target) { ActiveTarget.store(target); }
    // The target the worker took last; read under MbMutex, between cycles.
    int32_t TakenTarget() const { return ActiveTarget.load(); }

protected:
    struct ObjectTexts {
        const char* semaphoreText;
        bool semaphoreErrorIcon;
        const char* mutexText;
        bool mutexErrorIcon;
    };
    // owed: what the link owes its line's blocks, kept with the program (may be none).
    TLinkThread(uint8_t* tx, uint8_t* rx, int tcpFraming, uint8_t addr,
                SleepFunction sleep, const ObjectTexts& texts, std::shared_ptr<TOwedLine> owed = {});

    // Sends the request of length bytes in the transmit buffer and returns the answer's
    // length in the receive buffer, or a negative value when the transport failed.
    virtual int Transact(int length) = 0;
    // Reports a transport failure (queued message) and releases the transport.
    virtual void TransportFailed() = 0;
    // Called after each exchange with whether its answer passed its check, before the next
    // request: a transport whose answers do not say which request they answer lets the line
    // fall quiet after a failed one.
    virtual void ExchangeJudged(bool /*answered*/) {}
    // Called as the last step of Execute.
    virtual void ExecuteEnded() {}

    void Sleep(int ms);
    const std::atomic<bool>& StopFlag() const { return TerminateFlag; }
    // Derived destructors call it first, so that Execute never runs into a half-destroyed worker.
    void StopThread();

    std::shared_ptr<platform::NamedSemaphore> Semaphore;
    std::shared_ptr<platform::NamedMutex> Mutex;
    int32_t CycleCount = 0;
    // 0x0881 as the leave writes it back (wire order): as this link read it from the block, or
    // what an earlier link left owed; none before the read. Where the link keeps records, they
    // say what the leave writes back.
    std::optional<uint16_t> SavedReg0881;
    std::atomic<int32_t> ActiveTarget{0};
    int32_t ResumeState = 0;

private:
    // The copies one cycle works on, taken under MemorySemaphore.
    struct CycleInput {
        int32_t S0 = 0;
        int32_t T = 0;
        int32_t Slot = 0;
        int32_t Channel = 0;
        uint16_t InStart = 0, OutStart = 0, InCount = 0, OutCount = 0;  // host order
        uint8_t Payload[kMbPayloadSize] = {};
        uint16_t WriteReg = 0;    // host order
        uint16_t WriteValue = 0;  // wire order
        uint16_t OutImage7 = 0;   // Regs[OutStart + 7], wire order (KAN-3 set-point)
    };

    void Execute();
    // One bus cycle with MbMutex held; false when the worker must end.
    bool Cycle();
    bool Lock();
    bool TakeCopies();
    int BuildRequest(int32_t s);
    int32_t AnswerStep(int32_t s0, int n);
    int BuildServiceRequest(int32_t s);
    void ServiceAnswer(int32_t s0, int n, int32_t& s);
    // What the leave is to write back to 0x0881 (host order), once the entry has read value
    // there: kept with the program first.
    uint16_t Kept0881(uint16_t value);
    bool TakeTarget(int32_t& s);
    bool Poll(int32_t& s);
    bool ReadIntoRegs(uint16_t start, int n);
    bool ReadIntoBuffer(int n);
    bool EchoCheck(int n, uint16_t second);
    bool DoubleEcho(int n);
    bool CopyBufferToRegs();
    bool Kan3ServiceFlag();
    // KAN-3 scanning: what its inputs show is kept with the operation's record.
    void KeepScanView();
    uint16_t PayloadWord(int index) const;  // wire order
    int Pair(uint16_t first, uint16_t second);
    int PayloadPair(uint16_t second);
    int Single(uint16_t value);

    uint8_t* Tx;  // the worker's transmit and receive buffers
    uint8_t* Rx;
    int TcpFraming;
    uint8_t Addr;
    SleepFunction SleepFn;
    std::shared_ptr<TOwedLine> Owed;
    std::unique_ptr<MbFunc> Func;
    CycleInput In;
    bool LockFailed = false;  // a wait for MemorySemaphore failed: the worker ends

    // Service sequences: the last pair sent, the answer buffer and the write index.
    uint16_t PairFirst = 0, PairSecond = 0;  // host order
    uint16_t AnswerBuf[10] = {};
    size_t AnswerRegs = 0;
    int32_t WriteIndex = 0;
    int32_t WriteEnd = 0;

    std::thread Thread;
    std::atomic<bool> TerminateFlag{false};
    std::mutex WakeLock;
    std::condition_variable Wake;
};
