#pragma once
// The leading block's Modbus RTU parameters (its address and the speeds of its RS-485 and
// RS-232 interfaces) for a configuration write. Made once at start-up and kept for the run.
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TModbusAddressEdit;
class TThemedGroupBox;
class TUpDown;

class TKsm8RtuParamForm : public QDialog {
    Q_OBJECT
public:
    explicit TKsm8RtuParamForm(QWidget* parent = nullptr);

    // Shows the caller's address (1 to 247) and interface flags (1 = 1200 baud, 0 = 38400 baud);
    // true on OK, and only then are the three bytes written.
    bool Execute(uint8_t* address, uint8_t* rs485Flag, uint8_t* rs232Flag);

    void OKButtonClick();

    QTabWidget* PageControl;
    TThemedGroupBox* GroupBox1;
    QLabel* Label1;
    TModbusAddressEdit* AddressEdit;
    QLineEdit* AddrEdit;
    TUpDown* UpDown1;
    QLabel* Label2;
    QComboBox* Baud1ComboBox;
    QLabel* Label3;
    QComboBox* Baud0ComboBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

// The form of the run (Ksm8RtuParamForm), made by the program's entry after the main window.
extern TKsm8RtuParamForm* Ksm8RtuParamForm;
