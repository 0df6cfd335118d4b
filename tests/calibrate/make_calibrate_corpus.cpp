// Writes the corpus of calibrate calls: varied calibrations with what the library answers today.
// Usage: make_calibrate_corpus <output.gz> [calls]
#include "corpus.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// splitmix64, so the corpus comes out the same on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high) { return low + (high - low) * static_cast<double>(next() >> 11) * 0x1p-53; }
    int integer(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    double decade(double lowExp, double highExp) { return std::pow(10.0, uniform(lowExp, highExp)); }

private:
    std::uint64_t state_;
};

// Readings centred on x, scanned over a band of the given half width (a flat point for 0).
TClbrPoint band(double x, double halfWidth, double ref)
{
    return {x - halfWidth, x + halfWidth, ref};
}

// A KAM-3 style calibration: references in ADC codes across the range, readings a little off.
corpus::Call kam3(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.8) ? 2 : 3;
    const int n = call.m == 2 ? r.integer(3, 16) : r.integer(4, 9);
    const double tolerances[] = {10.0, 20.0, 30.0, 45.0};
    call.tol = tolerances[r.integer(0, 3)];
    const double step = r.uniform(1000.0, 6000.0);
    const double gain = r.uniform(0.99, 1.01);
    const double offset = r.uniform(-60.0, 60.0);
    const double drift = r.uniform(0.5, 9.0);
    const double halfWidth = r.uniform(0.0, 4.0);
    for (int i = 0; i < n; ++i) {
        const double ref = 2000.0 + step * i;
        const double reading = offset + ref * gain + r.uniform(-drift, drift);
        call.points.push_back(band(reading, r.chance(0.1) ? 0.0 : halfWidth, ref));
    }
    return call;
}

// Noisy readings of a straight or slightly bent line at any scale, either sign.
corpus::Call noisy(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.7) ? 2 : 3;
    const int n = call.m == 2 ? r.integer(3, 12) : r.integer(4, 8);
    const double scale = r.decade(-2.0, 3.0);
    const double slope = (r.chance(0.5) ? 1.0 : -1.0) * r.decade(-1.0, 1.0);
    const double bend = call.m == 3 && r.chance(0.5) ? r.uniform(-0.05, 0.05) * slope / scale : 0.0;
    const double base = r.uniform(-3.0, 3.0) * scale;
    const double gap = scale * r.uniform(0.5, 2.0);
    call.tol = std::fabs(slope) * gap * r.uniform(0.01, 0.2);
    const double noise = call.tol * r.uniform(0.05, 3.0);
    double x = r.uniform(-2.0, 2.0) * scale;
    for (int i = 0; i < n; ++i) {
        x += gap * r.uniform(0.8, 1.2);
        const double y = base + slope * x + bend * x * x + r.uniform(-noise, noise);
        call.points.push_back(band(x, r.chance(0.2) ? 0.0 : gap * r.uniform(0.0, 0.15), y));
    }
    return call;
}

// Points exactly on a line (or a parabola for three coefficients) with small integer values.
corpus::Call exact(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.7) ? 2 : 3;
    const int n = r.integer(call.m + 1, call.m == 2 ? 10 : 7);
    const double c0 = r.integer(-20, 20);
    const double c1 = r.integer(1, 9) * (r.chance(0.5) ? 1.0 : -1.0);
    const double c2 = call.m == 3 ? r.integer(-3, 3) * 0.25 : 0.0;
    call.tol = r.chance(0.5) ? 0.5 : r.decade(-6.0, -1.0);
    const bool ranges = r.chance(0.5);
    for (int i = 0; i < n; ++i) {
        const double x = i * 4.0 + r.integer(0, 2);
        const double y = c0 + c1 * x + c2 * x * x;
        call.points.push_back(ranges ? TClbrPoint{x, x + 1.0, y} : TClbrPoint{x, x, y});
    }
    return call;
}

// Flat points of every kind among scanned ranges: equal ends, ends a few units of the last
// place apart, and ranges just too wide to count as flat.
corpus::Call flat(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.8) ? 2 : 3;
    const int n = r.integer(call.m + 1, 10);
    call.tol = r.uniform(0.05, 2.0);
    const double slope = r.uniform(0.5, 3.0);
    double x = r.uniform(1.0, 100.0);
    for (int i = 0; i < n; ++i) {
        x += r.uniform(10.0, 30.0);
        const double y = 7.0 + slope * x + r.uniform(-call.tol, call.tol);
        const double width = r.chance(0.5) ? x * 1e-10 * r.uniform(0.0, 2.0) : r.uniform(0.0, 3.0);
        call.points.push_back({x, x + width, y});
    }
    return call;
}

// Data that oscillates evenly around a line, so many subsets give the same largest error, and
// copies nudged by less than the keep-as-best margin or by a little more.
corpus::Call ties(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.75) ? 2 : 3;
    const int n = r.integer(call.m + 1, call.m == 2 ? 12 : 7);
    const double d = r.integer(1, 4) * 0.5;
    const double nudges[] = {0.0, 1e-9, 5e-5, 2e-4};
    const double nudge = nudges[r.integer(0, 3)];
    call.tol = d * r.uniform(0.5, 3.0);
    const double width = r.chance(0.5) ? 0.0 : 0.5;
    for (int i = 0; i < n; ++i) {
        const double x = 3.0 * i;
        const double wobble = (i % 2 == 0 ? d : -d) * (1.0 + (r.chance(0.5) ? nudge : -nudge));
        call.points.push_back({x, x + width, 10.0 + 2.0 * x + wobble});
    }
    return call;
}

// Calls that make a fitting step fail or that calibrate refuses.
corpus::Call failing(Random& r)
{
    corpus::Call call;
    call.m = r.chance(0.7) ? 2 : 3;
    const int n = r.integer(call.m + 1, 8);
    call.tol = r.uniform(0.1, 1.0);
    double x = 0.0;
    for (int i = 0; i < n; ++i) {
        x += r.uniform(5.0, 15.0);
        call.points.push_back(band(x, r.uniform(0.5, 2.0), 3.0 * x + r.uniform(-1.0, 1.0)));
    }
    switch (r.integer(0, 8)) {
    case 0: // a flat point at the middle of another point's range: the same reading twice
    {
        const int at = r.integer(0, n - 2);
        const TClbrPoint& p = call.points[static_cast<std::size_t>(at)];
        const double mid = (p.Min + p.Max) * 0.5;
        call.points.push_back({mid, mid, p.Ref + r.uniform(-3.0, 3.0) + 2.0});
        break;
    }
    case 1: // readings so large that their powers overflow
        for (TClbrPoint& p : call.points) {
            const double scale = r.decade(100.0, 200.0);
            p = {p.Min * scale, p.Max * scale, p.Ref};
        }
        break;
    case 2: // a tolerance far below the noise
        call.tol = r.decade(-9.0, -4.0);
        break;
    case 3: // two references closer than the tolerance
        call.points.back().Ref = call.points.front().Ref + call.tol * r.uniform(-0.9, 0.9);
        break;
    case 4: // readings of two points closer than the tolerance
        call.points.back().Max = call.points.front().Min + call.tol * r.uniform(-0.9, 0.9);
        break;
    case 5: // too few points for the coefficients, or none wanted
        call.m = r.chance(0.5) ? n : r.integer(-1, 0);
        break;
    case 6: // a tolerance that is no distance
    {
        const double bad[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
        call.tol = bad[r.integer(0, 3)];
        break;
    }
    case 7: // a reading that is not a number
        call.points[static_cast<std::size_t>(r.integer(0, n - 1))].Max = std::numeric_limits<double>::quiet_NaN();
        break;
    default: // ranges scanned from the top down
        for (TClbrPoint& p : call.points)
            std::swap(p.Min, p.Max);
        break;
    }
    return call;
}

// The larger calibrations, few of them because they cost the most.
corpus::Call large(Random& r)
{
    corpus::Call call = kam3(r);
    call.m = r.chance(0.75) ? 2 : 3;
    const int n = call.m == 2 ? r.integer(17, 32) : r.integer(10, 16);
    const double step = r.uniform(1000.0, 4000.0);
    call.points.clear();
    for (int i = 0; i < n; ++i) {
        const double ref = 1000.0 + step * i;
        call.points.push_back(band(25.0 + ref * 1.002 + r.uniform(-6.0, 6.0), r.uniform(0.0, 3.0), ref));
    }
    return call;
}

corpus::Call makeCall(int index, Random& r)
{
    using Maker = corpus::Call (*)(Random&);
    // Weights by how much each kind shows; the large calls are spread thin.
    static const Maker makers[] = {kam3, kam3, kam3, noisy, noisy, noisy, exact, flat, ties, ties, failing, failing};
    if (index % 100 == 99)
        return large(r);
    return makers[r.integer(0, static_cast<int>(std::size(makers)) - 1)](r);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output.gz> [calls]\n", argv[0]);
        return 2;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 3200;
    Random random(0x5a454c4b31323334ull);
    std::vector<corpus::Record> records;
    for (int i = 0; i < count; ++i) {
        corpus::Record record;
        record.call = makeCall(i, random);
        record.outcome = corpus::run(record.call);
        records.push_back(std::move(record));
    }
    std::string error;
    if (!corpus::writeCorpus(argv[1], records, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
