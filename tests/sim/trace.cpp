/*
 * Writes one timestamped line per traced event and counts the answers that were sent late. Every
 * event passes through frame(), which holds the mutex and writes nothing until setOutput has
 * supplied a stream. The late-answer counter is kept even when no stream is set, so
 * waitForLateAnswers also works when tracing is off.
 */
#include "tests/sim/trace.h"

#include <chrono>
#include <ctime>

namespace zelksim {

void Trace::setOutput(std::FILE* out)
{
    std::lock_guard lock(mutex_);
    out_ = out;
}

void Trace::frame(const std::string& what, const uint8_t* data, size_t size)
{
    std::lock_guard lock(mutex_);
    if (!out_)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // Adding 1000 and dropping the first digit pads the milliseconds to three digits: 7 ms gives
    // "1007", which becomes "007".
    std::string text = std::string(stamp) + "." + std::to_string(1000 + ms).substr(1) + " " + what;
    char hex[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        text += hex;
    }
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void Trace::sent(const uint8_t* data, size_t size, bool late)
{
    frame(late ? "tx late" : "tx", data, size);
    if (!late)
        return;
    {
        // The count changes under the lock and waiters are woken after it is released; the wait's
        // predicate checks the count again, so a wake-up that comes before the wait starts is not
        // lost.
        std::lock_guard lock(mutex_);
        ++lateAnswers_;
    }
    changed_.notify_all();
}

void Trace::dropped(const std::string& why, const uint8_t* data, size_t size)
{
    frame("dropped (" + why + ")", data, size);
}

void Trace::closed(const std::string& why)
{
    frame("closed (" + why + ")", nullptr, 0);
}

size_t Trace::lateAnswersSent() const
{
    std::lock_guard lock(mutex_);
    return lateAnswers_;
}

bool Trace::waitForLateAnswers(size_t total, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lateAnswers_ >= total; });
}

} // namespace zelksim
