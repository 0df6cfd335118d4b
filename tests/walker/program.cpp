/*
 * Stands up the program under test for one walk: a simulated line (and, over TCP, a second cabinet
 * with its own Device), scratch folders, copied plug-ins and the main form. The platform's message
 * box, file dialog and print dialog hooks are routed here, and every answer a user would give is
 * drawn from choose_, so that a seed replays the same answers. A failure box opens one watch per
 * block in BoxUp, and BoxDown closes them. Answered and the owed-line checks compare the user's
 * answers with what TOwedLine keeps for each cabinet. Start must succeed before the walk uses the
 * form.
 */
#include "tests/walker/program.h"

#include "app/grid/report/vx_office.h"
#include "app/link/cprop_form2.h"
#include "app/link/linkglobals.h"
#include "app/main/maintexts.h"
#include "platform/dynamic_library.h"
#include "platform/file_dialog.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "tests/netns/netns_addresses.h"
#include "tests/sim/service_blocks.h"
#include "tests/service/short_scans.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>

namespace walker {
namespace {

// The link kinds that ConnectDialog returns for RTU and TCP.
constexpr int kRtuLink = 100, kTcpLink = 300;
constexpr uint16_t kKsm8 = 6;
// A box that reports a failure is read before it is answered, the line going on meanwhile.
constexpr int kFailureReadMinMs = 300, kFailureReadMaxMs = 1000;

// The default line; over Modbus TCP its leading block is a KSM-8, which has a loader there.
zelksim::LineTypes LineOf(Transport transport)
{
    zelksim::LineTypes types = zelksim::Line::defaultTypes();
    // Only position 0 changes; over RTU the default line stays as it is.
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
    // Reached only for a value outside the listed buttons; Ok is answered then.
    return {IdOk};
}

bool InUserInterfaceThread()
{
    // AnswerBox uses this to tell a worker's box, which nobody answers, from one shown on the user
    // interface thread.
    return QThread::currentThread() == QApplication::instance()->thread();
}

} // namespace

Program::Program(Transport transport, std::function<int(int n)> choose)
    : transport_(transport), choose_(std::move(choose)), sim_(LineOf(transport)),
      device_(QStringLiteral("the cabinet at %1").arg(QLatin1String(transport == Transport::Tcp ? netns::kLeadingBlock : "COM1")),
              sim_.line, sim_.responder)
{
    // Over RTU, second_ and secondDevice_ stay null, so Blocks() holds only device_.
    if (transport != Transport::Tcp) return;
    second_ = std::make_unique<TcpLineWithLoader>(LineOf(transport));
    secondDevice_ = std::make_unique<Device>(QStringLiteral("the cabinet at %1").arg(QLatin1String(netns::kSecondInterface)),
                                             second_->line, second_->responder);
}

Program::~Program()
{
    // What is still to come of a worker's box is for the program, which goes now.
    boxes_.reset();
    // The main window and the parameter form are unhooked before they are freed, and the parameter
    // form goes first because it was made with form_ as its parent. The simulators stop last, once
    // no form is left to send to them.
    platform::setMainWindow(nullptr);
    Ksm8RtuParamForm = nullptr;
    rtuParamForm_.reset();
    form_.reset();
    platform::setMessageBoxHook({});
    platform::setFileDialogHook({});
    platform::setPrintDialogHook({});
    sim_.Stop();
    if (second_) second_->Stop();
}

QString Program::Start()
{
    // All four scratch folders must exist before anything else starts.
    if (!settings_.isValid() || !documents_.isValid() || !plugins_.isValid() || !scratch_.isValid())
        return QStringLiteral("no scratch folders");
    std::string error;
    // The second cabinet starts only when it exists; on failure, error carries the simulator's
    // reason.
    if (!sim_.Start(&error, netns::kLeadingBlock) || (second_ && !second_->Start(netns::kSecondInterface, &error)))
        return QString::fromStdString(error);
    for (Device* block : Blocks()) block->TakeStart();
    platform::setSettingsRoot(settings_.path());
    qputenv("XDG_DOCUMENTS_DIR", documents_.path().toLocal8Bit());

    const QString from = QString::fromStdString(platform::programDirectory()) + QLatin1Char('/');
    // Copies each plug-in named in the build-time list from the program's folder into plugins_. An
    // empty list copies nothing, and a file that cannot be copied ends start-up.
    for (const QString& name : QStringLiteral(ZELK_DELIVERED_PLUGINS).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString file = name + QStringLiteral(".so");
        if (!QFile::copy(from + file, plugins_.filePath(file))) return QStringLiteral("no plug-in ") + file;
    }

    // From here on the walk answers the message boxes, before the form can show any.
    ShowBoxes(false);
    platform::setFileDialogHook([this](const platform::FileDialogOptions& o) {
        return AnswerFileDialog(o.kind == platform::FileDialogKind::Save, o.defaultExt);
    });
    platform::setPrintDialogHook([this](QPrinter* printer) {
        // Half of the print dialogs are cancelled; the others print to the same PDF file in
        // scratch_ each time.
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
    // Resets the shared area before the form reads it.
    MbSharedMemory = {};
    form_ = std::make_unique<TForm1>(plugins_.path());
    // A form that asked to end while it was being built is reported rather than shown.
    if (form_->Terminated()) return QStringLiteral("the window asked to end at start-up");
    platform::setMainWindow(form_.get());
    rtuParamForm_ = std::make_unique<TKsm8RtuParamForm>(form_.get());
    // The global pointer is set only after rtuParamForm_ owns the form, and the destructor clears
    // it before freeing the form.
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
    // A worker's box cannot wait for an answer: it is noted and answered Ok at once.
    if (!InUserInterfaceThread()) {
        WorkerBox(text);
        return platform::IdOk;
    }
    Said(text);
    const std::vector<int> answers = Answers(buttons);
    // A random button among those shown: YesNoCancel draws index 0, 1 or 2.
    int answer = answers[size_t(choose_(int(answers.size())))];
    // In careful mode, a question about the same configuration gets the answer that matches the
    // cabinet the link is aimed at; other texts keep the random answer.
    if (const std::optional<bool> yes = careful_ ? CarefulAnswer(text) : std::nullopt)
        answer = *yes ? platform::IdYes : platform::IdNo;
    if (BoxUp(text)) {
        // Worked: 300 plus choose_(701), which is 0 to 700, gives 300 to 1000 ms inclusive.
        const int readMs = kFailureReadMinMs + choose_(kFailureReadMaxMs - kFailureReadMinMs + 1);
        note(QStringLiteral("box read for %1 ms: ").arg(readMs) + text);
        // The user interface thread sleeps here, so workers and the line go on while the box is
        // read.
        QThread::msleep(ulong(readMs));
        BoxDown();
    }
    // Answered learns only whether the answer was Yes; No, Cancel and the rest count alike.
    Answered(text, answer == platform::IdYes);
    note(QStringLiteral("box answered %1: ").arg(answer) + text);
    return answer;
}

void Program::WorkerBox(const QString& text)
{
    // A box a worker posts is only shown; nobody answers it. The worker goes on while it is read.
    note(QStringLiteral("posted box: ") + text);
    Said(text);
    const Device::Failure failure = Device::FailureOf(text, false);
    if (failure == Device::Failure::None) return;
    ++linkBoxes_;
    std::vector<int> watches;
    // One watch per block, in the order of Blocks(), with position -1 because a worker's box comes
    // with no selected slot.
    for (Device* block : Blocks()) watches.push_back(block->BoxUp(text, failure, -1));
    // Queued to boxes_, so the line's return and the closing of the watches run there rather than
    // inside the worker. The destructor resets boxes_ first, which drops calls still pending.
    QMetaObject::invokeMethod(
        boxes_.get(),
        [this, watches] {
            if (choose_(2) == 0) {
                note(QStringLiteral("line: back while the worker's box is up"));
                MendLine();
            }
            QTimer::singleShot(kFailureReadMinMs + choose_(kFailureReadMaxMs - kFailureReadMinMs + 1), boxes_.get(),
                               [this, watches] {
                                   const std::vector<Device*> blocks = Blocks();
                                   // Indexes watches by the order of Blocks(), which cannot change
                                   // because the blocks are only made in the constructor.
                                   for (size_t k = 0; k < blocks.size(); ++k) blocks[k]->BoxDown(watches[k]);
                               });
        },
        Qt::QueuedConnection);
}

QString Program::AnswerFileDialog(bool save, const QString& ext)
{
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString answer;
    // Three equally likely outcomes: Cancel, a new numbered file, or a file already in scratch_.
    switch (choose_(3)) {
    case 0:
        break;  // Cancel
    case 1:
        // files_ makes each new name unique: walk0.txt, then walk1.txt, for the extension "txt".
        answer = scratch_.filePath(QStringLiteral("walk%1").arg(files_++) + dotExt);
        break;
    default: {
        const QStringList existing = QDir(scratch_.path()).entryList(QDir::Files, QDir::Name);
        // Picks an existing file at random; with none, an open dialog cancels and a save dialog
        // gets "walk" plus the extension.
        if (!existing.isEmpty()) answer = scratch_.filePath(existing[choose_(int(existing.size()))]);
        else if (save) answer = scratch_.filePath(QStringLiteral("walk") + dotExt);
    }
    }
    // The journal shows the path relative to scratch_, or Cancel.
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
    // Whatever the dialog chose, the port and the baud code are forced back.
    std::strcpy(form.FComName, "COM1");
    form.FBaudCode = 9;
    // The block's address, which a configuration written over COM1 may have changed.
    form.FRtuAddr = sim_.line.rtuAddress();
    // The address follows aimed_, so aimed_ must name the wanted cabinet before the link connects.
    std::strcpy(form.FIpAddr, aimed_ == kSecond ? netns::kSecondInterface : netns::kLeadingBlock);
    if (aimed_ == kSecond) {
        secondReached_ = true;
        note(QStringLiteral("the link goes to the second cabinet, %1").arg(QLatin1String(netns::kSecondInterface)));
    }
    return transport_ == Transport::Rtu ? kRtuLink : kTcpLink;
}

void Program::CloseConnection()
{
    // The walk reads the request the connection closes at as not carried out.
    Block().LineFailed();
}

void Program::MendLine()
{
    for (Device* block : Blocks()) block->Fail(LineFaults::Kind::None, 0);
}

void Program::Connecting()
{
    // Takes a snapshot before connecting of what other lines keep owed for this line's block, and
    // starts with no lines moved here; CheckKeptElsewhere compares against it once.
    for (Device* block : Blocks()) block->EndWatch();
    keptElsewhere_ = TOwedLine(LineName(aimed_)).KeptElsewhere();
    movedHere_.clear();
    elsewhereChecked_ = false;
}

void Program::CheckKeptElsewhere()
{
    // Runs once per connection; exchange sets the flag, so later calls return at once.
    if (std::exchange(elsewhereChecked_, true)) return;
    const std::vector<TOwedElsewhere> now = TOwedLine(LineName(aimed_)).KeptElsewhere();
    for (const TOwedElsewhere& before : keptElsewhere_) {
        // The user said this line reaches this block, so its records may rightly have moved here.
        if (movedHere_.count(before.Line)) continue;
        const auto same = [&before](const TOwedElsewhere& kept) {
            return kept.Line == before.Line && kept.Reg0881 == before.Reg0881 && kept.Leaves == before.Leaves;
        };
        // A record counts as kept only if one now has the same line, the same 0x0881 flag and the
        // same leaves.
        if (std::none_of(now.begin(), now.end(), same))
            fault(QStringLiteral("what the program kept owed on %1 (%2 positions%3) did not stay with that line as %4 came "
                                 "up, and the user never said that %1 reaches the block of this link")
                      .arg(before.Line)
                      .arg(before.Leaves.size())
                      .arg(before.Reg0881 ? QStringLiteral(", the leading block's own 0x0881") : QString(), LineName(aimed_)));
    }
}

void Program::ForgetRequests()
{
    // The logs are taken and dropped; only their clearing matters.
    sim_.responder.takeLog();
    if (second_) second_->responder.takeLog();
}

void Program::DeafBlock(int position, bool deaf)
{
    (aimed_ == kSecond && second_ ? second_->line : sim_.line).withBlock(position, [deaf](zelksim::Block& block) {
        if (auto* pair = dynamic_cast<zelksim::PairBlock*>(&block)) pair->withholdEcho(deaf);
    });
}

std::vector<Device*> Program::Blocks()
{
    // device_ always comes first; BoxDown and the worker's queued call match watches to blocks by
    // this index.
    std::vector<Device*> blocks{&device_};
    if (secondDevice_) blocks.push_back(secondDevice_.get());
    return blocks;
}

std::vector<TOwedLeave> Program::Kept(Cabinet cabinet) const
{
    return TOwedLine(LineName(cabinet)).Leaves();
}

bool Program::BoxUp(const QString& text)
{
    const Device::Failure failure = Device::FailureOf(text, form_ && form_->FChannelBusy);
    if (failure == Device::Failure::None) return false;
    int position = -1;
    // The selected slot is read only under the form's semaphore and only when the wait succeeds;
    // otherwise the watches get -1.
    if (form_ && form_->MemorySemaphore && form_->MemorySemaphore->wait() == platform::WaitResult::Signaled) {
        position = MbSharedMemory.Selection.Slot;
        form_->MemorySemaphore->release();
    }
    // Link failures are counted on their own; any other failure kind counts as a channel failure.
    ++(failure == Device::Failure::Link ? linkBoxes_ : channelBoxes_);
    // Replaces any watches still held, so each BoxUp in AnswerBox is paired with the BoxDown that
    // follows it.
    watches_.clear();
    for (Device* block : Blocks()) watches_.push_back(block->BoxUp(text, failure, position));
    // A line that failed may come back while the box is read: whatever the program still sent
    // then would be answered, and go on.
    if (choose_(2) == 0) {
        note(QStringLiteral("line: back while the box is up"));
        MendLine();
    }
    return true;
}

void Program::BoxDown()
{
    const std::vector<Device*> blocks = Blocks();
    // Stops at the shorter list, so an empty watches_ closes nothing.
    for (size_t k = 0; k < std::min(blocks.size(), watches_.size()); ++k) blocks[k]->BoxDown(watches_[k]);
    watches_.clear();
}

void Program::Said(const QString& text)
{
    for (Device* block : Blocks()) block->Told(text);
}

void Program::Answered(const QString& text, bool yes)
{
    // Only a box asking whether another line that keeps records for this block reaches it counts
    // here.
    if (const std::optional<TOwedElsewhere> other = SameConfigurationLine(text)) {
        const Cabinet theirs = CabinetOf(other->Line);
        ++sameAsked_;
        sameYes_ += yes;
        note(QStringLiteral("device: the user said %1: %2 reaches the block of this link")
                 .arg(yes ? QStringLiteral("Yes") : QStringLiteral("No"), other->Line));
        // A Yes marks the line as moved here, so CheckKeptElsewhere skips it. Worked: with the
        // other line on the first cabinet and aimed_ at the second, Yes is wrong and the first
        // cabinet's block gives up what it is owed, while No is right.
        if (yes) movedHere_.insert(other->Line);
        // A wrong answer gives up what the other line's records owe its block.
        if (yes != (theirs == aimed_)) Block(theirs).GiveUpOwed();
    }
    // A true return from the aimed block's Answered is counted as a set-point question, as Summary
    // reports it.
    if (Block().Answered(text, yes)) {
        ++setPointAsked_;
        setPointYes_ += yes;
    }
}

QString Program::Summary() const
{
    return QStringLiteral("boxes: %1 failure boxes watched (%2 link, %3 channel); asked whether another line reaches "
                          "the block %4 times, Yes %5; asked whether to write a set-point back %6 times, Yes %7; the "
                          "second cabinet %8")
        .arg(linkBoxes_ + channelBoxes_)
        .arg(linkBoxes_)
        .arg(channelBoxes_)
        .arg(sameAsked_)
        .arg(sameYes_)
        .arg(setPointAsked_)
        .arg(setPointYes_)
        .arg(!second_ ? QStringLiteral("none") : secondReached_ ? QStringLiteral("reached") : QStringLiteral("not reached"));
}

std::optional<bool> Program::CarefulAnswer(const QString& text) const
{
    // Yes is right exactly when the other line belongs to the cabinet the link is aimed at.
    if (const std::optional<TOwedElsewhere> other = SameConfigurationLine(text)) return CabinetOf(other->Line) == aimed_;
    return std::nullopt;
}

QString Program::KeptOwed() const
{
    // Covers the first cabinet's line only: what it keeps for other lines, then its own 0x0881 and
    // leaves. Lines that owe nothing are left out, and "nothing" is returned when none owe.
    const QString line = LineName(kFirst);
    std::vector<TOwedElsewhere> kept = TOwedLine(line).KeptElsewhere();
    kept.push_back({line, TOwedLine(line).Owed0881(), TOwedLine(line).Leaves()});
    QStringList lines;
    for (const TOwedElsewhere& k : kept) {
        QStringList owed;
        if (k.Reg0881) owed << QStringLiteral("0x0881");
        for (const TOwedLeave& leave : k.Leaves) owed << QStringLiteral("position %1 channel %2").arg(leave.Slot).arg(leave.Channel);
        if (!owed.isEmpty()) lines << k.Line + QStringLiteral(": ") + owed.join(QStringLiteral(", "));
    }
    return lines.isEmpty() ? QStringLiteral("nothing") : lines.join(QStringLiteral("; "));
}

QString Program::LineName(Cabinet cabinet) const
{
    // The second cabinet is named by its TCP address. The first is named by its TCP address or,
    // over RTU, by COM1 and the block's current RTU address, which a written configuration can
    // change.
    if (cabinet == kSecond) return TOwedLine::TcpLine(QLatin1String(netns::kSecondInterface));
    return transport_ == Transport::Tcp ? TOwedLine::TcpLine(QLatin1String(netns::kLeadingBlock))
                                        : TOwedLine::RtuLine(QStringLiteral("COM1"), sim_.line.rtuAddress());
}

Program::Cabinet Program::CabinetOf(const QString& line)
{
    // Any line other than the second cabinet's TCP line counts as the first cabinet.
    return line == TOwedLine::TcpLine(QLatin1String(netns::kSecondInterface)) ? kSecond : kFirst;
}

std::optional<TOwedElsewhere> Program::SameConfigurationLine(const QString& text) const
{
    // The text must equal exactly the text the main window builds for one of the kept lines.
    for (const TOwedElsewhere& other : TOwedLine(LineName(aimed_)).KeptElsewhere())
        if (text == MainTexts::SameConfigurationFound(other)) return other;
    return std::nullopt;
}

void Program::ShowBoxes(bool real)
{
    // true gives the real boxes back by clearing the hook; false sends every box through
    // AnswerBox.
    if (real) {
        platform::setMessageBoxHook({});
        return;
    }
    platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon, platform::MsgButtons b) {
        return AnswerBox(text, b);
    });
}

} // namespace walker
