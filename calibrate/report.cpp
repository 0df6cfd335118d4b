/*
 * Writes a text report of one candidate's result: a header with the name and OK or FAIL, and for a
 * valid candidate its coefficients, error figures and group, then each entry of the full and
 * middle sets. The entry lines are recomputed from the coefficients here rather than taken from
 * the candidate's stored errors.
 */
#include "calibrate/report.h"

#include <cmath>

namespace clbr {

namespace {

// Entries of the full set are marked from an error of tol, those of the middle set above it.
void printEntries(std::FILE* out, const Candidate& candidate, const EntrySet& set, double tol, bool markAtTol)
{
    // Numbering restarts at 0 for each set, so an index refers to a position within the set
    // printed.
    int index = 0;
    for (const Entry& e : set) {
        const double fn = polynomial(candidate.coef, e.x);
        const double err = std::fabs(e.y - fn);
        const bool outside = markAtTol ? err >= tol : err > tol;
        std::fprintf(out, "%c [%2d] x: %9.4f, y: %9.4f, fn: %9.4f, err: %f\n", outside ? 'N' : ' ', index, e.x,
                     e.y, fn, err);
        ++index;
    }
}

} // namespace

void printReport(std::FILE* out, const char* name, const Candidate& candidate, const PointSets& sets, double tol)
{
    std::fprintf(out, "\n---------------------------------------\n%s : %s\n", name, candidate.valid ? "OK" : "FAIL");
    // An invalid candidate gets only the header line, with no coefficients or entries.
    if (!candidate.valid)
        return;
    for (std::size_t i = 0; i < candidate.coef.size(); ++i)
        std::fprintf(out, "c[%d] = %f\n", static_cast<int>(i), candidate.coef[i]);
    // These two figures are the error as a tenth of the tolerance: a max error of 0.05 with tol
    // 0.5 prints 0.01.
    std::fprintf(out, "Max E: %f\n", candidate.maxError() / tol * 0.1);
    std::fprintf(out, "Pro E: %f\n", candidate.mean / tol * 0.1);
    std::fprintf(out, "GROUP: %d\n", candidate.group(tol));
    std::fprintf(out, "Max error: %f\n", candidate.maxError());
    std::fprintf(out, "Pro error: %f\n", candidate.mean);
    std::fprintf(out, "Max error (full set): %f\n", candidate.maxFull);
    std::fprintf(out, "Max error (half set): %f\n", candidate.maxMiddle);
    std::fprintf(out, "Sum error (full set): %f\n", candidate.sumFull);
    std::fprintf(out, "Sum error (half set): %f\n", candidate.sumMiddle);
    std::fprintf(out, "full set:\n");
    printEntries(out, candidate, sets.full, tol, true);
    std::fprintf(out, "middle set:\n");
    printEntries(out, candidate, sets.middle, tol, false);
}

} // namespace clbr
