#include "calibrate/gauss.h"

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace clbr {

int GaussFirstColumns::eliminate(int k, double* a)
{
    k_ = k;
    a_ = a;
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

void GaussFirstColumns::reduce(double* b) const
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

int GaussFirstColumns::solve(double* last, const double* b, double* x) const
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

int SolveGauss(int k, double* a, double* b, double* x)
{
    if (k <= 0 || !a || !b || !x)
        return kFitInvalid;
    return guardMemory([&] {
        GaussFirstColumns gauss;
        const int code = gauss.eliminate(k, a);
        if (code != kFitOk)
            return code;
        std::vector<double> last(static_cast<std::size_t>(k));
        for (int r = 0; r < k; ++r)
            last[r] = a[r * k + k - 1];
        gauss.reduce(b);
        return gauss.solve(last.data(), b, x);
    });
}

} // namespace clbr
