#pragma once
// The whole of calibrate: input checks, both methods, the report and the choice of result.
#include "calibrate/calibrate_api.h"

#include <cstdint>

namespace clbr {

std::int32_t calibrateCurve(std::int32_t n, const TClbrPoint* points, std::int32_t m, double* coef, double tol,
                            std::int32_t* status);

} // namespace clbr
