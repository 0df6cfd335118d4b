/*
 * Builds the KAM-3 dialog's two tabbed pages and wires every control to a TKAM3ClbrRules object,
 * which holds all the state; after each change the form calls ShowState, which copies the rules'
 * texts into the edits and grids and then lets UpdateActions enable the actions and buttons.
 * Execute reads the previous calibration date from shared memory under the exchange lock, loads
 * the parameters from the settings, runs modally and saves the parameters back whichever way the
 * dialog closed. ScanTimer stops itself on every tick, reads the shared registers under the lock,
 * feeds the sample to the rules and starts again. OK writes the new coefficients into the exchange
 * payload and fills the log record.
 */
#include "app/service/kam3clbr_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "app/grid/ex_grid_edit.h"
#include "app/service/analog_clbr_form_bind.h"
#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_form.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"
#include "app/service/kam3clbr_texts.h"
#include "common/dialogform.h"
#include "platform/message_box.h"

namespace service {

namespace {

namespace A = AnalogClbrTexts;
namespace K = KAM3Texts;

} // namespace

// The rules get the fit function. LineWatch is made before BuildForm so that it exists before any
// UpdateActions reads Lost().
TKAM3_Clbr::TKAM3_Clbr(QWidget* parent, TClbrDialogEnv<TKAM3Params> env, TChanExchange exchange, TFitFunction fit)
    : QDialog(parent), rules_(std::move(fit)), env_(std::move(env)), exchange_(std::move(exchange))
{
    setObjectName(QStringLiteral("KAM3_Clbr"));
    setWindowTitle(K::Caption);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    LineWatch = new TLineWatch(this, exchange_);
    BuildForm();
    // A change of the line state re-runs UpdateActions, which keeps ScanStart and OK off while the
    // line is lost.
    connect(LineWatch, &TLineWatch::LineChanged, this, &TKAM3_Clbr::UpdateActions);
    // The dialog is still built and usable without a semaphore; the warning is only shown.
    if (!exchange_.Semaphore)
        ShowClbrMessage(this, A::NoSemaphore, true);
}

// Builds one tab: the point grid, returned through grid, and below it the view combo, the buttons,
// the delta edit and a group with the B and C edits. calc chooses the fit page (CalcCombo,
// Calculate) over the scan page (ScanCombo, ScanStart and ScanStop).
QWidget* TKAM3_Clbr::BuildPage(TGridView*& grid, const char* gridName, const QStringList& columns, bool calc)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    grid = new TGridView(page);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->setAccessibleName(calc ? A::Page2 : A::Page1);
    // Six columns: the 30-wide first has no band, column 1 sits under Bands[1] and columns 2 to 5
    // under Bands[2].
    BuildPointGrid(grid,
                  {{{}, columns[0], 30},
                   {K::Bands[1], columns[1], 100},
                   {K::Bands[2], columns[2], 100},
                   {K::Bands[2], columns[3], 100},
                   {K::Bands[2], columns[4], 100},
                   {K::Bands[2], columns[5], 100}});
    grid->setMinimumSize(560, 160);
    layout->addWidget(grid);
    auto* bottom = new QHBoxLayout;
    auto* view = new QGridLayout;
    auto* coefs = new QGroupBox(calc ? K::CalcCoefLabel : K::ScanCoefLabel, page);
    auto* coefLayout = new QGridLayout(coefs);
    if (calc) {
        CalcCombo = AddLabeledCombo(view, 0, K::CalcViewLabel, "CalcCombo", K::CalcViewItems);
        auto* calcButton = ActionButton(Actions.Calculate, page);
        calcButton->setObjectName(QStringLiteral("CalcButton"));
        view->addWidget(calcButton, 1, 0, 1, 2);
        CalcDeltaEdit = AddLabeledEdit(view, 2, K::DeltaLabel, "CalcDeltaEdit", true);
        CalcBEdit = AddLabeledEdit(coefLayout, 0, A::BLabel, "CalcBEdit", true);
        CalcCEdit = AddLabeledEdit(coefLayout, 1, A::CLabel, "CalcCEdit", true);
    } else {
        ScanCombo = AddLabeledCombo(view, 0, A::ScanViewLabel, "ScanCombo", A::ScanViewItems);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(ActionButton(Actions.ScanStart, page));
        buttons->addWidget(ActionButton(Actions.ScanStop, page));
        view->addLayout(buttons, 1, 0, 1, 2);
        ScanDeltaEdit = AddLabeledEdit(view, 2, K::DeltaLabel, "ScanDeltaEdit", true);
        ScanBEdit = AddLabeledEdit(coefLayout, 0, A::BLabel, "ScanBEdit", true);
        ScanCEdit = AddLabeledEdit(coefLayout, 1, A::CLabel, "ScanCEdit", true);
    }
    bottom->addLayout(view);
    bottom->addWidget(coefs);
    layout->addLayout(bottom);
    return page;
}

void TKAM3_Clbr::BuildForm()
{
    Actions = MakePointActions(this, false);
    auto* ranges = new QHBoxLayout;
    ranges->addWidget(EditPairGroup(this, K::AdcGroup, A::MinLabel, "Edit1", Edit1, A::MaxLabel, "Edit2", Edit2, false));
    ranges->addWidget(EditPairGroup(this, A::PhGroup, A::MinLabel, "Edit3", Edit3, A::MaxLabel, "Edit4", Edit4, false));
    ranges->addWidget(EditPairGroup(this, K::CurrentGroup, ClbrTexts::Direct, "Edit5", Edit5, ClbrTexts::Converted,
                                    "Edit6", Edit6, true));
    auto* clbr = new QGroupBox(A::ClbrGroup, this);
    auto* clbrLayout = new QVBoxLayout(clbr);
    PageControl1 = new QTabWidget(clbr);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildPage(ValGr, "ValGr", K::ValColumns, false), A::Page1);
    PageControl1->addTab(BuildPage(CalcGr, "CalcGr", K::CalcColumns, true), A::Page2);
    clbrLayout->addWidget(PageControl1);

    // The shared layout places the range row and the calibration group and hands back the three
    // buttons.
    const TFormButtons buttons = LayOutClbrForm(this, ranges, clbr, Actions.ParamBtn);
    ParamsButton = buttons.Params;
    OKButton = buttons.Ok;
    CancelButton = buttons.Cancel;

    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    // The rules add kKAM3ScanInterval to the scan time on every tick, so this interval is what
    // turns MaxScanTime into a count of samples.
    ScanTimer->setInterval(kKAM3ScanInterval);
    connect(ScanTimer, &QTimer::timeout, this, &TKAM3_Clbr::ScanTimerTimer);
    // The two current readings show "0" until the first tick replaces them.
    Edit5->setText(QStringLiteral("0"));
    Edit6->setText(QStringLiteral("0"));

    // The table hands the grids and actions to the shared binding, with ShowState and
    // UpdateActions as its callbacks after each change.
    const TPointTable<TKAM3ClbrRules, TKAM3Params> table{
        this, &Actions, ValGr, CalcGr, &rules_, &env_, [this] { ShowState(); }, [this] { UpdateActions(); }};
    BindPointActions(table);
    BindPointGrid(table, kValGrid);
    BindPointGrid(table, kCalcGrid);
    // EditVal opens column 1, the reference value of the selected point.
    connect(Actions.EditVal, &QAction::triggered, this, [this] { StartCellEdit(ValGr, 1); });
    // A click opens only the columns the rules allow: column 1, and columns 2 and 3 in expert
    // mode, none while scanning.
    ValGr->OnCellClick = [this](TCustomGridView* view, const TGridCell& cell, TShiftState, int, int) {
        if (rules_.CellEditable(cell.Col))
            StartCellEdit(static_cast<TGridView*>(view), cell.Col);
    };
    ValGr->OnEditCanShow = [this](TCustomGridView*, const TGridCell& cell, bool& canShow) {
        canShow = canShow && rules_.CellEditable(cell.Col);
    };
    // The table of the new coefficients is only read.
    CalcGr->OnCellClick = nullptr;
    CalcGr->OnEditCanShow = [](TCustomGridView*, const TGridCell&, bool& canShow) { canShow = false; };

    // Edit1 .. Edit4: the range, red while refused; leaving shows the range in force.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // The ADC edits take digits only; the physical edits take any text, which the rules read with
    // StrToFloat.
    const std::pair<QLineEdit*, TKAM3Range> rangeEdits[] = {
        {Edit1, kAdcMinEdit}, {Edit2, kAdcMaxEdit}, {Edit3, kPhMinEdit}, {Edit4, kPhMaxEdit}};
    for (const auto& [edit, which] : rangeEdits) {
        if (which == kAdcMinEdit || which == kAdcMaxEdit)
            edit->setValidator(digits);
        // Each keystroke is offered to the rules; a refused text (no number, or a range the rules
        // reject) turns red and the range in force stays unchanged.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, which](const QString& text) {
            SetTextRed(edit, !rules_.SetRangeText(which, text));
            ShowState();
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, which] {
            // Leaving shows the value in force, the physical ends as their shortest decimal text.
            edit->setText(rules_.RangeText(which, true));
            SetTextRed(edit, false);
        });
    }
    // CalcBEdit, CalcCEdit: typed coefficients (expert mode), which cannot be left while wrong.
    for (QLineEdit* edit : {CalcBEdit, CalcCEdit}) {
        const bool slope = edit == CalcBEdit;
        // The typed text is kept by the rules even when wrong, so Accept and the fit-page readings
        // see exactly what is shown.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, slope](const QString& text) {
            SetTextRed(edit, !rules_.SetCalcCoefText(slope, text));
            ShowState();
        });
        // An empty edit may be left; a wrong one takes the focus back through a zero-delay timer,
        // so the refocus runs after the current focus change has finished.
        connect(edit, &QLineEdit::editingFinished, this, [edit] {
            if (!edit->text().isEmpty() && !TypedCoef(edit->text()))
                QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        });
    }
    // activated fires only on a user's choice, so the programmatic resets in Initialise do not
    // reach the rules.
    connect(ScanCombo, &QComboBox::activated, this, [this](int item) {
        rules_.SetScanView(item);
        ShowState();
    });
    connect(CalcCombo, &QComboBox::activated, this, [this](int item) {
        rules_.SetCalcView(item);
        ShowState();
    });
    // The tab bar itself is disabled in UpdateActions whenever the rules say the page may not
    // change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        rules_.SetPage(page);
        UpdateActions();
    });

    // An empty name means the file dialog was cancelled. Otherwise the loaded parameters reset all
    // the rules' state, points included, and the form resets to match.
    connect(Actions.LoadParam, &QAction::triggered, this, [this] {
        const QString fileName = env_.OpenParamFile(this);
        if (fileName.isEmpty())
            return;
        rules_.Initialise(env_.Load(fileName));
        Initialise();
    });
    // LineWatch decides whether a scan may start; when it refuses nothing is started.
    connect(Actions.ScanStart, &QAction::triggered, this, [this] {
        if (!LineWatch->ScanAllowed(this))
            return;
        rules_.ScanStart();
        ShowState();
    });
    connect(Actions.ScanStop, &QAction::triggered, this, [this] {
        rules_.ScanStop();
        ShowState();
    });
    connect(Actions.Calculate, &QAction::triggered, this, [this] {
        // ShowState runs before the messages so that the grids already show the fit result behind
        // the message boxes.
        const std::vector<TClbrMessage> messages = rules_.Calculate();
        ShowState();
        ShowMessages(messages);
    });
    connect(OKButton, &QPushButton::clicked, this, &TKAM3_Clbr::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The record must stay valid for the whole call; it is written on OK.
bool TKAM3_Clbr::Execute(const QString& caption, int reg, TClbrLogRecord* record, int slot)
{
    setWindowTitle(K::CaptionPrefix + caption);
    register_ = reg;
    slot_ = slot;
    record_ = record;
    uint16_t words[2] = {};
    {
        // The lock is held only for the copy; failing to take it ends Execute before the dialog is
        // shown.
        TExchangeLock lock(exchange_);
        if (!lock.Locked()) {
            ShowClbrMessage(this, chantext::kSemaphoreTimeout, true);
            return false;
        }
        std::memcpy(words, exchange_.Memory->PrevClbrDate, sizeof words);
    }
    // The worker keeps the two registers as received; they are read as the program's own words.
    record_->PrevDate = rules_.SetPrevDate(uint32_t(words[1]) << 16 | words[0]);
    // An empty name loads from the settings key.
    rules_.Initialise(env_.Load(QString()));
    Initialise();
    CenterOnScreen(this);
    const int result = exec();
    // Initialise started the timer, so it must stop before the rules are read for saving.
    ScanTimer->stop();
    // The parameters go back to the settings whether the dialog was accepted or not.
    env_.Save(QString(), rules_.Params());
    return result == QDialog::Accepted;
}

// Returns the form to the rules' freshly initialised state; it must follow rules_.Initialise,
// since it reads the ranges and texts from there.
void TKAM3_Clbr::Initialise()
{
    ScanTimer->stop();
    PageControl1->setCurrentIndex(0);
    // Item 1 for both combos matches the views the rules' Initialise sets; the programmatic change
    // emits no activated, so the two must agree.
    ScanCombo->setCurrentIndex(1);
    CalcCombo->setCurrentIndex(1);
    const std::pair<QLineEdit*, TKAM3Range> rangeEdits[] = {
        {Edit1, kAdcMinEdit}, {Edit2, kAdcMaxEdit}, {Edit3, kPhMinEdit}, {Edit4, kPhMaxEdit}};
    for (const auto& [edit, which] : rangeEdits) {
        // On entry the physical ends show with between 0 and 5 decimals, unlike the shortest text
        // shown after editing.
        edit->setText(rules_.RangeText(which, false));
        SetTextRed(edit, false);
    }
    for (QLineEdit* edit : {CalcBEdit, CalcCEdit})
        SetTextRed(edit, false);
    ShowState();
    ValGr->SetCellFocused(GridCell(1, 0));
    ScanTimer->start();
}

void TKAM3_Clbr::ScanTimerTimer()
{
    // Stopping first keeps ticks from piling up while the lock is awaited or a message box is
    // open; the tick restarts the timer at its end, except when the lock is not taken, which
    // leaves it stopped.
    ScanTimer->stop();
    TKAM3Sample sample;
    {
        TExchangeLock lock(exchange_);
        if (!lock.Locked()) {
            ShowClbrMessage(this, chantext::kSemaphoreTimeout, true);
            return;
        }
        const TMbSharedMemory& m = *exchange_.Memory;
        sample.ErrorCount = m.ErrorCount;
        sample.ExceptionReply = m.ExceptionReply != 0;
        // Only the low four bits of the slot index the fault table, 0 to 15.
        sample.SlotFault = m.SlotFault[slot_ & 15] != 0;
        // Register addresses wrap modulo kMbRegCount: a channel starting at kMbRegCount - 1 reads
        // its second word from register 0.
        const auto reg = [&](int k) { return WireToHost(m.Regs[(register_ + k) % kMbRegCount]); };
        sample.Raw = reg(0);
        // Each coefficient is a 32-bit pattern, the first register the high half and the second
        // the low.
        sample.CBits = uint32_t(reg(1)) << 16 | reg(2);
        sample.BBits = uint32_t(reg(3)) << 16 | reg(4);
    }
    const TKAM3Tick tick = rules_.Tick(sample);
    ShowState();
    // The rules return a message only on the first failing sample of a run, so a dead line gives
    // one box, not one per tick.
    if (!tick.Message.isEmpty())
        ShowClbrMessage(this, tick.Message, true);
    ScanTimer->start();
}

void TKAM3_Clbr::OKButtonClick()
{
    // Nothing happens unless both new coefficient texts are numbers and LineWatch->Look() returns
    // false.
    const std::optional<TKAM3ClbrRules::TNewCoef> coef = rules_.Accept();
    if (!coef || LineWatch->Look())
        return;
    // The time is taken before the question, so it marks the click rather than the answer.
    const uint32_t now = DateTimeToFileDate(QDateTime::currentDateTime());
    // Answering no closes the dialog with IdNo, which is not Accepted, so Execute returns false
    // and writes nothing.
    if (!AskClbr(this, A::WriteQuestion)) {
        done(platform::IdNo);
        return;
    }
    {
        TExchangeLock lock(exchange_);
        if (!lock.Locked()) {
            ShowClbrMessage(this, chantext::kSemaphoreTimeout, true);
            return;
        }
        // The payload is written under the lock; the record follows only after it succeeded.
        TKAM3ClbrRules::FillPayload(exchange_.Memory->Payload, *coef, now);
    }
    rules_.FillRecord(*record_, *coef);
    accept();
}

void TKAM3_Clbr::ShowState()
{
    ShowText(Edit5, rules_.DirectText());
    ShowText(Edit6, rules_.ConvText());
    ShowText(ScanBEdit, rules_.ScanBText());
    ShowText(ScanCEdit, rules_.ScanCText());
    ShowText(ScanDeltaEdit, rules_.ScanDeltaText());
    ShowText(CalcDeltaEdit, rules_.CalcDeltaText());
    ShowText(CalcBEdit, rules_.CalcBText());
    ShowText(CalcCEdit, rules_.CalcCText());
    // The new coefficients can be typed only in expert mode.
    for (QLineEdit* edit : {CalcBEdit, CalcCEdit})
        edit->setReadOnly(!rules_.Expert());
    // Repaints both grids from the rules' cell texts and colours.
    FollowRules(rules_, {ValGr, CalcGr});
    UpdateActions();
}

void TKAM3_Clbr::UpdateActions()
{
    // Every enabling comes from the rules; only the line state is added here.
    const TKAM3Enabling e = rules_.Enabling();
    const bool lost = LineWatch->Lost();
    const std::pair<QAction*, bool> actions[] = {
        {Actions.AddVal, e.AddVal},       {Actions.EditVal, e.EditVal},     {Actions.DelVal, e.DelVal},
        {Actions.DelAllVal, e.DelAllVal}, {Actions.RstVal, e.RstVal},       {Actions.RstAllVal, e.RstAllVal},
        {Actions.ParamBtn, e.ParamBtn},   {Actions.LoadParam, e.LoadParam}, {Actions.SaveParam, e.SaveParam},
        {Actions.ScanStart, e.ScanStart && !lost}, {Actions.ScanStop, e.ScanStop}, {Actions.Calculate, e.Calculate}};
    for (const auto& [action, enabled] : actions)
        action->setEnabled(enabled);
    OKButton->setEnabled(e.OkButton && !lost);
    PageControl1->tabBar()->setEnabled(rules_.CanChangePage());
    // The busy cursor on the grid and the tabs follows the scan.
    ShowBusy({ValGr, PageControl1}, e.BusyCursor);
}

void TKAM3_Clbr::ShowMessages(const std::vector<TClbrMessage>& messages)
{
    // Each message is a separate modal box, shown as a warning or an error as the rules chose.
    for (const TClbrMessage& message : messages)
        platform::messageBox(this, QApplication::applicationName(), message.Text,
                             message.Warning ? platform::MsgIcon::Warning : platform::MsgIcon::Error);
}

} // namespace service
