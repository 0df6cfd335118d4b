/*
 * Holds the whole state of a KAM-3 calibration: the ADC and physical ranges, the points with their
 * reference values and scanned raw minimum and maximum, the channel's current coefficients and the
 * fitted or typed new ones. Every change ends in ComputeReadings, which maps raw values to
 * physical ones through the linear range map, once with the current coefficients (scan view 1) or
 * none, and once with the new coefficients, keeping each point's absolute and relative error and
 * the largest of each. Tick feeds in the device samples and drives the scan; Calculate fits a line
 * through the scanned points; Accept, FillRecord and FillPayload produce the results of OK.
 */
#include "app/service/kam3clbr_rules.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbrparams.h"
#include "app/service/kam3clbr_texts.h"

namespace service {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// An end that is not above lo and 0 goes up by the smallest whole k >= 1 that puts it there;
// false when that leaves the 32-bit range.
bool RaiseEnd(int64_t lo, int64_t& hi)
{
    if (hi - lo > 0 && hi > 0)
        return true;
    // For whole numbers the smallest k puts hi at max(lo, 0) + 1 exactly: lo = 10, hi = 5 gives
    // 11; lo = -5, hi = -7 gives 1.
    hi = std::max<int64_t>(lo, 0) + 1;
    return hi <= kInt32Max;
}

bool RaiseEnd(double lo, double& hi)
{
    // NaN or infinite ends cannot be raised.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    if (hi - lo > 0 && hi > 0)
        return true;
    if (lo < double(kInt32Min) || lo > double(kInt32Max) || hi < double(kInt32Min))
        return false;
    const double floor = std::max(lo, 0.0);
    // k is one past the whole part of the gap: lo = 2.5, hi = 1.2 gives a gap of 1.3, k = 2 and hi
    // = 3.2.
    const int64_t k = int64_t(std::floor(floor - hi)) + 1;
    double raised = hi + double(k);
    if (raised <= floor)  // the subtraction rounded up to a whole number
        raised += 1;
    hi = raised;
    return hi <= double(kInt32Max);
}

} // namespace

// Both ranges must survive RaiseEnd; if either fails, all four range values return to their
// defaults while MaxDelta, MaxScanTime and the points stay as they were.
void CorrectKAM3Ranges(TKAM3Params& params)
{
    int64_t adcMax = params.AdcMax;
    double phMax = params.PhMax;
    // The ends are written back only when both ranges succeeded; a failed ADC range does not even
    // try the physical one.
    if (RaiseEnd(int64_t(params.AdcMin), adcMax) && RaiseEnd(params.PhMin, phMax)) {
        params.AdcMax = int(adcMax);
        params.PhMax = phMax;
        return;
    }
    const TKAM3Params defaults;
    params.AdcMin = defaults.AdcMin;
    params.AdcMax = defaults.AdcMax;
    params.PhMin = defaults.PhMin;
    params.PhMax = defaults.PhMax;
}

TKAM3ClbrRules::TKAM3ClbrRules(TFitFunction fit) : fit_(std::move(fit)) {}

void TKAM3ClbrRules::Initialise(const TKAM3Params& source)
{
    TKAM3Params params = source;
    // Loaded ranges are corrected on a copy, so the source is left as given.
    CorrectKAM3Ranges(params);
    adcMin_ = params.AdcMin;
    adcMax_ = params.AdcMax;
    phMin_ = params.PhMin;
    phMax_ = params.PhMax;
    maxDelta_ = params.MaxDelta;
    maxScanTime_ = params.MaxScanTime;
    points_.clear();
    // At most kKAM3MaxPoints points are taken, each with its reference value only and no scan.
    for (size_t n = 0; n < params.Values.size() && n < size_t(kKAM3MaxPoints); ++n)
        points_.push_back({params.Values[n]});
    row_ = 0;
    page_ = 0;
    editing_ = false;
    // Both views start at item 1, which the form's combos must show.
    scanView_ = 1;
    calcView_ = 1;
    scanning_ = false;
    coefRead_ = false;
    readErrorShown_ = false;
    fitted_ = false;
    expert_ = false;
    calcB_.clear();
    calcC_.clear();
    scanDelta_.clear();
    calcDelta_.clear();
    ComputeReadings();
}

// Only the reference values of the points are kept; scans, hand-set values and fits are not.
TKAM3Params TKAM3ClbrRules::Params() const
{
    TKAM3Params params;
    params.AdcMin = adcMin_;
    params.AdcMax = adcMax_;
    params.PhMin = phMin_;
    params.PhMax = phMax_;
    params.MaxDelta = maxDelta_;
    params.MaxScanTime = maxScanTime_;
    params.Values.clear();
    for (const TKAM3Point& point : points_)
        params.Values.push_back(point.Ref);
    return params;
}

void TKAM3ClbrRules::SetCommon(int maxScanTime, double maxDelta)
{
    maxScanTime_ = maxScanTime;
    maxDelta_ = maxDelta;
}

double TKAM3ClbrRules::SetPrevDate(uint32_t packed)
{
    const TPrevClbrDate date = PrevClbrDate(packed);
    prevDateText_ = date.Text;
    // The packed date is returned for the record; the text is kept for display.
    return double(date.Packed);
}

bool TKAM3ClbrRules::SetRangeText(TKAM3Range edit, const QString& text)
{
    // The edit works on copies, with the ADC ends widened to 64 bits so that the difference in the
    // check below cannot overflow.
    int64_t adcMin = adcMin_, adcMax = adcMax_;
    double phMin = phMin_, phMax = phMax_;
    if (edit == kAdcMinEdit || edit == kAdcMaxEdit) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            return false;
        (edit == kAdcMinEdit ? adcMin : adcMax) = value;
    } else {
        const std::optional<double> value = StrToFloat(text);
        if (!value)
            return false;
        (edit == kPhMinEdit ? phMin : phMax) = *value;
    }
    // A range holds only if the ADC maximum is above the minimum, the physical span is positive
    // and finite and the physical maximum is above 0; physical 0..0 or -5..-1 is refused.
    if (adcMax - adcMin <= 0 || !(phMax - phMin > 0) || !(phMax > 0) || !std::isfinite(phMax - phMin))
        return false;
    // Only an accepted range replaces the one in force.
    adcMin_ = int(adcMin);
    adcMax_ = int(adcMax);
    phMin_ = phMin;
    phMax_ = phMax;
    ComputeReadings();
    return true;
}

QString TKAM3ClbrRules::RangeText(TKAM3Range edit, bool shortest) const
{
    switch (edit) {
    case kAdcMinEdit:
        return QString::number(adcMin_);
    case kAdcMaxEdit:
        return QString::number(adcMax_);
    default: {
        const double value = edit == kPhMinEdit ? phMin_ : phMax_;
        return shortest ? FloatToStr(value) : DecimalText(value, 0, 5);
    }
    }
}

bool TKAM3ClbrRules::SelectRow(int row)
{
    // No row can be chosen while scanning, so the scanned row stays the selected one.
    if (scanning_ || row < 0 || row >= PointCount())
        return false;
    row_ = row;
    return true;
}

void TKAM3ClbrRules::SetScanView(int item)
{
    scanView_ = item;
    ComputeReadings();
}

void TKAM3ClbrRules::SetCalcView(int item)
{
    calcView_ = item;
    // Item 0 shows the identity coefficients, C = 0 and B = 1; item 1 brings back the last fit, or
    // empty texts when there is none.
    if (item == 0) {
        // Texts, not numbers: under a locale whose separator is no comma they are refused.
        calcC_ = QStringLiteral("0,0");
        calcB_ = QStringLiteral("1,0");
    } else {
        calcC_ = fitted_ ? Reading(fitC_) : QString();
        calcB_ = fitted_ ? Reading(fitB_) : QString();
    }
    ComputeReadings();
}

void TKAM3ClbrRules::ScanStart()
{
    if (points_.empty() || scanning_)
        return;
    TKAM3Point& point = points_[size_t(row_)];
    // A point already scanned keeps its range, so scanning it again only widens it.
    if (!point.Scanned) {
        point.ScanMin = DBL_MAX;
        point.ScanMax = DBL_MIN;
    }
    scanTime_ = 0;
    scanReadings_ = 0;
    scanning_ = true;
}

void TKAM3ClbrRules::ScanStop()
{
    if (!scanning_)
        return;
    scanning_ = false;
    // A point whose scan saw no reading has no range to count with.
    if (scanReadings_ > 0)
        points_[size_t(row_)].Scanned = true;
    // The selection moves to the next point and wraps to the first after the last: with 3 points,
    // row 2 goes to 0.
    row_ = row_ + 1 < PointCount() ? row_ + 1 : 0;
    ComputeReadings();
}

TKAM3Tick TKAM3ClbrRules::Tick(const TKAM3Sample& sample)
{
    TKAM3Tick tick;
    // More than 3 errors, an exception reply or a slot fault make the sample unusable.
    if (sample.ErrorCount > 3 || sample.ExceptionReply || sample.SlotFault) {
        // The flag is cleared by the next good sample, so each run of failures yields one message.
        if (!readErrorShown_) {
            tick.Message = ClbrTexts::ReadError;
            readErrorShown_ = true;
        }
        // The point being scanned is dropped, not counted.
        tick.Repaint = scanning_;
        scanning_ = false;
        return tick;
    }
    readErrorShown_ = false;
    // The current coefficients are read once after each Initialise. A register pair of all ones
    // counts as unset and gives C = 0 and B = 1.
    if (!coefRead_) {
        curC_ = sample.CBits == kAllOnes ? 0.0f : std::bit_cast<float>(sample.CBits);
        curB_ = sample.BBits == kAllOnes ? 1.0f : std::bit_cast<float>(sample.BBits);
        scanC_ = Reading(curC_);
        scanB_ = Reading(curB_);
        // If either coefficient cannot be shown as a reading, both fall back to C = 0 and B = 1.
        if (scanC_.isEmpty() || scanB_.isEmpty()) {
            curC_ = 0;
            curB_ = 1;
            scanC_ = Reading(curC_);
            scanB_ = Reading(curB_);
        }
        coefRead_ = true;
    }
    const double raw = sample.Raw;
    direct_ = Reading(Physical(raw));
    // conv_ applies the current coefficients to the raw value before mapping it to physical units.
    conv_ = Reading(Physical(double(curB_) * raw + double(curC_)));
    if (!scanning_)
        return tick;
    TKAM3Point& point = points_[size_t(row_)];
    point.ScanMin = std::min(point.ScanMin, raw);
    point.ScanMax = std::max(point.ScanMax, raw);
    ++scanReadings_;
    ComputeReadings();
    tick.Repaint = true;
    // The scan ends once the count of intervals reaches MaxScanTime; with 15000 ms that is the
    // first tick on which the summed intervals reach 15000.
    scanTime_ += kKAM3ScanInterval;
    if (scanTime_ >= maxScanTime_)
        ScanStop();
    return tick;
}

int TKAM3ClbrRules::AddVal()
{
    // Returns the new row, or -1 when the table is full or a scan runs.
    if (PointCount() >= kKAM3MaxPoints || scanning_)
        return -1;
    points_.push_back({});
    row_ = PointCount() - 1;
    return row_;
}

void TKAM3ClbrRules::DelVal()
{
    if (points_.empty() || scanning_)
        return;
    points_.erase(points_.begin() + row_);
    // The selection moves to the previous row; row 0 stays 0.
    row_ = std::max(row_ - 1, 0);
    ComputeReadings();
}

void TKAM3ClbrRules::DelAllVal()
{
    points_.clear();
    row_ = 0;
    fitted_ = false;
    scanDelta_.clear();
    calcDelta_.clear();
    calcB_.clear();
    calcC_.clear();
    ComputeReadings();
}

void TKAM3ClbrRules::RstVal()
{
    if (points_.empty())
        return;
    points_[size_t(row_)].Scanned = false;
    points_[size_t(row_)].HandSet = 0;
    ComputeReadings();
}

void TKAM3ClbrRules::RstAllVal()
{
    for (TKAM3Point& point : points_) {
        point.Scanned = false;
        point.HandSet = 0;
    }
    // Resetting all points also drops the fit, since no scanned point is left to support it.
    fitted_ = false;
    scanDelta_.clear();
    calcB_.clear();
    calcC_.clear();
    ComputeReadings();
}

bool TKAM3ClbrRules::CellEditable(int column) const
{
    if (scanning_)
        return false;
    return column == 1 || ((column == 2 || column == 3) && expert_);
}

bool TKAM3ClbrRules::SetCellText(int row, int column, const QString& text, QString& message)
{
    // The text is checked before the row, so a wrong number is reported even for a row that does
    // not exist; an unknown row with a valid number is accepted and changes nothing.
    const std::optional<double> value = StrToFloat(text);
    if (!value) {
        message = text + AnalogClbrTexts::WrongNumber;
        return false;
    }
    if (row < 0 || row >= PointCount())
        return true;
    TKAM3Point& point = points_[size_t(row)];
    if (column == 1) {
        point.Ref = *value;
        // A new reference value invalidates the point's scan.
        point.Scanned = false;
    } else if (column == 2 || column == 3) {
        // The typed value is physical; RawOf maps it back to raw. In scan view 1 the shown values
        // include the current coefficients, so they are undone: with range 0..1000 onto 0..100, 50
        // gives raw 500, and C = 10, B = 1 then store 490.
        double raw = RawOf(*value);
        if (scanView_ == 1)
            raw = (raw - double(curC_)) / double(curB_);
        (column == 2 ? point.ScanMin : point.ScanMax) = raw;
        (column == 2 ? point.ScanMinPh : point.ScanMaxPh) = *value;
        // Bit 2 marks a hand-set minimum and bit 4 a hand-set maximum; once both are set the point
        // counts as scanned.
        point.HandSet |= column == 2 ? 2 : 4;
        if ((point.HandSet & 6) == 6)
            point.Scanned = true;
    }
    ComputeReadings();
    return true;
}

std::vector<TClbrMessage> TKAM3ClbrRules::Calculate()
{
    if (points_.empty()) {
        ClearFit();
        calcDelta_.clear();
        return {};
    }
    std::vector<TClbrPoint> fitPoints;
    // Only scanned points take part, each as its raw range with the raw value of its reference as
    // the target.
    for (const TKAM3Point& point : points_)
        if (point.Scanned)
            fitPoints.push_back({point.ScanMin, point.ScanMax, RawOf(point.Ref)});
    if (fitPoints.size() < 3) {
        ClearFit();
        calcDelta_.clear();
        ComputeReadings();
        return {{AnalogClbrTexts::TooFewPoints, true}};
    }
    const double span = phMax_ - phMin_;
    // For a positive span this is half the ADC span times MaxDelta percent: ADC 0..1000 with
    // MaxDelta 0.1 gives 0.5 raw units.
    const double tolerance = (double(adcMax_) - adcMin_) * 0.5 / span * (std::fabs(span) * maxDelta_ * 0.01);
    const TLineFit line = FitLine(fit_, fitPoints, tolerance);
    // Without the fit library the previous fit and texts are left as they were.
    if (line.Code == kFitNoLibrary)
        return {{ClbrTexts::LibraryMissing, false}};
    std::vector<TClbrMessage> messages;
    // A failed fit always reports its code; a successful one is reported only in expert mode.
    if (line.Code != 0 || expert_)
        messages.push_back({line.Code == 0 ? KAM3Texts::FitDone : FitCodeText(line.Code), false});
    if (line.Code != 0) {
        ClearFit();
    } else {
        fitC_ = line.C;
        fitB_ = line.B;
        calcC_ = Reading(fitC_);
        calcB_ = Reading(fitB_);
        fitted_ = true;
    }
    ComputeReadings();
    return messages;
}

bool TKAM3ClbrRules::SetCalcCoefText(bool slope, const QString& text)
{
    (slope ? calcB_ : calcC_) = text;
    // The text is stored even when it is no number, so the field shows what was typed; the return
    // value only colours it.
    ComputeReadings();
    return TypedCoef(text).has_value();
}

QString TKAM3ClbrRules::CellText(int grid, int row, int column) const
{
    if (row < 0 || row >= PointCount())
        return {};
    const TKAM3Point& point = points_[size_t(row)];
    // Column 0 numbers the rows from 1.
    if (column == 0)
        return QString::number(row + 1);
    if (column == 1)
        return DecimalText(point.Ref, 0, 5);
    // The scan grid shows errors only for scanned rows and the row being scanned once it has a
    // reading.
    if (grid == kValGrid) {
        if (!Shows(row))
            return {};
        const double values[] = {point.ScanMinPh, point.ScanMaxPh, point.ScanAbsErr, point.ScanRelErr};
        return Reading(values[column - 2]);
    }
    // The fit grid needs valid new coefficients and a scanned point.
    if (!coefValid_ || !point.Scanned)
        return {};
    const double values[] = {point.CalcMinPh, point.CalcMaxPh, point.CalcAbsErr, point.CalcRelErr};
    // The relative error of the fit grid shows with 1 to 4 decimals; the other values as readings.
    return column < 4 ? Reading(values[column - 2]) : DecimalText(values[column - 2], 1, 4);
}

bool TKAM3ClbrRules::CellRed(int grid, int row, int column) const
{
    // Only a shown relative error (column 5) turns red, when it exceeds MaxDelta.
    if (column != 5 || CellText(grid, row, column).isEmpty())
        return false;
    const TKAM3Point& point = points_[size_t(row)];
    return (grid == kValGrid ? point.ScanRelErr : point.CalcRelErr) > maxDelta_;
}

TKAM3Enabling TKAM3ClbrRules::Enabling() const
{
    TKAM3Enabling e;
    const bool any = !points_.empty();
    int scanned = 0;
    for (const TKAM3Point& point : points_)
        scanned += point.Scanned ? 1 : 0;
    e.BusyCursor = scanning_;
    // On the fit page only ParamBtn, OK and Calculate are considered; everything else stays off.
    if (page_ == 1) {
        // ParamBtn keeps the state it had on page 1, which no scan or edit can hold there.
        e.ParamBtn = true;
        e.OkButton = coefValid_;
        e.Calculate = calcView_ == 1 && scanned > 0;
        return e;
    }
    // While a cell is being edited every action of the first page is off.
    if (editing_)
        return e;
    const bool idle = !scanning_;
    e.AddVal = idle && PointCount() < kKAM3MaxPoints;
    e.EditVal = e.DelVal = e.DelAllVal = e.RstAllVal = any && idle;
    e.RstVal = e.EditVal && points_[size_t(row_)].Scanned;
    e.ParamBtn = e.LoadParam = e.SaveParam = idle;
    // After a read error the scan buttons stay off until a good sample clears the flag.
    e.ScanStart = any && !readErrorShown_ && idle;
    e.ScanStop = any && !readErrorShown_ && scanning_;
    e.Calculate = idle && calcView_ == 1 && scanned > 0;
    return e;
}

// Both texts must read as coefficients; the numbers come from the shown texts, not from the fit.
std::optional<TKAM3ClbrRules::TNewCoef> TKAM3ClbrRules::Accept() const
{
    const std::optional<double> c = TypedCoef(calcC_);
    const std::optional<double> b = TypedCoef(calcB_);
    if (!c || !b)
        return std::nullopt;
    return TNewCoef{*c, *b};
}

void TKAM3ClbrRules::FillRecord(TClbrLogRecord& record, const TNewCoef& coef)
{
    record.AdcMin = adcMin_;
    record.AdcMax = adcMax_;
    record.PhMin = phMin_;
    record.PhMax = phMax_;
    record.CalcC = coef.C;
    record.CalcB = coef.B;
    // The recorded scan texts are computed in scan view 1, with the current coefficients,
    // whichever view the user picked.
    const int view = scanView_;
    scanView_ = 1;
    ComputeReadings();
    scanView_ = view;
    record.ScanB = EditNumber(scanB_);
    record.ScanC = EditNumber(scanC_);
    record.ScanDelta = EditNumber(scanDelta_);
    record.CalcDelta = EditNumber(calcDelta_);
}

void TKAM3ClbrRules::FillPayload(uint8_t* payload, const TNewCoef& coef, uint32_t packedNow)
{
    // C and B go to offsets 2 and 6 as big-endian singles, so they lose double precision here.
    PutSingleBE(payload + 2, float(coef.C));
    PutSingleBE(payload + 6, float(coef.B));
    // The low 16 bits of the packed time go to offset 10 and the high 16 to offset 12, copied in
    // the program's own byte order.
    const uint16_t time = uint16_t(packedNow & 0xFFFF);
    const uint16_t date = uint16_t(packedNow >> 16);
    std::memcpy(payload + 10, &time, 2);
    std::memcpy(payload + 12, &date, 2);
}

double TKAM3ClbrRules::Physical(double raw) const
{
    // A straight line through (AdcMin, PhMin) and (AdcMax, PhMax): with ADC 0..1000 onto 0..100,
    // raw 250 gives 25.
    return (raw - adcMin_) * ((phMax_ - phMin_) / (double(adcMax_) - adcMin_)) + phMin_;
}

double TKAM3ClbrRules::RawOf(double physical) const
{
    // The inverse of Physical: 25 gives back raw 250 for the same ranges.
    return (physical - phMin_) / ((phMax_ - phMin_) / (double(adcMax_) - adcMin_)) + adcMin_;
}

bool TKAM3ClbrRules::Shows(int row) const
{
    return points_[size_t(row)].Scanned || (scanning_ && row == row_ && scanReadings_ > 0);
}

void TKAM3ClbrRules::ComputeReadings()
{
    const auto errors = [this](const TKAM3Point& point, double minPh, double maxPh, double& abs, double& rel) {
        // The absolute error is the larger distance of either end from the reference: Ref 50 with
        // ends 49.8 and 50.1 gives 0.2.
        const double dmin = std::fabs(point.Ref - minPh);
        const double dmax = std::fabs(maxPh - point.Ref);
        abs = dmin >= dmax ? dmin : dmax;
        // The relative error is a percentage of the physical span: 0.2 over a span of 100 is 0.2
        // %.
        rel = abs * 100 / (phMax_ - phMin_);
        return rel;
    };
    // Scan view 1 shows the raw values through the current coefficients; any other view shows them
    // as read.
    const double b = scanView_ == 1 ? double(curB_) : 1.0;
    const double c = scanView_ == 1 ? double(curC_) : 0.0;
    double largest = 0;
    for (int row = 0; row < PointCount(); ++row) {
        if (!Shows(row))
            continue;
        TKAM3Point& p = points_[size_t(row)];
        p.ScanMinPh = Physical(b * p.ScanMin + c);
        p.ScanMaxPh = Physical(b * p.ScanMax + c);
        largest = std::max(largest, errors(p, p.ScanMinPh, p.ScanMaxPh, p.ScanAbsErr, p.ScanRelErr));
    }
    // A largest error of exactly 0, as with no shown point, leaves the delta text empty.
    scanDelta_ = largest != 0 ? Reading(largest) : QString();

    const std::optional<TNewCoef> coef = Accept();
    // coefValid_ decides whether the fit grid shows anything and, through Enabling, whether OK is
    // on.
    coefValid_ = coef.has_value();
    largest = 0;
    if (coef) {
        for (TKAM3Point& p : points_) {
            if (!p.Scanned)
                continue;
            p.CalcMinPh = Physical(coef->B * p.ScanMin + coef->C);
            p.CalcMaxPh = Physical(coef->B * p.ScanMax + coef->C);
            largest = std::max(largest, errors(p, p.CalcMinPh, p.CalcMaxPh, p.CalcAbsErr, p.CalcRelErr));
        }
    }
    calcDelta_ = largest != 0 ? Reading(largest) : QString();
}

void TKAM3ClbrRules::ClearFit()
{
    calcB_.clear();
    calcC_.clear();
    // The fitted numbers stay, but with fitted_ false SetCalcView no longer restores them.
    fitted_ = false;
}

} // namespace service
