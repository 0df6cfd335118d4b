/*
 * Wraps a QButtonGroup in a themed group box. Each item's radio button gets its list index as its
 * id, so the index that is read, set and signalled is the button id.
 */
#include "app/service/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace service {

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, int columns,
                         QWidget* parent)
    : TThemedGroupBox(title, parent), group_(new QButtonGroup(this))
{
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    // Ceiling division fills the grid column by column: 5 items in 2 columns give 3 rows, items 0
    // to 2 in the first column and 3 and 4 in the second. With no items the loop never runs, so a
    // row count of 0 is never used as a divisor.
    const int rows = int((items.size() + columns - 1) / columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);
    }
    // idClicked comes only from user clicks, so SetItemIndex does not emit clicked.
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group never lets its last button go unchecked.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton())
        checked->setChecked(false);
    group_->setExclusive(true);
}

QString TRadioGroup::ItemText(int index) const
{
    const QAbstractButton* button = group_->button(index);
    return button ? button->text() : QString();
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return static_cast<QRadioButton*>(group_->button(index));
}

} // namespace service
