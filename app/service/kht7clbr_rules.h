#pragma once
// The rules of the KHT-7 calibration dialog without its widgets: the twelve conversion
// entries, which grid row shows which, the readings of a scan, the errors and new slopes, the
// texts and colours of the grid and the coefficient edits, what is enabled and what goes back
// into the channel record.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "app/service/chanservice.h"

namespace service {

inline constexpr int kKHT7Entries = 12;
inline constexpr int kKHT7ScanInterval = 250;  // ms between two readings

// Row r shows entry r / 3 + (r mod 3) × 4: the grid is ordered by range, then mode.
constexpr int KHT7EntryOfRow(int row) { return row / 3 + (row % 3) * 4; }
constexpr int KHT7RowOfEntry(int entry) { return (entry % 4) * 3 + entry / 4; }

// The section "KHT-7" of the calibration parameters.
struct TKHT7Params {
    double MaxDelta = 0.1;
    int MaxScanTime = 15000;
    std::array<double, kKHT7Entries> Ref{};  // Value0 .. Value11, ohms

    static TKHT7Params Defaults();
    static QString Section() { return QStringLiteral("KHT-7"); }
    // store: ReadInteger/ReadFloat(section, key, default), WriteInteger/WriteFloat(section, key, value).
    template <typename TStore> void Read(TStore& store);
    template <typename TStore> void Write(TStore& store) const;
};

struct TKHT7Entry {
    double Lo = 0, Hi = 0;
    double CurB = 0, CurC = 0;
    double NewB = 0, NewC = 0;
    int Count = 0;
    bool Scanned = false;
    double Ref = 0;
    double SumDirect = 0, SumConv = 0;
    double MinDirect = 0, MaxDirect = 0, MinConv = 0, MaxConv = 0;
    double AbsErrCur = 0, RelErrCur = 0, AbsErrNew = 0, RelErrNew = 0;
    bool EditedB = false, EditedC = false;
    QString TextB, TextC;  // what the expert typed into the new-conversion edits
};

// Grid columns of ValGrid.
enum TKHT7Column { kColMode, kColRange, kColRef, kColMin, kColMax, kColErrCur, kColErrNew, kKHT7Columns };

// What one 250 ms reading of the exchange record saw.
struct TKHT7Sample {
    int32_t ErrorCount = 0;
    bool ExceptionReply = false;
    bool SlotFault = false;
    int32_t State = 0;
    uint32_t Raw = 0;  // input registers 0 and 1, 0.01 ohm
};

// What the dialog does after a reading.
struct TKHT7Tick {
    QString Message;        // an error box to show, or empty
    bool KeepTimer = false; // restart the scan timer
    bool Shown = false;     // Direct and Conv below are to be shown
    double Direct = 0, Conv = 0;
    bool ScanStopped = false;
};

// Which actions are enabled.
struct TKHT7Enabling {
    bool EditVal, RstVal, RstAllVal, ParamBtn, LoadParam, SaveParam, ScanStart, ScanStop, OkBtn;
    bool BusyCursor;  // the grid shows the busy arrow
};

class TKHT7ClbrRules {
public:
    // Execute: the entries from the record as read, the date of the previous calibration,
    // no current entry (the first reset of the view switches the block to entry 0), no scan.
    void Start(const TKHT7ChanRecord& record);
    void SetParams(const TKHT7Params& params);
    TKHT7Params Params() const;

    // Resetting the view: every entry's readings and edited flags cleared.
    void ResetView();
    // RstVal on the current entry and RstAllVal on all of them.
    void ResetEntry(int entry);
    void ResetAll();

    int CurrentEntry() const { return current_; }
    // After the block has reported the new range.
    void SetCurrentEntry(int entry) { current_ = entry; }
    int ScanningEntry() const { return scanning_; }
    bool Scanning() const { return scanning_ >= 0; }
    // ScanStart once the range switch to entry has succeeded; the readings go on from what the
    // entry has.
    void StartScan(int entry);
    // ScanStop: the entry counts as scanned unless a read error was shown or no reading came.
    void StopScan();
    // One 250 ms reading.
    TKHT7Tick Tick(const TKHT7Sample& sample);

    // The grid.
    QString CellText(int row, int column) const;
    bool CellRed(int row, int column) const;
    // The reference cell: editable while no scan runs, red while the typed text is no number
    // strictly inside the entry's range, taken only when it is.
    bool RefEditable() const { return !Scanning(); }
    bool RefTextValid(int row, const QString& text) const;
    bool SetRefText(int row, const QString& text);

    // The 24 coefficient edits: false shows the current conversion, true the new one.
    void SetShowNew(bool showNew);
    bool ShowNew() const { return showNew_; }
    QString CoefText(int entry, bool b) const;
    bool CoefWritable() const { return showNew_ && expert_; }
    // A text typed into a new-conversion edit; false (shown red) when it is no number.
    bool SetCoefText(int entry, bool b, const QString& text);
    bool Expert() const { return expert_; }
    void ToggleExpert();

    TKHT7Enabling Enabling() const;
    void ClearReadError() { readError_ = false; }
    const QString& DateText() const { return dateText_; }
    const TKHT7Entry& Entry(int entry) const { return entries_[size_t(entry)]; }

    // OK: the expert's edited texts that parse become the new coefficients; then every entry's
    // coefficients and errors, and the date of now, go into the record.
    void Finish(TKHT7ChanRecord& record, uint32_t nowFileDate);

private:
    void ComputeErrors(TKHT7Entry& entry) const;
    // A read error: the scan it stops is dropped with its readings, the last of which came from
    // a line that had stopped answering; the entry is left as the scan found it.
    void DropScan();
    void ClearReadings(TKHT7Entry& entry);
    bool ShowsReadings(int entry) const;

    std::array<TKHT7Entry, kKHT7Entries> entries_{};
    TKHT7Entry scanFound_;  // the scanning entry as its scan started
    int current_ = -1;
    int scanning_ = -1;
    int scanTime_ = 0;
    double maxDelta_ = 0.1;
    int maxScanTime_ = 15000;
    bool readError_ = false;
    bool expert_ = false;
    bool showNew_ = false;
    QString dateText_;
};

template <typename TStore>
void TKHT7Params::Read(TStore& store)
{
    MaxDelta = store.ReadFloat(Section(), QStringLiteral("MaxDelta"), MaxDelta);
    MaxScanTime = store.ReadInteger(Section(), QStringLiteral("MaxScanTime"), MaxScanTime);
    for (int e = 0; e < kKHT7Entries; ++e)
        Ref[size_t(e)] = store.ReadInteger(Section(), QStringLiteral("Value%1").arg(e), int(Ref[size_t(e)]));
}

template <typename TStore>
void TKHT7Params::Write(TStore& store) const
{
    store.WriteFloat(Section(), QStringLiteral("MaxDelta"), MaxDelta);
    store.WriteInteger(Section(), QStringLiteral("MaxScanTime"), MaxScanTime);
    for (int e = 0; e < kKHT7Entries; ++e)
        store.WriteInteger(Section(), QStringLiteral("Value%1").arg(e), int(Ref[size_t(e)]));
}

} // namespace service
