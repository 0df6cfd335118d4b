#pragma once
// What the KAM-3 and KAN-3 calibration dialogs share: the straight-line fit through the
// calibration library with its error codes and texts, the numbers they show and type, the
// conversions of reals into the block's register fields, and the previous calibration date.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "calibrate/calibrate_api.h"

namespace service {

// calibrate as the dialogs call it (CallCalibrate in the program).
using TFitFunction = std::function<int32_t(int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol,
                                           int32_t* status)>;

// The fit's code: the library's result when that is not 0, else its status word. Coefficients
// the block cannot hold (not finite, or beyond single precision) count as kFitNoSolution.
inline constexpr int32_t kFitNoSolution = -3;
// The library is missing, or loads without calibrate: the fit is not attempted.
inline constexpr int32_t kFitNoLibrary = 2;

struct TLineFit {
    int32_t Code = 0;
    double C = 0;  // offset, coefficient 0
    double B = 0;  // slope, coefficient 1
};
TLineFit FitLine(const TFitFunction& fit, const std::vector<TClbrPoint>& points, double tolerance);

// "Ошибка расчета. Код ошибки 3." and the texts of -2 and -1; empty for any other code.
QString FitCodeText(int32_t code);

// A box a dialog shows.
struct TClbrMessage {
    QString Text;
    bool Warning = false;  // else an error
};

// A value a single-precision field of the block can hold.
bool FitsSingle(double value);

// The value with minDecimals to maxDecimals decimals ("0.0####" is 1 and 5) and the locale's
// separator; empty when it is no finite number.
QString DecimalText(double value, int minDecimals, int maxDecimals);
// "0.0####": the readings, errors and coefficients the KAM-3 and KAN-3 dialogs show.
QString Reading(double value);
// A typed coefficient: a number that fits single precision.
std::optional<double> TypedCoef(const QString& text);
// The number in a read-only result edit, 0 when it holds none.
double EditNumber(const QString& text);

// A real turned into a register field: truncated toward zero, held to the field's range, and
// no number gives 0.
uint16_t TruncToU16(double value);
int16_t TruncToI16(double value);
uint16_t TruncToRange(double value, uint16_t low, uint16_t high);

// The four bytes of a single-precision value, high byte first.
void PutSingleBE(uint8_t* bytes, float value);
float SingleFromWords(uint16_t high, uint16_t low);

// A packed file date-time the block reports for its previous calibration: none when it is 0 or
// all ones; a value that is no date counts as none but still shows the placeholder text.
struct TPrevClbrDate {
    uint32_t Packed = 0;  // 0 when there is none
    QString Text;         // empty when there is none
};
TPrevClbrDate PrevClbrDate(uint32_t packed);

} // namespace service
