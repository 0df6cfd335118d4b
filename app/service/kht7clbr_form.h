#pragma once
// The KHT-7 calibration dialog: the live reading of the channel, the twelve conversion entries
// in a grid with their references edited in place, scans, range switches and the coefficient
// edits. What it decides lives in TKHT7ClbrRules; this class shows it.
#include <QDialog>
#include <array>

#include "app/service/chanservice.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/kht7clbr_rules.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TGridView;

namespace service {

class TFormKHT7Clbr : public QDialog {
    Q_OBJECT
public:
    TFormKHT7Clbr(QWidget* parent, TClbrDialogEnv<TKHT7Params> env, TChanExchange exchange);

    // Runs the dialog modally on the channel; on OK the record's coefficients, errors and date
    // are filled and true is returned.
    bool Execute(const _TKHT7prm& prm);

    const TKHT7ClbrRules& Rules() const { return rules_; }

    TGridView* ValGrid = nullptr;
    QLineEdit* DirectValEdit = nullptr;
    QLineEdit* ConvertValEdit = nullptr;
    QComboBox* CofCombo = nullptr;
    std::array<std::array<QLineEdit*, 2>, kKHT7Entries> CoefEdits{};  // [entry][0 B, 1 C]
    QTimer* ScanTimer = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *EditVal, *RstVal, *RstAllVal, *ParamBtn, *LoadParam, *SaveParam, *ScanStart, *ScanStop,
        *PreviousClbDate, *OkBtn, *CancelBtn;

private:
    void BuildForm();
    QWidget* BuildCoefEdits();
    void ResetView();
    bool SwitchRange(int entry);
    void ScanTimerTimer();
    void ScanStartExecute();
    void ScanStopExecute();
    void RefreshCoefEdits();
    void UpdateActions();
    void ShowError(const QString& text);
    void SaveToSettings();

    TKHT7ClbrRules rules_;
    TClbrDialogEnv<TKHT7Params> env_;
    TChanExchange exchange_;
    _TKHT7prm prm_;
    bool switching_ = false;
};

} // namespace service
