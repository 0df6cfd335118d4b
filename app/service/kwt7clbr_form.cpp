/*
 * Runs the KWT-7 calibration dialog as widgets over a TKWT7ClbrRules object that holds all of its
 * state and decisions. The constructor builds the live-reading edits, the reference grid, the scan
 * buttons and the two coefficient groups, then wires each action to a rules call followed by a
 * refresh of the affected widgets. Execute loads the rules from the channel record and runs the
 * dialog modally. Each scan-timer tick reads one sample, hands it to rules_.Tick and applies the
 * returned texts, repaint flags and messages. The timer is restarted only when the tick asks for
 * it.
 */
#include "app/service/kwt7clbr_form.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrparams.h"
#include "app/service/clbr_texts.h"

namespace service {

namespace T = ClbrTexts;

namespace {

// Indexed by TKWT7Coef, so the order must follow the enum; BuildCoefGroup and RefreshCoefEdits
// look names and edits up by that index.
constexpr const char* kCoefNames[kKWT7Coefs] = {"EditCurB",     "EditCurC",     "EditNewB",     "EditNewC",
                                                "EditTempCurB", "EditTempCurC", "EditTempNewB", "EditTempNewC"};

// Only these four edits ever become writable, and only in expert mode; the current coefficients
// always stay read-only.
bool IsNewCoef(int coef)
{
    return coef == kNewB || coef == kNewC || coef == kTempNewB || coef == kTempNewC;
}

} // namespace

TFormCalibrKWT7::TFormCalibrKWT7(QWidget* parent, TClbrDialogEnv<TKWT7Params> env, TChanExchange exchange,
                                 TFitFunction fit)
    : TClbrForm(parent, "FormCalibrKWT7", kKWT7ScanInterval, std::move(exchange)),
      rules_(std::move(fit)),
      env_(std::move(env))
{
    // The form is built here so that every CoefEdits entry exists before Execute calls
    // RefreshCoefEdits, which dereferences all of them.
    BuildForm();
}

QWidget* TFormCalibrKWT7::BuildCurrentValues()
{
    auto* current = new QGroupBox(T::GroupCurrent, this);
    auto* layout = new QGridLayout(current);
    const QString sensors[] = {T::ThermoSensor, T::ColdSensor};
    // Pointers to the member fields let the loop store each edit it creates; s selects the sensor
    // (0 thermocouple, 1 cold junction) and k selects direct or converted.
    QLineEdit** edits[2][2] = {{&DirectValEdit, &ConvertValEdit}, {&DirectTempEdit, &ConvertTempEdit}};
    const char* names[2][2] = {{"DirectValEdit", "ConvertValEdit"}, {"DirectTempEdit", "ConvertTempEdit"}};
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 2; ++k) {
            auto* edit = new QLineEdit(current);
            edit->setObjectName(QString::fromLatin1(names[s][k]));
            edit->setAccessibleName(sensors[s] + QLatin1Char(' ') + (k == 0 ? T::Direct : T::Converted));
            edit->setReadOnly(true);
            *edits[s][k] = edit;
            auto* label = new QLabel(k == 0 ? T::Direct : T::Converted, current);
            label->setBuddy(edit);
            // Each sensor takes a label column and an edit column starting at s*2, under a title
            // in row 0; for example s=1, k=1 puts the label at (2,2) and the edit at (2,3).
            layout->addWidget(label, 1 + k, s * 2);
            layout->addWidget(edit, 1 + k, s * 2 + 1);
        }
        auto* title = new QLabel(sensors[s], current);
        title->setBuddy(*edits[s][0]);
        layout->addWidget(title, 0, s * 2, 1, 2);
    }
    return current;
}

QWidget* TFormCalibrKWT7::BuildCoefGroup(const QString& title, TKWT7Coef first)
{
    auto* group = new QGroupBox(title, this);
    auto* layout = new QGridLayout(group);
    const QString rows[] = {T::CurrentConversion, T::NewConversion};
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 2; ++k) {
            // The index relies on the enum order current B, current C, new B, new C; for example
            // first=kTempCurB (4), r=1, k=0 gives 6, which is kTempNewB.
            const int coef = first + r * 2 + k;
            auto* edit = new QLineEdit(group);
            edit->setObjectName(QString::fromLatin1(kCoefNames[coef]));
            edit->setAccessibleName(title + QLatin1Char(' ') + rows[r] + (k == 0 ? " B" : " C"));
            edit->setReadOnly(true);
            CoefEdits[size_t(coef)] = edit;
            layout->addWidget(edit, r, 1 + k);
            if (IsNewCoef(coef)) {
                // Every keystroke stores the raw text in the rules and turns it red when it does
                // not parse; AcceptOk parses the text again when OK is pressed.
                connect(edit, &QLineEdit::textEdited, this, [this, edit, coef](const QString& text) {
                    rules_.SetCoefText(TKWT7Coef(coef), text);
                    SetTextRed(edit, !StrToFloat(text));
                });
            }
        }
        auto* label = new QLabel(rows[r], group);
        label->setBuddy(CoefEdits[size_t(first + r * 2)]);
        layout->addWidget(label, r, 0);
    }
    return group;
}

void TFormCalibrKWT7::BuildForm()
{
    auto* clbr = new QGroupBox(T::GroupClbr, this);
    auto* clbrLayout = new QVBoxLayout(clbr);
    // The eight columns follow the TKWT7Column order, so the column index that CellText and
    // CellRed receive matches these headers.
    BuildGrid(clbr,
              {{{}, T::ColSensor, 200},
               {T::ColRefGroup, T::ColRef, 80},
               {T::ColMinGroup, T::ColCurrent, 70},
               {T::ColMinGroup, T::ColNew, 70},
               {T::ColMaxGroup, T::ColCurrent, 70},
               {T::ColMaxGroup, T::ColNew, 70},
               {T::ColErrGroup, T::ColErrCur, 85},
               {T::ColErrGroup, T::ColErrNew, 85}},
              kKWT7Rows, kKwtColRef);
    ValGrid->setMinimumSize(760, 120);
    clbrLayout->addWidget(ValGrid);
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(ActionButton(ScanStart, clbr));
    scanRow->addWidget(ActionButton(ScanStop, clbr));
    scanRow->addStretch();
    clbrLayout->addLayout(scanRow);
    auto* coefRow = new QHBoxLayout;
    coefRow->addWidget(BuildCoefGroup(T::ThermoCoefs, kCurB));
    coefRow->addWidget(BuildCoefGroup(T::ColdCoefs, kTempCurB));
    clbrLayout->addLayout(coefRow);

    for (QAction* action : {EditVal, RstVal, ScanStart, ScanStop, ParamBtn, LoadParam, SaveParam, PreviousClbDate})
        PopupMenu->addAction(action);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ActionButton(ParamBtn, this));
    buttons->addStretch();
    QPushButton* ok = ActionButton(OkBtn, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(ActionButton(CancelBtn, this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildCurrentValues());
    layout->addWidget(clbr);
    layout->addLayout(buttons);

    connect(ScanTimer, &QTimer::timeout, this, &TFormCalibrKWT7::ScanTimerTimer);
    ValGrid->OnKeyPress = [](TCustomGridView* grid, QChar& key) {
        // The reference is typed with either separator; the locale's one goes into the text.
        if (grid->Editing() && (key == QLatin1Char('.') || key == QLatin1Char(','))) {
            // The typed character is replaced by the locale's decimal point and key is set to a
            // null QChar after the insert, so StrToFloat gets one consistent separator.
            grid->Edit()->insertPlainText(QLocale().decimalPoint());
            key = QChar();
        }
    };
    ValGrid->OnChanging = [this](TCustomGridView* grid, TGridCell& cell, bool&) {
        // SelectRow refuses a row out of range and any move away from a row that is scanning;
        // putting the grid's current row back into cell.Row keeps the cursor where it was.
        if (!rules_.SelectRow(cell.Row))
            cell.Row = grid->Row();
        UpdateActions();
    };
    connect(RstVal, &QAction::triggered, this, [this] {
        rules_.ResetRow();
        ResetView();
    });
    ConnectParamActions(env_, rules_, [this] {
        // Newly loaded parameters can change the references, so every row is marked not measured
        // again.
        rules_.ClearRows();
        ResetView();
    });
    connect(ScanStart, &QAction::triggered, this, [this] {
        // ScanAllowed shows a read-error box itself when the line is lost.
        if (!LineWatch->ScanAllowed(this))
            return;
        rules_.StartScan();
        KeepReading();
        ValGrid->InvalidateGrid();
        UpdateActions();
    });
    connect(ScanStop, &QAction::triggered, this, [this] {
        // StopScan may produce new coefficients (the main input from its average, the cold
        // junction from the fit), so the edits are refreshed before any error box is shown.
        const QStringList messages = rules_.StopScan();
        RefreshCoefEdits();
        ValGrid->InvalidateGrid();
        UpdateActions();
        ShowMessages(messages);
    });
    connect(OkBtn, &QAction::triggered, this, [this] {
        // OK needs a live line and the rules' consent; in expert mode AcceptOk also copies the
        // typed new coefficients into the rules.
        if (!LineWatch->Look() && rules_.AcceptOk()) {
            ScanTimer->stop();
            accept();
        }
    });
}

bool TFormCalibrKWT7::Execute(const _TKWT7prm& prm)
{
    prm_ = prm;
    // The rules must hold the record's coefficients before RefreshCoefEdits reads them.
    rules_.Start(*prm.Data);
    RefreshCoefEdits();
    // The callback loads the parameters from env_ under an empty name, clears every row, resets
    // the view and focuses row 0 of the grid in the current column.
    return RunModal(T::KWT7NoSemaphore, T::KWT7Caption + prm.Caption, rules_, env_, *prm.Data, [this] {
        rules_.SetParams(env_.Load(QString()));
        rules_.ClearRows();
        ResetView();
        ValGrid->SetCellFocused(GridCell(ValGrid->Col(), 0));
    });
}

void TFormCalibrKWT7::ResetView()
{
    // Stopping and then starting the timer restarts its interval after the scan time and the main
    // input's sum are cleared.
    ScanTimer->stop();
    rules_.ResetView();
    RefreshCoefEdits();
    ValGrid->InvalidateGrid();
    ScanTimer->start();
    UpdateActions();
}

void TFormCalibrKWT7::ScanTimerTimer()
{
    // The timer stays stopped while a sample is read; a failed read returns without restarting it,
    // and so does a tick whose KeepTimer is false, as the rules set on a read error.
    ScanTimer->stop();
    TKWT7Sample sample;
    const bool read = ReadSample(prm_, sample, [this, &sample](const TMbSharedMemory&) {
        // Input registers 0 and 1 form the signed 32-bit main reading; register 6 is the signed
        // 16-bit cold-junction reading.
        sample.Raw = int32_t(InputPair(prm_.InRegs, 0));
        sample.ColdRaw = int16_t(WireToHost(prm_.InRegs[6]));
    });
    if (!read)
        return;
    const TKWT7Tick tick = rules_.Tick(sample);
    if (tick.Shown) {
        DirectValEdit->setText(FormatNumber(tick.MainDirect, 4));
        ConvertValEdit->setText(FormatNumber(tick.MainConv, 4));
        DirectTempEdit->setText(FormatNumber(tick.ColdDirect, 4));
        ConvertTempEdit->setText(FormatNumber(tick.ColdConv, 4));
    }
    // A stopped scan may have produced new coefficients or dropped a scan, so the edits are
    // reloaded from the rules.
    if (tick.ScanStopped)
        RefreshCoefEdits();
    if (tick.Repaint || tick.ScanStopped)
        ValGrid->InvalidateGrid();
    UpdateActions();
    ShowMessages(tick.Messages);
    if (tick.KeepTimer)
        ScanTimer->start();
}

void TFormCalibrKWT7::ShowMessages(const QStringList& messages)
{
    for (const QString& message : messages)
        ShowError(message);
}

void TFormCalibrKWT7::ToggleExpert()
{
    rules_.ToggleExpert();
    RefreshCoefEdits();
}

void TFormCalibrKWT7::RefreshCoefEdits()
{
    for (int coef = 0; coef < kKWT7Coefs; ++coef) {
        QLineEdit* edit = CoefEdits[size_t(coef)];
        edit->setText(rules_.CoefText(TKWT7Coef(coef)));
        // Expert mode unlocks only the new coefficients; red is cleared because the text now comes
        // from the rules and is always a number.
        edit->setReadOnly(!(IsNewCoef(coef) && rules_.Expert()));
        SetTextRed(edit, false);
    }
}

void TFormCalibrKWT7::UpdateActions()
{
    const TKWT7Enabling enabling = rules_.Enabling();
    // ApplyEnabling sets the shared actions; the two set below are specific to this form.
    ApplyEnabling(enabling);
    PreviousClbDate->setEnabled(enabling.PreviousClbDate);
    CancelBtn->setEnabled(enabling.CancelBtn);
}

} // namespace service
