#pragma once
// The C interface of the calibration library Calibrate.so, shared by the library and its callers.
#include <cstddef>
#include <cstdint>

extern "C" {

// One calibration point: the range of raw readings scanned against a known reference value.
struct TClbrPoint {
    double Min; // smallest reading scanned for the point
    double Max; // largest reading scanned for the point
    double Ref; // the reference value
};

// int32_t calibrate(n, points, m, coef, tol, status)
using CalibrateFunction = std::int32_t (*)(std::int32_t n, const TClbrPoint* points, std::int32_t m,
                                           double* coef, double tol, std::int32_t* status);
}

static_assert(sizeof(TClbrPoint) == 24, "TClbrPoint crosses the library boundary as 24 bytes");
static_assert(offsetof(TClbrPoint, Min) == 0);
static_assert(offsetof(TClbrPoint, Max) == 8);
static_assert(offsetof(TClbrPoint, Ref) == 16);

namespace clbr {

inline constexpr const char* kCalibrateExport = "calibrate";

// Results of calibrate.
inline constexpr std::int32_t kResultRan = 0;
inline constexpr std::int32_t kResultInvalidInput = -1;
inline constexpr std::int32_t kResultNoMemory = -2;

// Status words for kResultInvalidInput.
inline constexpr std::int32_t kStatusBadArguments = 1;
inline constexpr std::int32_t kStatusReferencesTooClose = 2;
inline constexpr std::int32_t kStatusReadingsTooClose = 3;

} // namespace clbr
