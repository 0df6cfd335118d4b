#pragma once
// The (x, y) entry sets the fitters work on, built from the calibration points.
#include "calibrate/calibrate_api.h"

#include <span>
#include <vector>

namespace clbr {

struct Entry {
    double x;
    double y;
};
using EntrySet = std::vector<Entry>;

struct PointSets {
    EntrySet full;   // both ends of every scanned range
    EntrySet middle; // the middle of every range
    EntrySet all;    // both ends and the middle
};

bool isFlat(const TClbrPoint& point);
double midReading(const TClbrPoint& point);
PointSets buildPointSets(std::span<const TClbrPoint> points);

// c0 + c1·x + … by Horner's rule. Inline: the minimax evaluates it for every entry of every trial.
inline double polynomial(std::span<const double> coef, double x)
{
    double value = 0.0;
    for (auto c = coef.rbegin(); c != coef.rend(); ++c)
        value = value * x + *c;
    return value;
}

} // namespace clbr
