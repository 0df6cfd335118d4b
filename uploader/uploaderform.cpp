/*
 * Implements the upload dialog. It builds its controls at fixed positions, is prepared for RTU or
 * TCP and one upload kind, checks the address given, and runs one upload per Start on a worker
 * thread. The worker calls the engine with a copy of the parameters. Progress comes back as a
 * synchronous UploadProgressEvent through the channel, and the result as a posted RunEnded. FRun
 * goes from Idle to Running at Start, to RebootWait after success, and back to Idle in FinishRun;
 * while it is not Idle the form refuses to close. Box counts open boxes so Free can defer
 * deletion.
 */
#include "uploader/uploaderform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>

#include "common/accessible_names.h"
#include "common/ex_controls.h"
#include "common/field_leave.h"
#include "leadblock/ovkos.h"
#include "platform/message_box.h"
#include "uploader/upload_errors.h"
#include "uploader/upload_messages.h"

namespace uploader {

namespace {

// Indexed by UploadKind; both prepare methods check that the kind is 0 to 2 before indexing.
const char* const kCaptions[] = {
    "Загрузка основного кода OVK-N2",
    "Загрузка конфигурации OVK-N2",
    "Загрузка стартового кода OVK-N2",
};
constexpr int kDesignTop = 32;     // Panel1 on the form itself
constexpr int kEmbeddedTop = 64;   // Panel1 below the host dialog's connection-type group
// In embedded use the form is shown at this position, out of view, while its panel sits in the
// host's dialog.
constexpr int kOffScreen = -20000;
constexpr int kStopRepeatMs = 20;

QString stateText(int percent) { return QString("Выполнено %1%...").arg(percent); }

// Moves the widget and resizes it only when a width or height is given; a missing one takes the
// size hint. For example, (label, 23, 12) keeps the label's own size, while width 75 and height 25
// give exactly 75 by 25.
template <typename W> W* placed(W* widget, int left, int top, int width = -1, int height = -1)
{
    widget->move(left, top);
    if (width > 0 || height > 0) {
        const QSize hint = widget->sizeHint();
        widget->resize(width > 0 ? width : hint.width(), height > 0 ? height : hint.height());
    }
    return widget;
}

} // namespace

TfLoader::TfLoader(const UploadBackend& backend, QWidget* parent) : QDialog(parent), backend_(backend)
{
    setWindowTitle(kCaptions[KindConfiguration]);
    setFixedSize(305, 306);

    Label1 = placed(new QLabel("Проткол:", this), 23, 12);
    lbProtocol = placed(new QLabel("Modbus RTU", this), 84, 12);
    btClose = placed(new QPushButton("Закрыть", this), 217, 271, 75, 25);
    btClose->setAutoDefault(false);
    connect(btClose, &QPushButton::clicked, this, &TfLoader::reject);

    // Panel1 holds every input and the progress group, so the host can take all of it at once.
    Panel1 = placed(new QWidget(this), 0, kDesignTop, 305, 240);

    gbTCP = placed(new TThemedGroupBox(" Параметры ", Panel1), 12, 4, 281, 113);
    edTCP_Addr = placed(new QLineEdit(gbTCP), 120, 20, 145, 21);
    L_TCP_Addr = placed(new QLabel("IP-&адрес:", gbTCP), 16, 24);

    // The TCP and RTU groups share one place; the prepare methods show only one of them.
    gbRTU = placed(new TThemedGroupBox(" Параметры ", Panel1), 12, 4, 281, 113);
    cbRTU_Com = placed(new QComboBox(gbRTU), 120, 20, 145, 21);
    cbRTU_Com->setMaxVisibleItems(4);
    L_RTU_COM = placed(new QLabel("СОМ-&порт:", gbRTU), 16, 24);
    cbRTU_Baud = placed(new QComboBox(gbRTU), 120, 48, 145, 21);
    // Index 0 is 1200 and index 1 is 38400; Start and PrepareEmbedded map them to baud codes 3 and
    // 9.
    cbRTU_Baud->addItems({"1200", "38400"});
    L_RTU_Baud = placed(new QLabel("&Скорость:", gbRTU), 16, 52);
    edRTU_Addr = placed(new QLineEdit("1", gbRTU), 120, 76, 127, 21);
    edRTU_Addr->setMaxLength(3);
    L_RTU_Addr = placed(new QLabel("&Адрес:", gbRTU), 16, 80);
    UpDown1 = placed(new QSpinBox(gbRTU), 247, 76, 18, 21);
    UpDown1->setRange(1, 247);
    UpDown1->setWrapping(false);
    UpDown1->setFocusPolicy(Qt::NoFocus);
    // The up-down and the edit mirror each other; the blocker below keeps a typed text from being
    // rewritten by the up-down's echo.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) { edRTU_Addr->setText(QString::number(value)); });
    connect(edRTU_Addr, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QSignalBlocker block(UpDown1);
        // QSpinBox clamps into 1..247, so typing 300 sets the up-down to 247 while the text stays
        // 300. A text that is no number gives 0 and so 1.
        UpDown1->setValue(text.toInt());
    });

    gbProgress = placed(new TThemedGroupBox(" Запись ", Panel1), 12, 124, 281, 105);
    L_State = placed(new QLabel(gbProgress), 16, 24, 249, 17);
    ProgressBar = placed(new QProgressBar(gbProgress), 16, 44, 249, 17);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    btStart = placed(new QPushButton("Старт", gbProgress), 104, 70, 75, 25);
    btStart->setEnabled(false);
    btStop = placed(new QPushButton("Стоп", gbProgress), 190, 70, 75, 25);
    btStop->setEnabled(false);
    connect(btStart, &QPushButton::clicked, this, &TfLoader::btStartClick);
    connect(btStop, &QPushButton::clicked, this, &TfLoader::btStopClick);

    StopTimer = new QTimer(this);
    StopTimer->setInterval(kStopRepeatMs);
    // Started by btStopClick and stopped by RunEnded, it repeats the engine's stop every 20 ms
    // meanwhile.
    connect(StopTimer, &QTimer::timeout, this, [this] { backend_.engine->AbortUpload(); });
    RebootTimer = new QTimer(this);
    RebootTimer->setSingleShot(true);
    // Fires once, rebootWaitMs after a successful run, to end the reboot wait.
    connect(RebootTimer, &QTimer::timeout, this, &TfLoader::RebootWaitEnded);

    // The names of the form's controls, by which the host and the tests find them.
    const std::pair<QObject*, const char*> names[] = {
        {Label1, "Label1"}, {lbProtocol, "lbProtocol"}, {btClose, "btClose"}, {Panel1, "Panel1"},
        {gbTCP, "gbTCP"}, {L_TCP_Addr, "L_TCP_Addr"}, {edTCP_Addr, "edTCP_Addr"}, {gbRTU, "gbRTU"},
        {L_RTU_COM, "L_RTU_COM"}, {cbRTU_Com, "cbRTU_Com"}, {L_RTU_Baud, "L_RTU_Baud"}, {cbRTU_Baud, "cbRTU_Baud"},
        {L_RTU_Addr, "L_RTU_Addr"}, {edRTU_Addr, "edRTU_Addr"}, {UpDown1, "UpDown1"}, {gbProgress, "gbProgress"},
        {L_State, "L_State"}, {ProgressBar, "ProgressBar"}, {btStart, "btStart"}, {btStop, "btStop"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(name);
    setObjectName("fLoader");

    // Each field is reached by its label's accelerator and read by its label's text.
    for (const auto& [label, field] : {std::pair<QLabel*, QWidget*>{L_TCP_Addr, edTCP_Addr}, {L_RTU_COM, cbRTU_Com},
                                       {L_RTU_Baud, cbRTU_Baud}, {L_RTU_Addr, edRTU_Addr}})
        NameByLabel(label, field);
    UpDown1->setAccessibleName(LabelName(L_RTU_Addr->text())); // the address's up-down

    QLineEdit* const edits[] = {edTCP_Addr, edRTU_Addr};
    for (int i = 0; i < 2; ++i) {
        QLineEdit* edit = edits[i];
        // The filter below drops key presses that cannot belong to an address.
        edit->installEventFilter(this);
        // Start checks the address itself; the check of a leave waits until the focus has
        // settled on its new owner (the error box takes it again).
        leaves_[i] = std::make_unique<FieldLeave>(edit);
        leaves_[i]->setAction(btStart);
        connect(leaves_[i].get(), &FieldLeave::left, this, [this, edit] {
            // Marks this edit as left and unchecked; the queued slot checks only while the mark is
            // still there.
            FLeftEdit = edit;
            QMetaObject::invokeMethod(this, edit == edTCP_Addr ? "edTCP_AddrExit" : "edRTU_AddrExit",
                                      Qt::QueuedConnection);
        });
    }
    FocusEdit = edRTU_Addr;
    FormCreate();
}

TfLoader::~TfLoader()
{
    // The worker uses the channel and the form, so it must have ended before any member is
    // destroyed.
    stopWorker();
    // The panel may live in the host's dialog by now; it goes with the form.
    delete Panel1.data();
}

void TfLoader::FormCreate()
{
    // Makes 255 entries, where index i stands for COM(i + 1), as PrepareEmbedded and Start use it.
    for (int port = 1; port <= 255; ++port)
        cbRTU_Com->addItem(QString("COM%1").arg(port));
}

void TfLoader::stopWorker()
{
    // No call of the worker waits for this thread any more.
    channel_.close();
    if (!worker_.valid())
        return;
    // The stop is repeated until the worker has ended: a run that is only starting clears
    // the stop flag once.
    while (worker_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        backend_.engine->AbortUpload();
    // Collects the worker's end and rethrows anything it threw. The future is invalid afterwards,
    // so a second stopWorker returns at once.
    worker_.get();
}

void TfLoader::prepareCommon(int transport)
{
    UploadTransport = transport;
    gbRTU->move(12, 4);
    gbTCP->move(12, 4);
    L_State->clear();
    FSucceeded = false;
    btStart->setEnabled(true);
    btStop->setEnabled(false);
}

void TfLoader::setInputsEnabled(bool enabled)
{
    edTCP_Addr->setEnabled(enabled);
    edRTU_Addr->setEnabled(enabled);
    cbRTU_Com->setEnabled(enabled);
    cbRTU_Baud->setEnabled(enabled);
}

void TfLoader::PrepareEmbedded(int transport, int kind, int32_t rtuAddr, int32_t comPort, int32_t baudCode,
                               const QString& ipAddr, uint8_t newRtuAddr, uint8_t rs485Baud, uint8_t rs232Baud)
{
    // Without a dump nothing can be written, so the form is left as it was.
    if (!UploadDump)
        return;
    prepareCommon(transport);
    params_.NewRtuAddr = newRtuAddr;
    params_.RS485Baud = rs485Baud;
    params_.RS232Baud = rs232Baud;
    edTCP_Addr->setText(ipAddr);
    edRTU_Addr->setText(QString::number(rtuAddr));
    {
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(rtuAddr);
    }
    // COM ports 1 to 255 select their own entry, so 3 gives COM3 at index 2; any other number
    // gives COM1.
    cbRTU_Com->setCurrentIndex(comPort >= 1 && comPort <= 255 ? comPort - 1 : 0);
    // Only baud code 3 means 1200; every other code shows 38400.
    cbRTU_Baud->setCurrentIndex(baudCode == 3 ? 0 : 1);

    setInputsEnabled(true);
    ProgressBar->setValue(0);
    L_State->clear();
    // An unknown kind leaves the inputs reset but the form unshown.
    if (kind < KindMainCode || kind > KindStartCode)
        return;
    FKind = kind;
    setWindowTitle(kCaptions[kind]);
    if (transport == TransportRtu) {
        gbTCP->setEnabled(false);
        gbTCP->hide();
        gbRTU->show();
        gbRTU->setEnabled(true);
        QWidget::setTabOrder(gbRTU, gbProgress);
        lbProtocol->setText("Modbus RTU");
        FocusEdit = edRTU_Addr;
    } else if (transport == TransportTcp) {
        gbRTU->hide();
        gbRTU->setEnabled(false);
        gbTCP->setEnabled(true);
        gbTCP->show();
        QWidget::setTabOrder(gbTCP, gbProgress);
        lbProtocol->setText("Modbus TCP");
        FocusEdit = edTCP_Addr;
    } else {
        // An unknown transport returns before the tab order is set and the form is shown.
        return;
    }
    QWidget::setTabOrder(gbProgress, btClose);
    move(kOffScreen, kOffScreen);
    show();
    Panel1->move(0, kEmbeddedTop);
}

void TfLoader::PrepareModal(int transport, int kind)
{
    prepareCommon(transport);
    // A modal run writes no Modbus RTU parameters; all three fields get 0xFF.
    params_.NewRtuAddr = kNoNewRtuAddr;
    params_.RS485Baud = kNoNewRtuAddr;
    params_.RS232Baud = kNoNewRtuAddr;
    edTCP_Addr->clear();
    edRTU_Addr->clear();
    cbRTU_Com->setCurrentIndex(0);
    cbRTU_Baud->setCurrentIndex(1);
    setInputsEnabled(true);
    ProgressBar->setValue(0);
    if (kind < KindMainCode || kind > KindStartCode)
        return;
    FKind = kind;
    setWindowTitle(kCaptions[kind]);
    const bool rtu = transport == TransportRtu;
    if (!rtu && transport != TransportTcp)
        return;
    gbTCP->setVisible(!rtu);
    gbTCP->setEnabled(!rtu);
    gbRTU->setVisible(rtu);
    gbRTU->setEnabled(rtu);
    lbProtocol->setText(rtu ? "Modbus RTU" : "Modbus TCP");
    FocusEdit = rtu ? edRTU_Addr : edTCP_Addr;
}

bool TfLoader::IsValidIp(const QString& text)
{
    // Seven characters is the shortest dotted address and fifteen the longest. Length 6 passes
    // here but fails below, as in "1.2.3." whose fourth part is empty.
    if (text.size() < 6 || text.size() > 15)
        return false;
    QString rest = text;
    QStringList parts;
    // Splits off three parts of one to three characters each. The rest is the fourth part, so an
    // extra dot makes it fail to parse.
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf('.');
        if (dot < 1 || dot > 3)
            return false;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value >= 255)
            return false;
    }
    const int first = parts[0].toInt();
    if (first == 127 || first == 254 || first == 255)
        return false;
    const in_addr_t address = ::inet_addr(text.toLatin1().constData());
    return address != INADDR_NONE && address != 0;
}

void TfLoader::error(const QString& text)
{
    Box(text, platform::MsgIcon::Error);
}

int TfLoader::Box(const QString& text, platform::MsgIcon icon, platform::MsgButtons buttons)
{
    // Counts the box for as long as its loop runs; see Free.
    ++FBoxes;
    const int answer = platform::messageBox(this, windowTitle(), text, icon, buttons);
    if (--FBoxes == 0 && FFreed)
        deleteLater();  // after the code that showed the box has returned to the event loop
    return answer;
}

void TfLoader::Free()
{
    // No box is open, so no code that showed one still runs on the form, and it can go at once.
    if (FBoxes == 0) {
        delete this;
        return;
    }
    // Otherwise Box deletes it once the count falls to zero; meanwhile the form and its panel are
    // hidden.
    FFreed = true;
    hide();
    if (Panel1) Panel1->hide();
}

bool TfLoader::eventFilter(QObject* watched, QEvent* e)
{
    const bool tcp = watched == edTCP_Addr;
    if (e->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Only keys with exactly one character of text are judged; keys that bring no text pass.
        if (text.size() == 1) {
            const QChar c = text[0];
            const bool control = c == '\b' || c == '\t' || c == '\r' || c == '\n' || c == QChar(0x1B);
            // Drops anything but an ASCII digit, a dot in the IP edit, or backspace, tab, Enter
            // and Escape. So 'a', a non-ASCII digit and '.' in the RTU address are dropped.
            if (!(c.isDigit() && c.unicode() < 0x80) && !(tcp && c == '.') && !control)
                return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

namespace {

QString ipRefusal(const QString& text)
{
    return QString("Неправильно задан IP-адрес устройства (%1)").arg(text);
}

QString rtuRefusal(const QString& text)
{
    return QString("Введен недопустимый адрес устройства (%1).").arg(text);
}

bool validRtuAddress(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Accepts 1 to 254; 0 and text that is no number are refused.
    return ok && value >= 1 && value <= 254;
}

} // namespace

void TfLoader::edTCP_AddrExit()
{
    AddressLeft(edTCP_Addr);
}

void TfLoader::edRTU_AddrExit()
{
    AddressLeft(edRTU_Addr);
}

void TfLoader::AddressLeft(QLineEdit* edit)
{
    // Checked once for each time the edit is left: a press on Start has checked it already.
    if (FLeftEdit != edit)
        return;
    // Cleared before the checks, so a second queued check for the same leave does nothing.
    FLeftEdit = nullptr;
    // An edit that lost the focus because Start disabled it has not been left by the user.
    if (btClose->hasFocus() || !edit->isEnabled() || edit->text().isEmpty())
        return;
    AddressAccepted(edit);
}

bool TfLoader::AddressAccepted(QLineEdit* edit)
{
    const bool tcp = edit == edTCP_Addr;
    if (tcp ? IsValidIp(edit->text()) : validRtuAddress(edit->text()))
        return true;
    error(tcp ? ipRefusal(edit->text()) : rtuRefusal(edit->text()));
    // The focus returns to the refused edit, which is checked again when it is next left.
    edit->setFocus();
    return false;
}

void TfLoader::btStartClick()
{
    if (!UploadDump)
        return;
    // Start checks the shown address itself, however it was pressed (Enter in the edit leaves
    // nothing to check on the way): a check still pending from leaving the edit is this one.
    FLeftEdit = nullptr;
    if (UploadTransport == TransportRtu) {
        if (edRTU_Addr->text().isEmpty())
            return error("Не введен адрес устройства.");
        if (cbRTU_Com->currentIndex() < 0)
            return error("Не выбран СОМ-порт.");
        if (cbRTU_Baud->currentIndex() < 0)
            return error("Не выбрана скорость СОМ-порта.'");
        // Address 0 is a broadcast: every block on the bus would enter its loader.
        if (!AddressAccepted(edRTU_Addr))
            return;
        // The address has passed the 1..254 check, so toInt cannot fail here.
        params_.Address = edRTU_Addr->text().toInt();
        params_.ComPort = cbRTU_Com->currentIndex() + 1;
        // Index 0 (1200) becomes baud code 3 and index 1 (38400) code 9.
        params_.BaudCode = cbRTU_Baud->currentIndex() == 0 ? 3 : 9;
    } else {
        if (edTCP_Addr->text().isEmpty())
            return error("Не указан IP-адрес устройства");
        if (!AddressAccepted(edTCP_Addr))
            return;
        const QByteArray ip = edTCP_Addr->text().toLatin1();
        // Zeroed first and filled with at most 254 bytes, so DeviceIp always ends in a NUL; an
        // accepted address has 15 characters at most.
        std::memset(params_.DeviceIp, 0, sizeof params_.DeviceIp);
        std::memcpy(params_.DeviceIp, ip.constData(), std::min<size_t>(ip.size(), sizeof params_.DeviceIp - 1));
    }
    // The form is Running before the worker starts, so closing and Escape are refused from here
    // on.
    FRun = RunState::Running;
    FSucceeded = false;
    btStart->setEnabled(false);
    btClose->setEnabled(false);
    btStop->setEnabled(true);
    setInputsEnabled(false);
    ProgressBar->setValue(0);
    L_State->setText(stateText(0));

    // Banks past the dump's count stay null and zero-sized; BankCount carries the count as the
    // dump gives it.
    params_.Valid = 1;
    params_.Kind = FKind;
    params_.BankCount = UploadDump->Count;
    for (int i = 0; i < kMaxBanks; ++i) {
        const bool used = i < UploadDump->Count;
        params_.BankData[i] = used ? UploadDump->Data[i] : nullptr;
        params_.BankSize[i] = used ? int32_t(UploadDump->Size[i]) : 0;
    }
    // The previous worker has handed over its end already; it is gone by the time this returns.
    worker_ = std::async(std::launch::async, &TfLoader::UploadWorker, this, params_, ExpectedType);
}

// The worker thread: it writes with its own copy of the parameters and touches nothing of the
// form but the channel.
void TfLoader::UploadWorker(const TUploadParams& params, uint16_t expectedType)
{
    // Each progress report blocks the worker until the form has handled the event. Once the
    // channel is closed, the call returns at once and the report is dropped.
    const TUploadNotify notify{[this](int32_t position) {
        channel_.call([this, position] {
            UploadProgressEvent progress(position);
            QCoreApplication::sendEvent(this, &progress);
        });
    }};
    const int32_t result = backend_.engine->ProgramBlock(params, expectedType, notify, *backend_.link);
    // Posted without waiting, so the worker ends even while the user-interface thread is blocked
    // in stopWorker.
    channel_.post([this, result] { RunEnded(result); });
}

void TfLoader::RunEnded(int32_t result)
{
    // The run has ended, so the repeated stop has nothing left to stop.
    StopTimer->stop();
    btStop->setEnabled(false);
    if (result == 0) {
        // Success keeps the form busy for rebootWaitMs more; the success box comes when
        // RebootTimer fires.
        FRun = RunState::RebootWait;
        L_State->setText("Перезагрузка блока, ждите...");
        RebootTimer->start(backend_.rebootWaitMs);
        return;
    }
    if (result == kStoppedByUser) {
        L_State->setText("Запись прервана пользователем");
    } else {
        L_State->setText("Ошибка записи");
        // The failure box opens while FRun is still Running, so the form cannot be closed under
        // it.
        error(QString::fromStdString(UploadErrorText(result)));
    }
    FinishRun(result);
}

void TfLoader::RebootWaitEnded()
{
    // Box returns only when the user closes it, and the run counts as busy until then.
    Box("Запись конфигурация успешно завершена.", platform::MsgIcon::Information);
    ProgressBar->setValue(0);
    L_State->setText(" ");
    FinishRun(0);
}

void TfLoader::FinishRun(int32_t result)
{
    FRun = RunState::Idle;
    // Read by WMUploadState: 3 after a success, 1 otherwise.
    FSucceeded = result == 0;
    btStart->setEnabled(true);
    btClose->setEnabled(true);
    setInputsEnabled(true);
}

void TfLoader::btStopClick()
{
    if (Box("Остановть загрузку?", platform::MsgIcon::Question, platform::MsgButtons::YesNo) != platform::IdYes)
        return;
    // Stop is enabled exactly while the worker writes; the run may have ended while the
    // question was open.
    if (!btStop->isEnabled())
        return;
    btStop->setEnabled(false);
    // Repeated until the run has ended: a run that is only starting clears the stop once.
    backend_.engine->AbortUpload();
    StopTimer->start();
}

void TfLoader::WMUploadProgress(int32_t position)
{
    // Worked example with banks of 1000 and 500 bytes: position 65736 lies in bank 1 at offset
    // 200. So done is 1000 + 200 = 1200 of 1500, and the bar shows 80%.
    const int count = std::clamp(params_.BankCount, 0, kMaxBanks);
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += params_.BankSize[i];
    int64_t done = total;
    int64_t before = 0;
    for (int i = 0; i < count; ++i) {
        // A position in no bank leaves done at the total, which shows 100%. An offset beyond its
        // bank's size is capped at that size.
        if (int64_t(i) * kBankStride <= position && position < int64_t(i + 1) * kBankStride) {
            const int64_t offset = position - int64_t(i) * kBankStride;
            done = offset <= params_.BankSize[i] ? before + offset : before + params_.BankSize[i];
            break;
        }
        before += params_.BankSize[i];
    }
    // No data at all shows 0%.
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    ProgressBar->setValue(percent);
    L_State->setText(stateText(percent));
}

int TfLoader::WMUploadState() const
{
    // The reboot wait also counts as running.
    if (UploadRunning())
        return kUploadRunning;
    return FSucceeded ? kUploadSucceeded : kUploadReady;
}

bool TfLoader::event(QEvent* e)
{
    if (e->type() == WM_UPLOAD_STATE) {
        // The host sends both messages synchronously, so the answer is in place when sendEvent
        // returns.
        static_cast<UploadStateEvent*>(e)->setAnswer(WMUploadState());
        return true;
    }
    if (e->type() == WM_UPLOAD_PROGRESS) {
        WMUploadProgress(static_cast<UploadProgressEvent*>(e)->position());
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        raise();
    return QDialog::event(e);
}

void TfLoader::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FocusEdit)
        FocusEdit->setFocus();
}

void TfLoader::closeEvent(QCloseEvent* e)
{
    // Closing is ignored while a run or its reboot wait lasts.
    if (!UploadRunning())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfLoader::reject()
{
    // Escape and Close do nothing while FRun is not Idle.
    if (!UploadRunning())
        QDialog::reject();
}

} // namespace uploader
