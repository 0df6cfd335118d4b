/*
 * An atomic count of living TDriverPoll objects; DriverPolling reports whether it is above zero.
 */
#include "app/service/driver_poll.h"

#include <atomic>

namespace service {

namespace {
std::atomic<int> g_polls{0};
}

bool DriverPolling()
{
    return g_polls.load() > 0;
}

TDriverPoll::TDriverPoll()
{
    ++g_polls;
}

TDriverPoll::~TDriverPoll()
{
    --g_polls;
}

} // namespace service
