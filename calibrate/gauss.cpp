/*
 * Solves one square system with GaussFirstColumns' steps in order: eliminate the first k − 1
 * columns, reduce the right side, then finish the last column, copied into its own array because
 * solve reduces and overwrites it.
 */
#include "calibrate/gauss.h"

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace clbr {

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
