#pragma once
// The KWT-7 calibration dialog: the live readings of the thermocouple input and the cold
// junction, the main input and three cold-junction points in a grid with their references
// edited in place, scans and the coefficient edits. What it decides lives in TKWT7ClbrRules.
#include <QDialog>
#include <array>

#include "app/service/chanservice.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/kwt7clbr_rules.h"

class QAction;
class QLineEdit;
class QMenu;
class QTimer;
class TGridView;

namespace service {

class TFormCalibrKWT7 : public QDialog {
    Q_OBJECT
public:
    TFormCalibrKWT7(QWidget* parent, TClbrDialogEnv<TKWT7Params> env, TChanExchange exchange, TFitFunction fit);

    bool Execute(const _TKWT7prm& prm);

    const TKWT7ClbrRules& Rules() const { return rules_; }

    TGridView* ValGrid = nullptr;
    QLineEdit *DirectValEdit, *ConvertValEdit, *DirectTempEdit, *ConvertTempEdit;
    std::array<QLineEdit*, kKWT7Coefs> CoefEdits{};  // EditCurB .. EditTempNewC by TKWT7Coef
    QTimer* ScanTimer = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *EditVal, *RstVal, *ParamBtn, *LoadParam, *SaveParam, *ScanStart, *ScanStop, *PreviousClbDate, *OkBtn,
        *CancelBtn;

private:
    void BuildForm();
    QWidget* BuildCurrentValues();
    QWidget* BuildCoefGroup(const QString& title, TKWT7Coef first);
    void ResetView();
    void ScanTimerTimer();
    void ShowMessages(const QStringList& messages);
    void RefreshCoefEdits();
    void UpdateActions();

    TKWT7ClbrRules rules_;
    TClbrDialogEnv<TKWT7Params> env_;
    TChanExchange exchange_;
    _TKWT7prm prm_;
};

} // namespace service
