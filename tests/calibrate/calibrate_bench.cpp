// One calibrate call over the sixteen points of a KAM-3 calibration.
#include "calibrate/calibrate_curve.h"
#include "kam3_points.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The report calibrate prints is part of the cost, but not of the benchmark's output.
class StdoutSilenced {
public:
    StdoutSilenced()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    ~StdoutSilenced()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

void calibrateSixteenPoints(benchmark::State& state)
{
    const std::vector<TClbrPoint> points = kam3Points();
    double coef[2];
    std::int32_t status = 0;
    StdoutSilenced silenced;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clbr::calibrateCurve(16, points.data(), 2, coef, kKam3Tolerance, &status));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(calibrateSixteenPoints)->Unit(benchmark::kMillisecond);

} // namespace
