#include "calibrate/refine.h"

#include "calibrate/fit_codes.h"
#include "calibrate/fitters.h"

#include <cmath>

namespace clbr {

namespace {

struct MoveSets {
    const EntrySet* test;
    const EntrySet* keep;
};

bool moveSets(int kind, const PointSets& sets, MoveSets& out)
{
    switch (kind) {
    case kMoveAll: out = {&sets.all, nullptr}; return true;
    case kMoveFull: out = {&sets.full, nullptr}; return true;
    case kMoveMiddle: out = {&sets.middle, nullptr}; return true;
    case kMoveFullKeep: out = {&sets.full, &sets.middle}; return true;
    case kMoveMiddleKeep: out = {&sets.middle, &sets.full}; return true;
    default: return false;
    }
}

// Shifts a level by delta; false once the shift no longer changes it in floating point, so
// that the search loops below always end.
bool shiftLevel(double& level, double delta)
{
    const double shifted = level + delta;
    if (shifted == level || !std::isfinite(shifted))
        return false;
    level = shifted;
    return true;
}

// Fits the band at level; while that fails, shifts the level by delta and tries again as long as
// the level stays on the open side of bound (below it for a positive delta, above it otherwise).
int fitBandStepping(const EntrySet& set, int m, double& level, double delta, double bound, Candidate& out)
{
    int code = FitL1Band(set, m, level, out.coef.data());
    while (code != kFitOk) {
        if (!shiftLevel(level, delta))
            return code;
        const bool inside = delta > 0.0 ? level < bound : bound < level;
        if (!inside)
            return code;
        code = FitL1Band(set, m, level, out.coef.data());
    }
    return kFitOk;
}

} // namespace

bool MoveToward(int kind, Candidate& candidate, const Candidate& target, const PointSets& sets, double tol)
{
    MoveSets use{};
    if (!moveSets(kind, sets, use))
        return false;

    double step = 0.0;
    for (const Entry& e : *use.test) {
        const double fTarget = polynomial(target.coef, e.x);
        const double fCandidate = polynomial(candidate.coef, e.x);
        if (std::fabs(e.y - fTarget) > tol)
            return false;
        const double err = std::fabs(e.y - fCandidate);
        if (err > tol)
            step = std::max(step, (err - tol) / std::fabs(fTarget - fCandidate));
    }
    step = std::min(step + 1e-10, 1.0);

    if (use.keep) {
        double limit = 0.0;
        for (const Entry& e : *use.keep) {
            const double fTarget = polynomial(target.coef, e.x);
            const double fCandidate = polynomial(candidate.coef, e.x);
            if (std::fabs(e.y - fCandidate) > tol)
                return false;
            const double err = std::fabs(e.y - fTarget);
            if (err > tol)
                limit = std::max(limit, (err - tol) / std::fabs(fCandidate - fTarget));
        }
        if (!(1.0 - limit >= step))
            return false;
    }

    for (std::size_t j = 0; j < candidate.coef.size(); ++j)
        candidate.coef[j] += step * (target.coef[j] - candidate.coef[j]);
    return true;
}

int RefineBand(const PointSets& sets, const EntrySet& set, int m, double tol, double low, double high,
               Candidate& result)
{
    return guardMemory([&] {
        Candidate a(m);
        Candidate b(m);
        Candidate r(m);
        const int l1Code = FitL1(set, m, a.coef.data());
        if (l1Code == kFitOk) {
            evaluate(a, sets);
            high = std::min(high, a.maxError());
        }
        const double low0 = low;
        const double high0 = high;

        // The plain L1 fit is the result when it already lies within the lower level; with
        // equal levels and the L1 fit outside them, the band is fitted once at that level.
        if (low > high || (low == high && a.valid && a.maxError() <= high)) {
            if (!a.valid)
                return l1Code;
            result = a;
            return kFitOk;
        }

        int code = fitBandStepping(set, m, high, -(high0 - low0) * 0.02, low, r);
        if (code != kFitOk)
            return code;
        evaluate(r, sets);

        if (low < high) {
            code = fitBandStepping(set, m, low, (high - low0) * 0.02, high, a);
            if (code != kFitOk)
                return code;
            evaluate(a, sets);
        }

        while (high - low > (tol - low0) * 0.005) {
            double level = (high + low) * 0.5;
            // Once the levels are neighbours in floating point the band cannot narrow further.
            if (!(low < level && level < high))
                break;
            code = fitBandStepping(set, m, level, (high - low) * 0.02, high, b);
            if (code != kFitOk)
                return code;
            evaluate(b, sets);
            if (b.mean - r.mean < high - level) {
                r = b;
                high = level;
            } else {
                low = level;
            }
        }
        result = r;
        return kFitOk;
    });
}

} // namespace clbr
