#pragma once
// The two fitting methods whose results calibrate chooses between.
#include "calibrate/candidate.h"

namespace clbr {

// Minimax fit refined inside the tolerance band. 0, or the failing code (also left in status);
// steps that fail without failing the method leave their code in status too.
int Method1(const PointSets& sets, int m, double tol, Candidate& result, int& status);

// Minimax, least-squares and L1 fits of every set, repaired toward each other and the best kept.
// 0, 1 (no fit within the tolerance; the smallest largest error taken), or the failing code.
int Method2(const PointSets& sets, int m, double tol, Candidate& result, int& status);

} // namespace clbr
