#include "common/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

QString LabelName(const QString& labelText)
{
    QString name;
    name.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        if (labelText[i] == QLatin1Char('&') && ++i == labelText.size())
            break;
        name += labelText[i];
    }
    return name;
}

void NameByLabel(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    field->setAccessibleName(LabelName(label->text()));
    // An editable combo box's caret is in its edit, which the reader announces on its own.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(field->accessibleName());
}

namespace {

bool LayoutHolds(QLayoutItem* item, const QWidget* widget)
{
    if (item->widget() == widget)
        return true;
    QLayout* layout = item->layout();
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        if (LayoutHolds(layout->itemAt(i), widget))
            return true;
    }
    return false;
}

QLabel* FreeLabel(QLayoutItem* item)
{
    auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label != nullptr && label->buddy() == nullptr ? label : nullptr;
}

// The label that is nobody's buddy just before field in its row of layout: before it in a
// horizontal box, in the cell left of it in a grid, looked for in the innermost layout first.
QLabel* LabelBefore(QLayout* layout, const QWidget* field)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!LayoutHolds(item, field))
            continue;
        if (item->layout() != nullptr) {
            if (QLabel* label = LabelBefore(item->layout(), field))
                return label;
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return column > 0 ? FreeLabel(grid->itemAtPosition(row, column - 1)) : nullptr;
        }
        auto* box = qobject_cast<QBoxLayout*>(layout);
        const bool across = box != nullptr
                            && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
        return across && i > 0 ? FreeLabel(layout->itemAt(i - 1)) : nullptr;
    }
    return nullptr;
}

// The label a field is read with: the one whose buddy it is, wherever in the window it stands
// (Qt looks among the field's siblings only), else a label before it that is nobody's buddy, as
// Qt's own file and print dialogs leave the labels of their combo boxes.
QLabel* FieldLabel(const QWidget* field)
{
    for (QLabel* label : field->window()->findChildren<QLabel*>()) {
        if (label->buddy() == field)
            return label;
    }
    QLayout* layout = field->parentWidget() != nullptr ? field->parentWidget()->layout() : nullptr;
    return layout != nullptr ? LabelBefore(layout, field) : nullptr;
}

// A combo box as Qt presents it on Linux (its list, and its edit when editable, as children;
// opening the list as its action; named by the item it shows, as Qt's bridge expects when it
// announces a new item as a change of name), with its label always reachable through the
// labelled-by relation, which is how Orca and the other readers find what it is for.
class TAccessibleComboBox : public QAccessibleWidget {
public:
    explicit TAccessibleComboBox(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }

    // The editable combo box keeps the focus for its edit, which is where the reader's caret is.
    QAccessibleInterface* focusChild() const override { return comboBox()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        const QString value = comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText();
        if (t == QAccessible::Value || !value.isEmpty())
            return value;
        // An empty combo box is still announced by what it is for.
        if (!comboBox()->accessibleName().isEmpty())
            return comboBox()->accessibleName();
        const QLabel* label = FieldLabel(comboBox());
        return label != nullptr ? LabelName(label->text()) : QString();
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        QLabel* label = (match & QAccessible::Label) ? FieldLabel(comboBox()) : nullptr;
        const bool known = std::any_of(found.cbegin(), found.cend(), [label](const auto& relation) {
            return relation.first->object() == label;
        });
        if (label != nullptr && !known)
            found.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
        return found;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }

private:
    QComboBox* comboBox() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* comboBoxFactory(const QString&, QObject* object)
{
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return new TAccessibleComboBox(combo);
    return nullptr;
}

} // namespace

void InstallAccessibleComboBoxes()
{
    // After Qt's own factory for its widgets, which the application object installs: the factory
    // installed last is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    (void)installed;
}
