/*
 * Shows an output channel's current value and takes a new one. Execute picks the channel kind from
 * the value type, shows the value, and after OK merges the typed value into the register through
 * TformSetValRules. Edit2Change parses each edit into newValue_ and marks a refused text red, and
 * Button1Click accepts only while the text is not red.
 */
#include "app/service/setvalform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/dialogform.h"
#include "common/ex_controls.h"
#include "platform/message_box.h"

namespace service {

using SetValRules = TformSetValRules;
using SetValTexts = TformSetValTexts;

TformSetVal::TformSetVal(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("formSetVal"));
    setWindowTitle(SetValTexts::Caption);

    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(35, 35));
    Image1->setFixedSize(35, 35);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    auto* current = new QGridLayout;
    AddLabelledRow(current, 0, SetValTexts::CurrentLabel, Edit1);

    GroupBox1 = new TThemedGroupBox(SetValTexts::NewGroup, this);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setAccessibleName(SetValTexts::NewValueName); // named by its group's title
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(Edit2);
    connect(Edit2, &QLineEdit::textChanged, this, &TformSetVal::Edit2Change);

    Label3 = new QLabel(SetValTexts::Warning, this);
    Label3->setWordWrap(true);

    QHBoxLayout* buttons = OkCancelRow(this, &Button1, QStringLiteral("Button1"), &Button2, QStringLiteral("Button2"));
    Button1->setText(SetValTexts::Write);
    connect(Button1, &QPushButton::clicked, this, &TformSetVal::Button1Click);
    connect(this, &QDialog::rejected, this, &TformSetVal::Button2Click); // Cancel and Esc alike

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(current);
    layout->addWidget(GroupBox1);
    layout->addWidget(Label3);
    layout->addLayout(buttons);
    setFixedWidth(sizeHint().width() + 80);
}

uint16_t TformSetVal::Execute(uint16_t current, const QString& caption, uint16_t mask, int32_t valType)
{
    Label1->setText(caption);
    // kind_ must be set before Edit2 gets its text, because setText fires textChanged and
    // Edit2Change parses by kind_. That call seeds newValue_ with the shown value and clears the
    // red state.
    kind_ = SetValRules::KindOf(valType);
    if (kind_ == SetValRules::Kind::None)
        return current;
    // For a discrete channel the shown value is the masked bit as 0 or 1: current 0x0005 with mask
    // 0x0004 shows 1.
    const QString shown = QString::number(SetValRules::ShownValue(kind_, current, mask));
    Edit1->setText(shown);
    Edit2->setText(shown);
    Edit2->selectAll();
    Edit2->setFocus();
    CenterOnScreen(this);
    if (exec() != QDialog::Accepted)
        return current;
    // Typing 0 in that example gives 0x0001, with only the masked bit cleared; for a word channel
    // a typed -1 gives 0xFFFF.
    return SetValRules::Result(kind_, current, mask, newValue_);
}

void TformSetVal::Edit2Change(const QString& text)
{
    const std::optional<uint16_t> value = SetValRules::Parse(kind_, text);
    // A refused text keeps the last accepted value in newValue_, but the red state keeps OK from
    // accepting it.
    if (value)
        newValue_ = *value;
    setRed(!value);
}

void TformSetVal::setRed(bool red)
{
    red_ = red;
    QPalette palette = Edit2->palette();
    // The normal colour comes from the application palette, not from the edit's own palette, whose
    // Text entry may hold the red one.
    palette.setColor(QPalette::Text, red ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    Edit2->setPalette(palette);
}

void TformSetVal::Button1Click()
{
    if (!red_) {
        accept();
        return;
    }
    // The message differs for discrete and word channels.
    platform::messageBox(this, QCoreApplication::applicationName(), SetValRules::RefusalText(kind_), platform::MsgIcon::Error);
    Edit2->setFocus();
}

void TformSetVal::Button2Click()
{
    setRed(false);
}

} // namespace service
