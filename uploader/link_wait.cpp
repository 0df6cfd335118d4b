/*
 * Sleeps until a steady-clock deadline in slices of at most 10 ms, checking the stop flag between
 * slices.
 */
#include "uploader/link_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace uploader {

void sleepUnlessStopped(int milliseconds, const std::atomic<bool>* abort)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
    constexpr auto slice = std::chrono::milliseconds(10);
    // With a null abort pointer the full time is slept; zero or negative milliseconds return at
    // the first check.
    while (!(abort && *abort)) {
        const auto now = clock::now();
        if (now >= deadline)
            return;
        std::this_thread::sleep_for(std::min<clock::duration>(slice, deadline - now));
    }
}

} // namespace uploader
