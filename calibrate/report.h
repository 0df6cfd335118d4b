#pragma once
// The diagnostic report calibrate writes to the standard output for each method's result.
#include "calibrate/candidate.h"

#include <cstdio>

namespace clbr {

void printReport(std::FILE* out, const char* name, const Candidate& candidate, const PointSets& sets, double tol);

} // namespace clbr
