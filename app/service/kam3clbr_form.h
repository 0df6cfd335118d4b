#pragma once
// The KAM-3 calibration dialog: the ranges, the live reading, the point table with its scans
// on the first page and the fit with the new coefficients on the second. What it decides
// lives in TKAM3ClbrRules; this class shows it and meets the exchange record.
#include <QDialog>

#include "app/service/analog_clbr_form_parts.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/kam3clbr_rules.h"
#include "app/service/line_watch.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace service {

class TKAM3_Clbr : public QDialog {
    Q_OBJECT
public:
    TKAM3_Clbr(QWidget* parent, TClbrDialogEnv<TKAM3Params> env, TChanExchange exchange, TFitFunction fit);

    // Shows the dialog modally; true when it was closed with OK, the record and the payload
    // then holding the results. reg is the channel's first input register.
    bool Execute(const QString& caption, int reg, TClbrLogRecord* record, int slot);

    const TKAM3ClbrRules& Rules() const { return rules_; }

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QTabWidget* PageControl1;
    TGridView *ValGr, *CalcGr;
    QComboBox *ScanCombo, *CalcCombo;
    QLineEdit *ScanDeltaEdit, *ScanBEdit, *ScanCEdit, *CalcDeltaEdit, *CalcBEdit, *CalcCEdit;
    QPushButton *ParamsButton, *OKButton, *CancelButton;
    QTimer* ScanTimer;
    TPointActions Actions;
    TLineWatch* LineWatch;

private:
    void BuildForm();
    QWidget* BuildPage(TGridView*& grid, const char* gridName, const QStringList& columns, bool calc);
    void Initialise();
    void ScanTimerTimer();
    void OKButtonClick();
    void ShowState();
    void UpdateActions();
    void ShowMessages(const std::vector<TClbrMessage>& messages);

    TKAM3ClbrRules rules_;
    TClbrDialogEnv<TKAM3Params> env_;
    TChanExchange exchange_;
    int register_ = 0;
    int slot_ = 0;
    TClbrLogRecord* record_ = nullptr;
};

} // namespace service
