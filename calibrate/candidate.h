#pragma once
// A fit result with the error figures by which the methods compare results.
#include "calibrate/point_sets.h"

#include <algorithm>
#include <vector>

namespace clbr {

struct Candidate {
    std::vector<double> coef;
    bool valid = false;
    double maxFull = 0.0;
    double maxMiddle = 0.0;
    double sumFull = 0.0;
    double sumMiddle = 0.0;
    double mean = 0.0;

    explicit Candidate(int m = 0) : coef(static_cast<std::size_t>(m), 0.0) {}

    double maxError() const { return std::max(maxFull, maxMiddle); }
    double sumError() const { return sumFull + sumMiddle; }
    double score() const { return maxError() + mean; }
    // 2 when the full set leaves the tolerance, plus 1 when the middle set does.
    int group(double tol) const { return (maxFull > tol ? 2 : 0) + (maxMiddle > tol ? 1 : 0); }
};

struct SetError {
    double max = 0.0;
    double sum = 0.0;
};

SetError setError(std::span<const double> coef, const EntrySet& set);

// Fills the error figures over the full and middle sets and marks the candidate valid.
void evaluate(Candidate& candidate, const PointSets& sets);

// The valid one of two candidates with the lower score, the first on a tie; null when
// neither is valid.
const Candidate* betterOf(const Candidate& first, const Candidate& second);

} // namespace clbr
