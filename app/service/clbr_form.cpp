/*
 * Carries what both calibration dialogs share at run time. The constructor makes the actions, the
 * scan timer, the popup menu and the line watch, and any change of line reruns the subclass's
 * UpdateActions. BuildGrid routes every grid callback for text, colour, clicks and in-place
 * editing of the reference column to the virtual operations. Show opens the dialog modally only
 * when the exchange has a semaphore. BuildGrid sets refColumn_, which the grid callbacks and
 * StartRefEdit read, so BuildGrid must run before the grid is used.
 */
#include "app/service/clbr_form.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "app/grid/ex_grid_edit.h"
#include "app/service/chanservice_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbrlog_format.h"
#include "common/dialogform.h"
#include "platform/message_box.h"

namespace service {

namespace T = ClbrTexts;

namespace {

constexpr TColor kRed = 0x0000FF;

} // namespace

void SetTextRed(QWidget* edit, bool red)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    edit->setPalette(palette);
}

TClbrForm::TClbrForm(QWidget* parent, const char* name, int scanInterval, TChanExchange exchange)
    : QDialog(parent), exchange_(std::move(exchange))
{
    setObjectName(QString::fromLatin1(name));
    EditVal = MakeAction("EditVal", T::EditValText);
    // WidgetWithChildrenShortcut lets F2 fire while focus is in any child of the dialog, such as
    // the grid.
    EditVal->setShortcut(Qt::Key_F2);
    EditVal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    RstVal = MakeAction("RstVal", T::RstValText);
    ParamBtn = MakeAction("ParamBtn", T::ParamBtnText);
    LoadParam = MakeAction("LoadParam", T::LoadParamText);
    SaveParam = MakeAction("SaveParam", T::SaveParamText);
    ScanStart = MakeAction("ScanStart", T::ScanStartText);
    ScanStop = MakeAction("ScanStop", T::ScanStopText);
    PreviousClbDate = MakeAction("PreviousClbDate", T::PreviousClbDateText);
    OkBtn = MakeAction("OkBtn", T::OkText);
    CancelBtn = MakeAction("CancelBtn", T::CancelText);

    // Show stops this timer before and after the modal run, and so does Cancel; KeepReading starts
    // it.
    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(scanInterval);
    PopupMenu = new QMenu(this);
    LineWatch = new TLineWatch(this, exchange_);
    // A lost or regained line recomputes the actions, so the scan and OK follow the line state.
    connect(LineWatch, &TLineWatch::LineChanged, this, [this] { UpdateActions(); });

    connect(EditVal, &QAction::triggered, this, &TClbrForm::StartRefEdit);
    connect(PreviousClbDate, &QAction::triggered, this, [this] {
        platform::messageBox(this, QApplication::applicationName(), DateText(), platform::MsgIcon::Information);
    });
    connect(CancelBtn, &QAction::triggered, this, [this] {
        // The scan stops before reject, so no tick reads after the dialog has closed.
        ScanTimer->stop();
        reject();
    });
}

QAction* TClbrForm::MakeAction(const char* name, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    addAction(action);
    return action;
}

void TClbrForm::ShowError(const QString& text)
{
    platform::messageBox(this, QApplication::applicationName(), text, platform::MsgIcon::Error);
}

TGridView* TClbrForm::BuildGrid(QWidget* parent, const std::vector<TClbrGridColumn>& columns, int rows, int refColumn)
{
    // This is stored before the callbacks are set, because the click, edit-show and StartRefEdit
    // paths all read it.
    refColumn_ = refColumn;
    auto* grid = new TGridView(parent);
    grid->setObjectName(QStringLiteral("ValGrid"));
    BuildPointGrid(grid, columns);
    grid->Rows()->SetCount(rows);
    grid->SetPopupMenu(PopupMenu);

    grid->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        text = CellText(cell.Row, cell.Col);
    };
    grid->OnGetCellColors = [this](TCustomGridView*, const TGridCell& cell, TGridCanvas& canvas) {
        if (CellRed(cell.Row, cell.Col))
            canvas.FontColor = kRed;
    };
    grid->OnCellClick = [this](TCustomGridView*, const TGridCell& cell, TShiftState, int, int) {
        if (cell.Col == refColumn_ && RefEditable(cell.Row))
            StartRefEdit();
    };
    grid->OnChangeEditing = [](TCustomGridView* view) {
        if (!view->Editing())
            view->SetRowSelect(true);
    };
    grid->OnEditCanShow = [this](TCustomGridView*, const TGridCell& cell, bool& canShow) {
        // Any earlier veto in canShow is kept, and the column and row rule is added, so the editor
        // opens only on an editable reference cell.
        canShow = canShow && cell.Col == refColumn_ && RefEditable(cell.Row);
    };
    grid->OnGetEditText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        text = RefEditText(cell.Row);
    };
    grid->OnEditChange = [this](TCustomGridView* view, const TGridCell& cell) {
        // The text is recoloured on every change: red while RefTextValid rejects it, and black
        // once it is accepted.
        if (TGridEdit* edit = view->Edit())
            SetTextRed(edit, !RefTextValid(cell.Row, edit->toPlainText()));
    };
    grid->OnSetEditText = [this](TCustomGridView* view, const TGridCell& cell, QString& value) {
        // The row is repainted only when SetRefText returns true.
        if (SetRefText(cell.Row, value))
            view->InvalidateRow(cell.Row);
    };
    grid->OnKeyDown = [this](TCustomGridView*, int& key, TShiftState shift) {
        if (IsExpertKey(key, shift)) {
            ToggleExpert();
            UpdateActions();
            // Zeroing key consumes the press, so the grid does nothing more with it.
            key = 0;
        }
    };
    ValGrid = grid;
    return grid;
}

bool TClbrForm::Show(const QString& noSemaphore, const QString& caption, std::function<void()> onShow)
{
    ScanTimer->stop();
    // Without the semaphore the dialog never opens and false is returned; RunModal checks the same
    // member again and skips the parameter save.
    if (!exchange_.Semaphore) {
        ShowError(noSemaphore);
        return false;
    }
    setWindowTitle(caption);
    // A zero-delay single shot runs onShow from exec's event loop, that is, once the dialog is up.
    QTimer::singleShot(0, this, std::move(onShow));
    CenterOnScreen(this);
    const bool confirmed = exec() == QDialog::Accepted;
    // The timer is stopped again so no tick fires after closing, whichever button closed the
    // dialog.
    ScanTimer->stop();
    return confirmed;
}

void TClbrForm::KeepReading()
{
    // An active timer is left alone, because calling start on it would restart its interval.
    if (!ScanTimer->isActive())
        ScanTimer->start();
}

void TClbrForm::ShowSemaphoreTimeOut()
{
    ShowError(chantext::kSemaphoreTimeout);
}

void TClbrForm::ApplyBusyCursor(bool busy)
{
    if (busy)
        ValGrid->setCursor(Qt::BusyCursor);
    else
        ValGrid->unsetCursor();
}

uint32_t FileDateOfNow()
{
    // Gives the current time in the packed file-date form that RunModal passes to Finish on OK.
    return DateTimeToFileDate(QDateTime::currentDateTime());
}

void TClbrForm::StartRefEdit()
{
    // Editing is allowed and focus moves to the reference cell of the current row before
    // SetEditing, so the editor opens there and not on another column.
    ValGrid->SetAllowEdit(true);
    ValGrid->SetCellFocused(GridCell(refColumn_, ValGrid->Row()));
    ValGrid->setFocus();
    ValGrid->SetEditing(true);
}

} // namespace service
