#pragma once
// The TCP/IP settings dialog of the TCP/IP leading-block models: the addresses of one or
// two interfaces, edited on a working copy of the extended-parameter block.
#include <QDialog>

#include "leadblock/address_check.h"
#include "leadblock/ovkos.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TThemedGroupBox;

class TPropertiesTcpIp : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesTcpIp(QWidget* owner = nullptr);

    // Edits the block (64 bytes with interface 2 shown, else 32) modally over the host
    // window; the block changes only on OK. 0 on OK, 1 otherwise.
    int Execute(uint8_t* extParams, bool showIface2, QWidget* host);

    static bool ParseAddr(const QString& text, uint16_t dest[4], AddrKind kind);

    QTabWidget* PageControl;
    TThemedGroupBox* GroupBox1;
    TThemedGroupBox* GroupBox2;
    QLineEdit* IpEdit1;
    QLineEdit* MaskEdit1;
    QLineEdit* RouterEdit1;
    QLineEdit* IpEdit2;
    QLineEdit* MaskEdit2;
    QLineEdit* RouterEdit2;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    bool event(QEvent* e) override;

private:
    bool CheckEdit(QLineEdit* edit, const QString& suffix, AddrKind kind, uint16_t dest[4]);
    bool CheckIface(int i);
    void OKButtonClick();

    bool showIface2_ = false;
    TTcpIpExtParams work_[2] = {};  // the working copy
};
