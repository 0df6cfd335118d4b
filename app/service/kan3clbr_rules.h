#pragma once
// The rules of the KAN-3 calibration form without its widgets: the ranges, up to sixteen
// reference points with three scan sets each (the exact codes, the corrections in force and
// the new corrections), the DAC codes sent, the read-back extremes, the errors, the DAC and
// ADC fits, the texts and colours of both grids, what is enabled and what OK writes back into
// the channel record.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/service/analog_clbr.h"
#include "app/service/chanservice.h"

namespace service {

inline constexpr int kKAN3MaxPoints = 16;
inline constexpr int kKAN3ScanInterval = 250;  // ms between two readings
inline constexpr int kKAN3Columns = 7;

// Scan sets, as point flags and as scan states; waiting for the typed value is the set << 4.
enum TKAN3Set : int { kSetExact = 1, kSetCur = 2, kSetNew = 4, kAllSets = 7 };
inline constexpr int kWaitShift = 4;
inline constexpr int kSingleScan = 0x80;

// The section "KAN-3" of the calibration parameters.
struct TKAN3Params {
    double DevDelta = 0.0001;  // kept only
    double MaxDelta = 0.15;
    int MaxScanTime = 5000;

    static QString Section() { return QStringLiteral("KAN-3"); }
    template <typename TStore> void Read(TStore& store);
    template <typename TStore> void Write(TStore& store) const;
};

struct TKAN3Point {
    double Ref = 0;  // mA
    uint16_t CodeExact = 0;
    int16_t CodeCur = 0;
    uint16_t CodeNew = 0;
    // Per set: exact, in force, new.
    std::array<double, 3> Meas{};
    std::array<uint16_t, 3> AdcMin{32767, 32767, 32767};
    std::array<uint16_t, 3> AdcMax{};
    std::array<double, 3> AdcLo{}, AdcHi{};
    std::array<double, 3> DacAbsErr{}, DacRelErr{}, AdcAbsErr{}, AdcRelErr{}, ChanAbsErr{}, ChanRelErr{};
};

// Corrections: DAC(x) = x × DacB + DacC, ADC(x) = x × AdcB + AdcC.
struct TKAN3Coef {
    double DacB = 1, DacC = 0, AdcB = 1, AdcC = 0;
};

struct TKAN3Sample {
    int32_t ErrorCount = 0;
    bool ExceptionReply = false;
    bool SlotFault = false;
    uint16_t Raw = 0;  // read-back code, input register I, host order
};

struct TKAN3Tick {
    QString Message;     // an error box to show
    bool CloseEdit = false;
    int OpenEditRow = -1;  // the next point started: its typed value is asked for
    bool Repaint = false;
};

struct TKAN3Enabling {
    bool AddVal = false, EditVal = false, DelVal = false, DelAllVal = false, RstVal = false, RstAllVal = false;
    bool ParamBtn = false, LoadParam = false, SaveParam = false;
    bool ScanStart = false, ScanOneStart = false, ScanStop = false, Calculate = false, OkButton = false;
    bool RangeEdits = false;       // Edit1 .. Edit4
    bool PointItemsVisible = false; // the pop-up items add, edit, delete, delete all
    bool BusyCursor = false;
};

enum TKAN3Range { kKan3AdcMin, kKan3AdcMax, kKan3PhMin, kKan3PhMax };
// The page-2 coefficient edits, in the order the new corrections fill them.
enum TKAN3CoefEdit { kCalcDacB, kCalcDacC, kCalcAdcB, kCalcAdcC, kKAN3CoefEdits };
enum TKAN3Delta { kDeltaDac, kDeltaAdc, kDeltaChan };

class TKAN3ClbrRules {
public:
    explicit TKAN3ClbrRules(TFitFunction fit);

    // Execute: the corrections in force and the previous date from the channel record.
    void Start(const TKAN3ChanRecord& record);
    const QString& PrevDateText() const { return prevDateText_; }
    // The record's corrections as "0.0####", all four empty when one is no number.
    QString ScanCoefText(TKAN3CoefEdit which) const;

    // init_cgf: ranges and the five default points, then the parameters.
    void InitCfg(const TKAN3Params& params);
    TKAN3Params Params() const { return params_; }
    void SetCommon(int maxScanTime, double maxDelta);
    int MaxScanTime() const { return params_.MaxScanTime; }
    double MaxDelta() const { return params_.MaxDelta; }
    // StartClbr: every scan cleared, page 1, the view through the corrections in force.
    void StartClbr();

    bool SetRangeText(TKAN3Range edit, const QString& text);
    // The field as the edit shows it: codes as integers, the physical range "0.#####" when the
    // form starts and "0.####" when a refused text is put back.
    QString RangeText(TKAN3Range edit, bool start) const;

    int PointCount() const { return count_; }
    const TKAN3Point& Point(int row) const { return points_[size_t(row)]; }
    int Flags(int row) const { return flags_[size_t(row)]; }
    int Row() const { return row_; }
    bool SelectRow(int row);
    void SetPage(int page) { page_ = page; }
    int Page() const { return page_; }
    bool CanChangePage() const { return scanState_ == 0; }
    void SetEditing(bool editing) { editing_ = editing; }
    void SetScanView(int item) { scanView_ = item; }
    int ScanView() const { return scanView_; }
    bool Expert() const { return expert_; }
    void ToggleExpert() { expert_ = !expert_; }

    // Scanning. Start gives the row whose typed value is asked for (column 2).
    int ScanState() const { return scanState_; }
    int ScanStart(bool single);
    void ScanStop();
    void EditCanceled();
    // The DAC code of the current row the timer places at O+7.
    uint16_t OutputCode() const;
    TKAN3Tick Tick(const TKAN3Sample& sample);
    const QString& DirectText() const { return direct_; }
    const QString& ConvText() const { return conv_; }

    // ValGr/CalcGr typed text: column 1 the reference, column 2 the measured value of the
    // waiting set. False with the message when the text is no number.
    bool SetCellText(int row, int column, const QString& text, QString& message);
    // Column 1 (the reference) opens in expert mode on page 1, column 2 while a typed value is
    // waited for.
    bool CellEditable(int column) const;
    // EditVal opens the reference: the point's scans are cleared.
    void EditVal();
    int AddVal();
    void DelVal();
    void DelAllVal();
    void RstVal();
    void RstAllVal();

    std::vector<TClbrMessage> Calculate();
    bool Fitted() const { return fitted_; }
    const TKAN3Coef& NewCoef() const { return new_; }

    const QString& CoefText(TKAN3CoefEdit which) const { return coefTexts_[size_t(which)]; }
    // A typed coefficient; false (red) when it is no coefficient.
    bool SetCoefText(TKAN3CoefEdit which, const QString& text);
    // Leaving a red edit: the new correction again, or empty.
    void LeaveCoefEdit(TKAN3CoefEdit which);

    // The largest relative errors of the page-1 set and of the new corrections; empty when
    // no point has the set.
    QString ScanDeltaText(TKAN3Delta which) const;
    QString CalcDeltaText(TKAN3Delta which) const;

    QString CellText(int grid, int row, int column) const;
    bool CellRed(int grid, int row, int column) const;
    TKAN3Enabling Enabling() const;

    // OK: the four coefficient edits as the new corrections, when all hold coefficients; the
    // scan ends.
    std::optional<TKAN3Coef> Accept();
    void FillRecord(TKAN3ChanRecord& record, const TKAN3Coef& coef, uint32_t packedNow) const;

private:
    double Physical(double code) const;
    double CodeOf(double physical) const;
    void SetCodes(int row);
    void ResetPoint(int row, int what, double ref);
    void DeletePoint(int number);
    void ComputeErrors(int row, int set);
    void FinishPoint(TKAN3Tick& tick);
    void Abandon(TKAN3Tick& tick);
    void ShowCalcCoef();
    int ViewSet(int grid) const;
    bool ShowsSet(int row, int set) const;
    double Largest(int set, TKAN3Delta which) const;

    TFitFunction fit_;
    TKAN3Params params_;
    TKAN3Coef cur_;
    TKAN3Coef new_;
    bool scanCoefValid_ = true;
    double adcMin_ = 760, adcMax_ = 3800, phMin_ = 4, phMax_ = 20;
    std::array<TKAN3Point, kKAN3MaxPoints> points_{};
    std::array<int, kKAN3MaxPoints> flags_{};
    int count_ = 0;
    int row_ = 0;
    int page_ = 0;
    int scanView_ = 1;
    bool editing_ = false;
    bool expert_ = false;
    bool readError_ = false;
    bool noCalibrator_ = false;
    bool fitted_ = false;
    int scanState_ = 0;
    int scanTime_ = 0;
    std::array<QString, kKAN3CoefEdits> coefTexts_;
    QString direct_ = QStringLiteral("0"), conv_ = QStringLiteral("0");
    QString prevDateText_;
};

template <typename TStore>
void TKAN3Params::Read(TStore& store)
{
    const QString s = Section();
    DevDelta = store.ReadFloat(s, QStringLiteral("DevDelta"), DevDelta);
    MaxDelta = store.ReadFloat(s, QStringLiteral("MaxDelta"), MaxDelta);
    MaxScanTime = store.ReadInteger(s, QStringLiteral("MaxScanTime"), MaxScanTime);
}

template <typename TStore>
void TKAN3Params::Write(TStore& store) const
{
    const QString s = Section();
    store.WriteFloat(s, QStringLiteral("DevDelta"), DevDelta);
    store.WriteFloat(s, QStringLiteral("MaxDelta"), MaxDelta);
    store.WriteInteger(s, QStringLiteral("MaxScanTime"), MaxScanTime);
}

} // namespace service
