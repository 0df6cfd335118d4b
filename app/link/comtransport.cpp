#include "app/link/comtransport.h"

#include "app/link/timeunit.h"
#include "platform/poll_wait.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <chrono>

namespace {
// The quiet the line is given after a failed exchange, in time units: as long again as the answer
// was awaited, and twice that after an answer that may have been a failed request's own.
constexpr int32_t kQuietUnits = 4;
constexpr int32_t kRecoveredQuietUnits = 8;
// A line that never falls quiet is left after this many quiet spans.
constexpr int32_t kQuietSpans = 4;
} // namespace

int ComTransport::Transact(const uint8_t* tx, int length, uint8_t* rx, const std::atomic<bool>& stop)
{
    Port.purge();
    if (Port.write(tx, static_cast<size_t>(length)) <= 0)
        return -1;
    int received = 0;
    int wait = TimeUnitProduct(4, TimeUnit);
    while (received < kMaxAnswer && !stop.load()) {
        const int byte = Port.readByte(wait);
        if (byte < 0)
            break;
        rx[received++] = static_cast<uint8_t>(byte);
        wait = TimeUnit;
    }
    return received;
}

// An answer does not say which request it answers. One that comes after its wait has ended would
// pass for the answer to the next request whenever both ask alike (the same function and count:
// the two register blocks of a block with as many outputs as inputs, a repeated request), and
// would put one register's value in another's place. The purge before a request drops only what
// has come by then, so after a failed exchange whatever the line brings is dropped until it has
// been quiet for a while. An answer later still reaches the next request, which repeats the failed
// one, and passes there: then the answer to that repetition is on its way, and the next request is
// another one. When that request fails, the line is given the longer quiet, which such an answer
// meets as long as it is no later than about three times its wait (12t).
void ComTransport::Judged(bool answered, const std::atomic<bool>& stop)
{
    if (!answered)
        Settle(Recovered ? kRecoveredQuietUnits : kQuietUnits, stop);
    Recovered = answered && Failed;
    Failed = !answered;
}

// Drops what the line brings until it has been quiet for quietUnits time units. A line that never
// falls quiet is left after kQuietSpans such spans: the next exchange fails as well, and so the
// link's failures count on.
void ComTransport::Settle(int32_t quietUnits, const std::atomic<bool>& stop)
{
    using Clock = std::chrono::steady_clock;
    const auto quiet = std::chrono::milliseconds(TimeUnitProduct(quietUnits, TimeUnit));
    const auto limit = Clock::now() + std::chrono::milliseconds(TimeUnitProduct(kQuietSpans * quietUnits, TimeUnit));
    auto quietFrom = Clock::now();
    while (!stop.load()) {
        const int left = platform::remainingMs(std::min(quietFrom + quiet, limit));
        if (left <= 0)
            return;
        const int byte = Port.readByte(std::min(left, TimeUnit));
        if (byte == -2)
            return;
        if (byte >= 0)
            quietFrom = Clock::now();
    }
}
