// Fields named by their labels: the label's text as a name, and combo boxes that a screen
// reader announces by the item they show and by their label.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/accessible_names.h"
#include "common/dialogform.h"
#include "tests/qt_printers.h"

TEST(AccessibleNames, LabelNameDropsTheAcceleratorMarker)
{
    const std::pair<QString, QString> cases[] = {
        {"&Порт:", "Порт:"}, {"Скорость", "Скорость"}, {"IP-&адрес:", "IP-адрес:"},
        {"R&&D", "R&D"},     {"Вид&", "Вид"},          {"", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(LabelName(text), name) << text.toStdString();
}

// A field inside a composite control has another parent than its label: Qt alone would not
// find the label, the name set by the label does.
TEST(AccessibleNames, RowNamesAFieldInsideAComposite)
{
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* composite = new QWidget;
    auto* edit = new QLineEdit(QStringLiteral("17"), composite);
    AddLabelledRow(grid, 0, QStringLiteral("&Адрес:"), composite, edit);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Адрес:");
    EXPECT_EQ(iface->text(QAccessible::Value), "17");
}

// The label's interface among a combo box's labelled-by relations, or nothing.
const QObject* LabelOf(QAccessibleInterface* combo)
{
    const auto labels = combo->relations(QAccessible::Label);
    for (const auto& [iface, relation] : labels) {
        if (qobject_cast<QLabel*>(iface->object()) != nullptr)
            return iface->object();
    }
    return nullptr;
}

// A combo box says the item it shows as its name, as Qt's bridge announces a new item as a
// change of name, and its label through the labelled-by relation: a label of another parent, and
// the ones that Qt's own dialogs leave nobody's buddy, as well.
TEST(AccessibleNames, ComboBoxIsNamedByItsItemAndLabelledByItsLabel)
{
    InstallAccessibleComboBoxes();
    InstallAccessibleComboBoxes(); // once is enough; a second call changes nothing
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* speeds = new QComboBox;
    speeds->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
    speeds->setCurrentIndex(1);
    QLabel* speedLabel = AddLabelledRow(grid, 0, QStringLiteral("&Скорость:"), speeds);
    auto* address = new QComboBox;
    address->setEditable(true);
    address->setEditText(QStringLiteral("10.0.0.5"));
    QLabel* addressLabel = AddLabelledRow(grid, 1, QStringLiteral("IP-&адрес:"), address);
    // In a composite beside its label, as a calibration dialog builds it.
    auto* composite = new QWidget;
    auto* view = new QComboBox(composite);
    auto* viewLabel = new QLabel(QStringLiteral("Вид:"));
    NameByLabel(viewLabel, view);
    grid->addWidget(viewLabel, 2, 0);
    grid->addWidget(composite, 2, 1);
    // As Qt's file dialog lays out its "Типы файлов:": no buddy, the combo box in a row of its own.
    auto* typesLabel = new QLabel(QStringLiteral("Типы файлов:"));
    auto* types = new QComboBox;
    types->addItem(QStringLiteral("Файлы конфигурации ZELK (*.zlk)"));
    auto* row = new QHBoxLayout;
    row->addWidget(types);
    grid->addWidget(typesLabel, 3, 0);
    grid->addLayout(row, 3, 1);
    // As Qt's print dialog lays out its "Список страниц:": label and combo box side by side.
    auto* pagesLabel = new QLabel(QStringLiteral("Список страниц:"));
    auto* pages = new QComboBox;
    pages->addItem(QStringLiteral("Все страницы"));
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(pagesLabel);
    pagesRow->addWidget(pages);
    grid->addLayout(pagesRow, 5, 0, 1, 2);
    // Nothing beside it, nothing labels it.
    auto* lone = new QComboBox;
    lone->addItem(QStringLiteral("1"));
    grid->addWidget(lone, 4, 1);
    dialog.show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(speeds);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface->text(QAccessible::Name), "19200");
    EXPECT_EQ(iface->text(QAccessible::Value), "19200");
    EXPECT_EQ(LabelOf(iface), speedLabel);
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::List);
    EXPECT_EQ(iface->indexOfChild(iface->child(0)), 0);
    EXPECT_EQ(iface->relations(QAccessible::Label).size(), 1); // the sibling label once

    QAccessibleInterface* editable = QAccessible::queryAccessibleInterface(address);
    EXPECT_EQ(editable->text(QAccessible::Name), "10.0.0.5");
    EXPECT_EQ(LabelOf(editable), addressLabel);
    ASSERT_EQ(editable->childCount(), 2);
    EXPECT_EQ(editable->child(1)->object(), address->lineEdit());
    EXPECT_EQ(editable->focusChild(), editable->child(1));
    // The edit, where the caret is, is announced by the label, its text being the address.
    EXPECT_EQ(editable->child(1)->text(QAccessible::Name), "IP-адрес:");

    // Showing no item, a combo box is named by its label.
    QAccessibleInterface* empty = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(empty->text(QAccessible::Name), "Вид:");
    EXPECT_EQ(LabelOf(empty), viewLabel);
    view->addItem(QStringLiteral("Текущее преобразование"));
    EXPECT_EQ(empty->text(QAccessible::Name), "Текущее преобразование");

    QAccessibleInterface* filter = QAccessible::queryAccessibleInterface(types);
    EXPECT_EQ(filter->text(QAccessible::Name), "Файлы конфигурации ZELK (*.zlk)");
    EXPECT_EQ(LabelOf(filter), typesLabel);
    EXPECT_EQ(LabelOf(QAccessible::queryAccessibleInterface(pages)), pagesLabel);
    EXPECT_EQ(LabelOf(QAccessible::queryAccessibleInterface(lone)), nullptr);

    // The reader opens and closes the list through the action.
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(speeds->view()->isVisible());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(speeds->view()->isVisible());
}
