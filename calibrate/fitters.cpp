#include "calibrate/fitters.h"

#include "calibrate/candidate.h"
#include "calibrate/fit_codes.h"
#include "calibrate/gauss.h"

#include <cmath>
#include <cstdint>
#include <numeric>

namespace clbr {

namespace {

// Huge readings can overflow the powers; such a fit is no answer.
int finiteResult(const double* coef, int m)
{
    for (int j = 0; j < m; ++j) {
        if (!std::isfinite(coef[j]))
            return kFitNoSolution;
    }
    return kFitOk;
}

constexpr int kPatternBatch = 8;

// Next subset of indices in lexicographic order; false after the last one.
bool nextSubset(std::vector<int>& idx, int n)
{
    const int k = static_cast<int>(idx.size());
    int i = k - 1;
    while (i >= 0 && idx[i] == n - k + i)
        --i;
    if (i < 0)
        return false;
    ++idx[i];
    for (int j = i + 1; j < k; ++j)
        idx[j] = idx[j - 1] + 1;
    return true;
}

// The best trial of the exhaustive minimax: kept when there is none yet, when its largest error is
// lower by more than 0.0001 of the best's, or within that margin with a lower error sum.
class MinimaxBest {
public:
    MinimaxBest(const EntrySet& set, int m) : set_(set), coef_(static_cast<std::size_t>(m), 0.0) {}

    void offer(std::span<const double> trial)
    {
        SetError error;
        if (have_) {
            if (!evaluateUnlessRuledOut(trial, error))
                return;
        } else {
            error = setError(trial, set_);
        }
        const double margin = 0.0001 * best_.max;
        const bool better = !have_ || (error.max < best_.max && best_.max - error.max > margin)
            || (std::fabs(error.max - best_.max) < margin && error.sum < best_.sum);
        if (better) {
            have_ = true;
            best_ = error;
            std::copy(trial.begin(), trial.end(), coef_.begin());
        }
    }

    const std::vector<double>& coef() const { return coef_; }

private:
    // One entry whose error is above the best's largest by the margin or more rules the trial
    // out: its largest error can then neither be lower than the best's nor within the margin of
    // it. Most trials fall at the entry that ruled out the previous one, so that one is tried
    // first; a trial that passes is evaluated in entry order, as setError does.
    bool evaluateUnlessRuledOut(std::span<const double> trial, SetError& error)
    {
        const double margin = 0.0001 * best_.max;
        auto ruledOut = [&](const Entry& e, double& err) {
            err = std::fabs(e.y - polynomial(trial, e.x));
            return err - best_.max >= margin;
        };
        double err = 0.0;
        if (ruledOut(set_[lastRuledOut_], err))
            return false;
        for (std::size_t i = 0; i < set_.size(); ++i) {
            if (ruledOut(set_[i], err)) {
                lastRuledOut_ = i;
                return false;
            }
            error.max = std::max(error.max, err);
            error.sum += err;
        }
        return true;
    }

    const EntrySet& set_;
    std::vector<double> coef_;
    bool have_ = false;
    SetError best_;
    std::size_t lastRuledOut_ = 0;
};

} // namespace

int FitLeastSquares(const EntrySet& set, int m, double* coef)
{
    const int n = static_cast<int>(set.size());
    if (m < 1 || n < m || !coef)
        return kFitInvalid;
    return guardMemory([&] {
        std::vector<double> powerSums(static_cast<std::size_t>(2 * m - 1), 0.0);
        std::vector<double> rhs(static_cast<std::size_t>(m), 0.0);
        for (const Entry& e : set) {
            double p = 1.0;
            for (int i = 0; i < 2 * m - 1; ++i) {
                powerSums[i] += p;
                if (i < m)
                    rhs[i] += e.y * p;
                p *= e.x;
            }
        }
        std::vector<double> matrix(static_cast<std::size_t>(m * m));
        for (int i = 0; i < m; ++i) {
            for (int k = 0; k < m; ++k)
                matrix[i * m + k] = powerSums[i + k];
        }
        std::vector<double> solution(static_cast<std::size_t>(m));
        if (SolveGauss(m, matrix.data(), rhs.data(), solution.data()) != kFitOk)
            return kFitNoSolution;
        std::copy(solution.begin(), solution.end(), coef);
        return finiteResult(coef, m);
    });
}

int FitMinimax(const EntrySet& set, int m, double* coef)
{
    const int n = static_cast<int>(set.size());
    // The sign patterns are counted in 64 bits.
    if (m < 1 || m >= n || m >= 63 || !coef)
        return kFitInvalid;
    return guardMemory([&] {
        const int k = m + 1;
        std::vector<int> subset(static_cast<std::size_t>(k));
        std::iota(subset.begin(), subset.end(), 0);
        std::vector<double> matrix(static_cast<std::size_t>(k * k));
        // The patterns are solved a batch at a time and only then offered in their order: the
        // solves of a batch do not wait for each other, so their divisions overlap.
        std::vector<double> signs(static_cast<std::size_t>(kPatternBatch * k));
        std::vector<double> rhs(static_cast<std::size_t>(k));
        std::vector<double> solutions(static_cast<std::size_t>(kPatternBatch * k));
        MinimaxBest best(set, m);
        GaussFirstColumns gauss;
        const std::uint64_t patterns = std::uint64_t{1} << m;
        do {
            // Each row holds the powers of its entry's reading up to m − 1; the last column, the
            // sign, is the pattern's. (Element by element: a copy loop here would become a block
            // copy whose start-up costs more than these few values.)
            for (int row = 0; row < k; ++row) {
                const Entry& e = set[subset[row]];
                double p = 1.0;
                for (int j = 0; j < m; ++j) {
                    matrix[row * k + j] = p;
                    p *= e.x;
                }
                rhs[row] = e.y;
            }
            // The sign column never decides a pivot: the subset's elimination, and its right side,
            // serve every pattern.
            const int eliminated = gauss.eliminate(k, matrix.data());
            if (eliminated != kFitOk)
                return eliminated;
            gauss.reduce(rhs.data());
            // Position 0 always takes +1; bit (p-1) of the pattern set means -1 at position p.
            for (std::uint64_t first = 1; first < patterns; first += kPatternBatch) {
                const int batch = static_cast<int>(std::min<std::uint64_t>(kPatternBatch, patterns - first));
                for (int b = 0; b < batch; ++b) {
                    double* slot = &signs[b * k];
                    slot[0] = 1.0;
                    for (int row = 1; row < k; ++row)
                        slot[row] = (((first + b) >> (row - 1)) & 1u) ? -1.0 : 1.0;
                    // A failing solve ends the fit, whatever the patterns before it offered.
                    const int solved = gauss.solve(slot, rhs.data(), &solutions[b * k]);
                    if (solved != kFitOk)
                        return solved;
                }
                for (int b = 0; b < batch; ++b)
                    best.offer(std::span<const double>(&solutions[b * k], static_cast<std::size_t>(m)));
            }
        } while (nextSubset(subset, n));
        std::copy(best.coef().begin(), best.coef().end(), coef);
        return finiteResult(coef, m);
    });
}

} // namespace clbr
