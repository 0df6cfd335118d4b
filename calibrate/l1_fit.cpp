#include "calibrate/fit_codes.h"
#include "calibrate/fitters.h"
#include "calibrate/simplex.h"

#include <cmath>
#include <vector>

namespace clbr {

namespace {

// The coefficients enter every program split into non-negative parts, c_j = u_j − v_j:
// columns 0 … m−1 hold u, m … 2m−1 hold v.
class CoefficientProgram {
public:
    CoefficientProgram(int m, int rows, int extraCols)
        : m_(m), rows_(rows), cols_(2 * m + extraCols),
          a_(static_cast<std::size_t>(rows * cols_), 0.0), b_(static_cast<std::size_t>(rows), 0.0),
          cost_(static_cast<std::size_t>(cols_), 0.0), x_(static_cast<std::size_t>(cols_), 0.0)
    {
    }

    double& at(int row, int col) { return a_[static_cast<std::size_t>(row * cols_ + col)]; }
    double& rhs(int row) { return b_[static_cast<std::size_t>(row)]; }
    void setCost(int col, double value) { cost_[static_cast<std::size_t>(col)] = value; }

    // Puts sign·(c0 + c1·x + …) into a row.
    void putPolynomial(int row, double x, double sign)
    {
        double p = sign;
        for (int j = 0; j < m_; ++j) {
            at(row, j) = p;
            at(row, m_ + j) = -p;
            p *= x;
        }
    }

    // Multiplies a row and its right side by -1.
    void negateRow(int row)
    {
        for (int col = 0; col < cols_; ++col)
            at(row, col) = -at(row, col);
        rhs(row) = -rhs(row);
    }

    int solve(int (*simplex)(int, int, const double*, const double*, const double*, double*), double* coef)
    {
        const int code = simplex(rows_, cols_, a_.data(), b_.data(), cost_.data(), x_.data());
        if (code != kFitOk)
            return code;
        for (int j = 0; j < m_; ++j) {
            coef[j] = x_[static_cast<std::size_t>(j)] - x_[static_cast<std::size_t>(m_ + j)];
            if (!std::isfinite(coef[j]))
                return kFitNoSolution;
        }
        return kFitOk;
    }

private:
    int m_;
    int rows_;
    int cols_;
    std::vector<double> a_;
    std::vector<double> b_;
    std::vector<double> cost_;
    std::vector<double> x_;
};

// Rows are written for |y|, so every right side starts out non-negative.
double signOf(double y)
{
    return y >= 0.0 ? 1.0 : -1.0;
}

} // namespace

int FitL1(const EntrySet& set, int m, double* coef)
{
    const int n = static_cast<int>(set.size());
    if (m < 1 || m >= n || !coef)
        return kFitInvalid;
    return guardMemory([&] {
        // Per entry: σ·f(x) − s + t = |y|; the t columns come last and form the starting basis.
        CoefficientProgram lp(m, n, 2 * n);
        const int sCol = 2 * m;
        const int tCol = 2 * m + n;
        for (int i = 0; i < n; ++i) {
            const Entry& e = set[static_cast<std::size_t>(i)];
            lp.putPolynomial(i, e.x, signOf(e.y));
            lp.at(i, sCol + i) = -1.0;
            lp.at(i, tCol + i) = 1.0;
            lp.rhs(i) = std::fabs(e.y);
            lp.setCost(sCol + i, 1.0);
            lp.setCost(tCol + i, 1.0);
        }
        return lp.solve(SimplexPhase2, coef);
    });
}

int FitL1Band(const EntrySet& set, int m, double level, double* coef)
{
    const int n = static_cast<int>(set.size());
    if (m < 1 || m >= n || !coef || !(level > 0.0))
        return kFitInvalid;
    return guardMemory([&] {
        // Per entry three rows: the deviation (d+, d−, each of cost 1), at most level above (p)
        // and at most level below (q).
        CoefficientProgram lp(m, 3 * n, 4 * n);
        const int dPlus = 2 * m;
        const int dMinus = dPlus + n;
        const int pCol = dMinus + n;
        const int qCol = pCol + n;
        for (int i = 0; i < n; ++i) {
            const Entry& e = set[static_cast<std::size_t>(i)];
            const double sign = signOf(e.y);
            const double y = std::fabs(e.y);
            const int row = 3 * i;

            lp.putPolynomial(row, e.x, sign);
            lp.at(row, dPlus + i) = 1.0;
            lp.at(row, dMinus + i) = -1.0;
            lp.rhs(row) = y;
            lp.setCost(dPlus + i, 1.0);
            lp.setCost(dMinus + i, 1.0);

            lp.putPolynomial(row + 1, e.x, sign);
            lp.at(row + 1, pCol + i) = 1.0;
            lp.rhs(row + 1) = y + level;

            lp.putPolynomial(row + 2, e.x, sign);
            lp.at(row + 2, qCol + i) = -1.0;
            lp.rhs(row + 2) = y - level;
            if (y - level < 0.0)
                lp.negateRow(row + 2);
        }
        return lp.solve(SimplexTwoPhase, coef);
    });
}

} // namespace clbr
