// Fields named by their labels: the label's text as a name, and combo boxes that a screen
// reader announces by their label with the shown item as their value.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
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

TEST(AccessibleNames, ComboBoxIsNamedByItsLabelAndShowsItsItemAsValue)
{
    InstallAccessibleComboBoxes();
    InstallAccessibleComboBoxes(); // once is enough; a second call changes nothing
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    auto* speeds = new QComboBox;
    speeds->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
    speeds->setCurrentIndex(1);
    AddLabelledRow(grid, 0, QStringLiteral("&Скорость:"), speeds);
    auto* address = new QComboBox;
    address->setEditable(true);
    address->setEditText(QStringLiteral("10.0.0.5"));
    AddLabelledRow(grid, 1, QStringLiteral("IP-&адрес:"), address);
    // Named only through its label, as a dialog built by hand does.
    auto* view = new QComboBox(&dialog);
    view->addItem(QStringLiteral("Текущее преобразование"));
    auto* viewLabel = new QLabel(QStringLiteral("Вид:"), &dialog);
    viewLabel->setBuddy(view);
    dialog.show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(speeds);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface->text(QAccessible::Name), "Скорость:");
    EXPECT_EQ(iface->text(QAccessible::Value), "19200");
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::List);
    EXPECT_EQ(iface->indexOfChild(iface->child(0)), 0);

    QAccessibleInterface* editable = QAccessible::queryAccessibleInterface(address);
    EXPECT_EQ(editable->text(QAccessible::Name), "IP-адрес:");
    EXPECT_EQ(editable->text(QAccessible::Value), "10.0.0.5");
    ASSERT_EQ(editable->childCount(), 2);
    EXPECT_EQ(editable->child(1)->object(), address->lineEdit());
    EXPECT_EQ(editable->focusChild(), editable->child(1));
    // The edit, where the caret is, is announced by the label too, not by the address typed.
    EXPECT_EQ(editable->child(1)->text(QAccessible::Name), "IP-адрес:");

    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name), "Вид:");

    // The reader opens and closes the list through the action.
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(speeds->view()->isVisible());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(speeds->view()->isVisible());
}
