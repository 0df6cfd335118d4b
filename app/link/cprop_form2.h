#pragma once
// The connection dialog: how to reach the leading block (a COM port with its speed and the
// block's Modbus address, or the block's IP address), and the recently used IP addresses.
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TModbusAddressEdit;
class TThemedGroupBox;
class TUpDown;

class Tprn_form : public QDialog {
    Q_OBJECT
public:
    // Reads the recent addresses from the settings.
    explicit Tprn_form(QWidget* parent = nullptr);
    // Writes them back, the address last shown first, however the dialog ended.
    ~Tprn_form() override;

    // Runs the dialog over the caller's link settings: comName holds 10 characters, ipAddr 20.
    // Returns 100 for a COM connection, 300 for TCP/IP, 0 when cancelled; only on OK are the
    // chosen values written back.
    int Execute(char* comName, uint8_t* baudCode, int linkType, char* ipAddr, uint8_t* rtuAddr);

    void RBut_comClick();
    void RBut_tcpClick();
    void Button1Click();

    TThemedGroupBox* GroupBox1;
    QRadioButton* RBut_com;
    QRadioButton* RBut_tcp;
    TThemedGroupBox* GroupBox2;
    QLabel* Label1;
    QComboBox* ComboBox2;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QLabel* Label3;
    TModbusAddressEdit* AddressEdit;
    QLineEdit* CSpinEdit1;
    TUpDown* UpDown1;
    QLabel* Label4;
    QComboBox* Edit;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    QList<QWidget*> comControls() const;
    void showLinkType(int linkType);

    int linkType_ = 0;
    char* comName_ = nullptr;
    uint8_t* baudCode_ = nullptr;
    char* ipAddr_ = nullptr;
    uint8_t* rtuAddr_ = nullptr;
};
