#pragma once
// The Modbus address edit of the connection and RTU parameter dialogs: the edit and its
// up-down control side by side, over ModbusAddressField.
#include <QWidget>
#include <memory>

#include "app/link/modbus_address_field.h"

class FieldLeave;
class QAbstractButton;
class QLineEdit;
class QToolButton;

// Two arrow buttons that step a value attached to an edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    QToolButton* UpButton;
    QToolButton* DownButton;

signals:
    void stepped(int delta);
};

class TModbusAddressEdit : public QWidget {
    Q_OBJECT
public:
    // The edit and the up-down control get the names the dialog gives them.
    TModbusAddressEdit(const QString& editName, const QString& upDownName, QWidget* parent = nullptr);
    ~TModbusAddressEdit() override;

    void load(int address);
    // The up-down position: the last valid address.
    int position() const { return field_.position(); }
    // The dialog's button that takes the address (OK): its action runs accepted() first, so the
    // focus going onto it leaves the typed text as it is.
    void setAction(QAbstractButton* action);
    // The action's check: the text is checked again, as its change does; when it is not a valid
    // address (red) its message is shown, the edit takes the focus back with the text as typed,
    // and the result is false.
    bool accepted();

    QLineEdit* Edit;
    TUpDown* UpDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);

    ModbusAddressField field_;
    std::unique_ptr<FieldLeave> leave_; // goes before the field it reads
};
