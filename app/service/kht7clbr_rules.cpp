/*
 * Keeps the state of the twelve conversion entries for the calibration dialog and turns each 250
 * ms sample into readings, errors and new coefficients. Start loads the current and new
 * coefficients from the record, and SetParams loads the references and limits. StartScan snapshots
 * an entry, and Tick accumulates readings into it until StopScan marks it scanned, or DropScan
 * restores the snapshot after a read failure. ComputeErrors derives the errors and the new slope
 * from the sums and extremes. The grid texts, the coefficient texts and Enabling read only from
 * entries_, and Finish writes every entry's coefficients and relative errors back into the
 * record's slots.
 */
#include "app/service/kht7clbr_rules.h"

#include <algorithm>
#include <cmath>

#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrparams.h"
#include "app/service/clbr_texts.h"

namespace service {

namespace {

// Top of each entry's range in ohms, in entry order, the four ranges of each mode in turn. Lo is
// never set, so every range starts at 0.
constexpr double kHi[kKHT7Entries] = {158, 212, 499, 2499, 316, 424, 998, 4998, 316, 424, 998, 4998};
// Record slot layout: B at e, C at 12+e, new error at 24+e and current error at 36+e. For entry 5
// these are slots 5, 17, 29 and 41.
constexpr int kEntrySlotC = 12;
constexpr int kEntrySlotErrNew = 24;
constexpr int kEntrySlotErrCur = 36;

double Larger(double a, double b) { return std::max(a, b); }

} // namespace

TKHT7Params TKHT7Params::Defaults()
{
    TKHT7Params params;
    for (int e = 0; e < kKHT7Entries; ++e)
        params.Ref[size_t(e)] = kHi[e] - 1;
    return params;
}

void TKHT7ClbrRules::Start(const TKHT7ChanRecord& record)
{
    const TKHT7Params defaults = TKHT7Params::Defaults();
    for (int e = 0; e < kKHT7Entries; ++e) {
        TKHT7Entry& entry = entries_[size_t(e)];
        entry = TKHT7Entry{};
        entry.Hi = kHi[e];
        // New starts equal to current, so until a scan or an expert edit changes NewB or NewC,
        // Finish writes the read coefficients back unchanged.
        entry.CurB = entry.NewB = record.Single(e);
        entry.CurC = entry.NewC = record.Single(kEntrySlotC + e);
        entry.Ref = defaults.Ref[size_t(e)];
    }
    // -1 means no range has been reported yet, and Tick then shows the direct value as the
    // converted one.
    current_ = -1;
    scanning_ = -1;
    scanTime_ = 0;
    readError_ = false;
    expert_ = false;
    showNew_ = false;
    dateText_ = PreviousClbrDateText(record.Word(kKHT7SlotDate));
}

void TKHT7ClbrRules::SetParams(const TKHT7Params& params)
{
    maxDelta_ = params.MaxDelta;
    maxScanTime_ = params.MaxScanTime;
    for (int e = 0; e < kKHT7Entries; ++e)
        entries_[size_t(e)].Ref = params.Ref[size_t(e)];
}

TKHT7Params TKHT7ClbrRules::Params() const
{
    TKHT7Params params;
    params.MaxDelta = maxDelta_;
    params.MaxScanTime = maxScanTime_;
    for (int e = 0; e < kKHT7Entries; ++e)
        params.Ref[size_t(e)] = entries_[size_t(e)].Ref;
    return params;
}

void TKHT7ClbrRules::ClearReadings(TKHT7Entry& entry)
{
    // Only the count, flags and sums are cleared. The stale extremes and errors are hidden by
    // Count 0 and Scanned false in CellText and CellRed, and Count 0 makes the next reading reseed
    // the extremes.
    entry.Count = 0;
    entry.Scanned = false;
    entry.SumDirect = entry.SumConv = 0;
    entry.EditedB = entry.EditedC = false;
}

void TKHT7ClbrRules::ResetView()
{
    for (TKHT7Entry& entry : entries_)
        ClearReadings(entry);
    // Unlike ResetAll, this also returns to the current-coefficient view.
    showNew_ = false;
}

void TKHT7ClbrRules::ResetEntry(int entry)
{
    if (entry >= 0 && entry < kKHT7Entries)
        ClearReadings(entries_[size_t(entry)]);
}

void TKHT7ClbrRules::ResetAll()
{
    for (TKHT7Entry& entry : entries_)
        ClearReadings(entry);
}

// Indexes without a check, so entry must be valid. Readings are not cleared, and a second scan of
// an entry continues its sums and extremes. scanTime_ restarts, so every scan gets the full time.
void TKHT7ClbrRules::StartScan(int entry)
{
    scanTime_ = 0;
    scanning_ = entry;
    scanFound_ = entries_[size_t(entry)];
}

void TKHT7ClbrRules::StopScan()
{
    if (!Scanning())
        return;
    TKHT7Entry& entry = entries_[size_t(scanning_)];
    // A scan stopped before its first reading has nothing to average.
    if (!readError_ && entry.Count > 0)
        entry.Scanned = true;
    // Runs even when the entry is not marked scanned, which updates the current errors only.
    ComputeErrors(entry);
    scanning_ = -1;
}

void TKHT7ClbrRules::DropScan()
{
    if (!Scanning())
        return;
    TKHT7Entry& entry = entries_[size_t(scanning_)];
    // What the expert typed into the coefficient edits meanwhile is no reading.
    TKHT7Entry found = scanFound_;
    found.EditedB = entry.EditedB;
    found.EditedC = entry.EditedC;
    found.TextB = entry.TextB;
    found.TextC = entry.TextC;
    entry = found;
    scanning_ = -1;
}

// AbsErrCur is the larger deviation of the converted extremes from Ref, and RelErrCur is that
// deviation as a percentage of the span. For example, with Hi 158, Ref 157, MinConv 156.8 and
// MaxConv 157.3: abs = 0.3 and rel = 0.3/158*100 ≈ 0.19.
void TKHT7ClbrRules::ComputeErrors(TKHT7Entry& entry) const
{
    if (entry.Count == 0)
        return;
    const double span = entry.Hi - entry.Lo;
    entry.AbsErrCur = Larger(std::fabs(entry.MaxConv - entry.Ref), std::fabs(entry.Ref - entry.MinConv));
    // With no span, the error is set to 100.
    entry.RelErrCur = span > 0 ? entry.AbsErrCur / span * 100 : 100;
    if (!entry.Scanned)
        return;
    // The new conversion is a pure slope through zero: for Ref 157 and an average of 156.0, B ≈
    // 1.00641. Then MaxDirect 156.2 maps to ≈157.201 and MinDirect 155.9 to ≈156.899, so AbsErrNew
    // ≈ 0.201.
    const double avg = entry.SumDirect / entry.Count;
    if (avg != 0) {
        entry.NewB = entry.Ref / avg;
        entry.NewC = 0;
        entry.AbsErrNew =
            Larger(std::fabs(entry.MaxDirect * entry.NewB - entry.Ref), std::fabs(entry.Ref - entry.MinDirect * entry.NewB));
        entry.RelErrNew = span > 0 ? entry.AbsErrNew / span * 100 : 10000;
    } else {
        // A zero average gives no slope. RelErrNew 10001 then shows red against any maxDelta_
        // below it.
        entry.AbsErrNew = entry.Ref;
        entry.RelErrNew = 10001;
    }
}

TKHT7Tick TKHT7ClbrRules::Tick(const TKHT7Sample& sample)
{
    TKHT7Tick tick;
    // A reading counts as failed after more than three errors, an exception reply or a slot fault.
    const bool readFailed = sample.ErrorCount > 3 || sample.ExceptionReply || sample.SlotFault;
    if (readFailed || sample.State != kEntryRead) {
        // True if a scan was running before this tick stops it, so that the form redraws the
        // coefficient edits.
        tick.ScanStopped = Scanning();
        if (readFailed) {
            // Once an episode, but a scan it stops is always told.
            if (!readError_ || Scanning())
                tick.Message = ClbrTexts::ReadError;
            readError_ = true;
            DropScan();
        } else {
            tick.Message = ClbrTexts::ChannelModeError;
            // A wrong block state ends the scan but keeps its readings, and the entry counts as
            // scanned when it has any.
            StopScan();
        }
        // KeepTimer stays false on both failure paths.
        return tick;
    }
    readError_ = false;
    tick.Shown = true;
    tick.KeepTimer = true;
    // Raw is in 0.01 ohm, so 15725 gives 157.25. With CurB 1.002 and CurC -0.1, Conv = 157.5645 -
    // 0.1 = 157.4645.
    tick.Direct = sample.Raw * 0.01;
    // Until the block has reported a range there is no conversion to apply.
    tick.Conv = current_ >= 0 ? tick.Direct * entries_[size_t(current_)].CurB + entries_[size_t(current_)].CurC
                              : tick.Direct;
    if (!Scanning())
        return tick;
    TKHT7Entry& entry = entries_[size_t(scanning_)];
    entry.SumDirect += tick.Direct;
    entry.SumConv += tick.Conv;
    // The first reading of an entry seeds both extremes.
    if (entry.Count == 0) {
        entry.MinDirect = entry.MaxDirect = tick.Direct;
        entry.MinConv = entry.MaxConv = tick.Conv;
    } else {
        entry.MinDirect = std::min(entry.MinDirect, tick.Direct);
        entry.MaxDirect = std::max(entry.MaxDirect, tick.Direct);
        entry.MinConv = std::min(entry.MinConv, tick.Conv);
        entry.MaxConv = std::max(entry.MaxConv, tick.Conv);
    }
    ++entry.Count;
    // scanTime_ is 250n after n readings, so with the default of 15000 the 61st reading (15250)
    // ends the scan.
    scanTime_ += kKHT7ScanInterval;
    if (scanTime_ > maxScanTime_) {
        StopScan();
        tick.ScanStopped = true;
    } else {
        // While the scan runs only the current errors change; StopScan's call adds the new slope.
        ComputeErrors(entry);
    }
    return tick;
}

bool TKHT7ClbrRules::ShowsReadings(int entry) const
{
    const TKHT7Entry& e = entries_[size_t(entry)];
    // During a scan the readings show only from the second reading on.
    return e.Scanned || (scanning_ == entry && e.Count > 1);
}

QString TKHT7ClbrRules::CellText(int row, int column) const
{
    if (row < 0 || row >= kKHT7Entries)
        return {};
    const int e = KHT7EntryOfRow(row);
    const TKHT7Entry& entry = entries_[size_t(e)];
    switch (column) {
    case kColMode:
        // Row / 3 is the range and row % 3 the mode letter: row 4 gives "2b", which is entry 5.
        return QString::number(row / 3 + 1) + QLatin1Char("abc"[row % 3]);
    case kColRange:
        return QString::number(entry.Lo, 'f', 0) + QStringLiteral("...") + QString::number(entry.Hi, 'f', 0) +
               ClbrTexts::Ohm;
    case kColRef:
        return FormatNumber(entry.Ref, 4);
    case kColMin:
        return ShowsReadings(e) ? FormatNumber(entry.MinConv, 4) : QString();
    case kColMax:
        return ShowsReadings(e) ? FormatNumber(entry.MaxConv, 4) : QString();
    case kColErrCur:
        return ShowsReadings(e) ? FormatNumber(entry.RelErrCur, 4) : QString();
    case kColErrNew:
        // The new error shows only once the entry is scanned, since ComputeErrors sets it only
        // then.
        return entry.Scanned ? FormatNumber(entry.RelErrNew, 4) : QString();
    default:
        return {};
    }
}

bool TKHT7ClbrRules::CellRed(int row, int column) const
{
    if (row < 0 || row >= kKHT7Entries)
        return false;
    const TKHT7Entry& entry = entries_[size_t(KHT7EntryOfRow(row))];
    if (column == kColErrCur)
        return entry.Count > 0 && entry.RelErrCur > maxDelta_;
    if (column == kColErrNew)
        return entry.Scanned && entry.RelErrNew > maxDelta_;
    return false;
}

bool TKHT7ClbrRules::RefTextValid(int row, const QString& text) const
{
    if (row < 0 || row >= kKHT7Entries)
        return false;
    const TKHT7Entry& entry = entries_[size_t(KHT7EntryOfRow(row))];
    const std::optional<double> value = StrToFloat(text);
    // The bounds are strict: for entry 0 the value must be above 0 and below 158, so 157.9 is
    // taken and 158 is refused.
    return value && *value > entry.Lo && *value < entry.Hi;
}

bool TKHT7ClbrRules::SetRefText(int row, const QString& text)
{
    if (!RefTextValid(row, text))
        return false;
    TKHT7Entry& entry = entries_[size_t(KHT7EntryOfRow(row))];
    entry.Ref = *StrToFloat(text);
    // Recomputed with the new reference; for a scanned entry this also gives a new slope.
    ComputeErrors(entry);
    return true;
}

void TKHT7ClbrRules::SetShowNew(bool showNew)
{
    showNew_ = showNew;
    // Changing the view drops the edited flags. The typed texts stay, but Finish ignores them
    // until they are typed again.
    for (TKHT7Entry& entry : entries_)
        entry.EditedB = entry.EditedC = false;
}

QString TKHT7ClbrRules::CoefText(int entry, bool b) const
{
    const TKHT7Entry& e = entries_[size_t(entry)];
    if (!showNew_)
        return FormatNumber(b ? e.CurB : e.CurC, 4);
    // On the new view, nothing shows until the entry is scanned.
    return e.Scanned ? FormatNumber(b ? e.NewB : e.NewC, 4) : QString();
}

bool TKHT7ClbrRules::SetCoefText(int entry, bool b, const QString& text)
{
    TKHT7Entry& e = entries_[size_t(entry)];
    (b ? e.TextB : e.TextC) = text;
    if (!StrToFloat(text))
        return false;
    (b ? e.EditedB : e.EditedC) = true;
    return true;
}

void TKHT7ClbrRules::ToggleExpert()
{
    expert_ = !expert_;
    // Keeps the view but clears the edited flags, as any change of view does.
    SetShowNew(showNew_);
}

TKHT7Enabling TKHT7ClbrRules::Enabling() const
{
    const auto all = [this](auto test) { return std::all_of(entries_.begin(), entries_.end(), test); };
    const bool anyScanned = std::any_of(entries_.begin(), entries_.end(), [](const TKHT7Entry& e) { return e.Scanned; });
    const bool idle = !Scanning();
    TKHT7Enabling enabling{};
    enabling.EditVal = enabling.ParamBtn = enabling.LoadParam = enabling.SaveParam = enabling.ScanStart = idle;
    enabling.ScanStop = !idle;
    enabling.BusyCursor = !idle;
    // Unlike the other reset, this is not tied to idle.
    enabling.RstVal = current_ >= 0 && entries_[size_t(current_)].Scanned;
    enabling.RstAllVal = idle && anyScanned;
    // OK needs no running scan and either every entry scanned, or expert mode with both
    // coefficients edited on every entry.
    enabling.OkBtn = idle && (all([](const TKHT7Entry& e) { return e.Scanned; }) ||
                              (expert_ && all([](const TKHT7Entry& e) { return e.EditedB && e.EditedC; })));
    return enabling;
}

void TKHT7ClbrRules::Finish(TKHT7ChanRecord& record, uint32_t nowFileDate)
{
    for (int e = 0; e < kKHT7Entries; ++e) {
        TKHT7Entry& entry = entries_[size_t(e)];
        // Typed texts count only in expert mode.
        if (expert_) {
            if (entry.EditedB)
                entry.NewB = StrToFloat(entry.TextB).value_or(entry.NewB);
            if (entry.EditedC)
                entry.NewC = StrToFloat(entry.TextC).value_or(entry.NewC);
        }
        // The coefficients and errors are stored as float.
        record.SetSingle(e, float(entry.NewB));
        record.SetSingle(kEntrySlotC + e, float(entry.NewC));
        record.SetSingle(kEntrySlotErrCur + e, float(entry.RelErrCur));
        record.SetSingle(kEntrySlotErrNew + e, float(entry.RelErrNew));
    }
    record.SetWord(kKHT7SlotDate, nowFileDate);
}

} // namespace service
