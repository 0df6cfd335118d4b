#pragma once
// A simulated analog source behind a block input: what the block reads is
// gain * (value + ramp * t) + offset, plus noise drawn evenly from [-noise, +noise], where t
// runs from 0 to one minute in seconds and then starts again, so a ramp climbs slowly and
// falls back once a minute.
#include <chrono>
#include <cmath>
#include <functional>
#include <random>

namespace zelksim {

struct AnalogSource {
    double value = 0;
    double gain = 1;
    double offset = 0;
    double noise = 0;
    double ramp = 0;  // per second
};

class AnalogInputs {
public:
    static constexpr int kCount = 16;
    static constexpr double kRampPeriod = 60;
    // Seconds since some fixed moment.
    using Clock = std::function<double()>;

    void set(int channel, const AnalogSource& source) { sources_[channel & (kCount - 1)] = source; }
    const AnalogSource& source(int channel) const { return sources_[channel & (kCount - 1)]; }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    double read(int channel)
    {
        const AnalogSource& s = sources_[channel & (kCount - 1)];
        const double t = s.ramp ? std::fmod(clock_(), kRampPeriod) : 0;
        return readAt(channel, s.value + s.ramp * t);
    }
    // The source driven with x instead of its own value (an output read back).
    double readAt(int channel, double x)
    {
        const AnalogSource& s = sources_[channel & (kCount - 1)];
        double v = s.gain * x + s.offset;
        if (s.noise > 0)
            v += std::uniform_real_distribution<double>(-s.noise, s.noise)(random_);
        return v;
    }

private:
    AnalogSource sources_[kCount];
    std::mt19937 random_{12345};
    Clock clock_ = [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
};

} // namespace zelksim
