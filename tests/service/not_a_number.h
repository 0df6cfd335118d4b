#pragma once
// A reading or reference that has no value yet.
#include <limits>

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
