/*
 * Holds the KAN-3 calibration rules: up to kKAN3MaxPoints reference points, each with three scan
 * sets (exact codes, corrections in force, new corrections), plus the fit that derives new
 * corrections and their write-back into the channel record. A scan runs in a fixed order.
 * ScanStart puts a set into the waiting bits of scanState_. SetCellText takes the typed measured
 * value and moves that set into the low, active bits. Each Tick then collects read-back extremes
 * until MaxScanTime has passed, and FinishPoint flags the set and advances row_. Calculate fits
 * only the points flagged with the in-force set. Accept and FillRecord then return the four
 * coefficient texts and write them back. points_, flags_, scanState_, row_, page_, scanView_ and
 * fitted_ are shared by nearly every method.
 */
#include "app/service/kan3clbr_rules.h"

#include <algorithm>
#include <cmath>

#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrparams.h"
#include "app/service/kan3clbr_texts.h"

namespace service {

namespace {

constexpr int kMaxCode = 4095;         // the DAC's range, and the read-back codes of a live channel
constexpr uint16_t kNoAdcMin = 32767;  // a set's extremes before its first reading
// The five references InitCfg lays out, spread evenly over the default physical range 4..20.
constexpr double kDefaultRefs[] = {4, 8, 12, 16, 20};

// Flag bit to index: exact 0, in force 1, new 2.
int SetIndex(int set)
{
    // Callers pass a single set bit; any other value, kAllSets included, falls to index 2.
    return set == kSetExact ? 0 : set == kSetCur ? 1 : 2;
}

QString Delta(double value)
{
    // Format shared by relative errors and by the new coefficient texts.
    return DecimalText(value, 1, 4);
}

} // namespace

// The fit function is only used by Calculate, through FitLine.
TKAN3ClbrRules::TKAN3ClbrRules(TFitFunction fit) : fit_(std::move(fit)) {}

void TKAN3ClbrRules::Start(const TKAN3ChanRecord& record)
{
    // TKAN3Coef is ordered DacB, DacC, AdcB, AdcC, so record slots 2 and 3 are the DAC corrections
    // and 0 and 1 the ADC ones; FillRecord writes them back to the same slots.
    cur_ = {record.Single(2), record.Single(3), record.Single(0), record.Single(1)};
    // The check is all-or-nothing for the displayed texts only: cur_ is still used for codes and
    // conversions when it fails.
    scanCoefValid_ = FitsSingle(cur_.DacB) && FitsSingle(cur_.DacC) && FitsSingle(cur_.AdcB) && FitsSingle(cur_.AdcC);
    prevDateText_ = PreviousClbrDateText(record.Word(kKAN3SlotDate));
}

QString TKAN3ClbrRules::ScanCoefText(TKAN3CoefEdit which) const
{
    if (!scanCoefValid_)
        return {};
    // Array order matches the TKAN3CoefEdit enumerators, so `which` indexes it directly.
    const double values[] = {cur_.DacB, cur_.DacC, cur_.AdcB, cur_.AdcC};
    return Reading(values[which]);
}

void TKAN3ClbrRules::InitCfg(const TKAN3Params& params)
{
    // With ref -1 every slot loses its scans and flags but keeps Ref and codes.
    for (int row = 0; row < kKAN3MaxPoints; ++row)
        ResetPoint(row, kAllSets, -1);
    // The code range 760..3800 maps onto 4..20, 190 codes per unit, as Physical and CodeOf use it.
    adcMin_ = 760;
    adcMax_ = 3800;
    phMin_ = 4;
    phMax_ = 20;
    count_ = 0;
    // SetCodes reads the range just set and cur_ as it stands at this call.
    for (double ref : kDefaultRefs) {
        points_[size_t(count_)].Ref = ref;
        SetCodes(count_++);
    }
    params_ = params;
}

// DevDelta is left as read.
void TKAN3ClbrRules::SetCommon(int maxScanTime, double maxDelta)
{
    params_.MaxScanTime = maxScanTime;
    params_.MaxDelta = maxDelta;
}

void TKAN3ClbrRules::StartClbr()
{
    page_ = 0;
    scanView_ = 1;
    row_ = 0;
    editing_ = false;
    expert_ = readError_ = noCalibrator_ = fitted_ = false;
    scanState_ = 0;
    // Points and their references stay; only their scans go. With fitted_ false, ShowCalcCoef
    // empties the four coefficient texts.
    for (int row = 0; row < kKAN3MaxPoints; ++row)
        ResetPoint(row, kAllSets, -1);
    ShowCalcCoef();
}

bool TKAN3ClbrRules::SetRangeText(TKAN3Range edit, const QString& text)
{
    double value = 0;
    // ADC bounds must be non-negative integers; physical bounds go through StrToFloat.
    if (edit == kKan3AdcMin || edit == kKan3AdcMax) {
        bool ok = false;
        const int code = text.toInt(&ok);
        if (!ok || code < 0)
            return false;
        value = code;
    } else {
        const std::optional<double> typed = StrToFloat(text);
        if (!typed)
            return false;
        value = *typed;
    }
    // Relies on the TKAN3Range order: each edit's partner is the neighbour at edit-1 or edit+1.
    // Example: for kKan3PhMin (2), low is the typed value and high is phMax_. Typing 4000 for
    // adcMin_ while adcMax_ is 3800 fails because high > low does not hold, so the field stays
    // unchanged.
    double* fields[] = {&adcMin_, &adcMax_, &phMin_, &phMax_};
    const double low = edit == kKan3AdcMin || edit == kKan3PhMin ? value : *fields[edit - 1];
    const double high = edit == kKan3AdcMax || edit == kKan3PhMax ? value : *fields[edit + 1];
    // isfinite refuses spans that overflow or involve NaN.
    if (!(high > low) || !std::isfinite(high - low))
        return false;
    *fields[edit] = value;
    return true;
}

QString TKAN3ClbrRules::RangeText(TKAN3Range edit, bool start) const
{
    switch (edit) {
    case kKan3AdcMin:
        return QString::number(int64_t(adcMin_));
    case kKan3AdcMax:
        return QString::number(int64_t(adcMax_));
    case kKan3PhMin:
        // The start text gets one more decimal than the text put back after a refusal.
        return DecimalText(phMin_, 0, start ? 5 : 4);
    default:
        return DecimalText(phMax_, 0, start ? 5 : 4);
    }
}

bool TKAN3ClbrRules::SelectRow(int row)
{
    // Any scan state, waiting included, pins the row.
    if (scanState_ != 0 || row < 0 || row >= count_)
        return false;
    row_ = row;
    return true;
}

int TKAN3ClbrRules::ScanStart(bool single)
{
    // -1 tells the caller there is no row to open.
    if (count_ == 0)
        return -1;
    scanTime_ = 0;
    int set = kSetNew;
    // Page 0 scans the set its view shows; page 1 scans the new set. Rescanning the in-force set
    // drops the fit, which was made from those points.
    if (page_ == 0) {
        set = scanView_ == 1 ? kSetCur : kSetExact;
        if (set == kSetCur)
            fitted_ = false;
    }
    // A full scan begins at the first row; a single scan keeps the selected row.
    if (!single)
        row_ = 0;
    // The set goes into the waiting bits, so Tick records nothing until SetCellText moves it down.
    // Example: a single in-force scan gives 2 << 4 | 0x80 = 0xA0.
    scanState_ = set << kWaitShift | (single ? kSingleScan : 0);
    return row_;
}

void TKAN3ClbrRules::ScanStop()
{
    if (scanState_ == 0)
        return;
    TKAN3Tick tick;
    // FinishPoint still moves row_ on to the next row, or back to 0 after the last.
    FinishPoint(tick);
    scanState_ = 0;
}

void TKAN3ClbrRules::EditCanceled()
{
    // Unlike ScanStop there is no FinishPoint: row_ and the point's data stay as they are.
    scanState_ = 0;
}

uint16_t TKAN3ClbrRules::OutputCode() const
{
    const TKAN3Point& point = points_[size_t(row_)];
    // Before a fit, page 1 sends the in-force codes.
    if (page_ == 1)
        return fitted_ ? point.CodeNew : uint16_t(point.CodeCur);
    return scanView_ == 1 ? uint16_t(point.CodeCur) : point.CodeExact;
}

TKAN3Tick TKAN3ClbrRules::Tick(const TKAN3Sample& sample)
{
    TKAN3Tick tick;
    // More than three errors, an exception reply or a slot fault counts as a read error. The
    // message is latched and shows once per run of failures, while Abandon runs on every such tick
    // and does nothing when idle.
    if (sample.ErrorCount > 3 || sample.ExceptionReply || sample.SlotFault) {
        if (!readError_) {
            tick.Message = ClbrTexts::ReadError;
            readError_ = true;
        }
        Abandon(tick);
        return tick;
    }
    readError_ = false;
    const uint16_t r = sample.Raw;
    // A read-back above 4095 is taken as no calibrator. Message and abandon come only with the
    // first such sample; the displayed texts empty on every one.
    if (r > kMaxCode) {
        if (!noCalibrator_) {
            tick.Message = KAN3Texts::NoCalibrator;
            noCalibrator_ = true;
            Abandon(tick);
        }
        direct_.clear();
        conv_.clear();
        return tick;
    }
    noCalibrator_ = false;
    // Example with the default ranges: raw 2280 gives (16 / 3040) × (2280 − 760) + 4 = 12.
    direct_ = DecimalText(Physical(r), 0, 4);
    conv_ = DecimalText(Physical(r * cur_.AdcB + cur_.AdcC), 0, 4);
    // Only the low, active bits count, so a set still waiting for its typed value records nothing.
    const int set = scanState_ & kAllSets;
    if (set == 0)
        return tick;
    // The exact set uses the raw code, the in-force set passes it through cur_, and the new set
    // through new_, which also replaces the converted text.
    double value = Physical(r);
    if (set == kSetCur) {
        value = Physical(r * cur_.AdcB + cur_.AdcC);
    } else if (set == kSetNew) {
        value = Physical(r * new_.AdcB + new_.AdcC);
        conv_ = DecimalText(value, 0, 4);
    }
    const int i = SetIndex(set);
    TKAN3Point& point = points_[size_t(row_)];
    // AdcMin starts at 32767 and AdcMax at 0, so the first reading sets both. AdcLo and AdcHi keep
    // the values at those extreme codes.
    if (r < point.AdcMin[size_t(i)]) {
        point.AdcMin[size_t(i)] = r;
        point.AdcLo[size_t(i)] = value;
        tick.Repaint = true;
    }
    if (r > point.AdcMax[size_t(i)]) {
        point.AdcMax[size_t(i)] = r;
        point.AdcHi[size_t(i)] = value;
        tick.Repaint = true;
    }
    // Errors are recomputed only when an extreme moves.
    if (tick.Repaint)
        ComputeErrors(row_, set);
    // Each tick adds 250 ms; with MaxScanTime 5000 the point ends on its twentieth reading.
    scanTime_ += kKAN3ScanInterval;
    if (scanTime_ < params_.MaxScanTime)
        return tick;
    FinishPoint(tick);
    // FinishPoint has already advanced row_, wrapping to 0 after the last row, so row_ 0 ends a
    // full scan. Otherwise the next row waits for its typed value and the form is asked to open
    // its editor.
    if (!(scanState_ & kSingleScan) && row_ != 0) {
        scanTime_ = 0;
        scanState_ = set << kWaitShift;
        if (set == kSetCur)
            fitted_ = false;
        tick.OpenEditRow = row_;
    } else {
        scanState_ = 0;
    }
    return tick;
}

bool TKAN3ClbrRules::SetCellText(int row, int column, const QString& text, QString& message)
{
    // The number check comes first; a valid number for a row out of range is accepted and ignored.
    const std::optional<double> value = StrToFloat(text);
    if (!value) {
        message = text + AnalogClbrTexts::WrongNumber;
        return false;
    }
    if (row < 0 || row >= count_)
        return true;
    TKAN3Point& point = points_[size_t(row)];
    if (column == 1) {
        // A reference outside phMin_..phMax_ is dropped, yet the edit still returns true.
        if (*value >= phMin_ && *value <= phMax_) {
            point.Ref = *value;
            SetCodes(row);
        }
        return true;
    }
    // Page 1 accepts only a waiting new set, page 0 only exact or in force, and only in column 2
    // of the scanned row. The set then moves to the active bits, keeping kSingleScan and clearing
    // the wait, so Tick starts counting.
    const int waiting = (scanState_ >> kWaitShift) & kAllSets;
    const int allowed = page_ == 1 ? kSetNew : kSetExact | kSetCur;
    if (column == 2 && (waiting & allowed) != 0 && row == row_) {
        point.Meas[size_t(SetIndex(waiting))] = *value;
        scanState_ = waiting | (scanState_ & kSingleScan);
    }
    return true;
}

bool TKAN3ClbrRules::CellEditable(int column) const
{
    // Only in expert mode on page 0, idle, with points.
    if (column == 1)
        return expert_ && page_ == 0 && scanState_ == 0 && count_ > 0;
    return column == 2 && (scanState_ >> kWaitShift & kAllSets) != 0;
}

void TKAN3ClbrRules::EditVal()
{
    // All three sets of the row go; Ref and codes stay.
    if (count_ > 0)
        ResetPoint(row_, kAllSets, -1);
}

int TKAN3ClbrRules::AddVal()
{
    if (count_ >= kKAN3MaxPoints)
        return -1;
    // ref 0 sets Ref to 0 and derives its codes; with the default ranges CodeOf(0) = 190 × (0 − 4)
    // + 760 = 0.
    ResetPoint(count_, kAllSets, 0);
    row_ = count_++;
    return row_;
}

void TKAN3ClbrRules::DelVal()
{
    if (count_ == 0)
        return;
    // DeletePoint takes a one-based number, so row_ + 1 removes row_ itself.
    DeletePoint(row_ + 1);
    --count_;
    // The previous row, or 0 when the first was deleted.
    row_ = std::max(row_ - 1, 0);
    fitted_ = false;
    ShowCalcCoef();
}

void TKAN3ClbrRules::DelAllVal()
{
    for (int row = 0; row < kKAN3MaxPoints; ++row)
        ResetPoint(row, kAllSets, -1);
    count_ = 0;
    row_ = 0;
    fitted_ = false;
    ShowCalcCoef();
}

void TKAN3ClbrRules::RstVal()
{
    // Page 1 clears the new set only. In the in-force view the new set goes as well, and the fit
    // is dropped.
    if (page_ == 1) {
        ResetPoint(row_, kSetNew, -1);
    } else if (scanView_ == 1) {
        ResetPoint(row_, kSetCur | kSetNew, -1);
        fitted_ = false;
    } else {
        ResetPoint(row_, kSetExact, -1);
    }
}

void TKAN3ClbrRules::RstAllVal()
{
    // Goes over all kKAN3MaxPoints slots, not only count_.
    for (int row = 0; row < kKAN3MaxPoints; ++row) {
        if (page_ == 1)
            ResetPoint(row, kSetNew, -1);
        else
            ResetPoint(row, scanView_ == 1 ? kSetCur | kSetNew : kSetExact, -1);
    }
    if (page_ == 0 && scanView_ == 1)
        fitted_ = false;
}

std::vector<TClbrMessage> TKAN3ClbrRules::Calculate()
{
    const std::array<QString, kKAN3CoefEdits> before = coefTexts_;
    // Reduces to MaxDelta percent of the code span. With the defaults, 16 × 0.15 × 0.01 × 190 =
    // 4.56 codes.
    const double tolerance = (phMax_ - phMin_) * params_.MaxDelta * 0.01 * ((adcMax_ - adcMin_) / (phMax_ - phMin_));
    fitted_ = false;
    std::vector<TClbrMessage> messages;
    std::vector<TClbrPoint> dac, adc;
    // Only points with the in-force set contribute. Each DAC point uses the sent CodeCur, each ADC
    // point the read-back extremes, and both pair it with the measured value converted to a code.
    for (int row = 0; row < count_; ++row) {
        if (!(flags_[size_t(row)] & kSetCur))
            continue;
        const TKAN3Point& p = points_[size_t(row)];
        const double ref = CodeOf(p.Meas[1]);
        dac.push_back({double(p.CodeCur), double(p.CodeCur), ref});
        adc.push_back({double(p.AdcMin[1]), double(p.AdcMax[1]), ref});
    }
    // A missing library adds its own message before the failure text. A code with no text gets
    // UnknownError.
    const auto failed = [&](const QString& prefix, int32_t code) {
        if (code == kFitNoLibrary)
            messages.push_back({ClbrTexts::LibraryMissing, false});
        const QString text = FitCodeText(code);
        messages.push_back({prefix + (text.isEmpty() ? KAN3Texts::UnknownError : text), false});
    };
    // Three points is the least a fit is tried with, the same threshold Enabling uses for
    // Calculate.
    if (dac.size() < 3) {
        messages.push_back({AnalogClbrTexts::TooFewPoints, true});
    } else if (TLineFit d = FitLine(fit_, dac, tolerance); d.Code != 0) {
        failed(KAN3Texts::DacFitPrefix, d.Code);
    } else if (!FitsSingle(1 / d.B) || !FitsSingle(-d.C / d.B)) {
        // The inverse of a line too flat to invert is no correction either.
        failed(KAN3Texts::DacFitPrefix, kFitNoSolution);
    } else if (TLineFit a = FitLine(fit_, adc, tolerance); a.Code != 0) {
        failed(KAN3Texts::AdcFitPrefix, a.Code);
    } else {
        // The DAC correction is the fitted line inverted, so that x × DacB + DacC sent reads back
        // x. Example: B 1.02, C −4 gives DacB ≈ 0.980, DacC ≈ 3.92. Every row's codes are
        // recomputed so that CodeNew follows new_.
        new_ = {1 / d.B, -d.C / d.B, a.B, a.C};
        for (int row = 0; row < count_; ++row)
            SetCodes(row);
        fitted_ = true;
        if (expert_)
            messages.push_back({KAN3Texts::FitDone, false});
    }
    ShowCalcCoef();
    // Whenever the coefficient texts change, whether by a new fit or a failed one, the new-set
    // scans of every slot are dropped.
    if (coefTexts_ != before)
        for (int row = 0; row < kKAN3MaxPoints; ++row)
            ResetPoint(row, kSetNew, -1);
    return messages;
}

bool TKAN3ClbrRules::SetCoefText(TKAN3CoefEdit which, const QString& text)
{
    // The text is kept even when it is no coefficient, so the edit shows what was typed.
    coefTexts_[size_t(which)] = text;
    return TypedCoef(text).has_value();
}

void TKAN3ClbrRules::LeaveCoefEdit(TKAN3CoefEdit which)
{
    if (TypedCoef(coefTexts_[size_t(which)]))
        return;
    const double values[] = {new_.DacB, new_.DacC, new_.AdcB, new_.AdcC};
    // Before a fit this empties the edit.
    coefTexts_[size_t(which)] = fitted_ ? Delta(values[which]) : QString();
}

QString TKAN3ClbrRules::ScanDeltaText(TKAN3Delta which) const
{
    // The set is the one the page-1 view shows; only rows flagged with it count.
    const int set = scanView_ == 1 ? kSetCur : kSetExact;
    bool any = false;
    for (int row = 0; row < count_; ++row)
        any = any || (flags_[size_t(row)] & set);
    return any ? Delta(Largest(set, which)) : QString();
}

QString TKAN3ClbrRules::CalcDeltaText(TKAN3Delta which) const
{
    bool any = false;
    for (int row = 0; row < count_; ++row)
        any = any || (flags_[size_t(row)] & kSetNew);
    // The new set also needs a fit.
    return fitted_ && any ? Delta(Largest(kSetNew, which)) : QString();
}

QString TKAN3ClbrRules::CellText(int grid, int row, int column) const
{
    if (row < 0 || row >= count_)
        return {};
    const TKAN3Point& p = points_[size_t(row)];
    if (column == 0)
        return QString::number(row + 1);
    if (column == 1)
        return DecimalText(p.Ref, grid == 0 ? 0 : 1, 5);
    // Columns 2..6 stay blank unless the set is finished on the row, or is being actively scanned
    // on the current row.
    const int set = ViewSet(grid);
    if (!ShowsSet(row, set))
        return {};
    const size_t i = size_t(SetIndex(set));
    // Grid 0 shows errors as readings, grid 1 as deltas.
    const auto text = grid == 0 ? Reading : Delta;
    switch (column) {
    case 2:
        return Reading(p.Meas[i]);
    case 3:
        // The extreme farther from the measured value is shown; a tie shows AdcHi.
        return Reading(std::fabs(p.Meas[i] - p.AdcLo[i]) > std::fabs(p.Meas[i] - p.AdcHi[i]) ? p.AdcLo[i] : p.AdcHi[i]);
    case 4:
        return text(p.DacRelErr[i]);
    case 5:
        return text(p.AdcRelErr[i]);
    default:
        return text(p.ChanRelErr[i]);
    }
}

bool TKAN3ClbrRules::CellRed(int grid, int row, int column) const
{
    const int set = ViewSet(grid);
    if (row < 0 || row >= count_ || column < 4 || !(flags_[size_t(row)] & set))
        return false;
    const TKAN3Point& p = points_[size_t(row)];
    const size_t i = size_t(SetIndex(set));
    const double errors[] = {p.DacRelErr[i], p.AdcRelErr[i], p.ChanRelErr[i]};
    // Columns 4..6 are the DAC, ADC and channel errors; the channel limit is twice MaxDelta, so
    // with 0.15 it turns red above 0.3.
    return errors[column - 4] > (column == 6 ? 2 * params_.MaxDelta : params_.MaxDelta);
}

TKAN3Enabling TKAN3ClbrRules::Enabling() const
{
    TKAN3Enabling e;
    // Ranges can change only while no point exists, since every code derives from them.
    e.RangeEdits = expert_ && count_ == 0;
    e.PointItemsVisible = expert_ && page_ == 0;
    const bool idle = scanState_ == 0;
    int scannedCur = 0;
    bool anyNew = false, anyView = false;
    const int viewSet = scanView_ == 1 ? kSetCur : kSetExact;
    for (int row = 0; row < count_; ++row) {
        scannedCur += flags_[size_t(row)] & kSetCur ? 1 : 0;
        anyNew = anyNew || (flags_[size_t(row)] & kSetNew);
        anyView = anyView || (flags_[size_t(row)] & viewSet);
    }
    const bool error = readError_ || noCalibrator_;
    if (editing_) {
        // The measured value a scan waits for is typed in a cell of the scan's own: the scan
        // keeps its stop. Its timer moves it on to the next row and that row's editor by
        // itself, so a user who comes back after that finds no other way out.
        e.ScanStop = !idle;
        return e;
    }
    e.BusyCursor = !idle && page_ == 0;
    if (page_ == 1) {
        // count_ is checked first so flags_[row_] refers to a real point.
        e.RstVal = count_ > 0 && (flags_[size_t(row_)] & kSetNew) && idle;
        e.RstAllVal = e.RstVal || anyNew;
        e.ParamBtn = e.LoadParam = e.SaveParam = true;
        e.ScanStart = e.ScanOneStart = fitted_ && !error && idle;
        // Stop is offered while a new set is active or waiting.
        e.ScanStop = (scanState_ & (kSetNew | kSetNew << kWaitShift)) != 0;
        e.OkButton = idle && TypedCoef(coefTexts_[0]) && TypedCoef(coefTexts_[1]) && TypedCoef(coefTexts_[2]) &&
                     TypedCoef(coefTexts_[3]);
        // Counts points with the in-force set, the only ones Calculate fits.
        e.Calculate = scannedCur >= 3 && idle;
        return e;
    }
    e.AddVal = idle && count_ < kKAN3MaxPoints && expert_;
    if (count_ > 0 && idle) {
        e.EditVal = e.DelVal = e.DelAllVal = expert_;
        e.RstVal = (flags_[size_t(row_)] & kAllSets) != 0;
        e.RstAllVal = e.RstVal || anyView;
    }
    e.ParamBtn = e.LoadParam = e.SaveParam = idle;
    // Scans on page 0 need points and no read error or missing calibrator.
    if (count_ > 0 && !error) {
        e.ScanStart = e.ScanOneStart = idle;
        e.ScanStop = !idle;
    }
    return e;
}

std::optional<TKAN3Coef> TKAN3ClbrRules::Accept()
{
    std::array<double, kKAN3CoefEdits> values{};
    for (int i = 0; i < kKAN3CoefEdits; ++i) {
        const std::optional<double> value = TypedCoef(coefTexts_[size_t(i)]);
        // One bad text refuses OK and leaves the scan state untouched.
        if (!value)
            return std::nullopt;
        values[size_t(i)] = *value;
    }
    scanState_ = 0;
    return TKAN3Coef{values[kCalcDacB], values[kCalcDacC], values[kCalcAdcB], values[kCalcAdcC]};
}

void TKAN3ClbrRules::FillRecord(TKAN3ChanRecord& record, const TKAN3Coef& coef, uint32_t packedNow) const
{
    // Slots 0 to 3 mirror Start's reading; 5 to 8 hold the ranges.
    record.SetSingle(0, float(coef.AdcB));
    record.SetSingle(1, float(coef.AdcC));
    record.SetSingle(2, float(coef.DacB));
    record.SetSingle(3, float(coef.DacC));
    record.SetSingle(5, float(adcMin_));
    record.SetSingle(6, float(adcMax_));
    record.SetSingle(7, float(phMin_));
    record.SetSingle(8, float(phMax_));
    record.SetWord(15, packedNow);
    // The new-correction errors are parsed back from their displayed texts, so they carry the
    // display's rounding. Slot 10 is DAC, 9 ADC, 11 channel.
    record.SetSingle(10, float(EditNumber(CalcDeltaText(kDeltaDac))));
    record.SetSingle(9, float(EditNumber(CalcDeltaText(kDeltaAdc))));
    record.SetSingle(11, float(EditNumber(CalcDeltaText(kDeltaChan))));
    // Index 1 of each error array is the in-force set; the maxima go to slots 12, 13 and 14 in
    // ADC, DAC, channel order.
    double before[3] = {0, 0, 0};  // ADC, DAC, channel
    for (int row = 0; row < count_; ++row) {
        if (!(flags_[size_t(row)] & kAllSets))
            continue;
        const TKAN3Point& p = points_[size_t(row)];
        before[0] = std::max(before[0], p.AdcRelErr[1]);
        before[1] = std::max(before[1], p.DacRelErr[1]);
        before[2] = std::max(before[2], p.ChanRelErr[1]);
    }
    for (int i = 0; i < 3; ++i)
        record.SetSingle(12 + i, float(before[i]));
}

double TKAN3ClbrRules::Physical(double code) const
{
    // With the defaults, 760 gives 4, 3800 gives 20 and 2280 gives 12.
    return (phMax_ - phMin_) / (adcMax_ - adcMin_) * (code - adcMin_) + phMin_;
}

double TKAN3ClbrRules::CodeOf(double physical) const
{
    // Inverse of Physical: 12 gives 2280.
    return (adcMax_ - adcMin_) / (phMax_ - phMin_) * (physical - phMin_) + adcMin_;
}

void TKAN3ClbrRules::SetCodes(int row)
{
    TKAN3Point& p = points_[size_t(row)];
    // CodeExact is the reference mapped onto the code range. CodeCur and CodeNew are it passed
    // through the in-force and the new DAC corrections; only CodeNew is bounded to 0..kMaxCode.
    p.CodeExact = TruncToU16(CodeOf(p.Ref));
    p.CodeCur = TruncToI16(p.CodeExact * cur_.DacB + cur_.DacC);
    p.CodeNew = TruncToRange(p.CodeExact * new_.DacB + new_.DacC, 0, kMaxCode);
}

void TKAN3ClbrRules::ResetPoint(int row, int what, double ref)
{
    TKAN3Point& p = points_[size_t(row)];
    for (int set : {kSetExact, kSetCur, kSetNew}) {
        if (!(what & set))
            continue;
        const size_t i = size_t(SetIndex(set));
        // Back to before the first reading, so the next reading sets both extremes.
        p.AdcMin[i] = kNoAdcMin;
        p.AdcMax[i] = 0;
        // Errors of a set that is gone count nowhere.
        p.DacAbsErr[i] = p.DacRelErr[i] = p.AdcAbsErr[i] = p.AdcRelErr[i] = p.ChanAbsErr[i] = p.ChanRelErr[i] = 0;
        flags_[size_t(row)] &= ~set;
    }
    flags_[size_t(row)] &= ~0x70;
    // A negative ref keeps the reference and codes; any other sets Ref and recomputes codes.
    if (ref >= 0) {
        p.Ref = ref;
        SetCodes(row);
    }
}

void TKAN3ClbrRules::DeletePoint(int number)
{
    // Each slot from number − 1 up takes its successor's point and flags; the last slot's flags
    // are cleared.
    for (int row = number - 1; row + 1 < kKAN3MaxPoints; ++row) {
        points_[size_t(row)] = points_[size_t(row + 1)];
        flags_[size_t(row)] = flags_[size_t(row + 1)];
    }
    flags_[kKAN3MaxPoints - 1] = 0;
}

void TKAN3ClbrRules::ComputeErrors(int row, int set)
{
    TKAN3Point& p = points_[size_t(row)];
    const size_t i = size_t(SetIndex(set));
    // Relative errors are percentages of the physical span. Example: Ref 12, Meas 12.03, span 16
    // gives DacRelErr 0.1875. The ADC error takes the extreme farther from Meas, the channel error
    // the extreme farther from Ref.
    const double span = phMax_ - phMin_;
    p.DacAbsErr[i] = std::fabs(p.Ref - p.Meas[i]);
    p.AdcAbsErr[i] = std::max(std::fabs(p.Meas[i] - p.AdcLo[i]), std::fabs(p.Meas[i] - p.AdcHi[i]));
    p.ChanAbsErr[i] = std::max(std::fabs(p.Ref - p.AdcLo[i]), std::fabs(p.Ref - p.AdcHi[i]));
    p.DacRelErr[i] = p.DacAbsErr[i] / span * 100;
    p.AdcRelErr[i] = p.AdcAbsErr[i] / span * 100;
    p.ChanRelErr[i] = p.ChanAbsErr[i] / span * 100;
}

void TKAN3ClbrRules::FinishPoint(TKAN3Tick& tick)
{
    const int set = scanState_ & kAllSets;
    if (set == 0) {
        // Stopped while its value was still to be typed: only the set waited for goes, the
        // point's other sets were measured before and stay.
        ResetPoint(row_, scanState_ >> kWaitShift & kAllSets, -1);
    } else {
        const size_t i = size_t(SetIndex(set));
        const TKAN3Point& p = points_[size_t(row_)];
        // A set without a read-back reading has nothing to count with.
        if (p.AdcMin[i] > p.AdcMax[i]) {
            ResetPoint(row_, set, -1);
        } else {
            flags_[size_t(row_)] |= set;
            ComputeErrors(row_, set);
        }
        // Once an in-force set finishes, the new set flag drops on every row, so those results
        // show nothing until scanned again.
        if (set == kSetCur)
            for (int row = 0; row < kKAN3MaxPoints; ++row)
                flags_[size_t(row)] &= ~kSetNew;
        // Clears only the finished set, keeping kSingleScan.
        scanState_ &= ~set;
    }
    // Wrapping to 0 is what Tick takes as the end of a full scan.
    row_ = row_ + 1 < count_ ? row_ + 1 : 0;
    tick.Repaint = true;
}

void TKAN3ClbrRules::Abandon(TKAN3Tick& tick)
{
    // When idle, nothing happens and the tick stays unmarked.
    if (scanState_ == 0)
        return;
    scanState_ = 0;
    tick.CloseEdit = true;
    tick.Repaint = true;
    // Every set of the current row is reset, those measured earlier included.
    ResetPoint(row_, kAllSets, -1);
}

void TKAN3ClbrRules::ShowCalcCoef()
{
    const double values[] = {new_.DacB, new_.DacC, new_.AdcB, new_.AdcC};
    for (int i = 0; i < kKAN3CoefEdits; ++i)
        coefTexts_[size_t(i)] = fitted_ ? Delta(values[i]) : QString();
}

int TKAN3ClbrRules::ViewSet(int grid) const
{
    // Grid 1 always shows the new set; grid 0 follows the scan view.
    return grid == 1 ? kSetNew : scanView_ == 1 ? kSetCur : kSetExact;
}

bool TKAN3ClbrRules::ShowsSet(int row, int set) const
{
    if (set == kSetNew && !fitted_)
        return false;
    // A row also shows the set being actively scanned on it, not one still waiting.
    return (flags_[size_t(row)] & set) || (row == row_ && (scanState_ & set));
}

double TKAN3ClbrRules::Largest(int set, TKAN3Delta which) const
{
    const size_t i = size_t(SetIndex(set));
    // Starts at 0, so rows without the set give 0; callers test for such rows first.
    double largest = 0;
    for (int row = 0; row < count_; ++row) {
        if (!(flags_[size_t(row)] & set))
            continue;
        const TKAN3Point& p = points_[size_t(row)];
        const double errors[] = {p.DacRelErr[i], p.AdcRelErr[i], p.ChanRelErr[i]};
        largest = std::max(largest, errors[which]);
    }
    return largest;
}

} // namespace service
