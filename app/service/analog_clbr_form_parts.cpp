/*
 * Builds the widgets and actions the calibration forms share, and handles the point grids'
 * in-place editor. Each maker parents what it creates to the form, or to the widget its layout
 * belongs to, so Qt deletes it with the form. MakePointActions creates each action once; the
 * pop-up menu and PointGridKey only trigger those actions, so a menu item, a key and a button all
 * pass the same enabled check. RefuseCellEdit uses StartCellEdit to put a refused value back into
 * its cell after the message box closes.
 */
#include "app/service/analog_clbr_form_parts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "app/grid/ex_grid_edit.h"
#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_form.h"
#include "app/service/clbr_texts.h"
#include "common/accessible_names.h"
#include "platform/message_box.h"

namespace service {

void StartCellEdit(TGridView* grid, int column)
{
    // Editing is allowed and the cell focused, with the grid holding focus, before SetEditing;
    // this way the editor opens on that cell of the active grid.
    grid->SetAllowEdit(true);
    grid->SetCellFocused(GridCell(column, grid->Row()));
    grid->setFocus();
    grid->SetEditing(true);
}

QAction* MakeFormAction(QWidget* form, const char* name, const QString& text)
{
    // The form owns the action, and adding it to the form makes it one of the form's actions.
    auto* action = new QAction(text, form);
    action->setObjectName(QString::fromLatin1(name));
    form->addAction(action);
    return action;
}

void SetEditorRed(TCustomGridView* grid, bool red)
{
    // Without an open editor there is nothing to colour.
    if (TGridEdit* edit = grid->Edit())
        SetTextRed(edit, red);
}

QString EditorText(TCustomGridView* grid)
{
    // Empty when no editor is open.
    return grid->Edit() ? grid->Edit()->toPlainText() : QString();
}

void ShowClbrMessage(QWidget* owner, const QString& text, bool error)
{
    platform::messageBox(owner, QApplication::applicationName(), text,
                         error ? platform::MsgIcon::Error : platform::MsgIcon::Information);
}

QLineEdit* AddLabeledEdit(QGridLayout* layout, int row, const QString& label, const char* name, bool readOnly)
{
    // The parent is the widget the layout is set on, so the layout must already belong to one. In
    // EditPairGroup that widget is the group.
    QWidget* parent = layout->parentWidget();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    auto* caption = new QLabel(label, parent);
    NameByLabel(caption, edit);
    // The label goes in column 0 and the edit in column 1 of the given row.
    layout->addWidget(caption, row, 0);
    layout->addWidget(edit, row, 1);
    return edit;
}

QGroupBox* EditPairGroup(QWidget* parent, const QString& title, const QString& first, const char* firstName,
                         QLineEdit*& firstEdit, const QString& second, const char* secondName, QLineEdit*& secondEdit,
                         bool readOnly)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(group);
    firstEdit = AddLabeledEdit(layout, 0, first, firstName, readOnly);
    secondEdit = AddLabeledEdit(layout, 1, second, secondName, readOnly);
    // Set after AddLabeledEdit has named each edit, so the two edits carry their group's title as
    // well as their label: a title " X " and the label "Мин." give "X Мин.".
    firstEdit->setAccessibleName(title.trimmed() + QLatin1Char(' ') + first);
    secondEdit->setAccessibleName(title.trimmed() + QLatin1Char(' ') + second);
    return group;
}

QComboBox* AddLabeledCombo(QGridLayout* layout, int row, const QString& label, const char* name,
                           const QStringList& items)
{
    QWidget* parent = layout->parentWidget();
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    auto* caption = new QLabel(label, parent);
    NameByLabel(caption, combo);
    layout->addWidget(caption, row, 0);
    layout->addWidget(combo, row, 1);
    return combo;
}

// Params sits on the left, and a stretch pushes OK and Cancel to the right. Making the QVBoxLayout
// with the form installs it on the form and takes in the ranges layout.
TFormButtons LayOutClbrForm(QWidget* form, QLayout* ranges, QWidget* clbr, QAction* paramBtn)
{
    TFormButtons b;
    b.Params = ActionButton(paramBtn, form);
    b.Params->setObjectName(QStringLiteral("ParamsButton"));
    b.Ok = new QPushButton(ClbrTexts::OkText, form);
    b.Ok->setObjectName(QStringLiteral("OKButton"));
    b.Ok->setDefault(true);
    b.Cancel = new QPushButton(ClbrTexts::CancelText, form);
    b.Cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(b.Params);
    buttons->addStretch();
    buttons->addWidget(b.Ok);
    buttons->addWidget(b.Cancel);
    auto* layout = new QVBoxLayout(form);
    layout->addLayout(ranges);
    layout->addWidget(clbr);
    layout->addLayout(buttons);
    return b;
}

// Each nullptr in the item list below becomes a separator in the menu.
TPointActions MakePointActions(QWidget* form, bool scanOne)
{
    namespace A = AnalogClbrTexts;
    namespace C = ClbrTexts;
    TPointActions a;
    a.AddVal = MakeFormAction(form, "AddVal", A::AddVal);
    a.EditVal = MakeFormAction(form, "EditVal", C::EditValText);
    a.DelVal = MakeFormAction(form, "DelVal", A::DelVal);
    a.DelAllVal = MakeFormAction(form, "DelAllVal", A::DelAllVal);
    a.RstVal = MakeFormAction(form, "RstVal", C::RstValText);
    a.RstAllVal = MakeFormAction(form, "RstAllVal", C::RstAllValText);
    a.ParamBtn = MakeFormAction(form, "ParamBtn", C::ParamBtnText);
    a.LoadParam = MakeFormAction(form, "LoadParam", C::LoadParamText);
    a.SaveParam = MakeFormAction(form, "SaveParam", C::SaveParamText);
    a.ScanStart = MakeFormAction(form, "ScanStart", C::ScanStartText);
    a.ScanStop = MakeFormAction(form, "ScanStop", C::ScanStopText);
    a.Calculate = MakeFormAction(form, "Calculate", A::Calculate);
    a.PreviousClbDate = MakeFormAction(form, "PreviousClbDate", C::PreviousClbDateText);
    QAction* scanItem = nullptr;
    // The generic form gets its own single-point action. Otherwise a menu item forwards its
    // trigger to ScanStart and copies ScanStart's enabled state on each change of that action.
    if (scanOne) {
        a.ScanOneStart = MakeFormAction(form, "ScanOneStart", C::ScanStartMenuText);
        scanItem = a.ScanOneStart;
    } else {
        // The menu scans the current point under its own caption.
        scanItem = new QAction(C::ScanStartMenuText, form);
        scanItem->setObjectName(QStringLiteral("ScanStartItem"));
        QObject::connect(scanItem, &QAction::triggered, a.ScanStart, &QAction::trigger);
        QObject::connect(a.ScanStart, &QAction::changed, scanItem, [scanItem, start = a.ScanStart] {
            scanItem->setEnabled(start->isEnabled());
        });
    }
    a.Popup = new QMenu(form);
    a.Popup->setObjectName(QStringLiteral("PopupMenu"));
    const std::initializer_list<QAction*> items = {a.PreviousClbDate, nullptr,      a.AddVal,    nullptr,
                                                   a.EditVal,         a.DelVal,     a.DelAllVal, nullptr,
                                                   scanItem,          a.RstVal,     a.RstAllVal, nullptr,
                                                   a.ParamBtn,        nullptr,      a.LoadParam, a.SaveParam};
    for (QAction* item : items) {
        if (item)
            a.Popup->addAction(item);
        else
            a.Popup->addSeparator();
    }
    return a;
}

// The expert key is checked first and whatever the modifiers. The three other keys count only with
// no modifier, so Shift+Delete returns false. A listed key whose action is disabled still returns
// true, so the grid does not handle it itself.
bool PointGridKey(const TPointActions& actions, int key, TShiftState shift, const std::function<void()>& toggleExpert)
{
    if (IsExpertKey(key, shift)) {
        toggleExpert();
        return true;
    }
    QAction* action = key == Qt::Key_F2 ? actions.EditVal
                      : key == Qt::Key_Insert ? actions.AddVal
                      : key == Qt::Key_Delete ? actions.DelVal
                                              : nullptr;
    if (!action || shift != TShiftState())
        return false;
    if (action->isEnabled())
        action->trigger();
    return true;
}

bool AskClbr(QWidget* owner, const QString& question)
{
    return platform::messageBox(owner, QApplication::applicationName(), question, platform::MsgIcon::Question,
                                platform::MsgButtons::YesNo) == platform::IdYes;
}

void ShowText(QLineEdit* edit, const QString& text)
{
    // Comparing first avoids resetting the text, which would move the cursor of an edit being
    // typed in.
    if (edit->text() != text)
        edit->setText(text);
}

void ShowBusy(std::initializer_list<QWidget*> widgets, bool busy)
{
    for (QWidget* widget : widgets) {
        if (busy)
            widget->setCursor(Qt::BusyCursor);
        else
            widget->unsetCursor();
    }
}

void RefuseCellEdit(TGridView* grid, const TGridCell& cell, const QString& message)
{
    // The typed text is read before the modal box opens, while the editor still holds it.
    const QString text = EditorText(grid);
    ShowClbrMessage(grid->window(), message, true);
    // The editor is reopened from the event loop, after the grid has finished handling the refused
    // edit. With the grid as context, the call is dropped if the grid is destroyed first.
    QTimer::singleShot(0, grid, [grid, cell, text] {
        // A click on another row took the cursor there: that row's cell is not to be given
        // the refused text.
        if (grid->Row() != cell.Row)
            return;
        StartCellEdit(grid, cell.Col);
        // The text is put back only if the editor actually opened.
        if (grid->Editing())
            grid->Edit()->SetText(text);
    });
}

} // namespace service
