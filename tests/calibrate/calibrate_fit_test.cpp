// The solvers, fitters and repairs, and what calibrate makes of whole calibrations.
#include "calibrate/calibrate_curve.h"
#include "calibrate/candidate.h"
#include "calibrate/fit_codes.h"
#include "calibrate/fitters.h"
#include "calibrate/gauss.h"
#include "calibrate/refine.h"
#include "calibrate/report.h"
#include "calibrate/simplex.h"
#include "kam3_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

using namespace clbr;

namespace {

PointSets sameSets(const EntrySet& entries)
{
    return {entries, entries, entries};
}

std::string reportText(const char* name, const Candidate& candidate, const PointSets& sets, double tol)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    printReport(out, name, candidate, sets, tol);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

TEST(CalibrateGauss, PivotsSolvesAndRefusesSingularSystems)
{
    double a[] = {0.0, 1.0, 2.0, 1.0};
    double b[] = {1.0, 4.0};
    double x[2] = {};
    ASSERT_EQ(SolveGauss(2, a, b, x), kFitOk);
    EXPECT_DOUBLE_EQ(x[0], 1.5);
    EXPECT_DOUBLE_EQ(x[1], 1.0);

    double singular[] = {1.0, 2.0, 2.0, 4.0};
    double rhs[] = {1.0, 2.0};
    EXPECT_EQ(SolveGauss(2, singular, rhs, x), kFitNoSolution);
    EXPECT_EQ(SolveGauss(0, a, b, x), kFitInvalid);
    EXPECT_EQ(SolveGauss(2, a, nullptr, x), kFitInvalid);
}

// Beale's program cycles through zero steps under the largest-reduced-cost rule; the run of
// degenerate pivots is cut off instead of looping for ever.
TEST(CalibrateSimplex, CyclingProgramEndsAsNoSolution)
{
    // Columns x4 x5 x6 x7, then the slack basis x1 x2 x3.
    const double a[] = {0.25, -8.0, -1.0, 9.0, 1.0, 0.0, 0.0,
                        0.5, -12.0, -0.5, 3.0, 0.0, 1.0, 0.0,
                        0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    const double b[] = {0.0, 0.0, 1.0};
    const double cost[] = {-0.75, 20.0, -0.5, 6.0, 0.0, 0.0, 0.0};
    double x[7] = {};
    EXPECT_EQ(SimplexPhase2(3, 7, a, b, cost, x), kFitNoSolution);
    EXPECT_EQ(SimplexPhase2(3, 3, a, b, cost, x), kFitInvalid);
    EXPECT_EQ(SimplexTwoPhase(3, 7, a, nullptr, cost, x), kFitInvalid);
}

TEST(CalibrateSimplex, TwoPhaseFindsTheOptimumOrReportsInfeasible)
{
    // minimise -x - y with x + y + s = 4, x - y = 1: the optimum lies on x + y = 4.
    const double a[] = {1.0, 1.0, 1.0,
                        1.0, -1.0, 0.0};
    const double b[] = {4.0, 1.0};
    const double cost[] = {-1.0, -1.0, 0.0};
    double x[3] = {};
    ASSERT_EQ(SimplexTwoPhase(2, 3, a, b, cost, x), kFitOk);
    EXPECT_NEAR(x[0], 2.5, 1e-12);
    EXPECT_NEAR(x[1], 1.5, 1e-12);
    EXPECT_NEAR(x[2], 0.0, 1e-12);

    // x + y + s = 1 and x + y = 3 exclude each other.
    const double none[] = {1.0, 1.0, 1.0,
                           1.0, 1.0, 0.0};
    const double rhs[] = {1.0, 3.0};
    EXPECT_EQ(SimplexTwoPhase(2, 3, none, rhs, cost, x), kFitNoSolution);
}

TEST(CalibratePointSets, FlatPointsGiveOneEntryAndRangesTwoOrThree)
{
    const TClbrPoint points[] = {
        {5.0, 5.0, 1.0},                // flat
        {0.0, 0.0, 2.0},                // flat at zero
        {10.0, 12.0, 3.0},              // a range
        {1e12, 1e12 + 1e-3, 4.0},       // flat relative to its size
    };
    const PointSets sets = buildPointSets(points);
    ASSERT_EQ(sets.full.size(), 5u);
    ASSERT_EQ(sets.middle.size(), 4u);
    ASSERT_EQ(sets.all.size(), 6u);
    EXPECT_EQ(sets.full[2].x, 10.0);
    EXPECT_EQ(sets.full[3].x, 12.0);
    EXPECT_EQ(sets.middle[2].x, 11.0);
    EXPECT_EQ(sets.all[2].x, 10.0);
    EXPECT_EQ(sets.all[3].x, 12.0);
    EXPECT_EQ(sets.all[4].x, 11.0);
    EXPECT_EQ(sets.all[4].y, 3.0);
    EXPECT_EQ(sets.all[5].y, 4.0);
}

TEST(CalibrateFitters, ExactAndEquioscillatingSolutions)
{
    const EntrySet line = {{1.0, 3.0}, {2.0, 5.0}, {4.0, 9.0}, {5.0, 11.0}};
    const EntrySet vee = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}};
    // The squares of these readings overflow: no solution, never coefficients that are not numbers.
    const EntrySet huge = {{1e200, 1.0}, {2e200, 2.0}, {-1e200, 3.0}, {5e199, 5.0}};
    for (Fitter fit : {FitMinimax, FitLeastSquares, FitL1}) {
        double coef[3] = {};
        ASSERT_EQ(fit(line, 2, coef), kFitOk);
        EXPECT_NEAR(coef[0], 1.0, 1e-9);
        EXPECT_NEAR(coef[1], 2.0, 1e-9);
        EXPECT_EQ(fit(vee, 3, coef), fit == FitLeastSquares ? kFitOk : kFitInvalid);
        EXPECT_EQ(fit(vee, 0, coef), kFitInvalid);
        EXPECT_EQ(fit(huge, 3, coef), kFitNoSolution);
    }
    double coef[2] = {};
    ASSERT_EQ(FitMinimax(vee, 2, coef), kFitOk);
    EXPECT_NEAR(coef[0], 0.5, 1e-12);
    EXPECT_NEAR(coef[1], 0.0, 1e-12);
    ASSERT_EQ(FitLeastSquares(vee, 2, coef), kFitOk);
    EXPECT_NEAR(coef[0], 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(coef[1], 0.0, 1e-12);
}

TEST(CalibrateMove, MovesJustFarEnoughOrRefuses)
{
    const PointSets sets = sameSets({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    Candidate target(2);
    target.coef = {0.0, 1.0};
    Candidate off(2);
    off.coef = {0.3, 1.0};

    Candidate moved = off;
    ASSERT_TRUE(MoveToward(kMoveAll, moved, target, sets, 0.1));
    evaluate(moved, sets);
    EXPECT_LE(moved.maxError(), 0.1);
    EXPECT_NEAR(moved.coef[0], 0.1, 1e-9);

    // A target outside the tolerance cannot repair anything.
    Candidate poorTarget(2);
    poorTarget.coef = {0.2, 1.0};
    moved = off;
    EXPECT_FALSE(MoveToward(kMoveMiddle, moved, poorTarget, sets, 0.1));
    EXPECT_EQ(moved.coef, off.coef);
    // The guarded kinds refuse when the candidate is already outside on the set they keep.
    EXPECT_FALSE(MoveToward(kMoveMiddleKeep, moved, target, sets, 0.1));
    EXPECT_FALSE(MoveToward(kMoveFullKeep, moved, target, sets, 0.1));
}

// Levels one step apart in floating point cannot be bisected; the refinement still ends.
TEST(CalibrateRefine, BandRefinementEndsWhenTheLevelsCannotSplit)
{
    const PointSets sets = sameSets({{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.9}, {3.0, 3.3}, {4.0, 3.9}});
    Candidate minimax(2);
    ASSERT_EQ(FitMinimax(sets.all, 2, minimax.coef.data()), kFitOk);
    evaluate(minimax, sets);
    const double low = minimax.maxError() * 1.0005;
    const double tol = std::nextafter(low, std::numeric_limits<double>::infinity());
    Candidate result;
    ASSERT_EQ(RefineBand(sets, sets.all, 2, tol, low, tol, result), kFitOk);
    EXPECT_TRUE(result.valid);
    EXPECT_LE(result.maxError(), tol * (1.0 + 1e-9));
}

// The point read as exactly 0 must give one entry like any other flat point: two entries at
// the same reading would make every minimax system through them singular.
TEST(CalibrateCurve, PointsOnALineGiveThatLineAndItsReport)
{
    const TClbrPoint points[] = {{1.0, 1.0, 3.0}, {2.0, 2.0, 5.0}, {0.0, 0.0, 1.0}};
    double coef[2] = {};
    std::int32_t status = -99;
    testing::internal::CaptureStdout();
    ASSERT_EQ(calibrateCurve(3, points, 2, coef, 0.01, &status), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(coef[0], 1.0, 1e-9);
    EXPECT_NEAR(coef[1], 2.0, 1e-9);

    std::string expected;
    for (const char* name : {"calibrate_1", "calibrate_2"}) {
        expected += std::string("\n---------------------------------------\n") + name + " : OK\n"
            "c[0] = 1.000000\nc[1] = 2.000000\nMax E: 0.000000\nPro E: 0.000000\nGROUP: 0\n"
            "Max error: 0.000000\nPro error: 0.000000\nMax error (full set): 0.000000\n"
            "Max error (half set): 0.000000\nSum error (full set): 0.000000\nSum error (half set): 0.000000\n";
        for (const char* set : {"full set:\n", "middle set:\n"}) {
            expected += set;
            expected += "  [ 0] x:    1.0000, y:    3.0000, fn:    3.0000, err: 0.000000\n"
                        "  [ 1] x:    2.0000, y:    5.0000, fn:    5.0000, err: 0.000000\n"
                        "  [ 2] x:    0.0000, y:    1.0000, fn:    1.0000, err: 0.000000\n";
        }
    }
    EXPECT_EQ(printed, expected);
}

TEST(CalibrateReport, MarksFullSetFromTheToleranceAndMiddleSetAboveIt)
{
    const PointSets sets = sameSets({{1.0, 1.5}, {2.0, 2.25}});
    Candidate candidate(2);
    candidate.coef = {0.0, 1.0};
    evaluate(candidate, sets);
    const std::string text = reportText("calibrate_1", candidate, sets, 0.5);
    EXPECT_NE(text.find("full set:\nN [ 0] x:    1.0000, y:    1.5000, fn:    1.0000, err: 0.500000\n"
                        "  [ 1] x:    2.0000, y:    2.2500, fn:    2.0000, err: 0.250000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("middle set:\n  [ 0] x:    1.0000"), std::string::npos) << text;
    EXPECT_NE(text.find("Max E: 0.100000\nPro E: 0.075000\nGROUP: 0\n"), std::string::npos) << text;

    Candidate failed(2);
    EXPECT_EQ(reportText("calibrate_2", failed, sets, 0.5), "\n---------------------------------------\ncalibrate_2 : FAIL\n");
}

TEST(CalibrateCurve, SixteenNoisyPointsFitWithinTheTolerance)
{
    const std::vector<TClbrPoint> points = kam3Points();
    double coef[2] = {};
    std::int32_t status = -99;
    testing::internal::CaptureStdout();
    ASSERT_EQ(calibrateCurve(16, points.data(), 2, coef, kKam3Tolerance, &status), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    const PointSets sets = buildPointSets(points);
    Candidate chosen(2);
    chosen.coef = {coef[0], coef[1]};
    evaluate(chosen, sets);
    EXPECT_EQ(chosen.group(kKam3Tolerance), 0);
    EXPECT_NEAR(coef[1], 1.0 / 0.998, 1e-3);
}

// Through equally spaced readings the sign pattern + - - + makes a singular system, so every
// minimax fit of a parabola fails and the first method with it; the second method still fits
// the curve, and the status word keeps the first method's code.
TEST(CalibrateCurve, StatusKeepsTheCodeOfAFailedFirstMethod)
{
    const TClbrPoint points[] = {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {2.0, 2.0, 4.0}, {3.0, 3.0, 9.0}, {4.0, 4.0, 16.0}};
    double coef[3] = {};
    std::int32_t status = -99;
    testing::internal::CaptureStdout();
    ASSERT_EQ(calibrateCurve(5, points, 3, coef, 0.01, &status), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, kFitNoSolution);
    EXPECT_NE(printed.find("calibrate_1 : FAIL\n\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("calibrate_2 : OK\n"), std::string::npos) << printed;
    EXPECT_NEAR(coef[0], 0.0, 1e-9);
    EXPECT_NEAR(coef[1], 0.0, 1e-9);
    EXPECT_NEAR(coef[2], 1.0, 1e-9);
}

// Readings of 1e7 to 4e8 with three coefficients put up to 1.6e17 into the programs: rounding
// spoils the reduced costs and the simplex would go round a circle of non-zero steps for ever,
// its objective only drifting in the last digits. The L1 fit of the first calibration's all set
// and the band fit of the second one's at the level its refinement reached went round so.
TEST(CalibrateSimplex, BadlyScaledProgramsStillEnd)
{
    struct Case {
        std::vector<TClbrPoint> points;
        double bandLevel; // 0: the plain L1 fit
    };
    const Case cases[] = {
        {{{-410707630.53136438, -410482899.2415691, -300482911.923962},
          {-340127292.19494307, -340034865.7598902, -228928343.61989722},
          {-269447328.75534177, -269173254.89389634, -163512685.62151483},
          {-201384682.58369365, -201013935.51061371, -106641872.99669294},
          {-134487486.80439675, -134487486.80439675, -56599943.049306817},
          {-66628425.358046852, -66628425.358046852, -11641619.142585093},
          {3777678.2208584561, 4197853.5530761369, 28933145.911062248},
          {74894643.700036645, 75380461.211308926, 63322706.992591649},
          {143310030.78002957, 143766867.98437282, 90243436.100763142},
          {207878850.16363901, 207878850.16363901, 110160157.23705052},
          {278513189.20384973, 279165709.8628059, 126040200.51164502},
          {349614109.93353975, 349614109.93353975, 135339947.93036047},
          {414139466.27469045, 414139466.27469045, 138337631.97917512}},
         0.0},
        {{{-57183066.847060554, -57109377.443840735, -51995865.117957585},
          {-49010763.247473247, -49010763.247473247, -44386497.771975592},
          {-40779142.867195792, -40776567.057429902, -36764948.102249317},
          {-32223279.31334069, -32223279.31334069, -28841077.127339732},
          {-24564917.557348996, -24490437.465032808, -21722608.024811972},
          {-16002753.910531187, -15935259.366079533, -13868010.847456953},
          {-8143936.4155629948, -8111307.9961675927, -6727269.1654199073},
          {47668.429484962733, 115565.7473028142, 782645.56881631888},
          {8599890.409428386, 8599890.409428386, 8538477.2872431315},
          {16732018.437314605, 16746425.13167611, 15896310.168812782},
          {25116449.929810885, 25160682.421675671, 23446471.576957814},
          {32819678.383154705, 32859077.209115483, 30382823.249004427},
          {41179625.16781304, 41179625.16781304, 37829031.528940991},
          {49348088.033378154, 49374278.023965031, 45144155.23884318},
          {57969882.809174821, 58049376.781482145, 52801359.374625079}},
         46567.248903327076},
    };
    for (const Case& c : cases) {
        const PointSets sets = buildPointSets(c.points);
        double coef[3] = {};
        const int code = c.bandLevel > 0.0 ? FitL1Band(sets.all, 3, c.bandLevel, coef) : FitL1(sets.all, 3, coef);
        EXPECT_TRUE(code == kFitOk || code == kFitNoSolution) << code;
    }
}
