#pragma once
// The Modbus address edit of the connection and RTU parameter dialogs: the edit and its
// up-down control side by side, over ModbusAddressField.
#include <QWidget>

#include "app/link/modbus_address_field.h"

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

    void load(int address);
    // The up-down position: the last valid address.
    int position() const { return field_.position(); }
    // Checks the text again, as its change does; false when it is not a valid address (red).
    bool check();

    QLineEdit* Edit;
    TUpDown* UpDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);

    ModbusAddressField field_;
};
