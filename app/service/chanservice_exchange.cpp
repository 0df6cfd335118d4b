/*
 * Helpers the channel sequences use to reach the link worker: finding which worker thread runs,
 * opening the exchange with its named semaphore, a scoped lock on it, and polling the record's
 * State under that lock.
 */
#include "app/service/chanservice_exchange.h"

#include "app/link/linkglobals.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/link/timeunit.h"

#include <chrono>
#include <thread>

namespace service {

namespace {

constexpr int kStateCheckMs = 5;

} // namespace

bool WorkerTookTarget(const TMbSharedMemory& memory)
{
    // The TCP worker is asked when it exists, otherwise the serial one. With neither, no target
    // counts as taken.
    const TLinkThread* worker = TcpThread ? static_cast<const TLinkThread*>(TcpThread) : ComThread;
    return worker && worker->TakenTarget() == memory.Target;
}

int32_t WorkerTimeUnit()
{
    if (TcpThread)
        return kTcpTimeUnit;
    return ComThread ? ComThread->TimeUnit() : 0;
}

TStateWait WaitStateLeaves(const TChanExchange& exchange, int32_t state, int limitMs)
{
    // limitMs / 5 + 1 checks, the first without sleeping: 100 ms gives 21 checks and 100 ms of
    // sleeps, and 7 ms gives 2 checks.
    for (int check = 0; check <= limitMs / kStateCheckMs; ++check) {
        if (check > 0)
            SleepMs(kStateCheckMs);
        // The lock is taken for each check and released before the next sleep, so the worker can
        // move State in between.
        TExchangeLock lock(exchange);
        if (!lock.Locked())
            return TStateWait::LockFailed;
        if (exchange.Memory->State != state || WorkerTookTarget(*exchange.Memory))
            return TStateWait::Done;
    }
    return TStateWait::TimedOut;
}

TChanExchange TChanExchange::Open(std::function<void(int ms)> wait, std::function<void(bool lost)> showLine)
{
    char name[kMbObjectNameSize];
    TChanExchange exchange;
    exchange.Semaphore = platform::openSemaphore(GetMemorySemaphoreName(name));
    exchange.Wait = std::move(wait);
    exchange.ShowLine = std::move(showLine);
    return exchange;
}

TExchangeLock::TExchangeLock(const TChanExchange& exchange)
    : semaphore_(exchange.Semaphore.get()),
      locked_(semaphore_ && semaphore_->wait(platform::kWaitInfinite) == platform::WaitResult::Signaled)
{
}

TExchangeLock::~TExchangeLock()
{
    if (locked_)
        semaphore_->release();
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace service
