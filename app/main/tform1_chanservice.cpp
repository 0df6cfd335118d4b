// The channel operations of the watched line: calibrating a channel, its parameters, and
// writing a value to an output. The operations themselves live in the channel service; here
// they meet the window's tree, grid, timer, status bar and calibration log.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/main/close_hold.h"
#include "app/main/line_model.h"
#include "app/main/maintexts.h"
#include "common/ex_controls.h"
#include "app/service/analog_clbr_program.h"
#include "app/service/chancfgform.h"
#include "app/service/calibrate_call.h"
#include "app/service/chanparams_driver.h"
#include "app/service/chanservice_owed.h"
#include "app/service/clbrchan_drivers.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "app/service/setvalform.h"
#include "app/service/setvalue.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <exception>
#include <utility>

// What the channel operations change on the window.
class TForm1ChanHost final : public service::TChanFrameHost {
public:
    // Every call forwards straight to the window through a reference, so the host must not outlive
    // the form. In this file each host lives on the stack of one Execute handler.
    explicit TForm1ChanHost(TForm1& form) : F(form) {}
    // The channel is taken from the tree's current item at the moment the service asks, not from
    // the item that was current when the operation began.
    TMbSelection SelectChannel() override { return F.SelectChannel(F.TreeCard->currentItem()); }
    void ChanGrid0Click() override { F.ChanGrid0Click(); }
    // This only stores the flag (and, below, the caption) in the window's fields for its other
    // code to read; nothing is repainted here.
    void SetChannelBusy(bool busy) override { F.FChannelBusy = busy; }
    void SetChanCaption(const QString& caption) override { F.FChanCaption = caption; }
    void SetBusyCursor(bool busy) override { F.SetBusyCursor(busy); }
    void StopTimer() override { F.StopTimer(); }
    void StartTimer() override { F.StartTimer(); }
    // Ends the workers through FLink directly. StopLink below goes through the window's own
    // StopLink instead.
    void EndWorker() override { F.FLink->EndWorkers(); }
    void StopLink() override { F.StopLink(); }

private:
    TForm1& F;
};

namespace {

// A channel operation holds the exchange record's objects, the plug-ins and the worker on the
// window's thread while its dialogs run loops of their own.
class TChannelOperation {
public:
    // Members are built in order, F then Hold. The flag is raised for the object's lifetime, and
    // Hold raises FCloseHolds, so a close asked for meanwhile is recorded as held and replayed
    // only after the last hold is released.
    explicit TChannelOperation(TForm1& form) : F(form), Hold(form) { F.FChannelOperation = true; }
    // The destructor body runs before Hold is destroyed, so FChannelOperation is already false
    // when the last hold's release posts the deferred close.
    ~TChannelOperation() { F.FChannelOperation = false; }
    // Each object must pair exactly one raise with one lowering, so copies are forbidden.
    TChannelOperation(const TChannelOperation&) = delete;
    TChannelOperation& operator=(const TChannelOperation&) = delete;

private:
    TForm1& F;
    const TCloseHold Hold;
};

} // namespace

// Wires the four channel actions to their handlers and fills FChanDrivers with one driver per
// block type. It must run before any of those actions fire, because ClbrChanExecute and the others
// pass FChanDrivers to the service as they find it.
void TForm1::BuildChanServiceEvents()
{
    connect(Action(TMainAction::ClbrChan), &QAction::triggered, this, &TForm1::ClbrChanExecute);
    connect(Action(TMainAction::CfgChan), &QAction::triggered, this, &TForm1::CfgChanExecute);
    connect(Action(TMainAction::SetValue), &QAction::triggered, this, &TForm1::SetValueExecute);
    connect(Action(TMainAction::Report), &QAction::triggered, this, &TForm1::ReportExecute);
    // The calibration dialogs open the exchange record's semaphore by name themselves.
    FChanDrivers.ClbrChanKHT7 = [this](service::_TKHT7prm prm) {
        // A fresh link is built on every call, so it carries the current timer interval and time
        // unit. The dialog callback captures it by reference, so ClbrChanKHT7 may use that
        // callback only before it returns.
        const service::TChanLink link = ChanLink();
        return service::ClbrChanKHT7(
            link, std::move(prm),
            [this, &link](const service::_TKHT7prm& p) {
                // The dialog opens its own exchange with the link's Sleep. Loss or recovery of the
                // line is reported through ShowLine.
                service::TFormKHT7Clbr form(
                    nullptr, service::ProgramClbrDialogEnv(service::TKHT7Params::Defaults()),
                    service::TChanExchange::Open(link.Sleep, [this](bool lost) { ShowLine(lost); }));
                const bool confirmed = form.Execute(p);
                SetBusyCursor(true);
                return confirmed;
            },
            [this](const service::TKHT7ChanRecord& old, const service::_TKHT7prm& p) { FLog->LogClbrKHT7(old, p); });
    };
    // This has the same shape as the KHT-7 driver, but the KWT-7 dialog also receives
    // CallCalibrate and starts from default-constructed parameters rather than Defaults().
    FChanDrivers.ClbrChanKWT7 = [this](service::_TKWT7prm prm) {
        const service::TChanLink link = ChanLink();
        return service::ClbrChanKWT7(
            link, std::move(prm),
            [this, &link](const service::_TKWT7prm& p) {
                service::TFormCalibrKWT7 form(
                    nullptr, service::ProgramClbrDialogEnv(service::TKWT7Params{}),
                    service::TChanExchange::Open(link.Sleep, [this](bool lost) { ShowLine(lost); }),
                    &service::CallCalibrate);
                const bool confirmed = form.Execute(p);
                SetBusyCursor(true);
                return confirmed;
            },
            [this](const service::TKWT7ChanRecord& old, const service::_TKWT7prm& p) { FLog->LogClbrKWT7(old, p); });
    };
    // The configuration drivers get the log directly and leave the dialog to RunChanDialog, which
    // turns an exception from the dialog into an error box and a false result.
    FChanDrivers.CfgChanKHT7 = [this](service::_TKHT7prm prm) {
        return service::CfgChanKHT7(ChanLink(), *FLog, std::move(prm),
                                    [this](QString& first, QString& second, service::_TKHT7prm& p) {
                                        return RunChanDialog<service::TFormKHT7Cfg>(first, second, p);
                                    });
    };
    FChanDrivers.CfgChanKWT7 = [this](service::_TKWT7prm prm) {
        return service::CfgChanKWT7(ChanLink(), *FLog, std::move(prm),
                                    [this](QString& first, QString& second, service::_TKWT7prm& p) {
                                        return RunChanDialog<service::TFormKWT7Cfg>(first, second, p);
                                    });
    };
    // The busy cursor comes back once a calibration dialog has closed.
    FChanDrivers.ClbrChanKAM3 = [this](const QString& caption, uint16_t reg, int slot) {
        // The KAM-3 dialog is built once per call, before the service runs, and the callback below
        // captures it by reference. The service also receives FClbrLogRecord.
        const service::TKAM3ClbrDialog dialog =
            service::ProgramKAM3ClbrDialog(this, [this](bool lost) { ShowLine(lost); });
        return service::ClbrChanKAM3(ChanLink(), *FLog, FClbrLogRecord, caption, reg, slot,
                                     [this, &dialog](const QString& c, int r, service::TClbrLogRecord* rec, int s) {
                                         // The dialog's optional result is handed back unchanged.
                                         // The caption the callback is given is kept in
                                         // FChanCaption for the window.
                                         const std::optional<bool> ok = dialog(c, r, rec, s);
                                         FChanCaption = c;
                                         SetBusyCursor(true);
                                         return ok;
                                     });
    };
    FChanDrivers.ClbrChanKAN3 = [this](service::_TKAN3prm prm) {
        const service::TKAN3ClbrDialog dialog =
            service::ProgramKAN3ClbrDialog(this, [this](bool lost) { ShowLine(lost); });
        return service::ClbrChanKAN3(ChanLink(), *FLog, std::move(prm), [this, &dialog](const service::_TKAN3prm& p) {
            const std::optional<bool> ok = dialog(p);
            SetBusyCursor(true);
            return ok;
        });
    };
}

// Gathers the window's shared objects and callbacks into a value the service can use without
// seeing TForm1. The semaphore and mutex stay owned by the window, and FormClose resets them only
// when no TCloseHold is alive, which a running TChannelOperation guarantees.
service::TChanLink TForm1::ChanLink()
{
    service::TChanLink link;
    link.Semaphore = MemorySemaphore.get();
    link.Mutex = MbMutex.get();
    link.TimeUnit = FLink->TimeUnit();
    link.TimerInterval = LinkControlTimer->interval();
    // The operation holds the user-interface thread: only the status bar is painted meanwhile.
    link.ShowStatus = [this](const QString& text) {
        SetStatusText(text);
        StatBar->repaint();
    };
    link.ShowError = [this](const QString& text) { ShowError(text); };
    // When FSleep is set it replaces the real sleep. Otherwise the thread blocks, with a negative
    // duration clamped to zero: -5 becomes 0 ms.
    link.Sleep = [this](int ms) {
        if (FSleep)
            FSleep(ms);
        else
            QThread::msleep(ulong(std::max(ms, 0)));
    };
    link.Owed = FOwedLine;
    return link;
}

// Runs the service's give-back inside a channel operation, so a close asked for meanwhile waits.
// Questions go to the user through Ask, and each answer is returned to the service.
void TForm1::GiveOwedBack()
{
    // The link control's tick runs this with the timer stopped, as the channel operations run.
    const TChannelOperation operation(*this);
    service::GiveOwedBack(ChanLink(), [this](const QString& text) { return Ask(text); });
}

// This is the lost/restored callback of every exchange opened in this file. True shows the
// link-error text and false the working text. The actions' states are refreshed at once rather
// than scheduled.
void TForm1::ShowLine(bool lost)
{
    FLink->SetLinkStateText(lost ? MainTexts::LinkError : MainTexts::LinkWorking);
    ActionList1Update();
}

// Runs a modal configuration dialog over an exchange opened with no sleep function. firstText,
// secondText and prm are in/out and hold whatever the dialog left in them.
template <typename TDialog, typename TPrm>
bool TForm1::RunChanDialog(QString& firstText, QString& secondText, TPrm& prm)
{
    bool confirmed = false;
    try {
        TDialog dialog(nullptr, service::TChanExchange::Open({}, [this](bool lost) { ShowLine(lost); }));
        confirmed = dialog.Execute(firstText, secondText, prm);
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    // This runs after a confirm, a cancel or an exception alike, so the busy cursor is back on for
    // the rest of the operation.
    SetBusyCursor(true);
    return confirmed;
}

// Fills row from the tree's current slot and the grid's selected row. It returns false only when
// no slot is current or no cell is selected. An out-of-range row still returns true: for row 3 on
// a card whose ChanCount is 2, Number is 0, while Name still comes from FChanGrid0Val[3] as long
// as kMaxChannelRows exceeds 3.
bool TForm1::ChanRow(service::TChanRow& row) const
{
    const TLineSlot* slot = NodeSlot(TreeCard->currentItem());
    if (!slot || !ChanGrid0->CellSelected()) return false;
    const int r = ChanGrid0->Row();
    // card may be null, in which case Number falls back to 0.
    const TCardParams* card = SlotCardParams(*slot, FHost.FCardParams, FHost.FCardLibCount);
    row.TypeCode = slot->Type;
    row.Slot = slot->Slot;
    row.Name = r >= 0 && r < kMaxChannelRows ? FChanGrid0Val[size_t(r)].Name : QString();
    row.Number = card && r >= 0 && r < card->ChanCount ? card->Chans[r].Number : 0;
    return true;
}

// The row is read before the operation begins, so an empty selection returns without raising the
// flag or taking a close hold. host and operation live until the service has returned and the
// action update is scheduled.
void TForm1::ClbrChanExecute()
{
    service::TChanRow row;
    if (!ChanRow(row)) return;
    TForm1ChanHost host(*this);
    const TChannelOperation operation(*this);
    service::ClbrChanExecute(host, ChanLink(), FChanDrivers, row);
    ScheduleActionUpdate();
}

// Follows the same order as ClbrChanExecute, with the configuration drivers.
void TForm1::CfgChanExecute()
{
    service::TChanRow row;
    if (!ChanRow(row)) return;
    TForm1ChanHost host(*this);
    const TChannelOperation operation(*this);
    service::CfgChanExecute(host, ChanLink(), FChanDrivers, row);
    ScheduleActionUpdate();
}

void TForm1::SetValueExecute()
{
    QTreeWidgetItem* node = TreeCard->currentItem();
    const TLineSlot* slot = NodeSlot(node);
    // Unlike calibration and configuration, writing a value also requires the channels page to be
    // showing.
    if (!slot || Notebook->currentIndex() != kPageChannels || !ChanGrid0->CellSelected()) return;
    service::TSetValueInput input;
    input.Selection = SelectChannel(node);
    input.CardIndex = slot->CardIndex;
    // The span views the window's card table without owning it; its length is FCardLibCount.
    input.Cards = std::span<TCardParams* const>(FHost.FCardParams, size_t(FHost.FCardLibCount));
    // Same bounds as in ChanRow: a row outside 0 to kMaxChannelRows-1 gives an empty name.
    input.RowName = [this](int r) {
        return r >= 0 && r < kMaxChannelRows ? FChanGrid0Val[size_t(r)].Name : QString();
    };
    TForm1ChanHost host(*this);
    const TChannelOperation operation(*this);
    service::SetValueExecute(host, ChanLink(), input,
                             [](uint16_t current, const QString& caption, uint16_t mask, int32_t valType) {
                                 // A fresh dialog is created for each request and lives only for
                                 // that call.
                                 service::TformSetVal dialog;
                                 return dialog.Execute(current, caption, mask, valType);
                             });
}

void TForm1::ReportExecute()
{
    // Runs outside any channel operation, so no close hold is taken.
    FLog->Report();
}
