#pragma once
// Linear programs in equality form: minimise cost·x subject to a·x = b, x ≥ 0, with b ≥ 0.
// a is rows × cols, row-major. x receives cols values.

namespace clbr {

// Revised simplex from the basis formed by the last rows columns, which must be the identity.
// 0 optimal, -1 (rows not fewer than cols, an array missing), -3 (unbounded or stalled).
int SimplexPhase2(int rows, int cols, const double* a, const double* b, const double* cost, double* x);

// Finds a feasible basis through artificial columns first; -3 also when the program is infeasible.
int SimplexTwoPhase(int rows, int cols, const double* a, const double* b, const double* cost, double* x);

} // namespace clbr
