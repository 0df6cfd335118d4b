// The library's one export.
#include "calibrate/calibrate_api.h"
#include "calibrate/calibrate_curve.h"

// Exported with C linkage and default visibility so the library's entry point keeps an unmangled
// name; the arguments pass unchanged to calibrateCurve, whose code it returns.
extern "C" __attribute__((visibility("default"))) std::int32_t calibrate(std::int32_t n, const TClbrPoint* points,
                                                                          std::int32_t m, double* coef, double tol,
                                                                          std::int32_t* status)
{
    return clbr::calibrateCurve(n, points, m, coef, tol, status);
}
