/*
 * Binds the KAN-3 calibration dialog to TKAN3ClbrRules. The rules hold all the state, and this
 * code turns widget events into rules calls and pushes the results back through ShowState and
 * UpdateActions. The constructor fills the base form's hooks (init_cgf, SaveCfg, StartClbr, the
 * Show callbacks), and BindEvents connects the grids, edits, actions and timer. Each timer tick
 * locks the exchange, copies the error flags, writes the rules' output code and reads the raw
 * register, then hands that sample to rules_.Tick and applies the result to the grid. OK writes
 * the accepted coefficients into the record that prm_.Data addresses.
 */
#include "app/service/kan3_out_in.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/grid/ex_grid_edit.h"
#include "app/service/analog_clbr_form_bind.h"
#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_form.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"
#include "app/service/kan3clbr_texts.h"
#include "platform/message_box.h"

namespace service {

namespace {

namespace A = AnalogClbrTexts;

} // namespace

TCalibrateKAN3::TCalibrateKAN3(QWidget* parent, TClbrDialogEnv<TKAN3Params> env, TChanExchange exchange,
                               TFitFunction fit)
    : TFCalibrate(parent), rules_(std::move(fit)), env_(std::move(env)), exchange_(std::move(exchange))
{
    // Scan start and OK both depend on LineWatch->Lost(), so every line change re-evaluates the
    // enabling.
    LineWatch = new TLineWatch(this, exchange_);
    connect(LineWatch, &TLineWatch::LineChanged, this, &TCalibrateKAN3::UpdateActions);
    // A missing semaphore is only reported; construction goes on.
    if (!exchange_.Semaphore)
        ShowClbrMessage(this, A::NoSemaphore, true);
    // Loads parameters into the rules only; the widgets are refreshed when StartClbr runs next, as
    // LoadParam does.
    init_cgf = [this](const QString& fileName) { rules_.InitCfg(env_.Load(fileName)); };
    SaveCfg = [this](const QString& fileName) { env_.Save(fileName, rules_.Params()); };
    ShowScanDelta = ShowCalcDelta = ShowCalcCoef = [this] { ShowState(); };
    // The timer is stopped first so that no tick reads the rules while they are reset, and it is
    // restarted only after every widget shows the new state.
    StartClbr = [this] {
        ScanTimer->stop();
        rules_.StartClbr();
        // currentChanged fires on this programmatic change, so the page handler passes page 0 to
        // the rules.
        PageControl1->setCurrentIndex(0);
        // QComboBox::activated is emitted only on a user's choice, so this call does not reach
        // rules_.SetScanView.
        ScanCombo->setCurrentIndex(1);
        const std::pair<QLineEdit*, TKAN3Range> ranges[] = {
            {Edit1, kKan3AdcMin}, {Edit2, kKan3AdcMax}, {Edit3, kKan3PhMin}, {Edit4, kKan3PhMax}};
        for (const auto& [edit, which] : ranges) {
            edit->setText(rules_.RangeText(which, true));
            SetTextRed(edit, false);
        }
        const std::pair<QLineEdit*, TKAN3CoefEdit> inForce[] = {
            {ScanDACBEdit, kCalcDacB}, {ScanDACCEdit, kCalcDacC}, {ScanADCBEdit, kCalcAdcB}, {ScanADCCEdit, kCalcAdcC}};
        for (const auto& [edit, which] : inForce)
            edit->setText(rules_.ScanCoefText(which));
        ShowState();
        ValGr->SetCellFocused(GridCell(1, 0));
        ScanTimer->start();
    };
    BindEvents();
}

void TCalibrateKAN3::BindEvents()
{
    // Bundles the dialog, actions, both grids, rules and environment for the generic binders. The
    // two callbacks let them refresh the shown state and the enabling.
    const TPointTable<TKAN3ClbrRules, TKAN3Params> table{
        this, &Actions, ValGr, CalcGr, &rules_, &env_, [this] { ShowState(); }, [this] { UpdateActions(); }};
    BindPointActions(table);
    for (TGridView* grid : {ValGr, CalcGr}) {
        // Grid index 0 is ValGr and 1 is CalcGr.
        BindPointGrid(table, grid == ValGr ? 0 : 1);
        grid->OnCellClick = [this](TCustomGridView* view, const TGridCell& cell, TShiftState, int, int) {
            // A nonzero ScanState means a scan is running.
            if (rules_.ScanState() != 0) {
                // The scan keeps its row; a click elsewhere takes the measured value typed so
                // far as Enter does, rather than dropping the editor with it.
                if (view->Editing())
                    view->ApplyEdit();
                return;
            }
            // Column 1 opens through the EditVal action so that the rules learn of the edit; any
            // other click only selects the row.
            if (cell.Col == 1 && rules_.CellEditable(1))
                Actions.EditVal->trigger();
            else
                view->SetRowSelect(true);
        };
        grid->OnEditCanShow = [this](TCustomGridView*, const TGridCell& cell, bool& canShow) {
            // ANDed, so a refusal already made by the grid stands.
            canShow = canShow && rules_.CellEditable(cell.Col);
        };
        grid->OnEditCanceled = [this](TCustomGridView*, const TGridCell&) {
            rules_.EditCanceled();
            ShowState();
        };
    }
    connect(ScanTimer, &QTimer::timeout, this, &TCalibrateKAN3::ScanTimerTimer);

    // Only the two ADC ends get this validator. It accepts the empty text, so the rules still
    // decide on it; the physical ends take any text.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const std::pair<QLineEdit*, TKAN3Range> ranges[] = {
        {Edit1, kKan3AdcMin}, {Edit2, kKan3AdcMax}, {Edit3, kKan3PhMin}, {Edit4, kKan3PhMax}};
    for (const auto& [edit, which] : ranges) {
        if (which == kKan3AdcMin || which == kKan3AdcMax)
            edit->setValidator(digits);
        // textEdited fires on typing only, not on setText. Each keystroke is checked, and a
        // refused text turns red while the rules keep the previous range.
        connect(edit, &QLineEdit::textEdited, this,
                [this, edit, which](const QString& text) { SetTextRed(edit, !rules_.SetRangeText(which, text)); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, which] {
            // On leaving, the edit is rewritten with the range the rules hold, so a refused text
            // gives way to the kept value.
            edit->setText(rules_.RangeText(which, false));
            SetTextRed(edit, false);
        });
    }
    const std::pair<QLineEdit*, TKAN3CoefEdit> coefs[] = {
        {CalcDACBEdit, kCalcDacB}, {CalcDACCEdit, kCalcDacC}, {CalcADCBEdit, kCalcAdcB}, {CalcADCCEdit, kCalcAdcC}};
    for (const auto& [edit, which] : coefs) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, which](const QString& text) {
            SetTextRed(edit, !rules_.SetCoefText(which, text));
            UpdateActions();
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, which] {
            // The rules settle the coefficient first, so CoefText then returns the value they
            // kept.
            rules_.LeaveCoefEdit(which);
            edit->setText(rules_.CoefText(which));
            SetTextRed(edit, false);
            UpdateActions();
        });
    }
    connect(ScanCombo, &QComboBox::activated, this, [this](int item) {
        rules_.SetScanView(item);
        ShowState();
    });
    // Also fires on programmatic page changes, so StartClbr's switch to page 0 reaches the rules.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        rules_.SetPage(page);
        ShowState();
    });

    connect(Actions.EditVal, &QAction::triggered, this, [this] {
        // The editor opens on column 1 of the focused row before the rules are marked as editing.
        StartCellEdit(ValGr, 1);
        rules_.EditVal();
        ShowState();
    });
    connect(Actions.LoadParam, &QAction::triggered, this, [this] {
        const QString fileName = env_.OpenParamFile(this);
        // An empty name means the file dialog was cancelled, and everything is kept.
        if (fileName.isEmpty())
            return;
        init_cgf(fileName);
        StartClbr();
    });
    connect(Actions.ScanStart, &QAction::triggered, this, [this] { StartScan(false); });
    connect(Actions.ScanOneStart, &QAction::triggered, this, [this] { StartScan(true); });
    connect(Actions.ScanStop, &QAction::triggered, this, [this] {
        // The point is finished first: closing the editor afterwards cancels nothing more.
        rules_.ScanStop();
        VisibleGrid()->CancelEdit();
        ShowState();
    });
    connect(Actions.Calculate, &QAction::triggered, this, [this] {
        // The state is shown before the boxes, so the grids already hold the results behind them;
        // Warning selects the icon.
        const std::vector<TClbrMessage> messages = rules_.Calculate();
        ShowState();
        for (const TClbrMessage& message : messages)
            platform::messageBox(this, QApplication::applicationName(), message.Text,
                                 message.Warning ? platform::MsgIcon::Warning : platform::MsgIcon::Error);
    });
    connect(OKButton, &QPushButton::clicked, this, &TCalibrateKAN3::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // Stopping the timer keeps any tick from running after reject.
        ScanTimer->stop();
        rules_.EditCanceled();
        reject();
    });
}

bool TCalibrateKAN3::Execute(const _TKAN3prm& prm)
{
    ScanTimer->stop();
    prm_ = prm;
    setWindowTitle(KAN3Texts::CaptionPrefix + prm.Caption);
    // prm.Data is dereferenced here and must address a record; Run then shows the dialog modally.
    rules_.Start(*prm.Data);
    return Run() == QDialog::Accepted;
}

void TCalibrateKAN3::StartScan(bool single)
{
    if (!LineWatch->ScanAllowed(this))
        return;
    // A negative row means the rules started no scan.
    const int row = rules_.ScanStart(single);
    if (row < 0)
        return;
    TGridView* grid = VisibleGrid();
    ShowState();
    grid->SetCellFocused(GridCell(2, row));
    // The editor opens on column 2 of the scanned row, where a measured value can be typed.
    StartCellEdit(grid, 2);
}

void TCalibrateKAN3::ScanTimerTimer()
{
    // Stopped on entry and restarted at the end, so a message box shown during the tick cannot let
    // further ticks run inside it. A lock failure ends the dialog without a restart.
    ScanTimer->stop();
    TKAN3Sample sample;
    {
        // The lock lives only for this block, so the exchange record is held while the sample is
        // copied and released before the rules work on it.
        TExchangeLock lock(exchange_);
        if (!lock.Locked()) {
            ShowClbrMessage(this, chantext::kSemaphoreTimeout, true);
            done(QDialog::Rejected);
            return;
        }
        sample.ErrorCount = *prm_.ErrorCount;
        sample.ExceptionReply = *prm_.ExceptionReply != 0;
        sample.SlotFault = *prm_.SlotFault != 0;
        // The registers are touched only when the line looks healthy. For example, ErrorCount 4
        // writes nothing and leaves Raw at 0, so the rules judge from the counts alone.
        if (sample.ErrorCount <= 3 && !sample.ExceptionReply && !sample.SlotFault) {
            // Register 7 of the output image takes the rules' code in wire order; input register 0
            // comes back converted to host order.
            prm_.OutRegs[7] = HostToWire(rules_.OutputCode());
            sample.Raw = WireToHost(prm_.InRegs[0]);
        }
    }
    const TKAN3Tick tick = rules_.Tick(sample);
    TGridView* grid = VisibleGrid();
    if (tick.CloseEdit)
        grid->CancelEdit();
    ShowState();
    if (!tick.Message.isEmpty())
        ShowClbrMessage(this, tick.Message, true);
    if (tick.OpenEditRow >= 0) {
        grid->SetCellFocused(GridCell(2, tick.OpenEditRow));
        StartCellEdit(grid, 2);
    }
    ScanTimer->start();
}

void TCalibrateKAN3::OKButtonClick()
{
    const std::optional<TKAN3Coef> coef = rules_.Accept();
    // Nothing happens when the rules give no coefficients or LineWatch->Look() returns true.
    if (!coef || LineWatch->Look())
        return;
    ScanTimer->stop();
    if (!AskClbr(this, A::WriteQuestion)) {
        // Answering No closes with IdNo rather than Accepted, so Execute returns false.
        done(platform::IdNo);
        return;
    }
    // The record is filled only after confirmation, with the current time converted to a file
    // date.
    rules_.FillRecord(*prm_.Data, *coef, DateTimeToFileDate(QDateTime::currentDateTime()));
    accept();
}

void TCalibrateKAN3::ShowState()
{
    ShowText(Edit5, rules_.DirectText());
    ShowText(Edit6, rules_.ConvText());
    const std::pair<QLineEdit*, TKAN3Delta> scan[] = {
        {ScanDACDeltaEdit, kDeltaDac}, {ScanADCDeltaEdit, kDeltaAdc}, {ScanChDeltaEdit, kDeltaChan}};
    for (const auto& [edit, which] : scan)
        ShowText(edit, rules_.ScanDeltaText(which));
    const std::pair<QLineEdit*, TKAN3Delta> calc[] = {
        {CalcDACDeltaEdit, kDeltaDac}, {CalcADCDeltaEdit, kDeltaAdc}, {CalcChDeltaEdit, kDeltaChan}};
    for (const auto& [edit, which] : calc)
        ShowText(edit, rules_.CalcDeltaText(which));
    const std::pair<QLineEdit*, TKAN3CoefEdit> coefs[] = {
        {CalcDACBEdit, kCalcDacB}, {CalcDACCEdit, kCalcDacC}, {CalcADCBEdit, kCalcAdcB}, {CalcADCCEdit, kCalcAdcC}};
    for (const auto& [edit, which] : coefs) {
        ShowText(edit, rules_.CoefText(which));
        // Coefficient edits accept typing only in expert mode.
        edit->setReadOnly(!rules_.Expert());
    }
    FollowRules(rules_, {ValGr, CalcGr});
    UpdateActions();
}

void TCalibrateKAN3::UpdateActions()
{
    const TKAN3Enabling e = rules_.Enabling();
    const bool lost = LineWatch->Lost();
    const std::pair<QAction*, bool> actions[] = {
        {Actions.AddVal, e.AddVal},       {Actions.EditVal, e.EditVal},         {Actions.DelVal, e.DelVal},
        {Actions.DelAllVal, e.DelAllVal}, {Actions.RstVal, e.RstVal},           {Actions.RstAllVal, e.RstAllVal},
        {Actions.ParamBtn, e.ParamBtn},   {Actions.LoadParam, e.LoadParam},     {Actions.SaveParam, e.SaveParam},
        {Actions.ScanStart, e.ScanStart && !lost}, {Actions.ScanOneStart, e.ScanOneStart && !lost},
        {Actions.ScanStop, e.ScanStop},   {Actions.Calculate, e.Calculate}};
    for (const auto& [action, enabled] : actions)
        action->setEnabled(enabled);
    // These point items are hidden, not just disabled, when PointItemsVisible is false.
    for (QAction* item : {Actions.AddVal, Actions.EditVal, Actions.DelVal, Actions.DelAllVal})
        item->setVisible(e.PointItemsVisible);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4})
        edit->setEnabled(e.RangeEdits);
    OKButton->setEnabled(e.OkButton && !lost);
    ScanCombo->setEnabled(rules_.ScanState() == 0);
    // Only the tab bar is disabled, so page switching is blocked while the current page stays
    // usable.
    PageControl1->tabBar()->setEnabled(rules_.CanChangePage());
    ShowBusy({ValGr, PageControl1}, e.BusyCursor);
}

} // namespace service
