#pragma once
// The upload dialog: the forms of the usable uploader plug-ins embedded one at a time, chosen
// by the connection type; neither the connection type nor the dialog can be left while an
// upload runs. Made by the main window for one configuration write.
#include <QDialog>
#include <QPointer>
#include <cstdint>

#include "app/main/plugin_host.h"
#include "app/main/uploader_rules.h"

class QPushButton;
class QRadioButton;
class QTimer;
class TThemedGroupBox;

class TUploader : public QDialog {
    Q_OBJECT
public:
    explicit TUploader(QWidget* owner);
    ~TUploader() override;

    // Offers the uploaders of mask (bit 0 Modbus TCP, bit 1 Modbus RTU) from table with the
    // dump and the arguments of their forms; true when the dialog closed after a successful
    // upload, that is when the upload that ended last, in whichever form, succeeded.
    bool Execute(const TUploaderTable& table, const TConfigDump* dump, uint32_t mask, uint16_t blockType,
                 int32_t rtuAddr, int32_t comPort, int32_t baudCode, const char* ipAddr, uint8_t newRtuAddr,
                 uint8_t rs485Baud, uint8_t rs232Baud);

    TThemedGroupBox* GroupBox1;
    QRadioButton* RBCom;
    QRadioButton* RBTcp;
    QPushButton* Button1;
    QTimer* Timer;

    void RBTcpClick();
    void RBComClick();
    void TimerTimer();

    // Every way of closing (Close, Escape, the close box) asks the forms first.
    void done(int result) override;

private:
    static int FormState(QWidget* form);
    // Asks every form made where its upload stands.
    void AskForms();
    void ShowPanel(bool tcp);
    void FreeForms();

    const TUploaderTable* FTable = nullptr;
    const TConfigDump* FDump = nullptr;
    uint32_t FMask = 0;
    QPointer<QWidget> FTcpPanel;
    QPointer<QWidget> FComPanel;
    QWidget* FTcpForm = nullptr;
    QWidget* FComForm = nullptr;
    int32_t FTcpIndex = -1;
    int32_t FComIndex = -1;
    bool FTcpShown = true; // whose panel is shown
    TUploaderRules::TUploads FUploads;
};
