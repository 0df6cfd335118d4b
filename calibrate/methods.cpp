/*
 * Runs the two fitting methods and hands each one's chosen candidate back through result. Method1
 * refines the minimax fit by band fits between just above its largest error and tol. Method2 fits
 * every set with three fitters, repairs out-of-tolerance fits toward the others, drops near
 * duplicates and keeps the smallest error sum. Both draw the all-set minimax from one shared
 * AllSetMinimax.
 */
#include "calibrate/methods.h"

#include "calibrate/fit_codes.h"
#include "calibrate/fitters.h"
#include "calibrate/refine.h"

#include <array>
#include <cmath>

namespace clbr {

namespace {

// The move that repairs a candidate of one group toward a target of another; 0 for none.
int moveKind(int candidateGroup, int targetGroup)
{
    // Rows are the candidate's group, columns the target's. Only a target in group 0, or one
    // within tol on the set the candidate must keep, gets a move; e.g. group 2 toward group 1 is
    // kMoveFullKeep.
    static constexpr int kinds[4][4] = {
        {0, 0, 0, 0},
        {kMoveMiddle, 0, kMoveMiddleKeep, 0},
        {kMoveFull, kMoveFullKeep, 0, 0},
        {kMoveAll, 0, 0, 0},
    };
    return kinds[candidateGroup][targetGroup];
}

bool nearDuplicates(const Candidate& a, const Candidate& b)
{
    for (std::size_t j = 0; j < a.coef.size(); ++j) {
        // Coefficients match when each differs by at most 1% of the larger magnitude; e.g. 2.00
        // and 1.99 pass, 0 against any nonzero value fails, and the negated test fails on NaN.
        if (!(std::fabs(a.coef[j] - b.coef[j]) <= 0.01 * std::max(std::fabs(a.coef[j]), std::fabs(b.coef[j]))))
            return false;
    }
    return true;
}

// The first candidate with the smallest error sum; null for an empty list.
template <typename List>
const Candidate* smallestSum(const List& list)
{
    const Candidate* best = nullptr;
    for (const Candidate* c : list) {
        if (!best || c->sumError() < best->sumError())
            best = c;
    }
    return best;
}

int method1(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status)
{
    Candidate fit(m);
    int code = allMinimax.fit(fit.coef.data());
    // A failing shared all-set minimax leaves its code in status and the full set is fitted
    // instead; only a second failure ends the method.
    if (code != kFitOk) {
        status = code;
        code = FitMinimax(sets.full, m, fit.coef.data());
        if (code != kFitOk) {
            status = code;
            return code;
        }
    }
    evaluate(fit, sets);
    // The lower band level is 0.05% above the largest error, e.g. 0.002 gives 0.002001; when that
    // exceeds tol the minimax fit stands.
    const double low = fit.maxError() * 1.0005;
    if (low <= tol) {
        Candidate p(m);
        Candidate q(m);
        code = RefineBand(sets, sets.all, m, tol, low, tol, p);
        if (code != kFitOk) {
            status = code;
            p.valid = false;
        }
        code = RefineBand(sets, sets.full, m, tol, low, tol, q);
        if (code != kFitOk) {
            status = code;
            q.valid = false;
        }
        // With neither refinement valid the minimax fit stays; otherwise the lower score wins, p
        // on a tie.
        if (const Candidate* better = betterOf(p, q))
            fit = *better;
    }
    result = fit;
    return kFitOk;
}

int method2(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status)
{
    static constexpr std::array<Fitter, 3> fitters = {FitMinimax, FitLeastSquares, FitL1};
    const std::array<const EntrySet*, 3> fitSets = {&sets.all, &sets.full, &sets.middle};

    std::vector<Candidate> fits;
    int lastCode = kFitOk;
    for (Fitter fit : fitters) {
        for (const EntrySet* set : fitSets) {
            Candidate c(m);
            lastCode = fit == FitMinimax && set == &sets.all ? allMinimax.fit(c.coef.data())
                                                             : fit(*set, m, c.coef.data());
            if (lastCode != kFitOk) {
                status = lastCode;
                continue;
            }
            evaluate(c, sets);
            fits.push_back(std::move(c));
        }
    }
    if (fits.empty())
        return lastCode;

    // Each fit outside the tolerance is repaired toward the fits that stay within where it does
    // not; its best repair, or the fit itself when it needs none, is its finalist.
    std::vector<Candidate> finalists;
    for (const Candidate& k : fits) {
        const int group = k.group(tol);
        if (group == 0) {
            finalists.push_back(k);
            continue;
        }
        // A default candidate is invalid, so the first successful move fills it and later ones
        // replace it only with a smaller error sum; a fit with no successful move gives no
        // finalist.
        Candidate best;
        for (const Candidate& j : fits) {
            const int kind = moveKind(group, j.group(tol));
            if (kind == 0)
                continue;
            // Each move starts from an unmoved copy of k, so moves toward different targets do not
            // add up.
            Candidate moved = k;
            if (!MoveToward(kind, moved, j, sets, tol))
                continue;
            evaluate(moved, sets);
            if (!best.valid || moved.sumError() < best.sumError())
                best = std::move(moved);
        }
        if (best.valid)
            finalists.push_back(std::move(best));
    }

    // Near duplicates are thinned pairwise; once i is dropped its inner loop stops. E.g. sums 3
    // and 5 drop the 5.
    std::vector<bool> dropped(finalists.size(), false);
    for (std::size_t i = 0; i < finalists.size(); ++i) {
        for (std::size_t j = i + 1; j < finalists.size() && !dropped[i]; ++j) {
            if (dropped[j] || !nearDuplicates(finalists[i], finalists[j]))
                continue;
            // The one with the larger sum goes; on equal sums the earlier one.
            if (finalists[j].sumError() > finalists[i].sumError())
                dropped[j] = true;
            else
                dropped[i] = true;
        }
    }
    std::vector<const Candidate*> remaining;
    for (std::size_t i = 0; i < finalists.size(); ++i) {
        if (!dropped[i])
            remaining.push_back(&finalists[i]);
    }
    if (!remaining.empty()) {
        result = *smallestSum(remaining);
        return kFitOk;
    }

    // No finalist means no group-0 fit: fits with the full set out come first, then those with
    // only the middle out, each by smallest error sum.
    for (int group : {2, 1}) {
        std::vector<const Candidate*> inGroup;
        for (const Candidate& c : fits) {
            if (c.group(tol) == group)
                inGroup.push_back(&c);
        }
        if (!inGroup.empty()) {
            result = *smallestSum(inGroup);
            return kFitOk;
        }
    }
    // Reached only when every fit is in group 3; the smallest largest error is taken and the
    // method returns 1.
    const Candidate* best = nullptr;
    for (const Candidate& c : fits) {
        if (!best || c.maxError() < best->maxError())
            best = &c;
    }
    result = *best;
    return 1;
}

// Without work memory a method fails with -2, which it leaves in the status like any failure.
template <typename Method>
int guardedMethod(Method method, const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax,
                  Candidate& result, int& status)
{
    const int code = guardMemory([&] { return method(sets, m, tol, allMinimax, result, status); });
    if (code == kFitNoMemory)
        status = code;
    return code;
}

} // namespace

// Later calls return the first call's code and coefficients, even a failing code.
int AllSetMinimax::fit(double* coef)
{
    if (!fitted_) {
        code_ = FitMinimax(sets_.all, static_cast<int>(coef_.size()), coef_.data());
        // Running out of memory is no answer to keep: the next method tries again.
        fitted_ = code_ != kFitNoMemory;
    }
    std::copy(coef_.begin(), coef_.end(), coef);
    return code_;
}

int Method1(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status)
{
    return guardedMethod(method1, sets, m, tol, allMinimax, result, status);
}

int Method2(const PointSets& sets, int m, double tol, AllSetMinimax& allMinimax, Candidate& result, int& status)
{
    return guardedMethod(method2, sets, m, tol, allMinimax, result, status);
}

} // namespace clbr
