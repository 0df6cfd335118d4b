// One calibrate call over the points of a KAM-3 calibration: point count and coefficient count.
#include "calibrate/calibrate_curve.h"
#include "kam3_points.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

void calibrateKam3(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const std::vector<TClbrPoint> points = kam3Points(n);
    std::vector<double> coef(static_cast<std::size_t>(m));
    std::int32_t status = 0;
    StdoutSilenced silenced;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clbr::calibrateCurve(n, points.data(), m, coef.data(), kKam3Tolerance, &status));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(calibrateKam3)
    ->ArgNames({"points", "coefficients"})
    ->Args({4, 2})
    ->Args({8, 2})
    ->Args({16, 2})
    ->Args({24, 2})
    ->Args({32, 2})
    ->Args({16, 3})
    ->Unit(benchmark::kMillisecond);

} // namespace

// One call per run, for instruction counts under callgrind: calibrate_bench --one 16 2
int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--one") {
        const int n = std::atoi(argv[2]);
        const int m = std::atoi(argv[3]);
        const std::vector<TClbrPoint> points = kam3Points(n);
        std::vector<double> coef(static_cast<std::size_t>(m));
        std::int32_t status = 0;
        StdoutSilenced silenced;
        return clbr::calibrateCurve(n, points.data(), m, coef.data(), kKam3Tolerance, &status) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
