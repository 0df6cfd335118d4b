#include "calibrate/point_sets.h"

#include <cmath>

namespace clbr {

bool isFlat(const TClbrPoint& point)
{
    // Min == Max also covers a range of exactly zero, which the relative test alone misses
    // and which would put the same entry twice into a set.
    return point.Min == point.Max || std::fabs(point.Max) * 1e-10 > std::fabs(point.Max - point.Min);
}

double midReading(const TClbrPoint& point)
{
    return (point.Min + point.Max) * 0.5;
}

PointSets buildPointSets(std::span<const TClbrPoint> points)
{
    PointSets sets;
    sets.full.reserve(points.size() * 2);
    sets.middle.reserve(points.size());
    sets.all.reserve(points.size() * 3);
    for (const TClbrPoint& p : points) {
        const double mid = midReading(p);
        sets.middle.push_back({mid, p.Ref});
        if (isFlat(p)) {
            sets.full.push_back({mid, p.Ref});
            sets.all.push_back({mid, p.Ref});
        } else {
            sets.full.push_back({p.Min, p.Ref});
            sets.full.push_back({p.Max, p.Ref});
            sets.all.push_back({p.Min, p.Ref});
            sets.all.push_back({p.Max, p.Ref});
            sets.all.push_back({mid, p.Ref});
        }
    }
    return sets;
}

} // namespace clbr
