#include "app/link/linkthread.h"

#include "app/link/linkmessages.h"
#include "app/link/owed_line.h"
#include "platform/named_objects.h"

#include <chrono>
#include <cstring>

namespace {
constexpr int kStartPauseMs = 200;
constexpr int kCyclePauseMs = 20;
} // namespace

TLinkThread::TLinkThread(uint8_t* tx, uint8_t* rx, int tcpFraming, uint8_t addr,
                         SleepFunction sleep, const ObjectTexts& texts, std::shared_ptr<TOwedLine> owed)
    : Tx(tx), Rx(rx), TcpFraming(tcpFraming), Addr(addr), SleepFn(std::move(sleep)), Owed(std::move(owed))
{
    char name[kMbObjectNameSize];
    Semaphore = platform::openSemaphore(GetMemorySemaphoreName(name));
    if (!Semaphore) {
        PostLinkMessage(texts.semaphoreText, texts.semaphoreErrorIcon ? LinkIcon::Error : LinkIcon::None);
        Terminate();
        return;
    }
    Mutex = platform::openMutex(GetMbMutexName(name));
    if (!Mutex) {
        PostLinkMessage(texts.mutexText, texts.mutexErrorIcon ? LinkIcon::Error : LinkIcon::None);
        Terminate();
    }
}

TLinkThread::~TLinkThread()
{
    StopThread();
}

void TLinkThread::StopThread()
{
    Terminate();
    WaitFor();
}

void TLinkThread::Resume()
{
    if (!Thread.joinable())
        Thread = std::thread([this] { Execute(); });
}

void TLinkThread::Terminate()
{
    {
        std::lock_guard<std::mutex> guard(WakeLock);
        TerminateFlag.store(true);
    }
    Wake.notify_all();
}

void TLinkThread::WaitFor()
{
    if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id())
        Thread.join();
}

void TLinkThread::Sleep(int ms)
{
    if (SleepFn) {
        SleepFn(ms);
        return;
    }
    // A pause ends early when the worker is told to stop: nothing after it matters then.
    std::unique_lock<std::mutex> lock(WakeLock);
    Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return TerminateFlag.load(); });
}

bool TLinkThread::Lock()
{
    if (Semaphore->wait(platform::kWaitInfinite) == platform::WaitResult::Signaled)
        return true;
    LockFailed = true;
    PostSemaphoreTimeout();
    return false;
}

bool TLinkThread::TakeCopies()
{
    if (!Lock())
        return false;
    const TMbSharedMemory& m = MbSharedMemory;
    In.S0 = m.State;
    In.T = m.Target;
    In.Slot = m.Selection.Slot;
    In.Channel = m.Selection.Channel;
    In.InStart = WireToHost(m.Selection.InStart);
    In.OutStart = WireToHost(m.Selection.OutStart);
    In.InCount = WireToHost(m.Selection.InCount);
    In.OutCount = WireToHost(m.Selection.OutCount);
    std::memcpy(In.Payload, m.Payload, sizeof In.Payload);
    In.WriteReg = m.WriteReg;
    In.WriteValue = m.WriteValue;
    In.OutImage7 = In.OutStart + 7 < kMbRegCount ? m.Regs[In.OutStart + 7] : 0;
    Semaphore->release();
    return true;
}

void TLinkThread::Execute()
{
    Sleep(kStartPauseMs);
    Func = std::make_unique<MbFunc>();
    Func->Init(Tx, Rx, TcpFraming, Addr, Semaphore);

    while (!Terminated()) {
        // Without the bus lock the forced return to block polling could meet a running
        // cycle: a failed wait ends the worker like a failed wait for the semaphore.
        if (Mutex->wait(platform::kWaitInfinite) != platform::WaitResult::Signaled) {
            PostSemaphoreTimeout();
            Terminate();
            break;
        }
        const bool goOn = Cycle();
        // Released even when the worker ends: a driver that waits for the bus lock must
        // not find it held by a thread that is gone.
        Mutex->release();
        if (!goOn) {
            Terminate();
            break;
        }
        if (!Terminated())
            Sleep(kCyclePauseMs);
    }

    Func.reset();
    ExecuteEnded();
}

bool TLinkThread::Cycle()
{
    if (CycleCount <= 8)
        ++CycleCount;
    if (!TakeCopies())
        return false;
    // A leave asked for before this link has read 0x0881 has nothing to restore: the block
    // still holds its own value, so the leave goes straight to the working mode.
    if (!SavedReg0881 && (In.S0 == 32 || In.S0 == 34))
        In.S0 = 36;
    const int length = BuildRequest(In.S0);
    if (length <= 0)
        return true;
    // A worker told to end sends nothing more: the window has given the link up or ended it,
    // and may be saying so already.
    if (Terminated())
        return false;

    const int n = Transact(length);
    if (n < 0) {
        TransportFailed();
        if (Lock()) {
            MbSharedMemory.ErrorCount = kErrorCountDead;
            Semaphore->release();
        }
        return false;
    }
    if (n < kMinAnswer || Terminated()) {
        if (!Lock())
            return false;
        if (MbSharedMemory.ErrorCount < kErrorCountLimit)
            ++MbSharedMemory.ErrorCount;
        Semaphore->release();
    } else {
        const int32_t s = AnswerStep(In.S0, n);
        if (Func->SemaphoreFailed() || LockFailed || !Lock())
            return false;
        // The new state goes back unless the record holds it already; a 34 there (the leave
        // sequence under way) is kept, and the leave states and 169 are always written.
        const int32_t r = MbSharedMemory.State;
        if ((s != r && r != 34) || s == 34 || s == 36 || s == 38 || s == 40 || s == 169)
            MbSharedMemory.State = s;
        Semaphore->release();
    }
    if (!Terminated())
        ExchangeJudged(Func->Answered());
    return true;
}

uint16_t TLinkThread::Kept0881(uint16_t value)
{
    // The line status this link read first tells the records of the same configuration kept for
    // another port.
    TMbLineStatus status{};
    if (!Lock())
        return value;
    status = MbSharedMemory.LineStatus;
    Semaphore->release();
    return Owed->Read0881(value, status);
}

bool TLinkThread::TakeTarget(int32_t& s)
{
    if (ActiveTarget.load() == In.T)
        return false;
    ActiveTarget.store(In.T);
    s = In.T;
    return true;
}

bool TLinkThread::Poll(int32_t& s)
{
    if (CycleCount < 8)
        return false;
    ResumeState = In.S0;
    s = 240;
    return true;
}

bool TLinkThread::ReadIntoRegs(uint16_t start, int n)
{
    // The image ends at register 2047: whatever lies beyond is not kept.
    if (start >= kMbRegCount)
        return Func->CheckRead(nullptr, 0, n);
    return Func->CheckRead(&MbSharedMemory.Regs[start], (kMbRegCount - start) * sizeof(uint16_t), n);
}

int TLinkThread::BuildRequest(int32_t s)
{
    MbFunc& f = *Func;
    switch (s) {
    case 0: return f.ReqLineStatus();
    case 4: return f.ReqSlotState();
    case 6: return f.ReqRead0881();
    case 8: return f.ReqWrite0881(kServiceValue0881);
    case 10: return f.ReqServiceMode();
    case 12: return f.ReqModeEcho();
    case 14:
    case 16:
    case 20:
    case 40: return f.ReqHeartbeat();
    // Written back exactly as read (a leave before the read starts at 36, see Cycle), or as the
    // records the user moved to this line since say: the saved word is in wire order, the builder
    // takes host order.
    case 32:
    case 34: return f.ReqWrite0881(Owed ? Owed->Leave0881() : WireToHost(*SavedReg0881));
    case 36: return f.ReqWorkingMode();
    case 38: return f.ReqModeEcho();
    case 48:
    case 52: return f.BuildRead(In.InStart, In.InCount);
    case 35:
    case 54: return f.BuildRead(In.OutStart, In.OutCount);
    case 94: return f.BuildWrite(In.WriteReg, 1, &In.WriteValue);
    case 240: return f.ReqSlotState();
    default: return BuildServiceRequest(s);
    }
}

int32_t TLinkThread::AnswerStep(int32_t s0, int n)
{
    MbFunc& f = *Func;
    int32_t s = s0;
    switch (s0) {
    case 0:
        if (f.CheckLineStatus(n)) {
            LineStatusRead.store(1);
            s = 4;
        }
        break;
    case 4:
        if (f.CheckSlotState(n))
            s = 6;
        break;
    case 6: {
        uint16_t value = 0;
        if (f.CheckRead0881(&value, n)) {
            // Kept with the program before the service value goes out in the next cycle.
            SavedReg0881 = Owed ? HostToWire(Kept0881(WireToHost(value))) : value;
            s = 8;
        }
        break;
    }
    case 8:
        if (f.CheckWrite0881(n))
            s = 10;
        break;
    case 10:
        if (f.CheckWriteMode(n))
            s = 12;
        break;
    case 12:
        if (f.CheckServiceMode(n))
            s = 14;
        break;
    case 14:
        f.CheckHeartbeat(n);
        s = 16;
        break;
    case 16:
        f.CheckHeartbeat(n);
        if (!Poll(s))
            TakeTarget(s);
        break;
    case 20:
        f.CheckHeartbeat(n);
        s = 16;
        break;
    // Answers that only move the sequence on are checked all the same: a refused one is a failed
    // exchange like any other.
    case 32:
        f.CheckWrite0881(n);
        s = 34;
        break;
    case 34:
        if (f.CheckWrite0881(n)) {
            if (Owed)
                Owed->Written0881();
            s = 36;
        }
        break;
    case 36:
        if (f.CheckWriteMode(n))
            s = 38;
        break;
    case 38:
        if (f.CheckWorkingMode(n))
            s = 40;
        break;
    case 40:
        f.CheckHeartbeat(n);
        break;
    case 48:
        if (ReadIntoRegs(In.InStart, n))
            s = 35;
        break;
    case 35:
        if (ReadIntoRegs(In.OutStart, n))
            s = 52;
        break;
    case 52:
    case 54:
        ReadIntoRegs(s0 == 52 ? In.InStart : In.OutStart, n);
        if (!Poll(s) && !TakeTarget(s))
            s = s0 == 52 ? 54 : 52;
        break;
    case 94:
        f.CheckWrite(In.WriteReg, 1, n);
        TakeTarget(s);
        break;
    case 240:
        f.CheckSlotState(n);
        CycleCount = 0;
        s = ResumeState;
        break;
    default:
        ServiceAnswer(s0, n, s);
        break;
    }
    return s;
}
