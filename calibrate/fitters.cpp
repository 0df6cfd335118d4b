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
        std::vector<double> rhs(static_cast<std::size_t>(k));
        std::vector<double> solution(static_cast<std::size_t>(k));
        std::vector<double> best(static_cast<std::size_t>(m));
        const std::span<const double> trial(solution.data(), static_cast<std::size_t>(m));
        bool haveBest = false;
        SetError bestError;
        const std::uint64_t patterns = std::uint64_t{1} << m;
        do {
            // Position 0 always takes +1; bit (p-1) of the pattern set means -1 at position p.
            for (std::uint64_t pattern = 1; pattern < patterns; ++pattern) {
                for (int row = 0; row < k; ++row) {
                    const Entry& e = set[subset[row]];
                    double p = 1.0;
                    for (int j = 0; j < m; ++j) {
                        matrix[row * k + j] = p;
                        p *= e.x;
                    }
                    const bool negative = row > 0 && ((pattern >> (row - 1)) & 1u);
                    matrix[row * k + m] = negative ? -1.0 : 1.0;
                    rhs[row] = e.y;
                }
                const int solved = SolveGauss(k, matrix.data(), rhs.data(), solution.data());
                if (solved != kFitOk)
                    return solved;
                const SetError error = setError(trial, set);
                const double margin = 0.0001 * bestError.max;
                const bool better = !haveBest
                    || (error.max < bestError.max && bestError.max - error.max > margin)
                    || (std::fabs(error.max - bestError.max) < margin && error.sum < bestError.sum);
                if (better) {
                    haveBest = true;
                    bestError = error;
                    std::copy(trial.begin(), trial.end(), best.begin());
                }
            }
        } while (nextSubset(subset, n));
        std::copy(best.begin(), best.end(), coef);
        return finiteResult(coef, m);
    });
}

} // namespace clbr
