#pragma once
#include <atomic>

namespace uploader {

// Sleeps, waking early once the run is stopped so that a stop is seen promptly.
void sleepUnlessStopped(int milliseconds, const std::atomic<bool>* abort);

} // namespace uploader
