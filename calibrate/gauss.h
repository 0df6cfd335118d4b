#pragma once

namespace clbr {

// Solves the k × k system a·x = b (a row-major) by Gaussian elimination with partial pivoting.
// a and b are overwritten. 0, -1 (k = 0 or an array missing), -3 (singular).
int SolveGauss(int k, double* a, double* b, double* x);

} // namespace clbr
