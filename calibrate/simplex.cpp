#include "calibrate/simplex.h"

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace clbr {

namespace {

constexpr double kPhase2EnterBelow = -0.001;
constexpr double kPhase1EnterBelow = -1e-10;
constexpr double kFeasibleObjective = 1e-10;
constexpr int kMaxDegeneratePivots = 200;
// A step lowers the objective by at least this part of it, or it counts as no progress.
constexpr double kProgress = 1e-9;
// Healthy programs end within about one pivot per row and column; this is far beyond that.
constexpr int kPivotsPerRowAndColumn = 20;

// Revised simplex with an explicit basis inverse. Columns past the structural ones are
// artificial unit columns (phase 1 only).
//
// The programs are mostly unit columns and the inverse stays sparse, so the work skips products
// with an entry that is exactly zero: the constraint rows keep the columns where they are not
// zero, and each row of the inverse a sorted list of the places where it is not zero. Every other operation is the one a dense computation makes,
// in the same order, so the results are the same to the bit: a skipped product is a zero that
// would have left its sum unchanged (no sum here starts as or becomes -0). That holds while the
// other factor is finite and the inverse holds no -0; when a value breaks this, every list
// becomes complete and the work goes on densely.
class RevisedSimplex {
public:
    RevisedSimplex(int rows, int cols, int artificial, const double* a, const double* b)
        : rows_(rows), cols_(cols), total_(cols + artificial), a_(a),
          cost_(static_cast<std::size_t>(total_), 0.0), basis_(static_cast<std::size_t>(rows)),
          binv_(static_cast<std::size_t>(rows * rows), 0.0), filled_(static_cast<std::size_t>(rows)),
          rowColumns_(static_cast<std::size_t>(rows)), xb_(b, b + rows), price_(static_cast<std::size_t>(rows)),
          reduced_(static_cast<std::size_t>(total_)), isBasic_(static_cast<std::size_t>(total_), false),
          dir_(static_cast<std::size_t>(rows))
    {
        // The starting basis is the identity over the last rows columns.
        for (int r = 0; r < rows_; ++r) {
            binv_[r * rows_ + r] = 1.0;
            filled_[r].push_back(r);
            basis_[r] = total_ - rows_ + r;
            isBasic_[basis_[r]] = true;
        }
        bool finite = true;
        for (int i = 0; i < rows_; ++i) {
            for (int j = 0; j < cols_; ++j) {
                const double value = a_[i * cols_ + j];
                finite = finite && std::isfinite(value);
                if (value != 0.0)
                    rowColumns_[i].push_back(j);
            }
        }
        if (!finite)
            goDense();
    }

    void setCost(int col, double value) { cost_[col] = value; }

    // Pivots until no column among the first enterable ones has a reduced cost below enterBelow.
    int run(int enterable, double enterBelow)
    {
        int degenerate = 0;
        int stalled = 0;
        double lowest = objective();
        const long budget = static_cast<long>(kPivotsPerRowAndColumn) * (rows_ + total_);
        for (long pivots = 0;; ++pivots) {
            computeReducedCosts();
            int enter = -1;
            for (int j = 0; j < enterable; ++j) {
                if (reduced_[j] < enterBelow && (enter < 0 || reduced_[j] < reduced_[enter]))
                    enter = j;
            }
            if (enter < 0)
                return kFitOk;
            columnInBasis(enter);
            int leave = -1;
            double bestRatio = 0.0;
            for (int r = 0; r < rows_; ++r) {
                if (dir_[r] > 0.0) {
                    const double ratio = xb_[r] / dir_[r];
                    if (leave < 0 || ratio < bestRatio) {
                        leave = r;
                        bestRatio = ratio;
                    }
                }
            }
            if (leave < 0)
                return kFitNoSolution;
            // A run of zero steps may be cycling. A negative ratio is a zero one seen through
            // rounding.
            if (bestRatio <= 0.0) {
                if (++degenerate > kMaxDegeneratePivots)
                    return kFitNoSolution;
            } else {
                degenerate = 0;
            }
            // Every step that is not zero lowers the objective. When rounding has spoilt the
            // reduced costs (badly scaled readings), steps can go round in a circle whose
            // objective only drifts in its last digits: a run of pivots that bring no real new
            // lowest objective ends like a run of zero steps, and the budget ends any run.
            if (pivots >= budget)
                return kFitNoSolution;
            pivot(leave, enter);
            const double value = objective();
            if (value < lowest - kProgress * std::fabs(lowest)) {
                lowest = value;
                stalled = 0;
            } else if (++stalled > kMaxDegeneratePivots) {
                return kFitNoSolution;
            }
        }
    }

    double objective() const
    {
        double sum = 0.0;
        for (int r = 0; r < rows_; ++r)
            sum += cost_[basis_[r]] * xb_[r];
        return sum;
    }

    // Replaces every artificial column still in the basis by a structural one.
    int driveOutArtificials()
    {
        for (int r = 0; r < rows_; ++r) {
            if (basis_[r] < cols_)
                continue;
            int enter = -1;
            for (int j = 0; j < cols_ && enter < 0; ++j) {
                if (!isBasic_[j] && rowEntry(r, j) > 0.0)
                    enter = j;
            }
            if (enter < 0)
                return kFitNoSolution;
            columnInBasis(enter);
            pivot(r, enter);
        }
        return kFitOk;
    }

    void solution(double* x) const
    {
        for (int j = 0; j < cols_; ++j)
            x[j] = 0.0;
        for (int r = 0; r < rows_; ++r) {
            if (basis_[r] < cols_)
                x[basis_[r]] = xb_[r];
        }
    }

private:
    double entry(int row, int col) const
    {
        if (col < cols_)
            return a_[row * cols_ + col];
        return row == col - cols_ ? 1.0 : 0.0;
    }

    // Entry of row r of the inverse-transformed matrix in column col.
    double rowEntry(int r, int col) const
    {
        const double* inverse = &binv_[r * rows_];
        double sum = 0.0;
        for (int i : filled_[r])
            sum += inverse[i] * entry(i, col);
        return sum;
    }

    void columnInBasis(int col)
    {
        bool finite = true;
        for (int r = 0; r < rows_; ++r) {
            dir_[r] = rowEntry(r, col);
            finite = finite && std::isfinite(dir_[r]);
        }
        // The pivot multiplies the inverse by these.
        if (!finite)
            goDense();
    }

    void computeReducedCosts()
    {
        std::fill(price_.begin(), price_.end(), 0.0);
        for (int r = 0; r < rows_; ++r) {
            const double c = cost_[basis_[r]];
            if (c == 0.0 && !dense_)
                continue;
            const double* inverse = &binv_[r * rows_];
            for (int i : filled_[r])
                price_[i] += c * inverse[i];
        }
        if (!std::all_of(price_.begin(), price_.end(), [](double p) { return std::isfinite(p); }))
            goDense();
        for (int j = 0; j < total_; ++j)
            reduced_[j] = cost_[j];
        for (int i = 0; i < rows_; ++i) {
            const double p = price_[i];
            if (p == 0.0)
                continue;
            const double* row = a_ + i * cols_;
            for (int j : rowColumns_[i])
                reduced_[j] -= p * row[j];
        }
        for (int j = cols_; j < total_; ++j)
            reduced_[j] -= price_[j - cols_];
        for (int r = 0; r < rows_; ++r)
            reduced_[basis_[r]] = 0.0;
    }

    void pivot(int leave, int enter)
    {
        const double pivotValue = dir_[leave];
        double* pivotRow = &binv_[leave * rows_];
        bool clean = true;
        for (int c : filled_[leave]) {
            pivotRow[c] /= pivotValue;
            clean = clean && plain(pivotRow[c]);
        }
        xb_[leave] /= pivotValue;
        for (int r = 0; r < rows_; ++r) {
            const double factor = dir_[r];
            if (r == leave || factor == 0.0)
                continue;
            double* row = &binv_[r * rows_];
            for (int c : filled_[leave]) {
                row[c] -= factor * pivotRow[c];
                clean = clean && plain(row[c]);
            }
            refill(r, filled_[leave]);
            xb_[r] -= factor * xb_[leave];
        }
        refill(leave, {});
        isBasic_[basis_[leave]] = false;
        basis_[leave] = enter;
        isBasic_[enter] = true;
        if (!clean)
            goDense();
    }

    // A value that a skipped product with zero would leave as a dense computation does.
    static bool plain(double value) { return value == 0.0 ? !std::signbit(value) : std::isfinite(value); }

    // Lists the places of row r of the inverse, among those listed and those of more, that are
    // not zero: most places the pivots touch cancel to exactly zero.
    void refill(int r, const std::vector<int>& more)
    {
        if (dense_)
            return;
        const double* row = &binv_[r * rows_];
        std::vector<int>& places = filled_[r];
        merged_.clear();
        auto a = places.begin();
        auto b = more.begin();
        while (a != places.end() || b != more.end()) {
            int c;
            if (b == more.end() || (a != places.end() && *a < *b)) {
                c = *a++;
            } else {
                c = *b++;
                if (a != places.end() && *a == c)
                    ++a;
            }
            if (row[c] != 0.0)
                merged_.push_back(c);
        }
        places.swap(merged_);
    }

    void goDense()
    {
        if (dense_)
            return;
        dense_ = true;
        std::vector<int> everyRow(static_cast<std::size_t>(rows_));
        std::iota(everyRow.begin(), everyRow.end(), 0);
        std::fill(filled_.begin(), filled_.end(), everyRow);
        std::vector<int> everyColumn(static_cast<std::size_t>(cols_));
        std::iota(everyColumn.begin(), everyColumn.end(), 0);
        std::fill(rowColumns_.begin(), rowColumns_.end(), everyColumn);
    }

    int rows_;
    int cols_;
    int total_;
    const double* a_;
    std::vector<double> cost_;
    std::vector<int> basis_;
    std::vector<double> binv_;
    std::vector<std::vector<int>> filled_;     // per row of the inverse, the places not +0
    std::vector<std::vector<int>> rowColumns_; // per constraint row, the columns not zero
    std::vector<int> merged_;
    bool dense_ = false;
    std::vector<double> xb_;
    std::vector<double> price_;
    std::vector<double> reduced_;
    std::vector<bool> isBasic_;
    std::vector<double> dir_;
};

bool badProgram(int rows, int cols, const double* a, const double* b, const double* cost, const double* x)
{
    return rows <= 0 || rows >= cols || !a || !b || !cost || !x;
}

} // namespace

int SimplexPhase2(int rows, int cols, const double* a, const double* b, const double* cost, double* x)
{
    if (badProgram(rows, cols, a, b, cost, x))
        return kFitInvalid;
    return guardMemory([&] {
        RevisedSimplex simplex(rows, cols, 0, a, b);
        for (int j = 0; j < cols; ++j)
            simplex.setCost(j, cost[j]);
        const int code = simplex.run(cols, kPhase2EnterBelow);
        if (code == kFitOk)
            simplex.solution(x);
        return code;
    });
}

int SimplexTwoPhase(int rows, int cols, const double* a, const double* b, const double* cost, double* x)
{
    if (badProgram(rows, cols, a, b, cost, x))
        return kFitInvalid;
    return guardMemory([&] {
        RevisedSimplex simplex(rows, cols, rows, a, b);
        for (int r = 0; r < rows; ++r)
            simplex.setCost(cols + r, 1.0);
        int code = simplex.run(cols, kPhase1EnterBelow);
        if (code != kFitOk)
            return code;
        if (std::fabs(simplex.objective()) > kFeasibleObjective)
            return kFitNoSolution;
        code = simplex.driveOutArtificials();
        if (code != kFitOk)
            return code;
        for (int r = 0; r < rows; ++r)
            simplex.setCost(cols + r, 0.0);
        for (int j = 0; j < cols; ++j)
            simplex.setCost(j, cost[j]);
        code = simplex.run(cols, kPhase2EnterBelow);
        if (code == kFitOk)
            simplex.solution(x);
        return code;
    });
}

} // namespace clbr
