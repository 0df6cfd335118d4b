/*
 * Builds the dialog for the leading block's Modbus RTU parameters: a tab with an address editor
 * and two speed lists, plus an OK/Cancel row. Execute loads the caller's address and interface
 * flags into the widgets and runs the dialog modally. Only when the dialog is accepted does
 * Execute convert the selections back through TKsm8RtuParamRules into the caller's bytes. OK
 * closes the dialog only when the address editor accepts its text.
 */
#include "app/main/ksm8rtuparam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/link/modbus_address_edit.h"
#include "app/link/rtu_speeds.h"
#include "app/main/ksm8rtuparam_rules.h"
#include "common/ex_controls.h"
#include "common/dialogform.h"

// Null until the program's entry creates the form.
TKsm8RtuParamForm* Ksm8RtuParamForm = nullptr;

namespace {
using Rules = TKsm8RtuParamRules;
using Texts = TKsm8RtuParamTexts;

// Each list starts on the 1200-baud item; Execute replaces that selection with the caller's flag
// before the dialog is shown.
QComboBox* speedList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(RtuSpeedItems());
    list->setCurrentIndex(Rules::speedIndex(Rules::kFlag1200));
    return list;
}
} // namespace

TKsm8RtuParamForm::TKsm8RtuParamForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Ksm8RtuParamForm"));
    setWindowTitle(Texts::Caption);

    PageControl = new QTabWidget(this);
    auto* page = new QWidget;
    GroupBox1 = new TThemedGroupBox(Texts::Group, page);
    AddressEdit = new TModbusAddressEdit(QStringLiteral("AddrEdit"), QStringLiteral("UpDown1"), GroupBox1);
    // AddrEdit and UpDown1 point to the parts of AddressEdit, so those names reach the same
    // widgets.
    AddrEdit = AddressEdit->Edit;
    UpDown1 = AddressEdit->UpDown;
    Baud1ComboBox = speedList(QStringLiteral("Baud1ComboBox"), GroupBox1);
    Baud0ComboBox = speedList(QStringLiteral("Baud0ComboBox"), GroupBox1);
    auto* grid = new QGridLayout(GroupBox1);
    Label1 = AddLabelledRow(grid, 0, Texts::AddressLabel, AddressEdit, AddrEdit);
    // Baud1ComboBox is the RS-232 list and Baud0ComboBox the RS-485 list, the same pairing Execute
    // uses for rs232Flag and rs485Flag.
    Label2 = AddLabelledRow(grid, 1, Texts::Rs232Label, Baud1ComboBox);
    Label3 = AddLabelledRow(grid, 2, Texts::Rs485Label, Baud0ComboBox);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(GroupBox1);
    pageLayout->addStretch();
    PageControl->addTab(page, Texts::Page);

    QHBoxLayout* buttons =
        OkCancelRow(this, &OKButton, QStringLiteral("OKButton"), &CancelButton, QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &TKsm8RtuParamForm::OKButtonClick);
    AddressEdit->setAction(OKButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TKsm8RtuParamForm::Execute(uint8_t* address, uint8_t* rs485Flag, uint8_t* rs232Flag)
{
    AddressEdit->load(*address);
    Baud0ComboBox->setCurrentIndex(Rules::speedIndex(*rs485Flag));
    Baud1ComboBox->setCurrentIndex(Rules::speedIndex(*rs232Flag));

    CenterOnScreen(this);
    // On Cancel or close, the three pointed-to bytes are not written.
    if (exec() != QDialog::Accepted)
        return false;
    *address = static_cast<uint8_t>(AddressEdit->position());
    *rs485Flag = Rules::speedFlag(Baud0ComboBox->currentIndex());
    *rs232Flag = Rules::speedFlag(Baud1ComboBox->currentIndex());
    return true;
}

void TKsm8RtuParamForm::OKButtonClick()
{
    // When the address editor does not accept its text, OK leaves the dialog open.
    if (AddressEdit->accepted())
        accept();
}
