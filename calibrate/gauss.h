#pragma once

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace clbr {

// Solves the k × k system a·x = b (a row-major) by Gaussian elimination with partial pivoting.
// a and b are overwritten. 0, -1 (k = 0 or an array missing), -3 (singular).
int SolveGauss(int k, double* a, double* b, double* x);

// The same elimination in two parts, for systems that differ only in their last column and right
// side: the pivots are chosen on the first k − 1 columns alone (the last one never decides a row
// exchange), so those columns are eliminated once and each last column finished on its own,
// with the same operations in the same order as SolveGauss.
class GaussFirstColumns {
public:
    // Eliminates the first k − 1 columns of a (row-major, k wide, its last column ignored) in
    // place, keeping the row exchanges and the factors. 0 or -3 (a zero pivot).
    int eliminate(int k, double* a);

    // Reduces a right side as the elimination reduced the rows.
    void reduce(double* b) const;

    // Solves with the eliminated columns, a last column (overwritten) and a right side already
    // reduced. 0 or -3 (a zero pivot in the last column).
    int solve(double* last, const double* b, double* x) const;

private:
    int k_ = 0;
    double* a_ = nullptr;
    std::vector<int> exchanged_; // the row each column's pivot came from
};

// Inline: the minimax calls these for every subset and sign pattern.
inline int GaussFirstColumns::eliminate(int k, double* a)
{
    k_ = k;
    a_ = a;
    if (exchanged_.size() != static_cast<std::size_t>(k))
        exchanged_.resize(static_cast<std::size_t>(k));
    auto at = [a, k](int row, int col) -> double& { return a[row * k + col]; };
    for (int i = 0; i + 1 < k; ++i) {
        int pivotRow = i;
        for (int r = i + 1; r < k; ++r) {
            if (std::fabs(at(r, i)) > std::fabs(at(pivotRow, i)))
                pivotRow = r;
        }
        exchanged_[i] = pivotRow;
        // The columns left of i hold the factors of earlier columns, which stay with their rows.
        if (pivotRow != i)
            std::swap_ranges(&at(i, i), &at(i, k - 1), &at(pivotRow, i));
        const double pivot = at(i, i);
        if (pivot == 0.0)
            return kFitNoSolution;
        for (int r = i + 1; r < k; ++r) {
            const double factor = at(r, i) / pivot;
            // The entry below the pivot is not read again; it keeps the factor for solve.
            at(r, i) = factor;
            if (factor == 0.0)
                continue;
            for (int c = i + 1; c + 1 < k; ++c)
                at(r, c) -= factor * at(i, c);
        }
    }
    return kFitOk;
}

inline void GaussFirstColumns::reduce(double* b) const
{
    const int k = k_;
    for (int i = 0; i + 1 < k; ++i) {
        if (exchanged_[i] != i)
            std::swap(b[i], b[exchanged_[i]]);
        for (int r = i + 1; r < k; ++r) {
            const double factor = a_[r * k + i];
            if (factor != 0.0)
                b[r] -= factor * b[i];
        }
    }
}

inline int GaussFirstColumns::solve(double* last, const double* b, double* x) const
{
    reduce(last);
    const int k = k_;
    const int end = k - 1;
    if (last[end] == 0.0)
        return kFitNoSolution;
    x[end] = b[end] / last[end];
    for (int i = end - 1; i >= 0; --i) {
        const double* row = &a_[i * k];
        double sum = b[i];
        for (int c = i + 1; c < end; ++c)
            sum -= row[c] * x[c];
        sum -= last[i] * x[end];
        x[i] = sum / row[i];
    }
    return kFitOk;
}

} // namespace clbr
