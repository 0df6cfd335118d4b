#pragma once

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

} // namespace clbr
