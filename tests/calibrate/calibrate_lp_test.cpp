// The optimisations checked against optima found by another solver (see make_lp_reference.py).
#include "calibrate/candidate.h"
#include "calibrate/fit_codes.h"
#include "calibrate/fitters.h"
#include "lp_reference.h"

#include <gtest/gtest.h>

using namespace clbr;

namespace {

// Slack for the reference solver's own feasibility tolerance.
constexpr double kSolverSlack = 1e-9;

EntrySet entriesOf(const LpReference& ref)
{
    EntrySet set;
    for (std::size_t i = 0; i < ref.x.size(); ++i)
        set.push_back({ref.x[i], ref.y[i]});
    return set;
}

} // namespace

// The exhaustive search finds the optimum up to its own tie rule: a later solution within
// 1e-4 of the best's error may replace it when its error sum is smaller.
TEST(CalibrateLp, MinimaxLargestErrorIsTheOptimum)
{
    for (const LpReference& ref : lpReferences()) {
        SCOPED_TRACE(ref.name);
        const EntrySet set = entriesOf(ref);
        std::vector<double> coef(static_cast<std::size_t>(ref.m));
        ASSERT_EQ(FitMinimax(set, ref.m, coef.data()), kFitOk);
        const double largest = setError(coef, set).max;
        EXPECT_GE(largest, ref.minimaxError * (1.0 - kSolverSlack));
        EXPECT_LE(largest, ref.minimaxError * (1.0 + 1e-4));
    }
}

// The simplex stops once no reduced cost is below -0.001. Then for the optimum x*,
// objective - optimum <= 0.001 · Σ x*_j = 0.001 · (‖c*‖₁ + optimum).
TEST(CalibrateLp, L1ErrorSumIsTheOptimumWithinTheStoppingRule)
{
    for (const LpReference& ref : lpReferences()) {
        SCOPED_TRACE(ref.name);
        const EntrySet set = entriesOf(ref);
        std::vector<double> coef(static_cast<std::size_t>(ref.m));
        ASSERT_EQ(FitL1(set, ref.m, coef.data()), kFitOk);
        const double sum = setError(coef, set).sum;
        const double bound = ref.l1Error + 0.001 * (ref.l1CoefNorm + ref.l1Error);
        EXPECT_GE(sum, ref.l1Error * (1.0 - kSolverSlack));
        EXPECT_LE(sum, bound * (1.0 + kSolverSlack));
    }
}

// A band just wider than the minimax error is fitted and respected; a narrower one cannot be.
TEST(CalibrateLp, BandFitHoldsItsLevelAndRefusesTooNarrowBands)
{
    for (const LpReference& ref : lpReferences()) {
        SCOPED_TRACE(ref.name);
        const EntrySet set = entriesOf(ref);
        std::vector<double> coef(static_cast<std::size_t>(ref.m));
        const double wide = ref.minimaxError * 1.01;
        ASSERT_EQ(FitL1Band(set, ref.m, wide, coef.data()), kFitOk);
        const SetError error = setError(coef, set);
        EXPECT_LE(error.max, wide * (1.0 + 1e-9));
        EXPECT_GE(error.sum, ref.l1Error * (1.0 - kSolverSlack));
        EXPECT_EQ(FitL1Band(set, ref.m, ref.minimaxError * 0.99, coef.data()), kFitNoSolution);
    }
}
