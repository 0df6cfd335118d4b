#include "calibrate/simplex.h"

#include "calibrate/fit_codes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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
// zero, and each row of the inverse a bit for each place where it is not zero. Every other
// operation is the one a dense computation makes, in the same order, so the results are the
// same to the bit: a skipped product is a zero that would have left its sum unchanged (no sum
// here starts as or becomes -0). That holds while the other factor is finite and the inverse
// holds no -0; when a value breaks this, every place is listed and the work goes on densely.
class RevisedSimplex {
public:
    RevisedSimplex(int rows, int cols, int artificial, const double* a, const double* b)
        : rows_(rows), cols_(cols), total_(cols + artificial), a_(a),
          cost_(static_cast<std::size_t>(total_), 0.0), basis_(static_cast<std::size_t>(rows)),
          binv_(static_cast<std::size_t>(rows * rows), 0.0), words_((rows + 63) / 64),
          places_(static_cast<std::size_t>(rows * words_), 0u),
          rowStart_(static_cast<std::size_t>(rows + 1)), columnStart_(static_cast<std::size_t>(cols + 1), 0),
          xb_(b, b + rows), price_(static_cast<std::size_t>(rows)),
          reduced_(static_cast<std::size_t>(cols)), isBasic_(static_cast<std::size_t>(total_), false),
          dir_(static_cast<std::size_t>(rows))
    {
        // The starting basis is the identity over the last rows columns.
        for (int r = 0; r < rows_; ++r) {
            binv_[r * rows_ + r] = 1.0;
            setPlace(r, r, true);
            basis_[r] = total_ - rows_ + r;
            isBasic_[basis_[r]] = true;
        }
        bool finite = true;
        rowStart_[0] = 0;
        for (int i = 0; i < rows_; ++i) {
            const double* row = a_ + i * cols_;
            for (int j = 0; j < cols_; ++j) {
                if (row[j] != 0.0) {
                    finite = finite && std::isfinite(row[j]);
                    rowColumns_.push_back(j);
                    ++columnStart_[j + 1];
                }
            }
            rowStart_[i + 1] = static_cast<int>(rowColumns_.size());
        }
        // The same places column by column, rows in increasing order.
        for (int j = 0; j < cols_; ++j)
            columnStart_[j + 1] += columnStart_[j];
        columnRows_.resize(rowColumns_.size());
        std::vector<int> next(columnStart_.begin(), columnStart_.end() - 1);
        for (int i = 0; i < rows_; ++i) {
            for (int n = rowStart_[i]; n < rowStart_[i + 1]; ++n)
                columnRows_[static_cast<std::size_t>(next[rowColumns_[n]]++)] = i;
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
    // Entry of row r of the inverse-transformed matrix in structural column col (artificial
    // columns never enter).
    double rowEntry(int r, int col) const
    {
        const double* inverse = &binv_[r * rows_];
        const double* column = a_ + col;
        double sum = 0.0;
        const int first = columnStart_[col];
        const int end = columnStart_[col + 1];
        // A column of fewer places than the row's words is quicker to go through; its products
        // with the row's zeros leave the sum as it is, like those skipped the other way.
        if (!dense_ && end - first <= words_) {
            for (int n = first; n < end; ++n)
                sum += inverse[columnRows_[n]] * column[columnRows_[n] * cols_];
        } else {
            forEachPlace(r, [&](int i) { sum += inverse[i] * column[i * cols_]; });
        }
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
        double* price = price_.data();
        std::fill(price_.begin(), price_.end(), 0.0);
        for (int r = 0; r < rows_; ++r) {
            const double c = cost_[basis_[r]];
            if (c == 0.0 && !dense_)
                continue;
            const double* inverse = &binv_[r * rows_];
            forEachPlace(r, [&](int i) { price[i] += c * inverse[i]; });
        }
        if (!std::all_of(price_.begin(), price_.end(), [](double p) { return std::isfinite(p); }))
            goDense();
        // Artificial columns never enter, so their reduced costs are not needed.
        double* reduced = reduced_.data();
        std::copy_n(cost_.begin(), cols_, reduced_.begin());
        const int* columns = rowColumns_.data();
        for (int i = 0; i < rows_; ++i) {
            const double p = price[i];
            if (p == 0.0)
                continue;
            const double* row = a_ + i * cols_;
            for (int n = rowStart_[i], end = rowStart_[i + 1]; n < end; ++n)
                reduced[columns[n]] -= p * row[columns[n]];
        }
        for (int r = 0; r < rows_; ++r) {
            if (basis_[r] < cols_)
                reduced_[basis_[r]] = 0.0;
        }
    }

    void pivot(int leave, int enter)
    {
        const double pivotValue = dir_[leave];
        double* pivotRow = &binv_[leave * rows_];
        bool clean = true;
        // Dense work keeps every place listed.
        const bool track = !dense_;
        // Only an underflow empties a place of the pivot row.
        forEachPlace(leave, [&](int c) {
            pivotRow[c] /= pivotValue;
            clean &= plain(pivotRow[c]);
            if (track)
                setPlace(leave, c, pivotRow[c] != 0.0);
        });
        xb_[leave] /= pivotValue;
        for (int r = 0; r < rows_; ++r) {
            const double factor = dir_[r];
            if (r == leave || factor == 0.0)
                continue;
            double* row = &binv_[r * rows_];
            // A difference is -0 only when its first term is, and no place here holds -0. Most
            // places the pivots touch cancel to exactly zero and leave the row's places.
            forEachPlace(leave, [&](int c) {
                row[c] -= factor * pivotRow[c];
                clean &= std::isfinite(row[c]);
                if (track)
                    setPlace(r, c, row[c] != 0.0);
            });
            xb_[r] -= factor * xb_[leave];
        }
        isBasic_[basis_[leave]] = false;
        basis_[leave] = enter;
        isBasic_[enter] = true;
        if (!clean)
            goDense();
    }

    // A value that a skipped product with zero would leave as a dense computation does.
    static bool plain(double value) { return value == 0.0 ? !std::signbit(value) : std::isfinite(value); }

    // Calls f with each place of row r of the inverse that is not +0, in increasing order.
    template <typename F>
    void forEachPlace(int r, F&& f) const
    {
        const std::uint64_t* bits = &places_[r * words_];
        for (int w = 0; w < words_; ++w) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
                f(w * 64 + std::countr_zero(word));
        }
    }

    // Lists place c of row r, or drops it.
    void setPlace(int r, int c, bool filled)
    {
        std::uint64_t& word = places_[r * words_ + c / 64];
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        word = filled ? word | bit : word & ~bit;
    }

    void goDense()
    {
        if (dense_)
            return;
        dense_ = true;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < rows_; ++c)
                setPlace(r, c, true);
        }
        rowColumns_.resize(static_cast<std::size_t>(rows_ * cols_));
        for (int i = 0; i < rows_; ++i) {
            std::iota(&rowColumns_[i * cols_], &rowColumns_[i * cols_] + cols_, 0);
            rowStart_[i + 1] = (i + 1) * cols_;
        }
    }

    int rows_;
    int cols_;
    int total_;
    const double* a_;
    std::vector<double> cost_;
    std::vector<int> basis_;
    std::vector<double> binv_;
    int words_;                           // words of 64 places per row of the inverse
    std::vector<std::uint64_t> places_;   // per row of the inverse, a bit for each place not +0
    std::vector<int> rowColumns_; // the columns where the constraint rows are not zero, row after row
    std::vector<int> rowStart_;   // where each row's columns start in rowColumns_, and the end
    std::vector<int> columnRows_;   // the rows where the structural columns are not zero, column after column
    std::vector<int> columnStart_;  // where each column's rows start in columnRows_, and the end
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
