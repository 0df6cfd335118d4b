/*
 * Builds the TCP/IP settings dialog and runs it over the host window. Execute loads one or two
 * interfaces from the block into work_ and into the edits, then runs the dialog modally.
 * OKButtonClick parses each shown edit back into work_ and keeps the dialog open on the first bad
 * address. Only an accepted dialog copies work_ back into the block. Group box 2 and its edits
 * always exist; with one interface they are hidden and skipped.
 */
#include "leadblock/tcpipproperties.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/accessible_names.h"
#include "common/ex_controls.h"
#include "leadblock/tcpip_params.h"
#include "platform/message_box.h"

namespace {
// Labels of interface 1 carry the accelerators; those of interface 2 do not.
TThemedGroupBox* addressGroup(const QString& title, const QStringList& labels, QLineEdit* edits[3],
                              const QString& namePrefix)
{
    // The edits and labels are children of the box, so they are destroyed with it. The caller
    // receives the edits through the edits array.
    auto* box = new TThemedGroupBox(title);
    auto* grid = new QGridLayout(box);
    const char* names[3] = {"IpEdit", "MaskEdit", "RouterEdit"};
    for (int k = 0; k < 3; ++k) {
        edits[k] = new QLineEdit(box);
        // For example, "MaskEdit" plus the prefix "2" gives "MaskEdit2".
        edits[k]->setObjectName(QString::fromLatin1(names[k]) + namePrefix);
        auto* label = new QLabel(labels[k], box);
        NameByLabel(label, edits[k]);
        grid->addWidget(label, k, 0);
        grid->addWidget(edits[k], k, 1);
    }
    return box;
}

QString addressString(const uint16_t words[4])
{
    return QString::fromStdString(addressText(words));
}
} // namespace

TPropertiesTcpIp::TPropertiesTcpIp(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Свойства: TCP/IP"));
    setObjectName(QStringLiteral("PropertiesTcpIp"));

    // These arrays only carry the edits out of addressGroup into the named fields.
    QLineEdit* edits1[3];
    QLineEdit* edits2[3];
    GroupBox1 = addressGroup(QStringLiteral(" Интерфейс 1 "),
        {QStringLiteral("&IP-адрес:"), QStringLiteral("&Маска подсети:"), QStringLiteral("Основной &шлюз:")},
        edits1, QStringLiteral("1"));
    GroupBox2 = addressGroup(QStringLiteral(" Интерфейс 2 "),
        {QStringLiteral("IP-адрес:"), QStringLiteral("Маска подсети:"), QStringLiteral("Основной шлюз:")},
        edits2, QStringLiteral("2"));
    IpEdit1 = edits1[0];
    MaskEdit1 = edits1[1];
    RouterEdit1 = edits1[2];
    IpEdit2 = edits2[0];
    MaskEdit2 = edits2[1];
    RouterEdit2 = edits2[2];

    PageControl = new QTabWidget(this);
    // The page has no parent until addTab takes it into the tab widget.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(GroupBox1);
    pageLayout->addWidget(GroupBox2);
    pageLayout->addStretch();
    PageControl->addTab(page, QStringLiteral("Общие"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &TPropertiesTcpIp::OKButtonClick);
    // Cancel rejects directly, with no checks, so work_ never reaches the block.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // The layout sets a fixed size, so the dialog shrinks when group box 2 is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TPropertiesTcpIp::Execute(uint8_t* extParams, bool showIface2, QWidget* host)
{
    showIface2_ = showIface2;
    const int interfaces = showIface2 ? 2 : 1;
    PageControl->setCurrentIndex(0);
    // With one interface, work_[1] is not reloaded; since showIface2_ is then false, it is neither
    // checked nor written back.
    for (int i = 0; i < interfaces; ++i)
        work_[i] = readIface(extParams, i);
    IpEdit1->setText(addressString(work_[0].Ip));
    MaskEdit1->setText(addressString(work_[0].Mask));
    RouterEdit1->setText(addressString(work_[0].Router));
    GroupBox2->setVisible(showIface2);
    if (showIface2) {
        IpEdit2->setText(addressString(work_[1].Ip));
        MaskEdit2->setText(addressString(work_[1].Mask));
        RouterEdit2->setText(addressString(work_[1].Router));
    }
    // Passing the current window flags keeps the dialog a separate top-level window after it is
    // moved under the host.
    if (host != nullptr && parentWidget() != host)
        setParent(host, windowFlags());

    // Cancel, Escape or closing the window all return 1, and the block keeps its bytes.
    if (exec() != QDialog::Accepted)
        return 1;
    for (int i = 0; i < interfaces; ++i)
        writeIface(extParams, i, work_[i]);
    return 0;
}

bool TPropertiesTcpIp::ParseAddr(const QString& text, uint16_t dest[4], AddrKind kind)
{
    // The text goes to parseAddr as UTF-8.
    return parseAddr(text.toStdString(), dest, kind);
}

bool TPropertiesTcpIp::CheckEdit(QLineEdit* edit, const QString& suffix, AddrKind kind, uint16_t dest[4])
{
    if (ParseAddr(edit->text(), dest, kind))
        return true;
    // The message shows the rejected text followed by the suffix, then focus moves to the faulty
    // edit.
    platform::messageBox(this, windowTitle(), edit->text() + suffix, platform::MsgIcon::Error);
    edit->setFocus();
    return false;
}

bool TPropertiesTcpIp::CheckIface(int i)
{
    QLineEdit* ip = i == 0 ? IpEdit1 : IpEdit2;
    QLineEdit* mask = i == 0 ? MaskEdit1 : MaskEdit2;
    QLineEdit* router = i == 0 ? RouterEdit1 : RouterEdit2;
    // The && chain checks the IP, then the mask, then the gateway, and stops at the first bad one,
    // so only one message appears.
    return CheckEdit(ip, QStringLiteral(" - неверный IP-адрес."), AddrKind::Host, work_[i].Ip)
           && CheckEdit(mask, QStringLiteral(" - неверная маска подсети."), AddrKind::Mask, work_[i].Mask)
           && CheckEdit(router, QStringLiteral(" - неверный IP-адрес основного шлюза."), AddrKind::Gateway,
                        work_[i].Router);
}

void TPropertiesTcpIp::OKButtonClick()
{
    if (!CheckIface(0) || (showIface2_ && !CheckIface(1)))
        return;
    // This compares only the IP words of the two interfaces, and only after both have parsed.
    if (showIface2_ && std::equal(work_[0].Ip, work_[0].Ip + 4, work_[1].Ip)) {
        // No is the default button, so pressing Enter keeps the dialog open.
        const int answer = platform::messageBox(this, windowTitle(),
            QStringLiteral("IP-адреса интерфейсов совпадают.\n\nПродолжить?"), platform::MsgIcon::Warning,
            platform::MsgButtons::YesNo, platform::IdNo);
        if (answer != platform::IdYes) {
            IpEdit2->setFocus();
            return;
        }
    }
    accept();
}

bool TPropertiesTcpIp::event(QEvent* e)
{
    // Over a host that may sit on top of it, the dialog must come to the front whenever
    // it is activated.
    if (e->type() == QEvent::WindowActivate) {
        raise();
        // Returning true consumes the activation, so QDialog::event never sees it.
        return true;
    }
    return QDialog::event(e);
}
