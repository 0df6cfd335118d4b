#include "app/service/clbr_form_parts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/grid/ex_grid_edit.h"
#include "platform/message_box.h"

namespace service {

void BuildClbrGrid(TGridView* grid, const std::vector<TClbrGridColumn>& columns, int rows, int refColumn,
                   std::function<bool(int row)> editable)
{
    {
        TGridUpdateBracket bracket(*grid->Columns());
        for (const TClbrGridColumn& c : columns) {
            TCustomGridColumn* column = grid->Columns()->Add();
            column->SetCaption(c.Caption);
            column->SetWidth(c.Width);
        }
    }
    {
        TGridHeaderSections* sections = grid->Header()->Sections();
        TGridUpdateBracket bracket(*sections);
        sections->Clear();
        TGridHeaderSection* group = nullptr;
        for (const TClbrGridColumn& c : columns) {
            if (c.Group.isEmpty()) {
                group = nullptr;
                sections->Add()->SetCaption(c.Caption);
                continue;
            }
            if (!group || group->Caption() != c.Group) {
                group = sections->Add();
                group->SetCaption(c.Group);
            }
            TGridHeaderSection* leaf = group->GetSections()->Add();
            leaf->SetCaption(c.Caption);
            leaf->SetWidth(c.Width);
        }
    }
    grid->Rows()->SetCount(rows);
    grid->SetRowSelect(true);
    grid->OnCellClick = [grid, refColumn, editable](TCustomGridView*, const TGridCell& cell, TShiftState, int, int) {
        if (cell.Col == refColumn && editable(cell.Row))
            StartRefEdit(grid, refColumn);
    };
    grid->OnChangeEditing = [](TCustomGridView* view) {
        if (!view->Editing())
            view->SetRowSelect(true);
    };
    grid->OnEditCanShow = [refColumn, editable](TCustomGridView*, const TGridCell& cell, bool& canShow) {
        canShow = canShow && cell.Col == refColumn && editable(cell.Row);
    };
}

void StartRefEdit(TGridView* grid, int refColumn)
{
    grid->SetAllowEdit(true);
    grid->SetCellFocused(GridCell(refColumn, grid->Row()));
    grid->setFocus();
    grid->SetEditing(true);
}

QAction* MakeAction(QWidget* form, const char* name, const QString& text)
{
    auto* action = new QAction(text, form);
    action->setObjectName(QString::fromLatin1(name));
    form->addAction(action);
    return action;
}

QPushButton* ActionButton(QAction* action, QWidget* parent)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
    });
    return button;
}

namespace {
void SetPaletteTextRed(QWidget* widget, bool red)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, red ? Qt::red : Qt::black);
    widget->setPalette(palette);
}
} // namespace

void SetTextRed(QLineEdit* edit, bool red)
{
    SetPaletteTextRed(edit, red);
}

void SetEditorRed(TCustomGridView* grid, bool red)
{
    if (TGridEdit* edit = grid->Edit())
        SetPaletteTextRed(edit, red);
}

QString EditorText(TCustomGridView* grid)
{
    return grid->Edit() ? grid->Edit()->toPlainText() : QString();
}

void ShowClbrMessage(QWidget* owner, const QString& text, bool error)
{
    platform::messageBox(owner, QApplication::applicationName(), text,
                         error ? platform::MsgIcon::Error : platform::MsgIcon::Information);
}

} // namespace service
