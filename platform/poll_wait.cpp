/*
 * Keeps a poll time-out fixed across signal interruptions: pollFor takes the deadline once, and
 * after each EINTR polls again for only what remainingMs says is left.
 */
#include "platform/poll_wait.h"

#include <cerrno>
#include <poll.h>

namespace platform {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up: 0.2 ms left becomes 1, not 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int pollFor(int fd, short events, int timeoutMs)
{
    if (timeoutMs < 0)
        timeoutMs = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r > 0)
            return p.revents;
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -errno;
        timeoutMs = remainingMs(deadline);
    }
}

} // namespace platform
