#pragma once
// Waiting on one descriptor with a time-out that signals do not stretch (serial port and
// TCP client).
#include <chrono>

namespace platform {

// Milliseconds left until deadline, rounded up so that a wait never ends early; never negative.
int remainingMs(std::chrono::steady_clock::time_point deadline);

// poll() for one event, restarted after signals with what is left of the time-out (a
// negative one counts as 0); the events seen, 0 on time-out, -errno on error.
int pollFor(int fd, short events, int timeoutMs);

} // namespace platform
