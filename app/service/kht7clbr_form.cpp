/*
 * Builds and runs the KHT-7 calibration dialog. The widgets are laid out once in the constructor,
 * and every decision is left to rules_; Refresh and UpdateActions then redraw the grid, the
 * coefficient edits and the action states from rules_. Execute loads the record into rules_ and
 * runs the dialog modally, and the callback it hands to RunModal loads the parameters and calls
 * ResetView, which switches the block to entry 0 and starts the scan timer. Each timer tick reads
 * the exchange record into a sample, lets rules_.Tick decide, and restarts the timer only when the
 * tick asks for it. Selecting another row or starting a scan first switches the block's range, a
 * blocking call made with the timer stopped.
 */
#include "app/service/kht7clbr_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/grid/ex_grid.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbr_texts.h"
#include "app/service/kht7_range.h"
#include "common/accessible_names.h"

namespace service {

namespace T = ClbrTexts;

TFormKHT7Clbr::TFormKHT7Clbr(QWidget* parent, TClbrDialogEnv<TKHT7Params> env, TChanExchange exchange)
    : TClbrForm(parent, "FormKHT7Clbr", kKHT7ScanInterval, std::move(exchange)), env_(std::move(env))
{
    BuildForm();
}

void TFormKHT7Clbr::BuildForm()
{
    RstAllVal = MakeAction("RstAllVal", T::RstAllValText);

    auto* current = new QGroupBox(T::GroupCurrent, this);
    auto* currentLayout = new QHBoxLayout(current);
    DirectValEdit = new QLineEdit(current);
    DirectValEdit->setObjectName(QStringLiteral("DirectValEdit"));
    ConvertValEdit = new QLineEdit(current);
    ConvertValEdit->setObjectName(QStringLiteral("ConvertValEdit"));
    for (auto [text, edit] : {std::pair{T::Direct, DirectValEdit}, std::pair{T::Converted, ConvertValEdit}}) {
        edit->setReadOnly(true);
        auto* label = new QLabel(text, current);
        NameByLabel(label, edit);
        currentLayout->addWidget(label);
        currentLayout->addWidget(edit);
    }

    auto* clbr = new QGroupBox(T::GroupClbr, this);
    auto* clbrLayout = new QVBoxLayout(clbr);
    // One row per entry in range-then-mode order, so row r shows entry KHT7EntryOfRow(r): for
    // example row 4 shows entry 5.
    BuildGrid(clbr,
              {{{}, T::ColMode, 60},
               {{}, T::ColRange, 100},
               {T::ColRefGroup, T::ColRef, 70},
               {T::ColMeasureGroup, T::ColMin, 70},
               {T::ColMeasureGroup, T::ColMax, 70},
               {T::ColErrGroup, T::ColErrCur, 85},
               {T::ColErrGroup, T::ColErrNew, 85}},
              kKHT7Entries, kColRef);
    ValGrid->setMinimumSize(580, 270);
    clbrLayout->addWidget(ValGrid);
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(ActionButton(ScanStart, clbr));
    scanRow->addWidget(ActionButton(ScanStop, clbr));
    scanRow->addStretch();
    CofCombo = new QComboBox(clbr);
    CofCombo->setObjectName(QStringLiteral("CofCombo"));
    CofCombo->addItems({T::ViewCurrent, T::ViewNew});
    auto* viewLabel = new QLabel(T::View, clbr);
    NameByLabel(viewLabel, CofCombo);
    scanRow->addWidget(viewLabel);
    scanRow->addWidget(CofCombo);
    clbrLayout->addLayout(scanRow);
    clbrLayout->addWidget(BuildCoefEdits());

    PopupMenu->addAction(EditVal);
    PopupMenu->addAction(RstVal);
    PopupMenu->addAction(RstAllVal);
    PopupMenu->addSeparator();
    // The menu item has its own text, so it forwards to ScanStart and copies ScanStart's enabled
    // state by hand whenever that action changes.
    QAction* scanMenuItem = PopupMenu->addAction(T::ScanStartMenuText);
    connect(scanMenuItem, &QAction::triggered, ScanStart, &QAction::trigger);
    connect(ScanStart, &QAction::changed, scanMenuItem, [this, scanMenuItem] { scanMenuItem->setEnabled(ScanStart->isEnabled()); });
    PopupMenu->addAction(ScanStop);
    PopupMenu->addSeparator();
    PopupMenu->addAction(ParamBtn);
    PopupMenu->addAction(LoadParam);
    PopupMenu->addAction(SaveParam);
    PopupMenu->addSeparator();
    PopupMenu->addAction(PreviousClbDate);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = ActionButton(OkBtn, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(ActionButton(ParamBtn, this));
    buttons->addWidget(ActionButton(CancelBtn, this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(current);
    layout->addWidget(clbr);
    layout->addLayout(buttons);

    connect(ScanTimer, &QTimer::timeout, this, &TFormKHT7Clbr::ScanTimerTimer);
    // Moving to another row switches the block to that row's entry. The move is put back (cell.Row
    // reset) while a scan runs or when the switch fails, so the selection stays on the entry the
    // block is set to. switching_ lets ResetView move the focus without a switch.
    ValGrid->OnChanging = [this](TCustomGridView* grid, TGridCell& cell, bool&) {
        if (switching_ || cell.Row == grid->Row())
            return;
        if (rules_.Scanning() || !SwitchRange(KHT7EntryOfRow(cell.Row)))
            cell.Row = grid->Row();
        UpdateActions();
    };
    // Index 1 is ViewNew, from the order in which the items were added.
    connect(CofCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        rules_.SetShowNew(index == 1);
        Refresh();
    });
    connect(RstVal, &QAction::triggered, this, [this] {
        rules_.ResetEntry(rules_.CurrentEntry());
        Refresh();
    });
    connect(RstAllVal, &QAction::triggered, this, [this] {
        rules_.ResetAll();
        Refresh();
    });
    ConnectParamActions(env_, rules_, [this] { ResetView(); });
    connect(ScanStart, &QAction::triggered, this, &TFormKHT7Clbr::ScanStartExecute);
    connect(ScanStop, &QAction::triggered, this, [this] {
        rules_.StopScan();
        Refresh();
    });
    connect(OkBtn, &QAction::triggered, this, [this] {
        // While LineWatch->Look() returns true, the dialog stays open and the timer keeps running.
        if (LineWatch->Look())
            return;
        // The timer is stopped before accept so that no reading is taken after the dialog has been
        // accepted.
        ScanTimer->stop();
        accept();
    });
}

// Lays out 3 modes × 4 ranges × 2 coefficients, with entry = mode*4+range. For example, mode 1,
// range 2, k 1 gives entry 6, name "C3", object name "EditC3b", grid row 1+4+1 = 6, label in
// column 2 and edit in column 3. Row 0 holds the mode titles, each spanning its two columns.
QWidget* TFormKHT7Clbr::BuildCoefEdits()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString modes[] = {T::ModeA, T::ModeB, T::ModeC};
    const QString modeLetters = QStringLiteral("abc");
    for (int mode = 0; mode < 3; ++mode) {
        for (int range = 0; range < 4; ++range) {
            const int entry = mode * 4 + range;
            for (int k = 0; k < 2; ++k) {
                const QString name = QString(k == 0 ? "B" : "C") + QString::number(range + 1);
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QStringLiteral("Edit%1%2").arg(name, modeLetters[mode]));
                edit->setAccessibleName(modes[mode] + QLatin1Char(' ') + name);
                edit->setReadOnly(true);
                CoefEdits[size_t(entry)][size_t(k)] = edit;
                auto* label = new QLabel(name + QLatin1Char(':'), box);
                label->setBuddy(edit);
                const int row = 1 + range * 2 + k;
                grid->addWidget(label, row, mode * 2);
                grid->addWidget(edit, row, mode * 2 + 1);
                // rules_ keeps the typed text in any case. The edit turns red while the text is no
                // number, and the actions are updated because the OK rule depends on the edited
                // flags.
                connect(edit, &QLineEdit::textEdited, this, [this, edit, entry, k](const QString& text) {
                    SetTextRed(edit, !rules_.SetCoefText(entry, k == 0, text));
                    UpdateActions();
                });
            }
        }
        auto* modeLabel = new QLabel(modes[mode], box);
        modeLabel->setBuddy(CoefEdits[size_t(mode * 4)][0]);
        grid->addWidget(modeLabel, 0, mode * 2, 1, 2);
    }
    return box;
}

bool TFormKHT7Clbr::Execute(const _TKHT7prm& prm)
{
    // Kept for ScanTimerTimer, which reads the exchange through prm_ and its input registers.
    prm_ = prm;
    rules_.Start(*prm.Data);
    return RunModal(T::KHT7NoSemaphore, T::KHT7Caption + prm.Caption, rules_, env_, *prm.Data, [this] {
        rules_.SetParams(env_.Load(QString()));
        rules_.ClearReadError();
        ResetView();
    });
}

// Clears every entry's readings and returns to the current-coefficient view and to row 0. If the
// combo was on index 1, setting index 0 also fires its currentIndexChanged handler.
void TFormKHT7Clbr::ResetView()
{
    ScanTimer->stop();
    rules_.ResetView();
    CofCombo->setCurrentIndex(0);
    RefreshCoefEdits();
    // Without this guard, moving the focus would go through OnChanging and trigger a range switch
    // of its own.
    switching_ = true;
    ValGrid->SetRowSelect(true);
    ValGrid->SetCellFocused(GridCell(ValGrid->Col(), 0));
    switching_ = false;
    // Right after Start, current_ is -1, so this always exchanges with the block. If the block is
    // already on entry 0, it returns at once.
    SwitchRange(0);
    ValGrid->InvalidateGrid();
    // Started here because SwitchRange restarts the timer only when it was already running, and it
    // was stopped above.
    ScanTimer->start();
    UpdateActions();
}

// Returns true when the block is on entry at the end. A failed switch leaves the current entry
// unchanged and shows RangeSwitchMessage, which is empty for Refused.
bool TFormKHT7Clbr::SwitchRange(int entry)
{
    if (entry < 0 || entry >= kKHT7Entries)
        return false;
    if (entry == rules_.CurrentEntry())
        return true;
    // SwitchKHT7Range blocks for its state waits, and for a 2000 ms settle on success. No tick
    // runs meanwhile, and a timer that was stopped stays stopped.
    const bool timerWasActive = ScanTimer->isActive();
    ScanTimer->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TRangeSwitch result = SwitchKHT7Range(exchange_, entry);
    QApplication::restoreOverrideCursor();
    if (result == TRangeSwitch::Done)
        rules_.SetCurrentEntry(entry);
    else
        ShowError(RangeSwitchMessage(result));
    if (timerWasActive)
        ScanTimer->start();
    return result == TRangeSwitch::Done;
}

void TFormKHT7Clbr::ScanTimerTimer()
{
    // Stopped first, so that no tick starts while this one is still reading or showing a message.
    ScanTimer->stop();
    TKHT7Sample sample;
    const bool read = ReadSample(prm_, sample, [this, &sample](const TMbSharedMemory& memory) {
        sample.State = memory.State;
        sample.Raw = InputPair(prm_.InRegs, 0);
    });
    // A read that fails returns here and leaves the timer stopped.
    if (!read)
        return;
    const TKHT7Tick tick = rules_.Tick(sample);
    if (tick.Shown) {
        DirectValEdit->setText(FormatNumber(tick.Direct, 4));
        ConvertValEdit->setText(FormatNumber(tick.Conv, 4));
    }
    // A scan that stops can mark its entry scanned, which changes what the new-view edits show.
    if (tick.ScanStopped)
        RefreshCoefEdits();
    ValGrid->InvalidateGrid();
    UpdateActions();
    if (!tick.Message.isEmpty())
        ShowError(tick.Message);
    // KeepTimer is false after a read failure or a wrong block state, so readings stop there.
    if (tick.KeepTimer)
        ScanTimer->start();
}

void TFormKHT7Clbr::ScanStartExecute()
{
    if (!LineWatch->ScanAllowed(this))
        return;
    // A scan always runs on the selected row's entry; if the block is already on it, the switch
    // returns true without any exchange.
    const int entry = KHT7EntryOfRow(ValGrid->Row());
    if (SwitchRange(entry)) {
        rules_.StartScan(entry);
        KeepReading();
    } else {
        // This comes on top of the error box SwitchRange has already shown for the failed switch.
        ShowError(T::RangeScanFailed);
    }
    ValGrid->InvalidateGrid();
    UpdateActions();
}

void TFormKHT7Clbr::Refresh()
{
    RefreshCoefEdits();
    ValGrid->InvalidateGrid();
    UpdateActions();
}

void TFormKHT7Clbr::ToggleExpert()
{
    rules_.ToggleExpert();
    RefreshCoefEdits();
}

void TFormKHT7Clbr::RefreshCoefEdits()
{
    // The edits are writable only on the new view in expert mode. A white background marks the new
    // view, and red marks are cleared because every text is replaced.
    const bool writable = rules_.CoefWritable();
    for (int e = 0; e < kKHT7Entries; ++e) {
        for (int k = 0; k < 2; ++k) {
            QLineEdit* edit = CoefEdits[size_t(e)][size_t(k)];
            edit->setText(rules_.CoefText(e, k == 0));
            edit->setReadOnly(!writable);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, rules_.ShowNew() ? Qt::white : palette.color(QPalette::Window));
            edit->setPalette(palette);
            SetTextRed(edit, false);
        }
    }
}

void TFormKHT7Clbr::UpdateActions()
{
    const TKHT7Enabling enabling = rules_.Enabling();
    ApplyEnabling(enabling);
    // RstAllVal is set here, apart from ApplyEnabling.
    RstAllVal->setEnabled(enabling.RstAllVal);
}

} // namespace service
