/*
 * Builds the parts the calibration dialogs share: the two-level point grid, a button backed by an
 * action, and the expert key test.
 */
#include "app/service/clbr_form_parts.h"

#include <QAction>
#include <QPushButton>

namespace service {

void BuildPointGrid(TGridView* grid, const std::vector<TClbrGridColumn>& columns)
{
    {
        // The columns are added in one update bracket, and a second pass rebuilds the header from
        // the same list.
        TGridUpdateBracket bracket(*grid->Columns());
        for (const TClbrGridColumn& c : columns) {
            TCustomGridColumn* column = grid->Columns()->Add();
            column->SetCaption(c.Caption);
            column->SetWidth(c.Width);
        }
    }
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
        // A group section is reused only while consecutive columns name it, so groups "", "A",
        // "A", "B" give three top sections. An ungrouped column in between resets group, so a
        // later "A" starts a new section.
        if (!group || group->Caption() != c.Group) {
            group = sections->Add();
            group->SetCaption(c.Group);
        }
        TGridHeaderSection* leaf = group->GetSections()->Add();
        leaf->SetCaption(c.Caption);
        leaf->SetWidth(c.Width);
    }
    grid->Rows()->SetCount(0);
    grid->SetRowSelect(true);
}

QPushButton* ActionButton(QAction* action, QWidget* parent)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    button->setEnabled(action->isEnabled());
    // Clicks trigger the action, and the action's changed signal copies its enabled state and text
    // back to the button.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
    });
    return button;
}

bool IsExpertKey(int key, TShiftState shift)
{
    // Only Ctrl, Shift and Alt are compared: Ctrl+Shift+E matches, but Ctrl+Shift+Alt+E and Ctrl+E
    // do not.
    return key == Qt::Key_E && (shift & (ssCtrl | ssShift | ssAlt)) == (ssCtrl | ssShift);
}

} // namespace service
