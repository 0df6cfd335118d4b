#pragma once
// The upload form TfLoader shared by both uploader plug-ins: the host embeds its panel;
// the upload itself runs in a worker thread started for each upload.
#include <QDialog>
#include <QPointer>
#include <atomic>
#include <thread>

#include "uploader/block_programmer.h"
#include "uploader/ui_channel.h"
#include "uploader/upload_params.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TThemedGroupBox;
struct TConfigDump;

namespace uploader {

// Which half of the form is shown and which fields Start fills.
enum UploadTransport : int { TransportRtu = 1, TransportTcp = 2 };

// What the form writes with: the plug-in's engine and link, which outlive the form.
struct UploadBackend {
    BlockProgrammer* engine = nullptr;
    BlockTransport* link = nullptr;
    int rebootWaitMs = 30000; // the block restarts with its new configuration meanwhile
};

class TfLoader : public QDialog {
    Q_OBJECT
public:
    explicit TfLoader(const UploadBackend& backend, QWidget* parent = nullptr);
    // Stops a running upload and returns once its worker has ended.
    ~TfLoader() override;

    void PrepareEmbedded(int transport, int kind, int32_t rtuAddr, int32_t comPort, int32_t baudCode,
                         const QString& ipAddr, uint8_t newRtuAddr, uint8_t rs485Baud, uint8_t rs232Baud);
    void PrepareModal(int transport, int kind);
    static bool IsValidIp(const QString& text);

    QWidget* panel() const { return Panel1; }
    // From Start until the end of the upload has been handled (its reboot wait and success
    // box included): the form must not be closed or freed meanwhile.
    bool UploadRunning() const { return FRunning; }

    const TConfigDump* UploadDump = nullptr;
    uint16_t ExpectedType = kNoTypeCheck;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private slots:
    void btStartClick();
    void btStopClick();
    void TimerTimer();
    void edTCP_AddrExit();
    void edRTU_AddrExit();

private:
    void FormCreate();
    void prepareCommon(int transport);
    void setInputsEnabled(bool enabled);
    void UploadWorker();
    void WMUploadProgress(int32_t position);
    int WMUploadState() const;
    void error(const QString& text);
    void stopWorker();

    UploadBackend backend_;
    UiChannel channel_;
    std::thread worker_;
    std::atomic<bool> workerEnded_{true};

    int UploadTransport = TransportRtu;
    std::atomic<int32_t> UploadResult{0};
    TUploadParams params_;
    QWidget* FocusEdit = nullptr;
    std::atomic<uint8_t> FBusy{0};
    int32_t FKind = KindConfiguration;
    // The form's upload state, kept in the user-interface thread: the host asks it through
    // WM_UPLOAD_STATE.
    bool FRunning = false;
    bool FSucceeded = false; // the last upload ended with success

    QLabel* Label1;
    QLabel* lbProtocol;
    QPushButton* btClose;
    QPointer<QWidget> Panel1; // the host takes it into its own dialog
    TThemedGroupBox* gbTCP;
    QLabel* L_TCP_Addr;
    QLineEdit* edTCP_Addr;
    TThemedGroupBox* gbRTU;
    QLabel* L_RTU_COM;
    QComboBox* cbRTU_Com;
    QLabel* L_RTU_Baud;
    QComboBox* cbRTU_Baud;
    QLabel* L_RTU_Addr;
    QLineEdit* edRTU_Addr;
    QSpinBox* UpDown1;
    TThemedGroupBox* gbProgress;
    QLabel* L_State;
    QProgressBar* ProgressBar;
    QPushButton* btStart;
    QPushButton* btStop;
    QTimer* Timer;
};

} // namespace uploader
