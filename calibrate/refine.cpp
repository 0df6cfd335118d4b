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

// For entries that all lie within tol of the fitted polynomial (false when one does not): the
// largest share of the straight move from the other polynomial to the fitted one that an
// entry needs to come within tol.
bool shareToFit(const EntrySet& set, const std::vector<double>& fitted, const std::vector<double>& other,
                double tol, double& share)
{
    for (const Entry& e : set) {
        const double fFitted = polynomial(fitted, e.x);
        const double fOther = polynomial(other, e.x);
        if (std::fabs(e.y - fFitted) > tol)
            return false;
        const double err = std::fabs(e.y - fOther);
        if (err > tol)
            share = std::max(share, (err - tol) / std::fabs(fFitted - fOther));
    }
    return true;
}

} // namespace

bool MoveToward(int kind, Candidate& candidate, const Candidate& target, const PointSets& sets, double tol)
{
    MoveSets use{};
    if (!moveSets(kind, sets, use))
        return false;

    double step = 0.0;
    if (!shareToFit(*use.test, target.coef, candidate.coef, tol, step))
        return false;
    step = std::min(step + 1e-10, 1.0);

    if (use.keep) {
        // How far back from the target the kept entries need; the move must stop short of it.
        double limit = 0.0;
        if (!shareToFit(*use.keep, candidate.coef, target.coef, tol, limit))
            return false;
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
