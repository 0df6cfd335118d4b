/*
 * Finds, loads and calls the calibrate export of the calibration library for one fit, turning a
 * missing library or a missing export into the negative codes declared beside these functions.
 */
#include "app/service/calibrate_call.h"

#include "platform/dynamic_library.h"

namespace service {

namespace {
constexpr const char* kCalibrateLibrary = "calibrate.dll";
}

std::int32_t CallCalibrateIn(const std::string& directory, std::int32_t n, const TClbrPoint* points,
                             std::int32_t m, double* coef, double tol, std::int32_t* status)
{
    // An empty path means the library is not in the folder; this and a failed load return the same
    // code, so callers cannot tell the two apart.
    const std::string path = platform::findLibrary(directory, kCalibrateLibrary);
    if (path.empty())
        return kCalibrateMissing;
    platform::DynamicLibrary library;
    if (!library.load(path))
        return kCalibrateMissing;
    const auto calibrate = library.function<CalibrateFunction>(clbr::kCalibrateExport);
    if (!calibrate)
        return kCalibrateNoExport;
    // The library object is local, so it lives only for this one call; the result and status are
    // the export's own.
    return calibrate(n, points, m, coef, tol, status);
}

std::int32_t CallCalibrate(std::int32_t n, const TClbrPoint* points, std::int32_t m, double* coef, double tol,
                           std::int32_t* status)
{
    return CallCalibrateIn(platform::programDirectory(), n, points, m, coef, tol, status);
}

} // namespace service
