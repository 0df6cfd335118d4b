#pragma once
// The KHT-7 calibration dialog: the live reading of the channel, the twelve conversion entries
// in a grid with their references edited in place, scans, range switches and the coefficient
// edits. What it decides lives in TKHT7ClbrRules; this class shows it.
#include <array>

#include "app/service/chanservice.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_form.h"
#include "app/service/kht7clbr_rules.h"

class QComboBox;
class QLineEdit;

namespace service {

class TFormKHT7Clbr : public TClbrForm {
    Q_OBJECT
public:
    TFormKHT7Clbr(QWidget* parent, TClbrDialogEnv<TKHT7Params> env, TChanExchange exchange);

    // Runs the dialog modally on the channel; on OK the record's coefficients, errors and date
    // are filled and true is returned.
    bool Execute(const _TKHT7prm& prm);

    const TKHT7ClbrRules& Rules() const { return rules_; }

    QLineEdit* DirectValEdit = nullptr;
    QLineEdit* ConvertValEdit = nullptr;
    QComboBox* CofCombo = nullptr;
    std::array<std::array<QLineEdit*, 2>, kKHT7Entries> CoefEdits{};  // [entry][0 B, 1 C]
    QAction* RstAllVal = nullptr;

protected:
    QString CellText(int row, int column) const override { return rules_.CellText(row, column); }
    bool CellRed(int row, int column) const override { return rules_.CellRed(row, column); }
    bool RefEditable(int) const override { return rules_.RefEditable(); }
    QString RefEditText(int row) const override { return rules_.CellText(row, kColRef); }
    bool RefTextValid(int row, const QString& text) const override { return rules_.RefTextValid(row, text); }
    bool SetRefText(int row, const QString& text) override { return rules_.SetRefText(row, text); }
    void ToggleExpert() override;
    QString DateText() const override { return rules_.DateText(); }
    void UpdateActions() override;

private:
    void BuildForm();
    QWidget* BuildCoefEdits();
    void ResetView();
    bool SwitchRange(int entry);
    void ScanTimerTimer();
    void ScanStartExecute();
    void RefreshCoefEdits();
    void Refresh();

    TKHT7ClbrRules rules_;
    TClbrDialogEnv<TKHT7Params> env_;
    _TKHT7prm prm_;
    bool switching_ = false;
};

} // namespace service
