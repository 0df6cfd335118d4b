#include "calibrate/gauss.h"

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <cmath>

namespace clbr {

int SolveGauss(int k, double* a, double* b, double* x)
{
    if (k <= 0 || !a || !b || !x)
        return kFitInvalid;
    auto at = [a, k](int row, int col) -> double& { return a[row * k + col]; };

    for (int i = 0; i < k; ++i) {
        int pivotRow = i;
        for (int r = i + 1; r < k; ++r) {
            if (std::fabs(at(r, i)) > std::fabs(at(pivotRow, i)))
                pivotRow = r;
        }
        if (pivotRow != i) {
            std::swap_ranges(&at(i, 0), &at(i, 0) + k, &at(pivotRow, 0));
            std::swap(b[i], b[pivotRow]);
        }
        const double pivot = at(i, i);
        if (pivot == 0.0)
            return kFitNoSolution;
        for (int r = i + 1; r < k; ++r) {
            const double factor = at(r, i) / pivot;
            if (factor == 0.0)
                continue;
            for (int c = i; c < k; ++c)
                at(r, c) -= factor * at(i, c);
            b[r] -= factor * b[i];
        }
    }
    for (int i = k - 1; i >= 0; --i) {
        if (at(i, i) == 0.0)
            return kFitNoSolution;
        double sum = b[i];
        for (int c = i + 1; c < k; ++c)
            sum -= at(i, c) * x[c];
        x[i] = sum / at(i, i);
    }
    return kFitOk;
}

} // namespace clbr
