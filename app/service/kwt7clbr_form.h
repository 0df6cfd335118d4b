#pragma once
// The KWT-7 calibration dialog: the live readings of the thermocouple input and the cold
// junction, the main input and three cold-junction points in a grid with their references
// edited in place, scans and the coefficient edits. What it decides lives in TKWT7ClbrRules.
#include <array>

#include "app/service/chanservice.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_form.h"
#include "app/service/kwt7clbr_rules.h"

class QLineEdit;

namespace service {

class TFormCalibrKWT7 : public TClbrForm {
    Q_OBJECT
public:
    TFormCalibrKWT7(QWidget* parent, TClbrDialogEnv<TKWT7Params> env, TChanExchange exchange, TFitFunction fit);

    bool Execute(const _TKWT7prm& prm);

    const TKWT7ClbrRules& Rules() const { return rules_; }

    QLineEdit *DirectValEdit, *ConvertValEdit, *DirectTempEdit, *ConvertTempEdit;
    std::array<QLineEdit*, kKWT7Coefs> CoefEdits{};  // EditCurB .. EditTempNewC by TKWT7Coef

protected:
    QString CellText(int row, int column) const override { return rules_.CellText(row, column); }
    bool CellRed(int row, int column) const override { return rules_.CellRed(row, column); }
    bool RefEditable(int row) const override { return rules_.RefEditable(row); }
    QString RefEditText(int row) const override { return rules_.RefEditText(row); }
    bool RefTextValid(int row, const QString& text) const override { return rules_.RefTextValid(row, text); }
    bool SetRefText(int row, const QString& text) override { return rules_.SetRefText(row, text); }
    void ToggleExpert() override;
    QString DateText() const override { return rules_.DateText(); }
    void UpdateActions() override;

private:
    void BuildForm();
    QWidget* BuildCurrentValues();
    QWidget* BuildCoefGroup(const QString& title, TKWT7Coef first);
    void ResetView();
    void ScanTimerTimer();
    void ShowMessages(const QStringList& messages);
    void RefreshCoefEdits();

    TKWT7ClbrRules rules_;
    TClbrDialogEnv<TKWT7Params> env_;
    _TKWT7prm prm_;
};

} // namespace service
