#pragma once
// The one way the calibration dialogs reach the calibration library: it is looked up in the
// program's folder for each fit, loaded by its full path, called once and unloaded again, so a
// library replaced while the program runs is picked up by the next fit.
#include <cstdint>
#include <string>

#include "calibrate/calibrate_api.h"

namespace service {

// The library is not in the folder or cannot be loaded.
inline constexpr std::int32_t kCalibrateMissing = -100;
// The library was loaded but does not export calibrate; the call is not made, and the callers
// count it as a failed fit.
inline constexpr std::int32_t kCalibrateNoExport = -101;

// calibrate of the library in the program's folder.
std::int32_t CallCalibrate(std::int32_t n, const TClbrPoint* points, std::int32_t m, double* coef, double tol,
                           std::int32_t* status);

// The same with the library looked up in directory.
std::int32_t CallCalibrateIn(const std::string& directory, std::int32_t n, const TClbrPoint* points,
                             std::int32_t m, double* coef, double tol, std::int32_t* status);

} // namespace service
