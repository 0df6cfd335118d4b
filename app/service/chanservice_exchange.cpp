#include "app/service/chanservice_exchange.h"

#include <chrono>
#include <thread>

namespace service {

namespace {

constexpr int kStateChecks = 200;
constexpr int kStateCheckMs = 5;

template <typename Done>
TStateWait WaitState(const TChanExchange& exchange, Done done)
{
    for (int check = 0; check <= kStateChecks; ++check) {
        if (check > 0)
            SleepMs(kStateCheckMs);
        TExchangeLock lock(exchange);
        if (!lock.Locked())
            return TStateWait::LockFailed;
        if (done(exchange.Memory->State))
            return TStateWait::Done;
    }
    return TStateWait::TimedOut;
}

} // namespace

TChanExchange TChanExchange::Open()
{
    char name[kMbObjectNameSize];
    TChanExchange exchange;
    exchange.Semaphore = platform::openSemaphore(GetMemorySemaphoreName(name));
    exchange.Mutex = platform::openMutex(GetMbMutexName(name));
    exchange.Wait = SleepMs;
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

TStateWait WaitStateLeaves(const TChanExchange& exchange, int32_t state)
{
    return WaitState(exchange, [state](int32_t now) { return now != state; });
}

TStateWait WaitStateReached(const TChanExchange& exchange, int32_t state)
{
    return WaitState(exchange, [state](int32_t now) { return now == state; });
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace service
