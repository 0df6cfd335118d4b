#pragma once
// The two fitting methods whose results calibrate chooses between.
#include "calibrate/candidate.h"

namespace clbr {

// The minimax fit of the all set, which both methods make with the same input: fitted on first
// use and handed out again. Both fit into a fresh candidate, whose coefficients start as zeros.
class AllSetMinimax {
public:
    AllSetMinimax(const PointSets& sets, int m) : sets_(sets), coef_(static_cast<std::size_t>(m), 0.0) {}

    // FitMinimax on the all set into coef.
    int fit(double* coef);

private:
    const PointSets& sets_;
    std::vector<double> coef_;
    bool fitted_ = false;
    int code_ = 0;
};

// Minimax fit refined inside the tolerance band. 0, or the failing code (also left in status);
// steps that fail without failing the method leave their code in status too.
int Method1(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status);

// Minimax, least-squares and L1 fits of every set, repaired toward each other and the best kept.
// 0, 1 (no fit within the tolerance; the smallest largest error taken), or the failing code.
int Method2(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status);

} // namespace clbr
