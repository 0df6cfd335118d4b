#include "tests/walker/program.h"

#include "app/grid/report/vx_office.h"
#include "app/link/cprop_form2.h"
#include "app/link/linkglobals.h"
#include "platform/dynamic_library.h"
#include "platform/file_dialog.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "tests/netns/netns_addresses.h"
#include "tests/sim/service_blocks.h"
#include "tests/service/short_scans.h"
#include "tests/walker/journal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QThread>
#include <cstring>
#include <utility>

namespace walker {
namespace {

constexpr int kRtuLink = 100, kTcpLink = 300;
constexpr uint16_t kKsm8 = 6;
// A box that reports a failure is read before it is answered, the line going on meanwhile.
constexpr int kFailureReadMinMs = 300, kFailureReadMaxMs = 1000;

// The default line; over Modbus TCP its leading block is a KSM-8, which has a loader there.
zelksim::LineTypes LineOf(Transport transport)
{
    zelksim::LineTypes types = zelksim::Line::defaultTypes();
    if (transport == Transport::Tcp) types[0] = kKsm8;
    return types;
}

// The buttons of a box, as the answers they give.
std::vector<int> Answers(platform::MsgButtons buttons)
{
    using namespace platform;
    switch (buttons) {
    case MsgButtons::Ok: return {IdOk};
    case MsgButtons::OkCancel: return {IdOk, IdCancel};
    case MsgButtons::YesNo: return {IdYes, IdNo};
    case MsgButtons::YesNoCancel: return {IdYes, IdNo, IdCancel};
    case MsgButtons::RetryCancel: return {IdRetry, IdCancel};
    case MsgButtons::AbortRetryIgnore: return {IdAbort, IdRetry, IdIgnore};
    }
    return {IdOk};
}

bool InUserInterfaceThread()
{
    return QThread::currentThread() == QApplication::instance()->thread();
}

} // namespace

Program::Program(Transport transport, std::function<int(int n)> choose)
    : transport_(transport), choose_(std::move(choose)), sim_(LineOf(transport))
{
}

Program::~Program()
{
    platform::setMainWindow(nullptr);
    Ksm8RtuParamForm = nullptr;
    rtuParamForm_.reset();
    form_.reset();
    platform::setMessageBoxHook({});
    platform::setFileDialogHook({});
    platform::setPrintDialogHook({});
    sim_.Stop();
}

QString Program::Start()
{
    if (!settings_.isValid() || !documents_.isValid() || !plugins_.isValid() || !scratch_.isValid())
        return QStringLiteral("no scratch folders");
    std::string error;
    if (!sim_.Start(&error))
        return QString::fromStdString(error);
    device_.TakeStart();
    platform::setSettingsRoot(settings_.path());
    qputenv("XDG_DOCUMENTS_DIR", documents_.path().toLocal8Bit());

    const QString from = QString::fromStdString(platform::programDirectory()) + QLatin1Char('/');
    for (const QString& name : QStringLiteral(ZELK_DELIVERED_PLUGINS).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString file = name + QStringLiteral(".so");
        if (!QFile::copy(from + file, plugins_.filePath(file))) return QStringLiteral("no plug-in ") + file;
    }

    ShowBoxes(false);
    platform::setFileDialogHook([this](const platform::FileDialogOptions& o) {
        return AnswerFileDialog(o.kind == platform::FileDialogKind::Save, o.defaultExt);
    });
    platform::setPrintDialogHook([this](QPrinter* printer) {
        if (choose_(2) == 0) {
            note(QStringLiteral("print dialog: Cancel"));
            return false;
        }
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(scratch_.filePath(QStringLiteral("print.pdf")));
        note(QStringLiteral("print dialog: Print to a file"));
        return true;
    });
    TvxOfficeApplication::Locator = [] { return QString(); };
    SaveShortAnalogScans();
    MbSharedMemory = {};
    form_ = std::make_unique<TForm1>(plugins_.path());
    if (form_->Terminated()) return QStringLiteral("the window asked to end at start-up");
    platform::setMainWindow(form_.get());
    rtuParamForm_ = std::make_unique<TKsm8RtuParamForm>(form_.get());
    Ksm8RtuParamForm = rtuParamForm_.get();
    // The pauses of the links and the fixed waits of the channel operations, a tenth as long.
    form_->SetSleepFunction([](int ms) { QThread::msleep(ulong(ms ? std::max(1, ms / 10) : 0)); });
    form_->SetConnectDialog([this](TForm1& f) { return ConnectDialog(f); });
    // At its own size, or over the whole screen as many users keep it: the dialogs centred on
    // the screen then lie over the main window, where a click that outlives its dialog lands.
    if (choose_(2) == 0) form_->show();
    else form_->showMaximized();
    return QString();
}

int Program::AnswerBox(const QString& text, platform::MsgButtons buttons)
{
    // A box a worker posts is only shown; nobody answers it.
    if (!InUserInterfaceThread()) {
        note(QStringLiteral("posted box: ") + text);
        return platform::IdOk;
    }
    const std::vector<int> answers = Answers(buttons);
    const int answer = answers[size_t(choose_(int(answers.size())))];
    if (BoxUp(text)) {
        const int readMs = kFailureReadMinMs + choose_(kFailureReadMaxMs - kFailureReadMinMs + 1);
        note(QStringLiteral("box read for %1 ms: ").arg(readMs) + text);
        QThread::msleep(ulong(readMs));
        BoxDown();
    }
    note(QStringLiteral("box answered %1: ").arg(answer) + text);
    return answer;
}

QString Program::AnswerFileDialog(bool save, const QString& ext)
{
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString answer;
    switch (choose_(3)) {
    case 0:
        break;  // Cancel
    case 1:
        answer = scratch_.filePath(QStringLiteral("walk%1").arg(files_++) + dotExt);
        break;
    default: {
        const QStringList existing = QDir(scratch_.path()).entryList(QDir::Files, QDir::Name);
        if (!existing.isEmpty()) answer = scratch_.filePath(existing[choose_(int(existing.size()))]);
        else if (save) answer = scratch_.filePath(QStringLiteral("walk") + dotExt);
    }
    }
    note(QStringLiteral("%1 dialog: ").arg(save ? QStringLiteral("save") : QStringLiteral("open")) +
         (answer.isEmpty() ? QStringLiteral("Cancel") : QDir(scratch_.path()).relativeFilePath(answer)));
    return answer;
}

int Program::ConnectDialog(TForm1& form)
{
    // Now and then the real dialog, walked like any other; the line's settings are put back
    // after it, so that the walk goes on with its own transport.
    if (std::exchange(askConnection_, false) || choose_(3) == 0) {
        Tprn_form dialog(&form);
        dialog.Execute(form.FComName, &form.FBaudCode, form.FLinkType, form.FIpAddr, &form.FRtuAddr);
    }
    std::strcpy(form.FComName, "COM1");
    form.FBaudCode = 9;
    // The block's address, which a configuration written over COM1 may have changed.
    form.FRtuAddr = sim_.line.rtuAddress();
    std::strcpy(form.FIpAddr, netns::kLeadingBlock);
    return transport_ == Transport::Rtu ? kRtuLink : kTcpLink;
}

void Program::DropLine(int requests, bool closeConnection)
{
    if (closeConnection) {
        // The walk reads the request the connection closes at as not carried out.
        device_.LineFailed();
        sim_.responder.closeNext();
    } else {
        device_.Silence(requests);
    }
}

void Program::DeafBlock(int position, bool deaf)
{
    sim_.line.withBlock(position, [deaf](zelksim::Block& block) {
        if (auto* pair = dynamic_cast<zelksim::PairBlock*>(&block)) pair->withholdEcho(deaf);
    });
}

bool Program::BoxUp(const QString& text)
{
    const Device::Failure failure = Device::FailureOf(text, form_ && form_->FChannelBusy);
    if (failure == Device::Failure::None) return false;
    int position = -1;
    if (form_ && form_->MemorySemaphore && form_->MemorySemaphore->wait() == platform::WaitResult::Signaled) {
        position = MbSharedMemory.Selection.Slot;
        form_->MemorySemaphore->release();
    }
    device_.BoxUp(text, failure, position);
    // A line that failed may come back while the box is read: whatever the program still sent
    // then would be answered, and go on.
    if (choose_(2) == 0) {
        note(QStringLiteral("line: back while the box is up"));
        MendLine();
    }
    return true;
}

void Program::ShowBoxes(bool real)
{
    if (real) {
        platform::setMessageBoxHook({});
        return;
    }
    platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon, platform::MsgButtons b) {
        return AnswerBox(text, b);
    });
}

} // namespace walker
