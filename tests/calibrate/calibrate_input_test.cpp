// Input checks of calibrate: every refused call leaves the coefficients alone.
#include "calibrate/calibrate_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace clbr;

namespace {

// NaN and infinity are the non-finite values the table uses for the tolerance, readings and
// references.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per call: n is passed on its own, so it can disagree with the size of points. nullPoints
// and nullCoef replace the matching pointer with null. result and status are the expected return
// value and status word.
struct InputCase {
    const char* name;
    std::vector<TClbrPoint> points;
    int n;
    int m;
    double tol;
    bool nullPoints;
    bool nullCoef;
    std::int32_t result;
    std::int32_t status;
};

// The references are 4 apart, well beyond tol 0.5, and the reading ranges 10–11, 50–51 and 90–91
// are far apart. With m = 2 the references over the reading midpoints 10.5, 50.5 and 90.5 give a
// slope of 4 / 40 = 0.1.
const std::vector<TClbrPoint> kGood = {{10.0, 11.0, 0.0}, {50.0, 51.0, 4.0}, {90.0, 91.0, 8.0}};

// Copies kGood and replaces one point, so each row differs from the accepted call in that point
// only.
std::vector<TClbrPoint> withPoint(int index, TClbrPoint point)
{
    std::vector<TClbrPoint> points = kGood;
    points[static_cast<std::size_t>(index)] = point;
    return points;
}

} // namespace

TEST(CalibrateInput, TableOfRefusedAndAcceptedCalls)
{
    // Status 1 marks bad arguments, including n not above m. Status 2 marks references closer than
    // tol: 4.4 − 4.0 = 0.4 is refused, while 4.5 − 4.0 = 0.5 passes, so only distances strictly
    // below tol count. Status 3 marks a Min or Max within tol of a later point's Min or Max, for
    // example 10 and 10.3. The last row breaks both rules, and it gets 2.
    const std::vector<InputCase> cases = {
        {"accepted", kGood, 3, 2, 0.5, false, false, 0, 0},
        {"no coefficients", kGood, 3, 0, 0.5, false, false, -1, 1},
        {"points not more than coefficients", kGood, 2, 2, 0.5, false, false, -1, 1},
        {"negative point count", kGood, -3, 2, 0.5, false, false, -1, 1},
        {"null points", kGood, 3, 2, 0.5, true, false, -1, 1},
        {"null coefficients", kGood, 3, 2, 0.5, false, true, -1, 1},
        {"zero tolerance", kGood, 3, 2, 0.0, false, false, -1, 1},
        {"negative tolerance", kGood, 3, 2, -0.5, false, false, -1, 1},
        {"NaN tolerance", kGood, 3, 2, kNaN, false, false, -1, 1},
        {"infinite tolerance", kGood, 3, 2, kInf, false, false, -1, 1},
        {"NaN reading", withPoint(1, {kNaN, 51.0, 4.0}), 3, 2, 0.5, false, false, -1, 1},
        {"infinite reading", withPoint(2, {90.0, kInf, 8.0}), 3, 2, 0.5, false, false, -1, 1},
        {"NaN reference", withPoint(0, {10.0, 11.0, kNaN}), 3, 2, 0.5, false, false, -1, 1},
        {"references closer than tol", withPoint(2, {90.0, 91.0, 4.4}), 3, 2, 0.5, false, false, -1, 2},
        {"references exactly tol apart", withPoint(2, {90.0, 91.0, 4.5}), 3, 2, 0.5, false, false, 0, 0},
        {"min near later min", withPoint(1, {10.3, 51.0, 4.0}), 3, 2, 0.5, false, false, -1, 3},
        {"min near later max", withPoint(1, {5.0, 10.2, 4.0}), 3, 2, 0.5, false, false, -1, 3},
        {"max near later min", withPoint(1, {11.2, 51.0, 4.0}), 3, 2, 0.5, false, false, -1, 3},
        {"max near later max", withPoint(1, {40.0, 90.8, 4.0}), 3, 2, 0.5, false, false, -1, 3},
        {"references checked before readings", {{10, 11, 0}, {10.1, 51, 0.1}, {90, 91, 8}}, 3, 2, 0.5, false, false,
         -1, 2},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The coefficients are seeded with 123 and 456 and the status with 77, so a refused call
        // that writes the coefficients shows up. Every row also expects the status to be
        // overwritten.
        double coef[2] = {123.0, 456.0};
        std::int32_t status = 77;
        const std::int32_t result = calibrateCurve(c.n, c.nullPoints ? nullptr : c.points.data(), c.m,
                                                   c.nullCoef ? nullptr : coef, c.tol, &status);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(status, c.status);
        if (result != 0) {
            EXPECT_EQ(coef[0], 123.0);
            EXPECT_EQ(coef[1], 456.0);
        }
    }
}

// With a null status pointer, the refused call (n = 2, m = 2) and the accepted call both still
// return their result. The accepted call fills in the slope 0.1 that comes from kGood.
TEST(CalibrateInput, NullStatusIsNeverWritten)
{
    double coef[2] = {0.0, 0.0};
    EXPECT_EQ(calibrateCurve(2, kGood.data(), 2, coef, 0.5, nullptr), -1);
    EXPECT_EQ(calibrateCurve(3, kGood.data(), 2, coef, 0.5, nullptr), 0);
    EXPECT_NEAR(coef[1], 0.1, 1e-3);
}
