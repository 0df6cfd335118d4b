#pragma once
// The upload form TfLoader shared by both uploader plug-ins: the host embeds its panel;
// the upload itself runs in a worker thread started for each upload.
#include <QDialog>
#include <QPointer>
#include <future>
#include <memory>

#include "platform/message_box.h"
#include "uploader/block_programmer.h"
#include "uploader/ui_channel.h"
#include "uploader/upload_params.h"

class FieldLeave;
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
    // Frees the form. The host frees it as its dialog closes, and that close may come from inside
    // the loop of one of the form's own boxes (a second key that reaches the dialog as the box
    // goes): the code that showed the box then still runs on the form, which is hidden at once
    // and freed once the last of its boxes has returned.
    void Free();
    // From Start until the end of the upload has been handled (its reboot wait and its boxes
    // included): the form must not be closed or freed meanwhile.
    bool UploadRunning() const { return FRun != RunState::Idle; }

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
    void edTCP_AddrExit();
    void edRTU_AddrExit();

private:
    // Where the form's upload stands. Idle: Start may be pressed. Running: from Start until
    // the end of the run has been handled (the worker writes meanwhile; its failure box is
    // part of the end). RebootWait: the block holds the image and restarts; the success box
    // closes the wait.
    enum class RunState { Idle, Running, RebootWait };

    void FormCreate();
    void prepareCommon(int transport);
    void setInputsEnabled(bool enabled);
    void UploadWorker(const TUploadParams& params, uint16_t expectedType);
    void RunEnded(int32_t result);
    void RebootWaitEnded();
    void FinishRun(int32_t result);
    void WMUploadProgress(int32_t position);
    int WMUploadState() const;
    void error(const QString& text);
    // Every box of the form's own goes through here (see Free).
    int Box(const QString& text, platform::MsgIcon icon, platform::MsgButtons buttons = platform::MsgButtons::Ok);
    // The check of an address edit the user has left, once for each leave.
    void AddressLeft(QLineEdit* edit);
    // The address check of an edit, on leaving it and at Start: false when the address is
    // refused; the edit's message is shown and the edit takes the focus back.
    bool AddressAccepted(QLineEdit* edit);
    void stopWorker();

    UploadBackend backend_;
    // The worker's only ways into the form: its progress, and once the end of its run.
    UiChannel channel_;
    std::future<void> worker_;

    int UploadTransport = TransportRtu;
    TUploadParams params_;
    QWidget* FocusEdit = nullptr;
    QLineEdit* FLeftEdit = nullptr; // the address edit left and not checked yet
    int FBoxes = 0;                 // the form's own boxes up now
    bool FFreed = false;            // freed while a box was up: deleted once they have returned
    std::unique_ptr<FieldLeave> leaves_[2]; // when the TCP and the RTU address edits are left
    int32_t FKind = KindConfiguration;
    // The form's upload, kept in the user-interface thread only; the host asks it through
    // WM_UPLOAD_STATE.
    RunState FRun = RunState::Idle;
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
    QTimer* StopTimer;   // repeats a confirmed stop until the run has ended
    QTimer* RebootTimer; // the block's restart after a successful write
};

} // namespace uploader
