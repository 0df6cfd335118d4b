#pragma once
// The rules of the KWT-7 calibration dialog without its widgets: the main input and the three
// cold-junction points, their readings, errors and new coefficients, the cold-junction fit,
// the texts and colours of the grid, what is enabled and what goes back into the record.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "app/service/chanservice.h"
#include "calibrate/calibrate_api.h"

namespace service {

inline constexpr int kKWT7Rows = 4;        // the main input, then the cold-junction points
inline constexpr int kKWT7Points = 3;
inline constexpr int kKWT7ScanInterval = 250;

// The section "KWT-7" of the calibration parameters.
struct TKWT7Params {
    double MaxDelta = 0.1;
    int MaxScanTime = 15000;
    double Sample = 100000;                                   // main reference, µV
    std::array<double, kKWT7Points> Samples{0, 5000, 10000};  // cold-junction references, 0.01 ohm

    static QString Section() { return QStringLiteral("KWT-7"); }
    template <typename TStore> void Read(TStore& store);
    template <typename TStore> void Write(TStore& store) const;
};

// Row states.
enum TKWT7RowState { kRowNotMeasured = -1, kRowStarted = 0, kRowScanning = 1, kRowFinished = 2, kRowFitted = 3 };

struct TKWT7Row {
    int State = kRowNotMeasured;
    double MinDirect = 0, MaxDirect = 0, MinConv = 0, MaxConv = 0;
    double NewMin = 0, NewMax = 0;
    double AbsErrCur = 0, RelErrCur = 0, AbsErrNew = 0, RelErrNew = 0;
    double LastRaw = 0;
};

enum TKWT7Column {
    kKwtColSensor,
    kKwtColRef,
    kKwtColMinCur,
    kKwtColMinNew,
    kKwtColMaxCur,
    kKwtColMaxNew,
    kKwtColErrCur,
    kKwtColErrNew,
    kKWT7Columns
};

// The eight coefficient edits.
enum TKWT7Coef { kCurB, kCurC, kNewB, kNewC, kTempCurB, kTempCurC, kTempNewB, kTempNewC, kKWT7Coefs };

struct TKWT7Sample {
    int32_t ErrorCount = 0;
    bool ExceptionReply = false;
    bool SlotFault = false;
    int32_t Raw = 0;      // main input, µV (input registers 0 and 1)
    int16_t ColdRaw = 0;  // cold junction, 0.01 ohm (input register 6)
};

struct TKWT7Tick {
    QStringList Messages;  // error boxes, in order
    bool KeepTimer = false;
    bool Shown = false;
    double MainDirect = 0, MainConv = 0;  // mV
    double ColdDirect = 0, ColdConv = 0;  // ohms
    bool Repaint = false;
    bool ScanStopped = false;
};

struct TKWT7Enabling {
    bool EditVal, RstVal, ParamBtn, LoadParam, SaveParam, ScanStart, ScanStop, PreviousClbDate, OkBtn, CancelBtn;
    bool BusyCursor;
};

// calibrate as the dialog calls it (CallCalibrate in the program).
using TFitFunction = std::function<int32_t(int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol,
                                           int32_t* status)>;

class TKWT7ClbrRules {
public:
    explicit TKWT7ClbrRules(TFitFunction fit);

    // Execute: the coefficients from the record as read, current and new alike; no expert mode.
    void Start(const TKWT7ChanRecord& record);
    void SetParams(const TKWT7Params& params);
    const TKWT7Params& Params() const { return params_; }
    // On show and LoadParam: every row not measured, no read error.
    void ClearRows();
    // Resetting the view: the scan time and the main input's sum of readings.
    void ResetView();

    int SelectedRow() const { return selected_; }
    // False (the cursor stays) while the selected row scans.
    bool SelectRow(int row);
    bool Scanning() const;

    void StartScan();
    // ScanStop on the selected row; the error boxes it causes.
    QStringList StopScan();
    // RstVal on the selected row.
    void ResetRow();
    TKWT7Tick Tick(const TKWT7Sample& sample);

    QString CellText(int row, int column) const;
    bool CellRed(int row, int column) const;
    bool RefEditable(int row) const;
    // The reference without its unit, as the editor opens with it.
    QString RefEditText(int row) const;
    bool RefTextValid(int row, const QString& text) const;
    bool SetRefText(int row, const QString& text);

    QString CoefText(TKWT7Coef coef) const;
    bool Expert() const { return expert_; }
    void ToggleExpert();
    // A text typed into one of the four new-coefficient edits in expert mode.
    void SetCoefText(TKWT7Coef coef, const QString& text);
    // OkBtn: outside expert mode always; in it only when all four new-coefficient edits were
    // changed and parse, which then become the new coefficients.
    bool AcceptOk();

    TKWT7Enabling Enabling() const;
    const QString& DateText() const { return dateText_; }
    const TKWT7Row& Row(int row) const { return rows_[size_t(row)]; }
    double Coef(TKWT7Coef coef) const { return coefs_[size_t(coef)]; }

    void Finish(TKWT7ChanRecord& record, uint32_t nowFileDate) const;

private:
    double Reference(int row) const { return row == 0 ? params_.Sample : params_.Samples[size_t(row - 1)]; }
    static double Scale(int row) { return row == 0 ? 0.001 : 0.01; }
    bool ShowsNew(int row) const;
    void ComputeCurrentError(int row);
    void ComputeNewError(int row);
    QStringList FitColdJunction();
    // A read error on the selected row: a scan it stops is dropped with its readings, which
    // came from a line that stopped answering, so that no new coefficients come of them.
    void DropScan();

    TFitFunction fit_;
    TKWT7Params params_;
    std::array<TKWT7Row, kKWT7Rows> rows_{};
    std::array<double, kKWT7Coefs> coefs_{};
    std::array<QString, kKWT7Coefs> coefTexts_;
    std::array<bool, kKWT7Coefs> coefEdited_{};
    double sum_ = 0;
    int count_ = 0;
    double scanSum_ = 0;  // sum_ and count_ as the scan of the main input found them
    int scanCount_ = 0;
    int scanTime_ = 0;
    int selected_ = 0;
    bool readError_ = false;
    bool expert_ = false;
    QString dateText_;
};

template <typename TStore>
void TKWT7Params::Read(TStore& store)
{
    MaxDelta = store.ReadFloat(Section(), QStringLiteral("MaxDelta"), MaxDelta);
    MaxScanTime = store.ReadInteger(Section(), QStringLiteral("MaxScanTime"), MaxScanTime);
    Sample = store.ReadFloat(Section(), QStringLiteral("Sample"), Sample);
    for (int p = 0; p < kKWT7Points; ++p)
        Samples[size_t(p)] = store.ReadFloat(Section(), QStringLiteral("Sample%1").arg(p + 1), Samples[size_t(p)]);
}

template <typename TStore>
void TKWT7Params::Write(TStore& store) const
{
    store.WriteFloat(Section(), QStringLiteral("MaxDelta"), MaxDelta);
    store.WriteInteger(Section(), QStringLiteral("MaxScanTime"), MaxScanTime);
    store.WriteFloat(Section(), QStringLiteral("Sample"), Sample);
    for (int p = 0; p < kKWT7Points; ++p)
        store.WriteFloat(Section(), QStringLiteral("Sample%1").arg(p + 1), Samples[size_t(p)]);
}

} // namespace service
