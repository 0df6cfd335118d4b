#pragma once
// Repairs and refinements of candidates inside the tolerance band.
#include "calibrate/candidate.h"

namespace clbr {

// Which entries MoveToward must bring within the tolerance, and which it must keep there.
enum MoveKind {
    kMoveAll = 1,          // the all set
    kMoveFull = 2,         // the full set
    kMoveMiddle = 3,       // the middle set
    kMoveFullKeep = 11,    // the full set, keeping the middle set within
    kMoveMiddleKeep = 12,  // the middle set, keeping the full set within
};

// Moves candidate's coefficients along the line toward target's just far enough to bring the
// test set within tol. False when the move cannot succeed (the candidate is then unchanged).
bool MoveToward(int kind, Candidate& candidate, const Candidate& target, const PointSets& sets, double tol);

// L1 fits of set restricted to a band between the levels low and high, bisected toward the
// narrowest band whose fit does not lose more in mean error than it gains in band width.
// 0 with the evaluated result, or the code of the fit that failed.
int RefineBand(const PointSets& sets, const EntrySet& set, int m, double tol, double low, double high,
               Candidate& result);

} // namespace clbr
