#pragma once
// A simulated analog source behind a block input: what the block reads is
// gain * value + offset, plus noise drawn evenly from [-noise, +noise].
#include <random>

namespace zelksim {

struct AnalogSource {
    double value = 0;
    double gain = 1;
    double offset = 0;
    double noise = 0;
};

class AnalogInputs {
public:
    static constexpr int kCount = 16;
    void set(int channel, const AnalogSource& source) { sources_[channel & (kCount - 1)] = source; }
    double read(int channel) { return readAt(channel, sources_[channel & (kCount - 1)].value); }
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
};

} // namespace zelksim
