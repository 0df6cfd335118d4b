#pragma once
// What the KHT-7 and KWT-7 calibration dialogs have alike: the actions and buttons, the scan
// timer, the measurement grid with two header levels whose reference column is edited in
// place, the expert key, the parameter actions and the message boxes. Each dialog supplies
// its rules through the virtual operations.
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "app/grid/ex_grid.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/clbr_form_parts.h"
#include "app/service/line_watch.h"

class QAction;
class QLineEdit;
class QMenu;
class QTimer;

namespace service {

class TClbrForm : public QDialog {
    Q_OBJECT
public:
    TGridView* ValGrid = nullptr;
    QTimer* ScanTimer = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *EditVal, *RstVal, *ParamBtn, *LoadParam, *SaveParam, *ScanStart, *ScanStop, *PreviousClbDate, *OkBtn,
        *CancelBtn;
    TLineWatch* LineWatch = nullptr;

protected:
    TClbrForm(QWidget* parent, const char* name, int scanInterval, TChanExchange exchange);

    // Execute's frame: refused without the exchange record's semaphore; onShow runs once the
    // dialog is up; the parameters go to the settings however it closes, and on OK the rules
    // fill the record with the date of now.
    template <typename TRules, typename TParams, typename TRecord>
    bool RunModal(const QString& noSemaphore, const QString& caption, TRules& rules,
                  const TClbrDialogEnv<TParams>& env, TRecord& record, std::function<void()> onShow);
    // A scan timer's copy of the channel's health and of what read takes, under the lock;
    // false after "Semaphoe TimeOut" when the lock failed.
    template <typename TPrm, typename TSample>
    bool ReadSample(const TPrm& prm, TSample& sample, const std::function<void(const TMbSharedMemory&)>& read);
    // The actions both dialogs have, and the grid's busy cursor. On a lost line neither a scan
    // nor OK can be chosen.
    template <typename TEnabling> void ApplyEnabling(const TEnabling& enabling);
    // A scan that starts reads: a live reading stopped by a read error starts again, and its
    // first tick stops the scan when the read still fails.
    void KeepReading();

    // The grid: consecutive columns of one group share its upper header section. It selects
    // whole rows; a click on the reference column (or EditVal) opens the editor there when the
    // row allows it, and row selection returns when the editor closes.
    TGridView* BuildGrid(QWidget* parent, const std::vector<TClbrGridColumn>& columns, int rows, int refColumn);
    QAction* MakeAction(const char* name, const QString& text);
    void ShowError(const QString& text);
    // LoadParam, SaveParam and ParamBtn over the dialog's rules; afterLoad follows a load.
    template <typename TParams, typename TRules>
    void ConnectParamActions(const TClbrDialogEnv<TParams>& env, TRules& rules, std::function<void()> afterLoad);

    virtual QString CellText(int row, int column) const = 0;
    virtual bool CellRed(int row, int column) const = 0;
    virtual bool RefEditable(int row) const = 0;
    virtual QString RefEditText(int row) const = 0;
    virtual bool RefTextValid(int row, const QString& text) const = 0;
    virtual bool SetRefText(int row, const QString& text) = 0;
    // The key in the grid that service staff use.
    virtual void ToggleExpert() = 0;
    virtual QString DateText() const = 0;
    virtual void UpdateActions() = 0;

    TChanExchange exchange_;

private:
    bool Show(const QString& noSemaphore, const QString& caption, std::function<void()> onShow);
    void StartRefEdit();
    void ApplyBusyCursor(bool busy);
    void ShowSemaphoreTimeOut();

    int refColumn_ = 0;
};

// The text black, or red when wrong.
void SetTextRed(QWidget* edit, bool red);

template <typename TParams, typename TRules>
void TClbrForm::ConnectParamActions(const TClbrDialogEnv<TParams>& env, TRules& rules, std::function<void()> afterLoad)
{
    connect(ParamBtn, &QAction::triggered, this, [this, &env, &rules] {
        TParams params = rules.Params();
        env.EditParams(this, params.MaxScanTime, params.MaxDelta);
        rules.SetParams(params);
        ValGrid->InvalidateGrid();
    });
    connect(LoadParam, &QAction::triggered, this, [this, &env, &rules, afterLoad] {
        const QString fileName = env.OpenParamFile(this);
        if (fileName.isEmpty())
            return;
        rules.SetParams(env.Load(fileName));
        afterLoad();
    });
    connect(SaveParam, &QAction::triggered, this,
            [this, &env, &rules] { SaveParamsToChosenFile(this, env, rules.Params()); });
}

uint32_t FileDateOfNow();

template <typename TRules, typename TParams, typename TRecord>
bool TClbrForm::RunModal(const QString& noSemaphore, const QString& caption, TRules& rules,
                         const TClbrDialogEnv<TParams>& env, TRecord& record, std::function<void()> onShow)
{
    const bool confirmed = Show(noSemaphore, caption, std::move(onShow));
    if (!exchange_.Semaphore)
        return false;
    env.Save(QString(), rules.Params());
    if (confirmed)
        rules.Finish(record, FileDateOfNow());
    return confirmed;
}

template <typename TPrm, typename TSample>
bool TClbrForm::ReadSample(const TPrm& prm, TSample& sample, const std::function<void(const TMbSharedMemory&)>& read)
{
    TExchangeLock lock(exchange_);
    if (!lock.Locked()) {
        ShowSemaphoreTimeOut();
        return false;
    }
    sample.ErrorCount = *prm.ErrorCount;
    sample.ExceptionReply = *prm.ExceptionReply != 0;
    sample.SlotFault = *prm.SlotFault != 0;
    read(*exchange_.Memory);
    return true;
}

template <typename TEnabling>
void TClbrForm::ApplyEnabling(const TEnabling& enabling)
{
    EditVal->setEnabled(enabling.EditVal);
    RstVal->setEnabled(enabling.RstVal);
    ParamBtn->setEnabled(enabling.ParamBtn);
    LoadParam->setEnabled(enabling.LoadParam);
    SaveParam->setEnabled(enabling.SaveParam);
    ScanStart->setEnabled(enabling.ScanStart && !LineWatch->Lost());
    ScanStop->setEnabled(enabling.ScanStop);
    OkBtn->setEnabled(enabling.OkBtn && !LineWatch->Lost());
    ApplyBusyCursor(enabling.BusyCursor);
}

} // namespace service
