/*
 * Holds the KWT-7 calibration state without widgets: one main-input row and three cold-junction
 * rows. Each row moves from not measured through started and scanning to finished, and the cold
 * rows go on to fitted. Tick turns a sample into display values and, on the selected row while it
 * scans, into min/max readings and current errors, adding main-input readings to a running sum.
 * StopScan derives the new main coefficient from the reference over the average reading, or fits
 * the cold junction once all three points are finished. The grid, the enabling and Finish read
 * this state, and Finish writes the new coefficients and worst errors back to the record.
 */
#include "app/service/kwt7clbr_rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "app/service/calibrate_call.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrparams.h"
#include "app/service/clbr_texts.h"

namespace service {

namespace {

// Slots in the channel record: coefficients and errors of the main input, then of the cold
// junction. Start reads the four coefficient slots, and Finish writes all eight.
constexpr int kSlotB = 0, kSlotC = 1, kSlotErrNew = 2, kSlotErrCur = 3;
constexpr int kSlotTempB = 4, kSlotTempC = 5, kSlotTempErrNew = 6, kSlotTempErrCur = 7;
// RefTextValid multiplies the typed mV value by 1000 before comparing, so 100 to 140 mV passes.
constexpr double kMainRefMin = 100000, kMainRefMax = 140000;  // µV accepted without a red text

// A coefficient the block can hold: a finite single-precision value.
bool FitsSingle(double value)
{
    // Finish stores the coefficients as float, so a finite double such as 1e39 is still rejected
    // here.
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

double Spread(double min, double max, double ref)
{
    // The larger distance of either end from the reference; for min 99,990, max 100,030 and ref
    // 100,000 it gives 30.
    return std::max(std::fabs(max - ref), std::fabs(ref - min));
}

} // namespace

TKWT7ClbrRules::TKWT7ClbrRules(TFitFunction fit) : fit_(std::move(fit)) {}

void TKWT7ClbrRules::Start(const TKWT7ChanRecord& record)
{
    // Current and new both start from the record, so a row that is never measured writes back its
    // old coefficients in Finish.
    coefs_[kCurB] = coefs_[kNewB] = record.Single(kSlotB);
    coefs_[kCurC] = coefs_[kNewC] = record.Single(kSlotC);
    coefs_[kTempCurB] = coefs_[kTempNewB] = record.Single(kSlotTempB);
    coefs_[kTempCurC] = coefs_[kTempNewC] = record.Single(kSlotTempC);
    coefEdited_ = {};
    expert_ = false;
    dateText_ = PreviousClbrDateText(record.Word(kKWT7SlotDate));
}

void TKWT7ClbrRules::SetParams(const TKWT7Params& params)
{
    params_ = params;
}

void TKWT7ClbrRules::ClearRows()
{
    for (TKWT7Row& row : rows_)
        row.State = kRowNotMeasured;
    readError_ = false;
}

void TKWT7ClbrRules::ResetView()
{
    scanTime_ = 0;
    sum_ = 0;
    count_ = 0;
}

bool TKWT7ClbrRules::Scanning() const
{
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const TKWT7Row& row) { return row.State == kRowStarted || row.State == kRowScanning; });
}

bool TKWT7ClbrRules::SelectRow(int row)
{
    if (row < 0 || row >= kKWT7Rows)
        return false;
    const int state = rows_[size_t(selected_)].State;
    // Reselecting the same row is allowed even while it scans; only a move away is refused.
    if (row != selected_ && (state == kRowStarted || state == kRowScanning))
        return false;
    selected_ = row;
    return true;
}

void TKWT7ClbrRules::StartScan()
{
    scanTime_ = 0;
    rows_[size_t(selected_)].State = kRowStarted;
    // sum_ and count_ are not cleared here and keep collecting over repeated main-input scans; the
    // snapshot lets DropScan undo only this scan's readings.
    scanSum_ = sum_;
    scanCount_ = count_;
}

void TKWT7ClbrRules::ResetRow()
{
    rows_[size_t(selected_)].State = kRowNotMeasured;
    if (selected_ == 0) {
        sum_ = 0;
        count_ = 0;
    }
}

QStringList TKWT7ClbrRules::StopScan()
{
    TKWT7Row& row = rows_[size_t(selected_)];
    // A row stopped before its first tick (still started), or one not scanning, just returns to
    // not measured.
    if (row.State != kRowScanning) {
        row.State = kRowNotMeasured;
        return {};
    }
    if (selected_ > 0) {
        row.State = kRowFinished;
        const bool allMeasured = std::all_of(rows_.begin() + 1, rows_.end(),
                                             [](const TKWT7Row& point) { return point.State >= kRowFinished; });
        return allMeasured ? FitColdJunction() : QStringList();
    }
    // The average covers every main-input reading since the last reset, not only this scan; zero
    // or a non-finite result counts as a broken channel.
    const double avg = count_ > 0 ? sum_ / count_ : 0;
    if (avg == 0 || !std::isfinite(avg)) {
        row.State = kRowNotMeasured;
        return {ClbrTexts::ChannelBroken};
    }
    // For example, with a reference of 100,000 µV and an average raw reading of 99,500, the new B
    // is about 1.00503, with C set to 0.
    coefs_[kNewB] = params_.Sample / avg;
    coefs_[kNewC] = 0;
    row.State = kRowFinished;
    ComputeNewError(0);
    return {};
}

void TKWT7ClbrRules::DropScan()
{
    TKWT7Row& row = rows_[size_t(selected_)];
    if (selected_ == 0 && row.State == kRowScanning) {
        sum_ = scanSum_;
        count_ = scanCount_;
    }
    row.State = kRowNotMeasured;
}

QStringList TKWT7ClbrRules::FitColdJunction()
{
    TClbrPoint points[kKWT7Points];
    for (int p = 0; p < kKWT7Points; ++p) {
        const TKWT7Row& row = rows_[size_t(p + 1)];
        points[p] = {row.MinDirect, row.MaxDirect, params_.Samples[size_t(p)]};
    }
    // The library leaves the coefficients untouched when no method found any.
    double coef[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    int32_t status = 0;
    // Three points, two coefficients, with MaxDelta as the tolerance.
    const int32_t result = fit_(kKWT7Points, points, 2, coef, params_.MaxDelta, &status);
    if (result == kCalibrateMissing)
        return {ClbrTexts::LibraryMissing};
    if (result != 0 || !FitsSingle(coef[0]) || !FitsSingle(coef[1])) {
        // On any failure all three cold points must be measured again.
        for (int r = 1; r < kKWT7Rows; ++r)
            rows_[size_t(r)].State = kRowNotMeasured;
        return {ClbrTexts::FitFailed};
    }
    // The fit returns the offset first and the slope second.
    coefs_[kTempNewC] = coef[0];
    coefs_[kTempNewB] = coef[1];
    for (int r = 1; r < kKWT7Rows; ++r) {
        rows_[size_t(r)].State = kRowFitted;
        ComputeNewError(r);
    }
    return {};
}

void TKWT7ClbrRules::ComputeCurrentError(int row)
{
    TKWT7Row& r = rows_[size_t(row)];
    r.AbsErrCur = Spread(r.MinConv, r.MaxConv, Reference(row));
    // Scale turns µV into mV (0.001) and 0.01 ohm into ohms (0.01); this display-unit value is
    // what CellRed compares with MaxDelta.
    r.RelErrCur = r.AbsErrCur * Scale(row);
}

void TKWT7ClbrRules::ComputeNewError(int row)
{
    TKWT7Row& r = rows_[size_t(row)];
    const double b = coefs_[row == 0 ? kNewB : kTempNewB];
    const double c = coefs_[row == 0 ? kNewC : kTempNewC];
    // The new values come from the raw extremes; for example B=1.005, C=0 and MinDirect 99,500
    // give 99,997.5.
    r.NewMin = r.MinDirect * b + c;
    r.NewMax = r.MaxDirect * b + c;
    r.AbsErrNew = Spread(r.NewMin, r.NewMax, Reference(row));
    r.RelErrNew = r.AbsErrNew * Scale(row);
}

TKWT7Tick TKWT7ClbrRules::Tick(const TKWT7Sample& sample)
{
    TKWT7Tick tick;
    // More than three errors, an exception reply or a slot fault all count as a failed read;
    // KeepTimer stays false, so the form stops polling.
    if (sample.ErrorCount > 3 || sample.ExceptionReply || sample.SlotFault) {
        // Once an episode, but a scan it stops is always told.
        if (!readError_ || Scanning())
            tick.Messages << ClbrTexts::ReadError;
        readError_ = true;
        DropScan();
        tick.ScanStopped = true;
        return tick;
    }
    readError_ = false;
    tick.Shown = tick.KeepTimer = true;
    // Current coefficients give the converted values; the main input is shown in mV (µV × 0.001)
    // and the cold junction in ohms (0.01 ohm × 0.01).
    const double conv = sample.Raw * coefs_[kCurB] + coefs_[kCurC];
    const double tempConv = sample.ColdRaw * coefs_[kTempCurB] + coefs_[kTempCurC];
    tick.MainDirect = sample.Raw * 0.001;
    tick.MainConv = conv * 0.001;
    tick.ColdDirect = sample.ColdRaw * 0.01;
    tick.ColdConv = tempConv * 0.01;

    TKWT7Row& row = rows_[size_t(selected_)];
    if (row.State != kRowStarted && row.State != kRowScanning)
        return tick;
    const double raw = selected_ == 0 ? double(sample.Raw) : double(sample.ColdRaw);
    const double value = selected_ == 0 ? conv : tempConv;
    // The first tick after StartScan seeds min and max; later ticks widen them and ask for a
    // repaint only when the raw value changed.
    if (row.State == kRowStarted) {
        row.MinDirect = row.MaxDirect = raw;
        row.MinConv = row.MaxConv = value;
        row.State = kRowScanning;
        tick.Repaint = true;
    } else {
        row.MinDirect = std::min(row.MinDirect, raw);
        row.MaxDirect = std::max(row.MaxDirect, raw);
        row.MinConv = std::min(row.MinConv, value);
        row.MaxConv = std::max(row.MaxConv, value);
        tick.Repaint = raw != row.LastRaw;
    }
    row.LastRaw = raw;
    ComputeCurrentError(selected_);
    if (selected_ == 0) {
        sum_ += raw;
        ++count_;
    }
    // With a 250 ms interval and the default MaxScanTime of 15000, the 60th tick stops the scan
    // through StopScan.
    scanTime_ += kKWT7ScanInterval;
    if (scanTime_ >= params_.MaxScanTime) {
        tick.Messages << StopScan();
        tick.ScanStopped = tick.Repaint = true;
    }
    return tick;
}

bool TKWT7ClbrRules::ShowsNew(int row) const
{
    // The main input shows new values once finished; cold points show them only after the fit.
    return rows_[size_t(row)].State >= (row == 0 ? kRowFinished : kRowFitted);
}

QString TKWT7ClbrRules::CellText(int row, int column) const
{
    if (row < 0 || row >= kKWT7Rows)
        return {};
    const TKWT7Row& r = rows_[size_t(row)];
    const double scale = Scale(row);
    // The current columns fill in from the first tick of a scan onward.
    const bool current = r.State >= kRowScanning;
    const bool fresh = ShowsNew(row);
    switch (column) {
    case kKwtColSensor:
        return row == 0 ? ClbrTexts::MainInput : ClbrTexts::ColdPoint.arg(row);
    case kKwtColRef:
        // The reference is stored in µV or 0.01 ohm and shown in mV or ohms, with its unit
        // appended.
        return FormatNumber(Reference(row) * scale, 3) + (row == 0 ? ClbrTexts::MilliVolt : ClbrTexts::Ohm);
    case kKwtColMinCur:
        return current ? FormatNumber(r.MinConv * scale, 3) : QString();
    case kKwtColMaxCur:
        return current ? FormatNumber(r.MaxConv * scale, 3) : QString();
    case kKwtColErrCur:
        return current ? FormatNumber(r.RelErrCur, 3) : QString();
    case kKwtColMinNew:
        return fresh ? FormatNumber(r.NewMin * scale, 3) : QString();
    case kKwtColMaxNew:
        return fresh ? FormatNumber(r.NewMax * scale, 3) : QString();
    case kKwtColErrNew:
        return fresh ? FormatNumber(r.RelErrNew, 3) : QString();
    default:
        return {};
    }
}

bool TKWT7ClbrRules::CellRed(int row, int column) const
{
    // A state of 0 or below (not measured or started) has no errors to judge yet.
    if (row < 0 || row >= kKWT7Rows || rows_[size_t(row)].State <= 0)
        return false;
    const TKWT7Row& r = rows_[size_t(row)];
    if (column == kKwtColErrCur)
        return r.RelErrCur > params_.MaxDelta;
    if (column == kKwtColErrNew)
        return ShowsNew(row) && r.RelErrNew > params_.MaxDelta;
    return false;
}

bool TKWT7ClbrRules::RefEditable(int row) const
{
    const int state = rows_[size_t(row)].State;
    return state != kRowStarted && state != kRowScanning;
}

QString TKWT7ClbrRules::RefEditText(int row) const
{
    const QString text = CellText(row, kKwtColRef);
    // Keeps the text before the first space; with no space indexOf returns -1, and left then
    // returns the whole text.
    return text.left(text.indexOf(QLatin1Char(' ')));
}

bool TKWT7ClbrRules::RefTextValid(int row, const QString& text) const
{
    const std::optional<double> value = StrToFloat(text);
    if (!value)
        return false;
    return row == 0 ? *value * 1000 >= kMainRefMin && *value * 1000 <= kMainRefMax : *value >= 0;
}

bool TKWT7ClbrRules::SetRefText(int row, const QString& text)
{
    const std::optional<double> value = StrToFloat(text);
    if (!value || (row > 0 && *value < 0))
        return false;
    if (row == 0)
        params_.Sample = *value * 1000;
    else
        params_.Samples[size_t(row - 1)] = *value * 100;
    // Only finished or fitted rows are recomputed against the new reference; a scanning row picks
    // it up on its next tick.
    if (rows_[size_t(row)].State > kRowScanning) {
        ComputeCurrentError(row);
        if (ShowsNew(row))
            ComputeNewError(row);
    }
    return true;
}

QString TKWT7ClbrRules::CoefText(TKWT7Coef coef) const
{
    return FormatNumber(coefs_[size_t(coef)], 4);
}

void TKWT7ClbrRules::ToggleExpert()
{
    expert_ = !expert_;
}

void TKWT7ClbrRules::SetCoefText(TKWT7Coef coef, const QString& text)
{
    coefTexts_[size_t(coef)] = text;
    coefEdited_[size_t(coef)] = true;
}

bool TKWT7ClbrRules::AcceptOk()
{
    if (!expert_)
        return true;
    constexpr TKWT7Coef kEdits[] = {kNewB, kNewC, kTempNewB, kTempNewC};
    std::array<double, 4> values{};
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> value = StrToFloat(coefTexts_[size_t(kEdits[i])]);
        // Each of the four must have been typed into and must parse; otherwise OK does nothing.
        if (!coefEdited_[size_t(kEdits[i])] || !value)
            return false;
        values[i] = *value;
    }
    // The coefficients change only after all four have parsed, so a bad entry changes none of
    // them.
    for (size_t i = 0; i < 4; ++i)
        coefs_[size_t(kEdits[i])] = values[i];
    return true;
}

TKWT7Enabling TKWT7ClbrRules::Enabling() const
{
    const bool idle = !Scanning();
    const int state = rows_[size_t(selected_)].State;
    TKWT7Enabling enabling{};
    enabling.EditVal = enabling.ParamBtn = enabling.LoadParam = enabling.SaveParam = enabling.ScanStart =
        enabling.PreviousClbDate = enabling.CancelBtn = idle;
    enabling.ScanStop = enabling.BusyCursor = !idle;
    enabling.RstVal = idle && state >= kRowFinished;
    // Outside expert mode OK depends on the selected row alone being finished.
    enabling.OkBtn = idle && (state >= kRowFinished || expert_);
    return enabling;
}

void TKWT7ClbrRules::Finish(TKWT7ChanRecord& record, uint32_t nowFileDate) const
{
    double tempErrNew = rows_[1].RelErrNew, tempErrCur = rows_[1].RelErrCur;
    // The record gets the worst error of the three cold points.
    for (int r = 2; r < kKWT7Rows; ++r) {
        tempErrNew = std::max(tempErrNew, rows_[size_t(r)].RelErrNew);
        tempErrCur = std::max(tempErrCur, rows_[size_t(r)].RelErrCur);
    }
    // The fitted values passed FitsSingle before being stored, so these casts keep them finite.
    record.SetSingle(kSlotB, float(coefs_[kNewB]));
    record.SetSingle(kSlotC, float(coefs_[kNewC]));
    record.SetSingle(kSlotErrNew, float(rows_[0].RelErrNew));
    record.SetSingle(kSlotErrCur, float(rows_[0].RelErrCur));
    record.SetSingle(kSlotTempB, float(coefs_[kTempNewB]));
    record.SetSingle(kSlotTempC, float(coefs_[kTempNewC]));
    record.SetSingle(kSlotTempErrNew, float(tempErrNew));
    record.SetSingle(kSlotTempErrCur, float(tempErrCur));
    record.SetWord(kKWT7SlotDate, nowFileDate);
}

} // namespace service
