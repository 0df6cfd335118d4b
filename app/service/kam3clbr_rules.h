#pragma once
// The rules of the KAM-3 calibration dialog without its widgets: the ranges and their
// correction, the reference points and their scans, the readings and errors under the current
// and the new coefficients, the fit, the texts and colours of both grids, what is enabled, and
// what OK hands back to the driver and the calibration log.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/service/analog_clbr.h"
#include "app/service/clbrlog.h"

namespace service {

inline constexpr int kKAM3MaxPoints = 16;
inline constexpr int kKAM3ScanInterval = 250;  // ms between two readings

// The section "KAM-3" of the calibration parameters.
struct TKAM3Params {
    int AdcMin = 760;
    int AdcMax = 3800;
    double PhMin = 4;
    double PhMax = 20;
    double MaxDelta = 0.1;
    int MaxScanTime = 15000;
    std::vector<double> Values{4, 8, 12, 16, 20};  // reference value of each point

    static QString Section() { return QStringLiteral("KAM-3"); }
    // store: ReadInteger/ReadFloat(section, key, default), WriteInteger/WriteFloat(section, key, value).
    // A negative ValueCount keeps the default points, one above 16 takes the first 16.
    template <typename TStore> void Read(TStore& store);
    template <typename TStore> void Write(TStore& store) const;
};

// Makes both ranges usable: an end that is not above the other end and 0 is raised to the
// smallest whole step above them. When that cannot be done (a value that is no finite number,
// or an end beyond the 32-bit range) every range end takes its default.
void CorrectKAM3Ranges(TKAM3Params& params);

struct TKAM3Point {
    double Ref = 0;                     // reference, physical units
    double ScanMin = 0, ScanMax = 0;    // raw readings
    bool Scanned = false;
    int HandSet = 0;                    // 2 minimum, 4 maximum typed by hand
    double ScanMinPh = 0, ScanMaxPh = 0, ScanAbsErr = 0, ScanRelErr = 0;
    double CalcMinPh = 0, CalcMaxPh = 0, CalcAbsErr = 0, CalcRelErr = 0;
};

// What one 250 ms reading of the exchange record saw; registers in host order.
struct TKAM3Sample {
    int32_t ErrorCount = 0;
    bool ExceptionReply = false;
    bool SlotFault = false;
    uint16_t Raw = 0;     // Register
    uint32_t CBits = 0;   // Register + 1, + 2
    uint32_t BBits = 0;   // Register + 3, + 4
};

struct TKAM3Tick {
    QString Message;       // an error box to show
    bool Repaint = false;  // the point table changed
};

struct TKAM3Enabling {
    bool AddVal = false, EditVal = false, DelVal = false, DelAllVal = false, RstVal = false, RstAllVal = false;
    bool ParamBtn = false, LoadParam = false, SaveParam = false, ScanStart = false, ScanStop = false;
    bool Calculate = false, OkButton = false;
    bool BusyCursor = false;  // while a point is scanned
};

enum TKAM3Range { kAdcMinEdit, kAdcMaxEdit, kPhMinEdit, kPhMaxEdit };
enum TKAM3Grid { kValGrid, kCalcGrid };
inline constexpr int kKAM3Columns = 6;

class TKAM3ClbrRules {
public:
    explicit TKAM3ClbrRules(TFitFunction fit);

    // On show and after a parameter file was loaded: ranges corrected, points from the
    // references, every scan cleared, page 1, both views on the linear transform.
    void Initialise(const TKAM3Params& params);
    // The parameters and points as the close saves them.
    TKAM3Params Params() const;
    void SetCommon(int maxScanTime, double maxDelta);
    int MaxScanTime() const { return maxScanTime_; }
    double MaxDelta() const { return maxDelta_; }

    // The packed date the block reported; the value the log record takes.
    double SetPrevDate(uint32_t packed);
    const QString& PrevDateText() const { return prevDateText_; }

    // Edit1 .. Edit4: false (red) when the text is refused and the range kept.
    bool SetRangeText(TKAM3Range edit, const QString& text);
    // As the edit shows the field: on initialisation "0.#####", on leaving the shortest text.
    QString RangeText(TKAM3Range edit, bool shortest) const;

    int PointCount() const { return int(points_.size()); }
    const TKAM3Point& Point(int row) const { return points_[size_t(row)]; }
    int Row() const { return row_; }
    // False (the cursor stays) while a point is scanned.
    bool SelectRow(int row);
    void SetPage(int page) { page_ = page; }
    int Page() const { return page_; }
    bool CanChangePage() const { return !scanning_ && !editing_; }
    // A cell of ValGr is being edited.
    void SetEditing(bool editing) { editing_ = editing; }

    bool Expert() const { return expert_; }
    void ToggleExpert() { expert_ = !expert_; }

    // ScanCombo: 0 exact values, 1 through the current coefficients.
    void SetScanView(int item);
    int ScanView() const { return scanView_; }
    // CalcCombo: 0 the identity, 1 the fitted line.
    void SetCalcView(int item);
    int CalcView() const { return calcView_; }

    bool Scanning() const { return scanning_; }
    void ScanStart();
    void ScanStop();
    TKAM3Tick Tick(const TKAM3Sample& sample);

    // AddVal: the new row, or -1 with 16 points.
    int AddVal();
    void DelVal();
    void DelAllVal();
    void RstVal();
    void RstAllVal();
    // A ValGr cell typed in: column 1 the reference, columns 2 and 3 (expert mode) a reading
    // by hand. False with the message when the text is no number.
    bool SetCellText(int row, int column, const QString& text, QString& message);
    // Whether a click on the column opens it for editing.
    bool CellEditable(int column) const;

    // Calculate: the boxes to show.
    std::vector<TClbrMessage> Calculate();
    bool Fitted() const { return fitted_; }

    // CalcBEdit and CalcCEdit: false (red) when the text is no coefficient.
    bool SetCalcCoefText(bool slope, const QString& text);
    const QString& CalcBText() const { return calcB_; }
    const QString& CalcCText() const { return calcC_; }
    bool CoefValid() const { return coefValid_; }

    QString CellText(int grid, int row, int column) const;  // grid: TKAM3Grid
    bool CellRed(int grid, int row, int column) const;
    TKAM3Enabling Enabling() const;

    const QString& DirectText() const { return direct_; }
    const QString& ConvText() const { return conv_; }
    const QString& ScanBText() const { return scanB_; }
    const QString& ScanCText() const { return scanC_; }
    const QString& ScanDeltaText() const { return scanDelta_; }
    const QString& CalcDeltaText() const { return calcDelta_; }

    // OK: the new offset and slope, when both coefficient edits hold coefficients.
    struct TNewCoef {
        double C = 0;
        double B = 0;
    };
    std::optional<TNewCoef> Accept() const;
    // The log record's figures: ranges, new and current coefficients and their errors.
    void FillRecord(TClbrLogRecord& record, const TNewCoef& coef);
    // Payload of the coefficient write: C and B high byte first, then the file time and date
    // words in the program's own byte order.
    static void FillPayload(uint8_t* payload, const TNewCoef& coef, uint32_t packedNow);

private:
    double Physical(double raw) const;
    double RawOf(double physical) const;
    bool Shows(int row) const;
    void ComputeReadings();
    void ClearFit();

    TFitFunction fit_;
    int adcMin_ = 0, adcMax_ = 0;
    double phMin_ = 0, phMax_ = 0;
    double maxDelta_ = 0;
    int maxScanTime_ = 0;
    std::vector<TKAM3Point> points_;
    int row_ = 0;
    int page_ = 0;
    bool editing_ = false;
    bool expert_ = false;
    int scanView_ = 1, calcView_ = 1;
    bool scanning_ = false;
    int scanReadings_ = 0;
    int scanTime_ = 0;
    bool readErrorShown_ = false;
    bool coefRead_ = false;
    float curB_ = 1, curC_ = 0;
    bool fitted_ = false;
    double fitC_ = 0, fitB_ = 0;
    bool coefValid_ = false;
    QString calcB_, calcC_;
    QString direct_ = QStringLiteral("0"), conv_ = QStringLiteral("0");
    QString scanB_, scanC_, scanDelta_, calcDelta_;
    QString prevDateText_;
};

template <typename TStore>
void TKAM3Params::Read(TStore& store)
{
    const QString s = Section();
    AdcMin = store.ReadInteger(s, QStringLiteral("AdcMin"), AdcMin);
    AdcMax = store.ReadInteger(s, QStringLiteral("AdcMax"), AdcMax);
    PhMin = store.ReadFloat(s, QStringLiteral("PhMin"), PhMin);
    PhMax = store.ReadFloat(s, QStringLiteral("PhMax"), PhMax);
    MaxDelta = store.ReadFloat(s, QStringLiteral("MaxDelta"), MaxDelta);
    MaxScanTime = store.ReadInteger(s, QStringLiteral("MaxScanTime"), MaxScanTime);
    const int count = store.ReadInteger(s, QStringLiteral("ValueCount"), -1);
    if (count < 0)
        return;
    Values.assign(size_t(std::min(count, kKAM3MaxPoints)), 0.0);
    for (size_t n = 0; n < Values.size(); ++n)
        Values[n] = store.ReadFloat(s, QStringLiteral("Value%1").arg(n), PhMin + double(n) + 1);
}

template <typename TStore>
void TKAM3Params::Write(TStore& store) const
{
    const QString s = Section();
    store.WriteInteger(s, QStringLiteral("AdcMin"), AdcMin);
    store.WriteInteger(s, QStringLiteral("AdcMax"), AdcMax);
    store.WriteFloat(s, QStringLiteral("PhMin"), PhMin);
    store.WriteFloat(s, QStringLiteral("PhMax"), PhMax);
    store.WriteFloat(s, QStringLiteral("MaxDelta"), MaxDelta);
    store.WriteInteger(s, QStringLiteral("MaxScanTime"), MaxScanTime);
    store.WriteInteger(s, QStringLiteral("ValueCount"), int(Values.size()));
    for (size_t n = 0; n < Values.size(); ++n)
        store.WriteFloat(s, QStringLiteral("Value%1").arg(n), Values[n]);
}

} // namespace service
