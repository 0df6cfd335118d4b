/*
 * Pairs a line edit with an up-down control over a ModbusAddressField, which keeps the text and
 * the last valid position. Each text change runs textChanged, which colours invalid text red and
 * beeps. The arrow buttons and the Up/Down keys step from the position and write the clamped
 * result back as text. Leaving the edit replaces the text with the position. accepted() checks the
 * text again for the dialog's OK action and shows an error while it is invalid.
 */
#include "app/link/modbus_address_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/field_leave.h"
#include "platform/message_box.h"

namespace {
QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus); // the edit keeps the focus, as with the system's up-down control
    button->setAccessibleName(name);
    button->setFixedSize(16, 11);
    return button;
}
} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent)
{
    UpButton = arrowButton(Qt::UpArrow, QStringLiteral("Больше"), this);
    DownButton = arrowButton(Qt::DownArrow, QStringLiteral("Меньше"), this);
    // The delta is +1 or -1. The address edit adds it to its field's position.
    connect(UpButton, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { emit stepped(-1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(UpButton);
    layout->addWidget(DownButton);
}

TModbusAddressEdit::TModbusAddressEdit(const QString& editName, const QString& upDownName, QWidget* parent)
    : QWidget(parent)
{
    Edit = new QLineEdit(this);
    Edit->setObjectName(editName);
    UpDown = new TUpDown(this);
    UpDown->setObjectName(upDownName);
    setFocusProxy(Edit);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Edit);
    layout->addWidget(UpDown);

    connect(Edit, &QLineEdit::textChanged, this, &TModbusAddressEdit::textChanged);
    // A step starts from position(), so over invalid text such as "12a" it moves from the last
    // valid address. The clamped result becomes the new text.
    connect(UpDown, &TUpDown::stepped, this, [this](int delta) { Edit->setText(field_.step(delta)); });
    Edit->installEventFilter(this);
    leave_ = std::make_unique<FieldLeave>(Edit);
    // On leaving, any typed text is replaced by the position's text, so invalid input falls back
    // to the last valid address.
    connect(leave_.get(), &FieldLeave::left, this, [this] { Edit->setText(field_.exit()); });
    Edit->setText(field_.exit());
}

TModbusAddressEdit::~TModbusAddressEdit() = default;

void TModbusAddressEdit::setAction(QAbstractButton* action)
{
    leave_->setAction(action);
}

void TModbusAddressEdit::load(int address)
{
    // The field clamps the position but returns the address as given, so an out-of-range address
    // is shown as it is and turns red.
    const QString text = field_.load(address);
    if (text == Edit->text())
        textChanged(text); // checked once even when the text stays
    else
        Edit->setText(text);
}

bool TModbusAddressEdit::accepted()
{
    // The text is checked again here so that the marked state and colour match what is shown now.
    textChanged(Edit->text());
    if (!field_.marked())
        return true;
    platform::messageBox(window(), QCoreApplication::applicationName(), ModbusAddressField::errorText(Edit->text()),
                         platform::MsgIcon::Error);
    Edit->setFocus();
    return false;
}

void TModbusAddressEdit::textChanged(const QString& text)
{
    const bool valid = field_.change(text);
    QPalette palette = Edit->palette();
    // Valid text gets the application's text colour back, which undoes an earlier red.
    palette.setColor(QPalette::Text, valid ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red));
    Edit->setPalette(palette);
    if (!valid)
        QApplication::beep();
}

bool TModbusAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Edit->setText(field_.step(key == Qt::Key_Up ? 1 : -1));
            // Returning true consumes the key, so the line edit never handles Up or Down itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
