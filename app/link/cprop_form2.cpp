/*
 * Runs the connection dialog over the caller's link settings. Execute loads the caller's buffers
 * into the widgets and keeps their pointers. The radio buttons switch which rows are shown through
 * showLinkType. Button1Click checks only the fields of the chosen link, writes them back and
 * accepts. The list items, indexes, the IP check and the recent list come from TprnFormRules. The
 * recent IP addresses are read in the constructor and written in the destructor, so they are saved
 * whether the dialog was accepted or cancelled.
 */
#include "app/link/cprop_form2.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "app/link/cprop_form2_rules.h"
#include "app/link/modbus_address_edit.h"
#include "app/link/rtu_speeds.h"
#include "common/ex_controls.h"
#include "common/dialogform.h"
#include "platform/message_box.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace {
using Rules = TprnFormRules;
using Texts = TprnFormTexts;

// The caller's buffers hold size characters with the terminating NUL.
void copyToBuffer(const QString& text, char* buffer, int size)
{
    // The copy is cut to size - 1 bytes so the NUL always fits: with size 10, a 12-character text
    // keeps its first 9 characters.
    const QByteArray bytes = text.toLatin1().left(size - 1);
    std::memcpy(buffer, bytes.constData(), bytes.size());
    buffer[bytes.size()] = '\0';
}
} // namespace

Tprn_form::Tprn_form(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("prn_form"));
    setWindowTitle(Texts::Caption);

    GroupBox1 = new TThemedGroupBox(Texts::LinkGroup, this);
    RBut_com = new QRadioButton(Texts::ComButton, GroupBox1);
    RBut_com->setObjectName(QStringLiteral("RBut_com"));
    RBut_com->setChecked(true);
    RBut_tcp = new QRadioButton(Texts::TcpButton, GroupBox1);
    RBut_tcp->setObjectName(QStringLiteral("RBut_tcp"));
    auto* linkLayout = new QHBoxLayout(GroupBox1);
    linkLayout->addWidget(RBut_com);
    linkLayout->addWidget(RBut_tcp);

    GroupBox2 = new TThemedGroupBox(Texts::ParamsGroup, this);
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(Rules::portItems());
    // Which device each port name stands for on this computer.
    for (int i = 0; i < ComboBox2->count(); ++i)
        ComboBox2->setItemData(i, QString::fromStdString(platform::serialDevicePath(ComboBox2->itemText(i).toStdString())),
                               Qt::ToolTipRole);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(RtuSpeedItems());
    AddressEdit = new TModbusAddressEdit(QStringLiteral("CSpinEdit1"), QStringLiteral("UpDown1"), GroupBox2);
    // These two public members point into the address editor and are not widgets of their own.
    CSpinEdit1 = AddressEdit->Edit;
    UpDown1 = AddressEdit->UpDown;
    Edit = new QComboBox(GroupBox2);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setEditable(true);
    // Typed text is never added to the list while the dialog runs; it enters the list only through
    // the destructor's recent-first rewrite.
    Edit->setInsertPolicy(QComboBox::NoInsert);
    // The IP address takes the place of the port; the group keeps its size when either is hidden.
    auto* params = new QGridLayout(GroupBox2);
    Label1 = AddLabelledRow(params, 0, Texts::PortLabel, ComboBox2);
    Label4 = AddLabelledRow(params, 0, Texts::IpLabel, Edit);
    Label2 = AddLabelledRow(params, 1, Texts::SpeedLabel, ComboBox1);
    Label3 = AddLabelledRow(params, 2, Texts::AddressLabel, AddressEdit, CSpinEdit1);
    for (QWidget* widget : comControls() + QList<QWidget*>{Label4, Edit}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
    // The IP row starts hidden to match the COM button checked above.
    Label4->hide();
    Edit->hide();

    QHBoxLayout* buttons = OkCancelRow(this, &Button1, QStringLiteral("Button1"), &Button2, QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &Tprn_form::Button1Click);
    AddressEdit->setAction(Button1);
    // Only the newly checked button reacts, since toggled also fires for the one being unchecked.
    // showLinkType's setChecked re-emits toggled once; the second call finds the button already
    // checked, so it stops there.
    connect(RBut_com, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RBut_comClick();
    });
    connect(RBut_tcp, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RBut_tcpClick();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized; switching rows keeps it the same
    // because hidden rows keep their space.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const platform::SettingsStore store;
    Edit->addItems(Rules::readRecentAddrs(store));
}

Tprn_form::~Tprn_form()
{
    QStringList list;
    for (int i = 0; i < Edit->count(); ++i)
        list << Edit->itemText(i);
    platform::SettingsStore store;
    // Every item plus the shown text is saved, with that text moved to the front: items a, b, c
    // with b shown give b, a, c. An empty shown text is saved too and is dropped when read back.
    Rules::writeRecentAddrs(store, Rules::withRecentFirst(list, Edit->currentText()));
}

int Tprn_form::Execute(char* comName, uint8_t* baudCode, int linkType, char* ipAddr, uint8_t* rtuAddr)
{
    // The pointers are written through only in Button1Click, so they must stay valid while exec
    // runs.
    comName_ = comName;
    baudCode_ = baudCode;
    ipAddr_ = ipAddr;
    rtuAddr_ = rtuAddr;
    // Any baud code other than 1200's selects the 38400 item.
    ComboBox1->setCurrentIndex(Rules::speedIndex(*baudCode));
    AddressEdit->load(*rtuAddr);
    // qstrnlen bounds the read to the buffer size, so an unterminated buffer is not read past 10
    // characters. "COM7" selects index 6.
    ComboBox2->setCurrentIndex(Rules::portIndex(QString::fromLatin1(comName, qstrnlen(comName, Rules::kComNameSize))));
    Edit->setEditText(QString::fromLatin1(ipAddr, qstrnlen(ipAddr, Rules::kIpAddrSize)));
    // Any link type of 200 or more shows TCP and any other, 0 included, shows COM; either way
    // linkType_ becomes 100 or 300.
    if (Rules::isTcp(linkType))
        RBut_tcpClick();
    else
        RBut_comClick();

    CenterOnScreen(this);
    // The result is the dialog's own link type, not the caller's: a caller passing 250 gets 300 on
    // OK.
    return exec() == QDialog::Accepted ? linkType_ : 0;
}

void Tprn_form::showLinkType(int linkType)
{
    linkType_ = linkType;
    const bool tcp = linkType == Rules::kTcpLink;
    (tcp ? RBut_tcp : RBut_com)->setChecked(true);
    for (QWidget* widget : comControls())
        widget->setVisible(!tcp);
    Label4->setVisible(tcp);
    Edit->setVisible(tcp);
}

QList<QWidget*> Tprn_form::comControls() const
{
    // The port, speed and address rows, hidden together for TCP.
    return {Label1, ComboBox2, Label2, ComboBox1, Label3, AddressEdit};
}

void Tprn_form::RBut_comClick()
{
    showLinkType(Rules::kComLink);
}

void Tprn_form::RBut_tcpClick()
{
    showLinkType(Rules::kTcpLink);
}

void Tprn_form::Button1Click()
{
    // A COM choice writes the port, speed and address and leaves ipAddr alone; a TCP choice writes
    // only ipAddr.
    if (linkType_ != Rules::kTcpLink) {
        // When the address editor refuses its value, the dialog stays open.
        if (!AddressEdit->accepted())
            return;
        copyToBuffer(ComboBox2->currentText(), comName_, Rules::kComNameSize);
        *baudCode_ = Rules::speedCode(ComboBox1->currentIndex());
        *rtuAddr_ = static_cast<uint8_t>(AddressEdit->position());
        accept();
        return;
    }
    const QString ip = Edit->currentText();
    // A refused address keeps the dialog open with the focus back on the address field.
    if (!Rules::CheckIpAddr(ip)) {
        platform::messageBox(this, QCoreApplication::applicationName(), Rules::ipAddrError(ip), platform::MsgIcon::Error);
        Edit->setFocus();
        return;
    }
    copyToBuffer(ip, ipAddr_, Rules::kIpAddrSize);
    accept();
}
