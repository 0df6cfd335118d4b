#pragma once
// A KAM-3 style calibration: reference points (sixteen unless asked otherwise) across the ADC
// range, each scanned as a narrow band of noisy readings, references in ADC codes.
#include "calibrate/calibrate_api.h"

#include <vector>

inline std::vector<TClbrPoint> kam3Points(int count = 16)
{
    // Fixed offsets in codes so the data is the same on every run.
    static const double drift[16] = {3.1, -4.2, 1.7, 5.9, -2.4, 0.8, -6.3, 4.4,
                                     -1.1, 2.6, -5.0, 6.2, -3.7, 1.3, -0.6, 3.8};
    std::vector<TClbrPoint> points;
    for (int i = 0; i < count; ++i) {
        const double ref = 2000.0 + 4000.0 * i;
        // Past sixteen points the offsets repeat mirrored.
        const double reading = 37.0 + ref * 0.998 + (i < 16 ? drift[i] : -drift[i % 16]);
        points.push_back({reading - 2.5, reading + 2.5, ref});
    }
    return points;
}

// Half of a 0.1 % permitted error over the range, in codes.
inline constexpr double kKam3Tolerance = 30.0;
