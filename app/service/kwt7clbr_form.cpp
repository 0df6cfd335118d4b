#include "app/service/kwt7clbr_form.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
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
#include "app/service/clbr_form_parts.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbrlog_format.h"
#include "app/service/clbrparams.h"
#include "app/service/clbr_texts.h"
#include "common/dialogform.h"

namespace service {

namespace T = ClbrTexts;

namespace {

bool IsExpertKey(int key, TShiftState shift)
{
    return key == Qt::Key_E && (shift & (ssCtrl | ssShift | ssAlt)) == (ssCtrl | ssShift);
}

constexpr const char* kCoefNames[kKWT7Coefs] = {"EditCurB",     "EditCurC",     "EditNewB",     "EditNewC",
                                                "EditTempCurB", "EditTempCurC", "EditTempNewB", "EditTempNewC"};

bool IsNewCoef(int coef)
{
    return coef == kNewB || coef == kNewC || coef == kTempNewB || coef == kTempNewC;
}

} // namespace

TFormCalibrKWT7::TFormCalibrKWT7(QWidget* parent, TClbrDialogEnv<TKWT7Params> env, TChanExchange exchange,
                                 TFitFunction fit)
    : QDialog(parent), rules_(std::move(fit)), env_(std::move(env)), exchange_(std::move(exchange))
{
    setObjectName(QStringLiteral("FormCalibrKWT7"));
    BuildForm();
}

QWidget* TFormCalibrKWT7::BuildCurrentValues()
{
    auto* current = new QGroupBox(T::GroupCurrent, this);
    auto* layout = new QGridLayout(current);
    const QString sensors[] = {T::ThermoSensor, T::ColdSensor};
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
            const int coef = first + r * 2 + k;
            auto* edit = new QLineEdit(group);
            edit->setObjectName(QString::fromLatin1(kCoefNames[coef]));
            edit->setAccessibleName(title + QLatin1Char(' ') + rows[r] + (k == 0 ? " B" : " C"));
            edit->setReadOnly(true);
            CoefEdits[size_t(coef)] = edit;
            layout->addWidget(edit, r, 1 + k);
            if (IsNewCoef(coef)) {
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
    EditVal = MakeAction(this, "EditVal", T::EditValText);
    EditVal->setShortcut(Qt::Key_F2);
    EditVal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    RstVal = MakeAction(this, "RstVal", T::RstValText);
    ParamBtn = MakeAction(this, "ParamBtn", T::ParamBtnText);
    LoadParam = MakeAction(this, "LoadParam", T::LoadParamText);
    SaveParam = MakeAction(this, "SaveParam", T::SaveParamText);
    ScanStart = MakeAction(this, "ScanStart", T::ScanStartText);
    ScanStop = MakeAction(this, "ScanStop", T::ScanStopText);
    PreviousClbDate = MakeAction(this, "PreviousClbDate", T::PreviousClbDateText);
    OkBtn = MakeAction(this, "OkBtn", T::OkText);
    CancelBtn = MakeAction(this, "CancelBtn", T::CancelText);

    auto* clbr = new QGroupBox(T::GroupClbr, this);
    auto* clbrLayout = new QVBoxLayout(clbr);
    ValGrid = new TGridView(clbr);
    ValGrid->setObjectName(QStringLiteral("ValGrid"));
    BuildClbrGrid(ValGrid,
                  {{{}, T::ColSensor, 200},
                   {T::ColRefGroup, T::ColRef, 80},
                   {T::ColMinGroup, T::ColCurrent, 70},
                   {T::ColMinGroup, T::ColNew, 70},
                   {T::ColMaxGroup, T::ColCurrent, 70},
                   {T::ColMaxGroup, T::ColNew, 70},
                   {T::ColErrGroup, T::ColErrCur, 85},
                   {T::ColErrGroup, T::ColErrNew, 85}},
                  kKWT7Rows, kKwtColRef, [this](int row) { return rules_.RefEditable(row); });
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

    PopupMenu = new QMenu(this);
    for (QAction* action : {EditVal, RstVal, ScanStart, ScanStop, ParamBtn, LoadParam, SaveParam, PreviousClbDate})
        PopupMenu->addAction(action);
    ValGrid->SetPopupMenu(PopupMenu);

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

    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(kKWT7ScanInterval);
    connect(ScanTimer, &QTimer::timeout, this, &TFormCalibrKWT7::ScanTimerTimer);

    ValGrid->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        text = rules_.CellText(cell.Row, cell.Col);
    };
    ValGrid->OnGetCellColors = [this](TCustomGridView*, const TGridCell& cell, TGridCanvas& canvas) {
        if (rules_.CellRed(cell.Row, cell.Col))
            canvas.FontColor = kClbrRed;
    };
    ValGrid->OnGetEditText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        text = rules_.RefEditText(cell.Row);
    };
    ValGrid->OnEditChange = [this](TCustomGridView* grid, const TGridCell& cell) {
        SetEditorRed(grid, !rules_.RefTextValid(cell.Row, EditorText(grid)));
    };
    ValGrid->OnKeyPress = [](TCustomGridView* grid, QChar& key) {
        // The reference is typed with either separator; the locale's one goes into the text.
        if (grid->Editing() && (key == QLatin1Char('.') || key == QLatin1Char(','))) {
            grid->Edit()->insertPlainText(QLocale().decimalPoint());
            key = QChar();
        }
    };
    ValGrid->OnSetEditText = [this](TCustomGridView* grid, const TGridCell& cell, QString& value) {
        if (rules_.SetRefText(cell.Row, value))
            grid->InvalidateRow(cell.Row);
    };
    ValGrid->OnChanging = [this](TCustomGridView* grid, TGridCell& cell, bool&) {
        if (!rules_.SelectRow(cell.Row))
            cell.Row = grid->Row();
        UpdateActions();
    };
    ValGrid->OnKeyDown = [this](TCustomGridView*, int& key, TShiftState shift) {
        if (IsExpertKey(key, shift)) {
            rules_.ToggleExpert();
            RefreshCoefEdits();
            UpdateActions();
            key = 0;
        }
    };

    connect(EditVal, &QAction::triggered, this, [this] { StartRefEdit(ValGrid, kKwtColRef); });
    connect(RstVal, &QAction::triggered, this, [this] {
        rules_.ResetRow();
        ResetView();
    });
    connect(ParamBtn, &QAction::triggered, this, [this] {
        TKWT7Params params = rules_.Params();
        env_.EditParams(this, params.MaxScanTime, params.MaxDelta);
        rules_.SetParams(params);
        ValGrid->InvalidateGrid();
    });
    connect(LoadParam, &QAction::triggered, this, [this] {
        const QString fileName = env_.OpenParamFile(this);
        if (fileName.isEmpty())
            return;
        rules_.SetParams(env_.Load(fileName));
        rules_.ClearRows();
        ResetView();
    });
    connect(SaveParam, &QAction::triggered, this, [this] {
        const QString fileName = env_.SaveParamFile(this);
        if (!fileName.isEmpty())
            env_.Save(fileName, rules_.Params());
    });
    connect(ScanStart, &QAction::triggered, this, [this] {
        rules_.StartScan();
        ValGrid->InvalidateGrid();
        UpdateActions();
    });
    connect(ScanStop, &QAction::triggered, this, [this] {
        const QStringList messages = rules_.StopScan();
        RefreshCoefEdits();
        ValGrid->InvalidateGrid();
        UpdateActions();
        ShowMessages(messages);
    });
    connect(PreviousClbDate, &QAction::triggered, this, [this] { ShowClbrMessage(this, rules_.DateText(), false); });
    connect(OkBtn, &QAction::triggered, this, [this] {
        if (rules_.AcceptOk()) {
            ScanTimer->stop();
            accept();
        }
    });
    connect(CancelBtn, &QAction::triggered, this, [this] {
        ScanTimer->stop();
        reject();
    });
}

bool TFormCalibrKWT7::Execute(const _TKWT7prm& prm)
{
    ScanTimer->stop();
    if (!exchange_.Semaphore) {
        ShowClbrMessage(this, T::KWT7NoSemaphore, true);
        return false;
    }
    prm_ = prm;
    setWindowTitle(T::KWT7Caption + prm.Caption);
    rules_.Start(*prm.Data);
    RefreshCoefEdits();
    QTimer::singleShot(0, this, [this] {
        rules_.SetParams(env_.Load(QString()));
        rules_.ClearRows();
        ResetView();
        ValGrid->SetCellFocused(GridCell(ValGrid->Col(), 0));
    });
    CenterOnScreen(this);
    const bool confirmed = exec() == QDialog::Accepted;
    ScanTimer->stop();
    env_.Save(QString(), rules_.Params());
    if (confirmed)
        rules_.Finish(*prm_.Data, DateTimeToFileDate(QDateTime::currentDateTime()));
    return confirmed;
}

void TFormCalibrKWT7::ResetView()
{
    ScanTimer->stop();
    rules_.ResetView();
    RefreshCoefEdits();
    ValGrid->InvalidateGrid();
    ScanTimer->start();
    UpdateActions();
}

void TFormCalibrKWT7::ScanTimerTimer()
{
    ScanTimer->stop();
    TKWT7Sample sample;
    {
        TExchangeLock lock(exchange_);
        if (!lock.Locked()) {
            ShowClbrMessage(this, T::SemaphoreTimeOut, true);
            return;
        }
        sample.ErrorCount = *prm_.ErrorCount;
        sample.ExceptionReply = *prm_.ExceptionReply != 0;
        sample.SlotFault = *prm_.SlotFault != 0;
        sample.Raw = int32_t((uint32_t(WireToHost(prm_.InRegs[0])) << 16) | WireToHost(prm_.InRegs[1]));
        sample.ColdRaw = int16_t(WireToHost(prm_.InRegs[6]));
    }
    const TKWT7Tick tick = rules_.Tick(sample);
    if (tick.Shown) {
        DirectValEdit->setText(FormatNumber(tick.MainDirect, 4));
        ConvertValEdit->setText(FormatNumber(tick.MainConv, 4));
        DirectTempEdit->setText(FormatNumber(tick.ColdDirect, 4));
        ConvertTempEdit->setText(FormatNumber(tick.ColdConv, 4));
    }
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
        ShowClbrMessage(this, message, true);
}

void TFormCalibrKWT7::RefreshCoefEdits()
{
    for (int coef = 0; coef < kKWT7Coefs; ++coef) {
        QLineEdit* edit = CoefEdits[size_t(coef)];
        edit->setText(rules_.CoefText(TKWT7Coef(coef)));
        edit->setReadOnly(!(IsNewCoef(coef) && rules_.Expert()));
        SetTextRed(edit, false);
    }
}

void TFormCalibrKWT7::UpdateActions()
{
    const TKWT7Enabling enabling = rules_.Enabling();
    EditVal->setEnabled(enabling.EditVal);
    RstVal->setEnabled(enabling.RstVal);
    ParamBtn->setEnabled(enabling.ParamBtn);
    LoadParam->setEnabled(enabling.LoadParam);
    SaveParam->setEnabled(enabling.SaveParam);
    ScanStart->setEnabled(enabling.ScanStart);
    ScanStop->setEnabled(enabling.ScanStop);
    PreviousClbDate->setEnabled(enabling.PreviousClbDate);
    OkBtn->setEnabled(enabling.OkBtn);
    CancelBtn->setEnabled(enabling.CancelBtn);
    if (enabling.BusyCursor)
        ValGrid->setCursor(Qt::BusyCursor);
    else
        ValGrid->unsetCursor();
}

} // namespace service
