#pragma once
// Fitters of an m-coefficient polynomial to a set of entries. Each returns 0 with the
// coefficients in coef, -1 for invalid arguments, -2 without memory, -3 without a solution.
#include "calibrate/point_sets.h"

namespace clbr {

using Fitter = int (*)(const EntrySet& set, int m, double* coef);

// Least squares through the normal equations (N ≥ m ≥ 1).
int FitLeastSquares(const EntrySet& set, int m, double* coef);

// Discrete minimax: the best of the equioscillating solutions over every (m+1)-entry subset
// and sign pattern (0 < m < N).
int FitMinimax(const EntrySet& set, int m, double* coef);

// Least sum of absolute errors by linear programming (0 < m < N).
int FitL1(const EntrySet& set, int m, double* coef);

// Least sum of absolute errors with every error at most level (0 < m < N, level > 0);
// -3 when no polynomial fits that band.
int FitL1Band(const EntrySet& set, int m, double level, double* coef);

} // namespace clbr
