/*
 * Implements the calibrate entry point. It checks the arguments, then checks that the points'
 * references and readings lie at least tol apart, refusing with kResultInvalidInput and a status
 * code. It then builds the point sets, runs two fitting methods on them, prints a report of each
 * to stdout and copies the better candidate's coefficients into coef.
 */
#include "calibrate/calibrate_curve.h"

#include "calibrate/fit_codes.h"
#include "calibrate/methods.h"
#include "calibrate/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>

namespace clbr {

namespace {

// Every comparison is written so that a NaN fails it.
bool atLeast(double distance, double tol)
{
    return distance >= tol;
}

// A NaN or infinite reading or reference would carry through every fit into the coefficients.
bool finitePoint(const TClbrPoint& p)
{
    return std::isfinite(p.Min) && std::isfinite(p.Max) && std::isfinite(p.Ref);
}

bool validArguments(std::int32_t n, const TClbrPoint* points, std::int32_t m, const double* coef, double tol)
{
    // Requires at least one coefficient and more points than coefficients, so n is at least 2; n
    // is checked before points is read.
    if (m < 1 || n <= m || !points || !coef)
        return false;
    // Written as !(tol > 0.0) so that a NaN tolerance is refused too.
    if (!(tol > 0.0) || !std::isfinite(tol))
        return false;
    return std::all_of(points, points + n, finitePoint);
}

bool referencesApart(std::span<const TClbrPoint> points, double tol)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            // Every pair of points is compared: with tol 0.01, references 1.000 and 1.005 are
            // refused with kStatusReferencesTooClose.
            if (!atLeast(std::fabs(points[i].Ref - points[j].Ref), tol))
                return false;
        }
    }
    return true;
}

bool readingsApart(std::span<const TClbrPoint> points, double tol)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const TClbrPoint& a = points[i];
            const TClbrPoint& b = points[j];
            // All four pairings of one point's Min and Max with the other point's must be tol
            // apart; a point's own Min and Max are not compared with each other.
            if (!atLeast(std::fabs(a.Min - b.Min), tol) || !atLeast(std::fabs(a.Min - b.Max), tol)
                || !atLeast(std::fabs(a.Max - b.Min), tol) || !atLeast(std::fabs(a.Max - b.Max), tol))
                return false;
        }
    }
    return true;
}

std::int32_t refuse(std::int32_t* status, std::int32_t code)
{
    if (status)
        *status = code;
    return kResultInvalidInput;
}

} // namespace

std::int32_t calibrateCurve(std::int32_t n, const TClbrPoint* points, std::int32_t m, double* coef, double tol,
                            std::int32_t* status)
{
    if (status)
        *status = 0;
    if (!validArguments(n, points, m, coef, tol))
        return refuse(status, kStatusBadArguments);
    const std::span<const TClbrPoint> pointSpan(points, static_cast<std::size_t>(n));
    if (!referencesApart(pointSpan, tol))
        return refuse(status, kStatusReferencesTooClose);
    if (!readingsApart(pointSpan, tol))
        return refuse(status, kStatusReadingsTooClose);

    PointSets sets;
    Candidate first;
    Candidate second;
    std::optional<AllSetMinimax> allMinimax;
    try {
        sets = buildPointSets(pointSpan);
        first = Candidate(m);
        second = Candidate(m);
        allMinimax.emplace(sets, m);
    } catch (const std::bad_alloc&) {
        // The status still holds the 0 written on entry.
        return kResultNoMemory;
    }

    int work = 0;
    const int firstCode = Method1(sets, m, tol, *allMinimax, first, work);
    // A negative method code voids the candidate even when the method marked it valid.
    first.valid = firstCode >= 0 && first.valid;
    const int firstStatus = first.valid ? 0 : work;
    const int secondCode = Method2(sets, m, tol, *allMinimax, second, work);
    second.valid = secondCode >= 0 && second.valid;
    // When the second method succeeds, the status is the first method's: 0 if it succeeded, else
    // its work code. Otherwise the status is whatever Method2 left in work.
    if (second.valid)
        work = firstStatus;
    if (status)
        *status = work;

    printReport(stdout, "calibrate_1", first, sets, tol);
    printReport(stdout, "calibrate_2", second, sets, tol);

    // When betterOf gives no candidate, coef is left untouched and kResultRan is still returned.
    if (const Candidate* chosen = betterOf(first, second))
        std::copy(chosen->coef.begin(), chosen->coef.end(), coef);
    return kResultRan;
}

} // namespace clbr
