/*
 * Measures how far a candidate's polynomial lies from the entry sets and picks the better of two
 * candidates. evaluate takes each set's largest and summed absolute error from setError, averages
 * the sums over both sets' entries and only then marks the candidate valid, the mark betterOf
 * checks before comparing scores.
 */
#include "calibrate/candidate.h"

#include <cmath>

namespace clbr {

SetError setError(std::span<const double> coef, const EntrySet& set)
{
    SetError error;
    for (const Entry& e : set) {
        const double err = std::fabs(e.y - polynomial(coef, e.x));
        error.max = std::max(error.max, err);
        error.sum += err;
    }
    return error;
}

void evaluate(Candidate& candidate, const PointSets& sets)
{
    const SetError full = setError(candidate.coef, sets.full);
    const SetError middle = setError(candidate.coef, sets.middle);
    candidate.maxFull = full.max;
    candidate.maxMiddle = middle.max;
    candidate.sumFull = full.sum;
    candidate.sumMiddle = middle.sum;
    candidate.mean = (full.sum + middle.sum) / static_cast<double>(sets.full.size() + sets.middle.size());
    candidate.valid = true;
}

const Candidate* betterOf(const Candidate& first, const Candidate& second)
{
    if (first.valid)
        return (second.valid && second.score() < first.score()) ? &second : &first;
    return second.valid ? &second : nullptr;
}

} // namespace clbr
