// calibrate with any points: up to 32 of them, two or three coefficients as the calibration
// dialogs ask for, any tolerance. It answers within the per-input time limit, with one of
// its results, and leaves the coefficients alone when it refuses the input.
#include "calibrate/calibrate_api.h"
#include "calibrate/calibrate_curve.h"
#include "tests/fuzz/fuzz_input.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kUntouched = -12345.678;

// Readings and references as a dialog has them (a block's counts, a typed value), or any double.
double value(fuzz::Input& in, bool raw)
{
    if (raw)
        return in.real();
    return double(int16_t(in.word())) / double(1 << (in.byte() % 8));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The library reports to the standard output, which the dialogs do not show.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const bool raw = mode & 1;
    const int32_t n = in.below(33);
    const int32_t m = 2 + in.below(2);
    static const double kTolerances[] = {1e-3, 1e-4, 1e-2, 0.1, 1.0, 1e-6};
    const double tol = mode & 2 ? in.real() : kTolerances[in.below(int(std::size(kTolerances)))];
    std::vector<TClbrPoint> points(static_cast<size_t>(n));
    for (TClbrPoint& p : points) {
        p.Min = value(in, raw);
        p.Max = in.flag() ? p.Min + std::fabs(value(in, raw)) : value(in, raw);
        p.Ref = value(in, raw);
    }
    std::vector<double> coef(size_t(m), kUntouched);
    int32_t status = -777;
    const int32_t result = clbr::calibrateCurve(n, points.data(), m, coef.data(), tol, mode & 4 ? nullptr : &status);

    fuzz::check(result == clbr::kResultRan || result == clbr::kResultInvalidInput || result == clbr::kResultNoMemory,
                "one of calibrate's results");
    if (mode & 4)
        return 0;
    if (result == clbr::kResultInvalidInput) {
        fuzz::check(status >= clbr::kStatusBadArguments && status <= clbr::kStatusReadingsTooClose,
                    "a refused input names why");
        for (double c : coef)
            fuzz::check(c == kUntouched, "a refused input leaves the coefficients alone");
    }
    if (result == clbr::kResultRan)
        fuzz::check(status <= 0, "a fit that ran gives 0 or a step's negative code");
    return 0;
}
