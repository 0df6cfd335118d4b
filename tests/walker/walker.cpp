#include "tests/walker/walker.h"

#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/service/chanservice_step.h"
#include "app/service/setvalform.h"
#include "common/ex_controls.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"
#include "tests/walker/line_blocks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <memory>

namespace walker {
namespace {

constexpr int kTickMs = 2;
// A move that has not come about in this time gives its visit up (an optional one is skipped).
constexpr int kMoveLimitMs = 20000, kOptionalLimitMs = 2000;
// Event loops nested deeper than this (each a window, or a wait, the walk went into) are a fault.
constexpr int kDeepest = 40;
// A walk inside an event sent (a click whose handler waits in a loop of its own) that long,
// with no window of its own coming up, waits for something no user can give.
constexpr int kStandLimitMs = 90000;
// A drag still under way this long after its last step is in a drag-and-drop loop of its own.
constexpr int kDragLoopMs = 1000;
// A window asked to close (its questions answered at random) every so often; one that stays
// this long is a fault: an upload or a calibration step under way ends on its own time-outs,
// and so does the leave of service mode that the main window's close waits for.
constexpr int kCloseEveryMs = 250, kCloseLimitMs = 120000;
// A box shown for real waits for its answer up to this long, the line going on meanwhile (one
// that reports a failure is read first); it comes up in this share of the visits, and the line
// drops at this share of the boxes.
constexpr int kBoxWaitMs = 1000, kFailureReadMs = 300, kRealBoxesPercent = 50, kDropAtBoxPercent = 25;
// In this share of the channel visits the block of the channel no longer echoes its commands:
// the operation times out on a line that answers.
constexpr int kDeafBlockPercent = 15;
// The line drops at this share of the closes of a channel operation's windows, so that the
// operation's end (its leave, a KAN-3's set-point given back) meets it.
constexpr int kDropAtChannelClosePercent = 10;
// A line cut for good stays silent until the walk connects again.
constexpr int kCutRequests = 1000000;
// The walk's end (the line connected and given back) is done in this time.
constexpr int kEndMoveLimitMs = 60000;
// The line fails now and then while a window is walked; in the connection's own visit it fails
// as the link starts at this share of the connections over COM1.
constexpr int kDropPercent = 2, kConnectionFailingStartPercent = 35;
// Over Modbus TCP a connection goes to the other cabinet at this share of the walk's links; at
// this share of the links that follow a cut, a block owed something is restarted or written from
// elsewhere first.
constexpr int kOtherCabinetPercent = 20, kElsewherePercent = 50;
// A KAN-3 calibration cut once its set-point output is driven waits this long for the drive.
constexpr int kDriveWaitMs = 5000;
// Positions in the simulated line.
constexpr int kKdv31 = 1, kKht7 = 2, kKan3 = 5, kKrs35 = 7, kKam3 = 8, kKwt7 = 9;
// The first output rows of KAN-3 and KRS-3-5 in their channel grids, and KAN-3's set-point output
// O+7, where the write-value dialog goes in this share of its visits.
constexpr int kKan3FirstOutputRow = 9, kKrs35FirstOutputRow = 14, kKan3SetPointRow = 16, kKan3SetPointPercent = 33;
// The write-value dialog is given a valid new value at this share of its visits; the block refuses
// this share of the walk's writes, and answers every read with another count after this share.
constexpr int kTypedValuePercent = 25, kWriteRefusedPercent = 15, kReadBackOtherCountPercent = 15;
enum Visit {
    kKht7Clbr, kKwt7Clbr, kKam3Clbr, kKan3Clbr, kChanParams, kWriteValue, kRegisterMap, kClbrLog,
    kConfiguration, kConnection, kServiceDisplay, kMainWindow, kConfigFile, kLeadingBlock, kVisitCount
};

QPoint Centre(const QWidget* w)
{
    return {w->width() / 2, w->height() / 2};
}

// Tells of every window the program shows, as it comes up, and of every box as it goes.
class ShownWindows : public QObject {
public:
    ShownWindows(std::function<void(QWidget*)> shown, std::function<void(QMessageBox*)> boxHidden)
        : shown_(std::move(shown)), boxHidden_(std::move(boxHidden))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()) return false;
        if (e->type() == QEvent::Show) shown_(static_cast<QWidget*>(object));
        else if (e->type() == QEvent::Hide && qobject_cast<QMessageBox*>(object)) boxHidden_(static_cast<QMessageBox*>(object));
        return false;
    }

private:
    std::function<void(QWidget*)> shown_;
    std::function<void(QMessageBox*)> boxHidden_;
};

} // namespace

Walker::Walker(Program& program, Random& random, int events, int seconds, int only)
    : program_(program), random_(random), input_(random), events_(events), seconds_(seconds), only_(only)
{
    // The seed's own, before the line's timing has a say in the choices: a visit walked again
    // and again ends as usual.
    const End ends[] = {End::InChannelDialog, End::InChannelDialog, End::InGiveBack, End::InGiveBack,
                        End::SetPointByHand, End::Usual, End::Usual, End::SetPointLeftElsewhere};
    end_ = only_ >= 0 ? End::Usual : ends[random_.Below(int(std::size(ends)))];
}

bool Walker::Over() const
{
    return eventsPlayed() >= events_ || (seconds_ > 0 && clock_.elapsed() >= seconds_ * 1000LL);
}

void Walker::Start()
{
    shownWatch_ = std::make_unique<ShownWindows>([this](QWidget* window) { Shown(window); },
                                                 [this](QMessageBox* box) { BoxHidden(box); });
    clock_.start();
    standing_.start();
    QTimer::singleShot(kTickMs, [this] { Tick(); });
}

QWidget* Walker::Front() const
{
    // A popup (a context menu, a combo box's list) is over the modal window it came from.
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // A window of its own over the main window (the calibration log).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &program_.Form() && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    return &program_.Form();
}

void Walker::Tick()
{
    // The next tick is due before this one acts: when the event opens a modal window, the
    // walk goes on inside that window's own event loop.
    QTimer::singleShot(kTickMs, [this] { Tick(); });
    NoteWalkWrite();
    // The link has come up: what its give-back sent where nothing told has been said, and what
    // the program keeps owed on other lines stays with them unless the user moved it here.
    if (form().FLink->SessionUp() && !form().FChannelOperation) {
        program_.Block().CheckTold();
        program_.CheckKeptElsewhere();
    }
    // A box freed without being hidden first.
    if (failureBoxUp_ && !failureBox_) BoxHidden(nullptr);
    QWidget* front = Front();
    if (input_.SecondClickPending() || !turns_.MayAct(front)) {
        if (input_.Dragging() && standing_.elapsed() > kDragLoopMs) {
            note(QStringLiteral("the drag is let go"));
            input_.EndDrag();
        } else if (standing_.elapsed() > kStandLimitMs) {
            faultHere(QStringLiteral("the walk has stood for %1 s inside an event it sent (in front: %2)")
                          .arg(kStandLimitMs / 1000)
                          .arg(Input::Name(front)));
        }
        return;
    }
    standing_.start();
    if (turns_.Depth() >= kDeepest) faultHere(QStringLiteral("event loops nested %1 deep").arg(turns_.Depth()));
    const Turns::Turn turn(turns_);
    if (front != &form()) InWindow(front);
    else if (Over()) Finish();
    else VisitTick();
}

std::optional<std::pair<uint16_t, uint16_t>> Walker::WriteTarget()
{
    TForm1& f = form();
    if (!f.MemorySemaphore || f.MemorySemaphore->wait() != platform::WaitResult::Signaled) return std::nullopt;
    const std::pair<uint16_t, uint16_t> write{MbSharedMemory.WriteReg, WireToHost(MbSharedMemory.WriteValue)};
    f.MemorySemaphore->release();
    return write;
}

void Walker::WalkWriting()
{
    walkWriting_ = WriteTarget().value_or(std::pair<uint16_t, uint16_t>{0, 0});
    // Now and then the block refuses the write, or every read answer after it comes with another
    // count than asked: the program cannot have seen the block hold the value.
    const int roll = random_.Below(100);
    const WalkWrites::Fault fault = roll < kWriteRefusedPercent ? WalkWrites::Fault::Refused
                                    : roll < kWriteRefusedPercent + kReadBackOtherCountPercent
                                        ? WalkWrites::Fault::OtherCount
                                        : WalkWrites::Fault::None;
    if (fault == WalkWrites::Fault::Refused) note(QStringLiteral("line: the block refuses the walk's write"));
    if (fault == WalkWrites::Fault::OtherCount)
        note(QStringLiteral("line: from the walk's write on, every read answer comes with another count"));
    program_.Block().WalkWriting(fault);
}

void Walker::NoteWalkWrite()
{
    // The dialog's operation writes the value once the dialog has returned, and the worker
    // sends it in its next cycle.
    if (!walkWriting_ || form().FChannelOperation) return;
    const std::pair<uint16_t, uint16_t> before = *std::exchange(walkWriting_, std::nullopt);
    std::optional<std::pair<uint16_t, uint16_t>> asked = WriteTarget();
    if (asked == before) asked.reset();
    if (asked)
        note(QStringLiteral("the write-value dialog asked for %1 in register %2").arg(asked->second).arg(asked->first));
    program_.Block().WalkWritten(asked);
}

void Walker::MaybeDropLine(int percent)
{
    // Only a link that is open fails: a fault armed with none would fall on the entry of the
    // next connection, which the walk makes on its own (one silent long enough costs the entry's
    // time-out, and a box of that would arm the next).
    if (finishing_ || !random_.Percent(percent) || !(TcpLinkOpen || ComLinkOpen)) return;
    const bool tcp = program_.Link() == Transport::Tcp;
    switch (random_.Below(4)) {
    case 0:
        if (tcp) {
            event(QStringLiteral("line: the connection closed"));
            program_.CloseConnection();
            return;
        }
        LineFault(LineFaults::Kind::Late, random_.Between(1, 6));
        return;
    case 1: LineFault(LineFaults::Kind::Refused, random_.Between(1, 5)); return;
    case 2: LineFault(LineFaults::Kind::OtherCount, random_.Between(1, 10)); return;
    default: LineFault(LineFaults::Kind::Silent, random_.Between(1, 20)); return;
    }
}

void Walker::LineFault(LineFaults::Kind kind, int requests)
{
    // Late answers come past the reply wait of the link's time unit (four units), and no later
    // than the quiet a failed exchange is given meets them (three times the wait).
    const int32_t t = form().FTmMb[std::min<size_t>(form().FBaudCode, form().FTmMb.size() - 1)];
    const int lateMs = kind == LineFaults::Kind::Late ? random_.Between(5 * t, 11 * t) : 0;
    const QString what[] = {{}, QStringLiteral("silent"), QStringLiteral("refuses"),
                            QStringLiteral("answers %1 ms late").arg(lateMs), QStringLiteral("answers reads with another count")};
    event(QStringLiteral("line: %1 for %2 requests").arg(what[int(kind)]).arg(requests));
    program_.DropLine(kind, requests, lateMs);
}

void Walker::Shown(QWidget* window)
{
    // A box may come from the line at any moment; a popup is no window of its own.
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        BoxShown(box);
        return;
    }
    if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) return;
    if (input_.SendingToClosedWindow())
        faultHere(QStringLiteral("a window nobody asked for: %1 \"%2\" came up while the event in hand went to %3, "
                                 "which had closed")
                      .arg(Input::Name(window), window->windowTitle(), input_.SendingTo()));
}

void Walker::BoxShown(QMessageBox* box)
{
    // What it says, and the answer it is given once it goes (none: the box went with its window).
    const QString text = box->text();
    program_.Said(text);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QDialog::finished, shownWatch_.get(), [this, text, answered](int button) {
        *answered = true;
        program_.Answered(text, button == QMessageBox::Yes);
    });
    QObject::connect(box, &QObject::destroyed, shownWatch_.get(), [this, text, answered] {
        if (!*answered) program_.Answered(text, false);
    });
    if (!program_.BoxUp(text)) return;
    failureBox_ = box;
    failureBoxUp_ = true;
}

void Walker::BoxHidden(QMessageBox* box)
{
    if (!failureBoxUp_ || box != failureBox_) return;
    failureBox_ = nullptr;
    failureBoxUp_ = false;
    program_.BoxDown();
}

void Walker::InWindow(QWidget* front)
{
    auto* box = qobject_cast<QMessageBox*>(front);
    // A window closed and shown again (the calibration log is kept) is met anew.
    std::erase_if(met_, [](const Met& m) { return !m.window || !m.window->isVisible(); });
    auto it = std::find_if(met_.begin(), met_.end(), [&](const Met& m) { return m.window == front; });
    if (it == met_.end()) {
        ++reached_[QString::fromLatin1(front->metaObject()->className())];
        if (box) {
            note(QStringLiteral("box: ") + box->text());
            // The line goes on while the box waits: it answers, or now and then it drops.
            const int waitMs = box == failureBox_ ? random_.Between(kFailureReadMs, kBoxWaitMs) : random_.Below(kBoxWaitMs + 1);
            met_.push_back({front, 0, waitMs, {}, {}});
            MaybeDropLine(kDropAtBoxPercent);
        } else {
            note(QStringLiteral("window: ") + Input::Name(front) + QStringLiteral(" \"") + front->windowTitle() + QLatin1Char('"') +
                 (acceptNext_ ? QStringLiteral(", to be accepted") : QString()));
            met_.push_back({front, acceptNext_ ? 0 : random_.Between(3, 60), 0, {}, {}, std::exchange(acceptNext_, false),
                            std::exchange(typeNext_, {})});
            if (auto* dialog = qobject_cast<service::TformSetVal*>(front))
                QObject::connect(dialog, &QDialog::accepted, dialog, [this] { WalkWriting(); });
        }
        it = met_.end() - 1;
    }
    if (ActInside(front, box != nullptr, *it)) return;
    if (eventsPlayed() % 50 == 0) program_.ForgetRequests();
    if (it->budget > 0 && !Over()) {
        --it->budget;
        MaybeDropLine(kDropPercent);
        input_.Play(front, false);
        return;
    }
    if (!CloseDue(*it, Input::Name(front))) return;
    if (it->untilLinkLost && LinkAnswers()) return;
    if (box) {
        AnswerBox(box);
        return;
    }
    if (!it->typed.isEmpty()) {
        input_.Type(front, std::exchange(it->typed, {}));
        return;
    }
    if (form().FChannelOperation) MaybeDropLine(kDropAtChannelClosePercent);
    CloseWindow(front, std::exchange(it->accept, false));
}

bool Walker::ActInside(QWidget* front, bool box, Met& met)
{
    // A channel dialog is a window of its own while a channel operation is on the stack.
    const bool channelDialog = !box && form().FChannelOperation;
    switch (inside_) {
    case Inside::Nothing: return false;
    case Inside::CutLine:
    case Inside::CutLineAfterDrive:
        if (!channelDialog) return false;
        // A KAN-3 calibration is cut once its scan has driven the set-point output: the walk waits
        // in its dialog until then (for a while).
        if (inside_ == Inside::CutLineAfterDrive && !program_.Block().Driven(kKan3)) {
            if (!driveWait_.isValid()) driveWait_.start();
            if (driveWait_.elapsed() < kDriveWaitMs) return true;
            note(QStringLiteral("the set-point output was not driven: the line is cut all the same"));
        }
        event(QStringLiteral("line: cut for good while %1 is up").arg(Input::Name(front)));
        if (program_.Link() == Transport::Tcp) program_.CloseConnection();
        else program_.DropLine(LineFaults::Kind::Silent, kCutRequests);
        // Left only once the program has seen its link fail: the block stays in its service mode.
        met.budget = 0;
        met.untilLinkLost = true;
        break;
    case Inside::CloseInChannelDialog:
    case Inside::CloseInGiveBack:
        // The give-back's box, or the one that tells what could not be given back.
        if (inside_ == Inside::CloseInChannelDialog ? !channelDialog : !box) return false;
        event(QStringLiteral("close the main window, as its title bar does, while %1 is up").arg(Input::Name(front)));
        closedInside_ = true;
        form().close();
        break;
    }
    inside_ = Inside::Nothing;
    return false;
}

bool Walker::CloseDue(Met& met, const QString& name)
{
    if (!met.closing.isValid()) met.closing.start();
    const qint64 elapsed = met.closing.elapsed();
    if (elapsed < met.waitMs || (met.lastAttempt && elapsed - *met.lastAttempt < kCloseEveryMs)) return false;
    if (elapsed > kCloseLimitMs)
        fault(QStringLiteral("%1 stays open after %2 s of attempts to close it").arg(name).arg(kCloseLimitMs / 1000));
    met.lastAttempt = elapsed;
    return true;
}

void Walker::CloseWindow(QWidget* front, bool accept)
{
    if (accept) {
        // The write-value dialog's OK writes.
        static const QStringList kAcceptTexts{QStringLiteral("OK"), QStringLiteral("Записать")};
        for (QWidget* w : Input::Controls(front, false)) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (button && kAcceptTexts.contains(button->text().remove(QLatin1Char('&')))) {
                input_.Click(button, Centre(button));
                return;
            }
        }
    }
    const int way = random_.Below(3);
    if (way == 0 || qobject_cast<QMenu*>(front)) {
        input_.Key(front, Qt::Key_Escape);
        return;
    }
    if (way == 1) {
        static const QStringList kCloseTexts{QStringLiteral("Отмена"), QStringLiteral("Закрыть"), QStringLiteral("OK"),
                                             QStringLiteral("Cancel"), QStringLiteral("Выход"), QStringLiteral("Close")};
        for (QWidget* w : Input::Controls(front, false)) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (button && kCloseTexts.contains(button->text().remove(QLatin1Char('&')))) {
                // Now and then in haste: the second click lands on whatever lies below.
                if (random_.Percent(25)) input_.DoubleClick(button, Centre(button));
                else input_.Click(button, Centre(button));
                return;
            }
        }
    }
    // As the window's title-bar button closes it.
    QPointer<QWidget> window = front;
    event(QStringLiteral("close ") + Input::Name(front));
    window->close();
}

void Walker::AnswerBox(QMessageBox* box)
{
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : box->buttons())
        if (b->isVisible() && b->isEnabled()) buttons << b;
    if (buttons.isEmpty()) fault(QStringLiteral("a message box nobody could answer: ") + box->text());
    QAbstractButton* b = buttons[random_.Below(int(buttons.size()))];
    // The walk's end answers a question as a careful user does, with a click on its button.
    if (const std::optional<bool> yes = finishing_ ? program_.CarefulAnswer(box->text()) : std::nullopt) {
        if (QAbstractButton* careful = box->button(*yes ? QMessageBox::Yes : QMessageBox::No)) {
            input_.Click(careful, Centre(careful));
            return;
        }
    }
    switch (random_.Below(4)) {
    case 0: input_.Click(b, Centre(b)); break;
    case 1: input_.Key(box, Qt::Key_Return); break;
    case 2: input_.DoubleClick(b, Centre(b)); break;
    default: {
        // The second press goes to the window in front once the first has been handled: the
        // box, or the window it came up over when the first answered it.
        const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space};
        const Qt::Key key = keys[random_.Below(3)];
        input_.Key(box, key);
        input_.Key(Front(), key);
    }
    }
}

void Walker::Finish()
{
    if (!finishing_) {
        note(QStringLiteral("the walk is over: the line given back, the program closed as a user closes it"));
        finishing_ = true;
        program_.AnswerCarefully(true);
        program_.MendLine();
        DeafBlock(-1);
        moves_ = EndMoves();
        move_ = 0;
        tries_ = 0;
    }
    if (!form().isVisible()) {
        QApplication::quit();
        return;
    }
    // Asked inside an operation, the close is the program's to carry out from then on.
    if (closedInside_) move_ = moves_.size();
    if (move_ < moves_.size()) {
        static QElapsedTimer moveClock;
        if (tries_++ == 0) moveClock.start();
        if (moves_[move_].run()) {
            ++move_;
            tries_ = 0;
        } else if (moveClock.elapsed() > kEndMoveLimitMs) {
            fault(QStringLiteral("the end of the walk: \"%1\" has not come about in %2 s on a line that answers")
                      .arg(moves_[move_].what)
                      .arg(kEndMoveLimitMs / 1000));
        }
        return;
    }
    // On a running link the window closes once the block has left service mode, which the
    // first close asks for: the attempts go on until then.
    if (!CloseDue(mainWindow_, QStringLiteral("the main window"))) return;
    event(QStringLiteral("close the main window"));
    form().close();
}

std::vector<Walker::Move> Walker::EndMoves()
{
    // A link of its own to each cabinet the walk reached, on a line that answers again, so that
    // the program can put right what the walk's links left in its block (a position left in
    // service mode, a value owed); the walk's own cabinet last. Then "Стоп", or the close on the
    // running link, which leaves service mode itself.
    std::vector<Move> moves{NoConfiguration(), Disconnected()};
    const auto append = [&moves](std::vector<Move> more) { moves.insert(moves.end(), more.begin(), more.end()); };
    if (program_.SecondReached()) append(OtherCabinet());
    append({Connected(Program::kFirst), LineAnswers()});
    // A configuration the walk wrote to the leading block may have left the line without its
    // channels: the walk then ends as usual.
    for (int position : {kKdv31, kKht7, kKan3, kKam3, kKwt7})
        if (!program_.Block(Program::kFirst).Holds(position)) end_ = End::Usual;
    switch (end_) {
    case End::Usual:
        if (random_.Percent(50)) moves.push_back(Disconnected());
        break;
    case End::InChannelDialog: {
        // The close while a channel dialog is up: held until the operation has ended.
        std::vector<Move> channel = ChannelVisit(random_.Below(kWriteValue + 1), 0);
        channel.insert(channel.end() - 1, Arm(Inside::CloseInChannelDialog));
        append(std::move(channel));
        break;
    }
    case End::InGiveBack: {
        // The next link gives the cut calibration's block its leave; the block does not answer
        // it, the leave times out, and the close comes while the give-back's box is up: held
        // until the give-back has ended. Over Modbus TCP the user reaches the other cabinet first,
        // and says that it is another block.
        const std::pair<int, int> calibrations[] = {{kKht7Clbr, kKht7}, {kKwt7Clbr, kKwt7}, {kKam3Clbr, kKam3}};
        const auto [visit, position] = calibrations[random_.Below(3)];
        append(CutCalibration(visit, false));
        append({Disconnected()});
        if (program_.HasSecond()) append(OtherCabinet());
        append({WritesUnanswered(position), Arm(Inside::CloseInGiveBack), Connected(Program::kFirst),
                WritesUnanswered(-1), Arm(Inside::Nothing)});
        break;
    }
    case End::SetPointByHand: {
        // KAN-3's leave goes unanswered at the next link, which cannot give the set-point back;
        // the user sets the output by hand, and the link after must leave that value alone. Over
        // Modbus TCP the user reaches the other cabinet first, as above.
        const QString value = QString::number(random_.Between(1000, 9999));
        append(CutCalibration(kKan3Clbr, random_.Percent(50)));
        append({Disconnected()});
        if (program_.HasSecond()) append(OtherCabinet());
        append({WritesUnanswered(kKan3), Connected(Program::kFirst), WritesUnanswered(-1), SelectPosition(kKan3),
                SelectRow(kKan3SetPointRow), Run(TMainAction::SetValue, false, true, [value] { return value; }), Disconnected(),
                Connected(Program::kFirst), LineAnswers()});
        break;
    }
    case End::SetPointLeftElsewhere:
        // KAN-3's scan has driven its set-point output when the line is cut; another master on the
        // line then puts the block back to work and leaves the output as it is. The next link finds
        // no calibration to give anything back to: the output is written back only on the user's
        // Yes. Over Modbus TCP the user reaches the other cabinet first, as above.
        append(CutCalibration(kKan3Clbr, true));
        append({Disconnected()});
        if (program_.HasSecond()) append(OtherCabinet());
        append({LeftElsewhere(kKan3), Connected(Program::kFirst), LineAnswers()});
        break;
    }
    return moves;
}

std::vector<Walker::Move> Walker::OtherCabinet()
{
    return {Connected(Program::kSecond), LineAnswers(), Disconnected()};
}

std::vector<Walker::Move> Walker::CutCalibration(int visit, bool afterDrive)
{
    std::vector<Move> moves = ChannelVisit(visit, 0);
    // A KAN-3 calibration is cut before its scan has driven the set-point output, or after.
    afterDrive = afterDrive && visit == kKan3Clbr;
    moves.insert(moves.end() - 1, Arm(afterDrive ? Inside::CutLineAfterDrive : Inside::CutLine));
    // No dialog, no cut: the entry failed.
    moves.push_back(Arm(Inside::Nothing));
    return moves;
}

Walker::Move Walker::Arm(Inside inside)
{
    static const QString kWhat[] = {QStringLiteral("nothing more inside"), QStringLiteral("the line cut in the dialog"),
                                    QStringLiteral("the line cut in the dialog once the set-point output is driven"),
                                    QStringLiteral("the main window closed in the dialog"),
                                    QStringLiteral("the main window closed in the give-back")};
    return {kWhat[int(inside)], [this, inside] {
                inside_ = inside;
                driveWait_.invalidate();
                // The give-back's box comes up in a loop of its own, which the close can come in.
                if (inside == Inside::CloseInGiveBack) program_.ShowBoxes(true);
                return true;
            }};
}

Walker::Move Walker::LeftElsewhere(int position)
{
    return {QStringLiteral("position %1 put back to work by another master").arg(position), [this, position] {
                program_.Block(Program::kFirst).LeftElsewhere(position);
                return true;
            }};
}

Walker::Move Walker::WritesUnanswered(int position)
{
    return {QStringLiteral("the writes of position %1 unanswered").arg(position), [this, position] {
                if (position >= 0) note(QStringLiteral("device: the block in position %1 no longer answers writes").arg(position));
                program_.Block(Program::kFirst).Unanswering(position);
                return true;
            }};
}

void Walker::DeafBlock(int position)
{
    if (deafBlock_ == position) return;
    if (deafBlock_ >= 0) program_.DeafBlock(deafBlock_, false);
    deafBlock_ = position;
    if (position < 0) return;
    note(QStringLiteral("device: the block in position %1 no longer echoes its commands").arg(position));
    program_.DeafBlock(position, true);
}

QTreeWidgetItem* Walker::Node(int position)
{
    QTreeWidgetItem* root = form().TreeCard->topLevelItem(0);
    return root && position < root->childCount() ? root->child(position) : nullptr;
}

bool Walker::BlockPolled() const
{
    TForm1& f = program_.Form();
    if (f.MemorySemaphore->wait() != platform::WaitResult::Signaled) return false;
    const int32_t state = MbSharedMemory.State;
    f.MemorySemaphore->release();
    return state == 52 || state == 54;
}

void Walker::ClickAction(QAction* action)
{
    QWidget* button = form().ToolBar1->widgetForAction(action);
    if (button && button->isVisible() && button->isEnabled()) {
        input_.Click(button, Centre(button));
        return;
    }
    event(QStringLiteral("command ") + action->text());
    action->trigger();
}

Walker::Move Walker::NoConfiguration()
{
    return {QStringLiteral("no configuration open"), [this] {
                if (form().FMode == 0) return true;
                form().ActionList1Update();
                // The connected line's configuration is left by its own command, a file's by closing it.
                for (TMainAction leave : {TMainAction::EditConfig, TMainAction::FileCloseConfig}) {
                    if (!form().Action(leave)->isEnabled() || !Retry()) continue;
                    ClickAction(form().Action(leave));
                    break;
                }
                return false;
            }};
}

Walker::Move Walker::Connected(std::optional<Program::Cabinet> cabinet, int failingStartPercent)
{
    return {QStringLiteral("connected%1").arg(cabinet == Program::kSecond ? QStringLiteral(" to the other cabinet") : QString()),
            [this, cabinet, failingStartPercent] {
                TForm1& f = form();
                f.ActionList1Update();
                const bool there = !cabinet || program_.Aimed() == *cabinet;
                if (f.FMode == 0 && f.FLink->SessionUp() && LineStatusRead.load() != 0 &&
                    f.Action(TMainAction::TransStop)->isEnabled()) {
                    if (there) return true;
                    if (Retry()) ClickAction(f.Action(TMainAction::TransStop));
                    return false;
                }
                if (!f.LinkControlTimer->isActive() && f.Action(TMainAction::TransStart)->isEnabled() && Retry()) {
                    program_.MendLine();
                    // Over Modbus TCP the user now and then reaches the other cabinet.
                    program_.Aim(cabinet ? *cabinet
                                         : !finishing_ && random_.Percent(kOtherCabinetPercent) ? Program::kSecond
                                                                                                : Program::kFirst);
                    BetweenLinks();
                    // Now and then the line fails as the link starts: the link's own time-outs
                    // and failures come up. Over TCP a silent request costs a time-out of
                    // seconds, and a closed connection ends the worker before anything is
                    // decided: there the line fails only once the link is open.
                    if (!finishing_ && program_.Link() == Transport::Rtu && random_.Percent(failingStartPercent)) {
                        // A glitch the entry rides out (silent, or late answers), or a cable not
                        // plugged in at all.
                        LineFault(random_.Percent(50) ? LineFaults::Kind::Silent : LineFaults::Kind::Late,
                                  random_.Between(5, 30));
                    }
                    program_.Connecting();
                    ClickAction(f.Action(TMainAction::TransStart));
                }
                return false;
            }};
}

void Walker::BetweenLinks()
{
    // Between a cut and the next link, a block the program keeps something owed for is now and
    // then switched off and on, or written by another master on the line: its leave, or a KAN-3
    // set-point output a value of that master's.
    if (finishing_ || !random_.Percent(kElsewherePercent)) return;
    const std::vector<TOwedLeave> kept = program_.Kept(program_.Aimed());
    if (kept.empty()) return;
    const int position = kept[size_t(random_.Below(int(kept.size())))].Slot;
    Device& block = program_.Block();
    const std::optional<Leave> leave = block.LeaveOf(position);
    if (!leave) return;
    switch (random_.Below(leave->first == kKan3Service ? 3 : 2)) {
    case 0: block.Restart(position); break;
    case 1: block.LeftElsewhere(position); break;
    default: block.WriteElsewhere(position, kKan3SetPoint, {uint16_t(random_.Below(0x10000))}); break;
    }
}

bool Walker::LinkAnswers()
{
    TForm1& f = form();
    if (!(TcpLinkOpen || ComLinkOpen) || !f.MemorySemaphore || f.MemorySemaphore->wait() != platform::WaitResult::Signaled)
        return false;
    const bool answers = !service::LinkUnhealthy(MbSharedMemory);
    f.MemorySemaphore->release();
    return answers;
}

Walker::Move Walker::LineAnswers()
{
    return {QStringLiteral("the line answers"), [this] { return LinkAnswers(); }};
}

Walker::Move Walker::Disconnected()
{
    return {QStringLiteral("disconnected"), [this] {
                TForm1& f = form();
                f.ActionList1Update();
                if (!f.LinkControlTimer->isActive() && f.Action(TMainAction::TransStart)->isEnabled()) return true;
                if (f.Action(TMainAction::TransStop)->isEnabled() && Retry()) ClickAction(f.Action(TMainAction::TransStop));
                return false;
            }};
}

Walker::Move Walker::SelectPosition(int position)
{
    return {QStringLiteral("position %1 selected").arg(position), [this, position] {
                QTreeWidgetItem* node = Node(position);
                if (!node) return false;
                if (form().TreeCard->currentItem() == node) return true;
                if (!Retry()) return false;
                form().TreeCard->scrollToItem(node);
                input_.Click(form().TreeCard->viewport(), form().TreeCard->visualItemRect(node).center());
                return false;
            }};
}

Walker::Move Walker::SelectRow(int row)
{
    return {QStringLiteral("channel row %1 selected").arg(row), [this, row] {
                TForm1& f = form();
                if (f.Notebook->currentIndex() != TForm1::kPageChannels) return false;
                TGridView* grid = f.ChanGrid0;
                if (grid->Row() == row && grid->CellSelected()) return BlockPolled();
                if (!Retry()) return false;
                const TRect r = grid->GetCellRect(GridCell(0, row));
                const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
                if (r.Height() > 0 && grid->viewport()->rect().contains(at)) input_.Click(grid->viewport(), at);
                else grid->SetCursor(GridCell(0, row), true, true);
                return false;
            }};
}

Walker::Move Walker::Run(TMainAction action, bool optional, bool accept, std::function<QString()> typed)
{
    return {QStringLiteral("command %1%2").arg(int(action)).arg(accept ? QStringLiteral(", its dialog accepted") : QString()),
            [this, action, accept, typed] {
                form().ActionList1Update();
                if (!form().Action(action)->isEnabled()) return false;
                acceptNext_ = accept;
                typeNext_ = typed ? typed() : QString();
                ClickAction(form().Action(action));
                acceptNext_ = false;
                typeNext_.clear();
                return true;
            },
            optional};
}

Walker::Move Walker::Trigger(QAction* action, const QString& what)
{
    return {what, [this, action] {
                if (!action->isEnabled()) return false;
                event(QStringLiteral("menu command ") + action->text());
                action->trigger();
                return true;
            }};
}

Walker::Move Walker::NewConfiguration()
{
    return {QStringLiteral("a new configuration"), [this] {
                if (form().FMode == 1) return true;
                form().ActionList1Update();
                if (form().Action(TMainAction::FileNewConfig)->isEnabled() && Retry())
                    ClickAction(form().Action(TMainAction::FileNewConfig));
                return false;
            }};
}

Walker::Move Walker::BlockItem(const QString& name)
{
    return {QStringLiteral("block %1 put in").arg(name), [this, name] {
                form().ActionList1Update();
                for (QAction* item : form().SelectCardMain->actions()) {
                    if (item->text() != name || !item->isEnabled()) continue;
                    event(QStringLiteral("block menu item ") + name);
                    item->trigger();
                    return true;
                }
                return false;
            }};
}

Walker::Move Walker::MainEvents(int count)
{
    auto left = std::make_shared<int>(count);
    return {QStringLiteral("%1 events in the main window").arg(count), [this, left] {
                if (*left <= 0) return true;
                --*left;
                MaybeDropLine(kDropPercent);
                input_.Play(&form(), true);
                return false;
            }};
}

Walker::Move Walker::ServiceKeys()
{
    return {QStringLiteral("the service display switched"), [this] {
                QWidget* tree = form().TreeCard->viewport();
                const QPoint at = Centre(tree);
                input_.Press(tree, at);
                input_.Key(&form(), Qt::Key_F12, Qt::ControlModifier);
                input_.Release(tree, at);
                return true;
            }};
}

std::vector<Walker::Move> Walker::Channel(int position, std::vector<int> rows, TMainAction action, int deafPercent)
{
    if (action != TMainAction::SetValue && random_.Percent(deafPercent)) DeafBlock(position);
    return {NoConfiguration(), Connected(), SelectPosition(position),
            SelectRow(rows[size_t(random_.Below(int(rows.size())))]), Run(action)};
}

std::vector<Walker::Move> Walker::ChannelVisit(int visit, int deafPercent)
{
    switch (visit) {
    case kKht7Clbr: return Channel(kKht7, {1, 2}, TMainAction::ClbrChan, deafPercent);
    case kKwt7Clbr: return Channel(kKwt7, {1, 2}, TMainAction::ClbrChan, deafPercent);
    case kKam3Clbr: return Channel(kKam3, {1, 2, 3}, TMainAction::ClbrChan, deafPercent);
    // Its first channel among them, whose scan shows nothing in the service output.
    case kKan3Clbr: return Channel(kKan3, {9, 10, 11, 12}, TMainAction::ClbrChan, deafPercent);
    case kChanParams: return Channel(random_.Percent(50) ? kKht7 : kKwt7, {1, 2}, TMainAction::CfgChan, deafPercent);
    default: return WriteValue();
    }
}

std::vector<Walker::Move> Walker::WriteValue()
{
    // An output of each kind: a discrete channel of KDV-3.1 (a bit of its register), a word of
    // KAN-3 (its set-point output O+7, which its calibration drives and gives back, as often as
    // the others together: a value the walk writes there is the user's from then on), an integer
    // of KRS-3-5.
    struct Outputs {
        int position, firstRow, rows;
        bool discrete;
    };
    static constexpr Outputs kOutputs[] = {{kKdv31, 0, 14, true}, {kKan3, kKan3FirstOutputRow, 7, false},
                                           {kKrs35, kKrs35FirstOutputRow, 14, false}};
    const Outputs o = random_.Percent(kKan3SetPointPercent) ? Outputs{kKan3, kKan3SetPointRow, 1, false}
                                                            : kOutputs[random_.Below(int(std::size(kOutputs)))];
    const int channel = random_.Below(o.rows);
    std::vector<Move> moves = Channel(o.position, {o.firstRow + channel}, TMainAction::SetValue, 0);
    if (!random_.Percent(kTypedValuePercent)) return moves;
    // Now and then a valid new value is typed and written: a discrete channel turned over, a word
    // at random.
    moves.back() = Run(TMainAction::SetValue, false, true, [this, o, channel] {
        if (!o.discrete) return QString::number(random_.Below(0x10000));
        const uint16_t word = program_.Block().Reg(program_.Block().Layout(o.position).outStart);
        return QString::number(~word >> channel & 1);
    });
    return moves;
}

void Walker::NextVisit()
{
    // Every visit once in an order of the seed's, then again in another.
    if (order_.empty()) {
        for (int v = 0; v < kVisitCount; ++v) order_.insert(order_.begin() + random_.Below(int(order_.size()) + 1), v);
    }
    const int visit = only_ >= 0 ? only_ : order_.back();
    if (only_ < 0) order_.pop_back();
    ++visits_;
    move_ = 0;
    tries_ = 0;
    const bool realBoxes = random_.Percent(kRealBoxesPercent);
    program_.ShowBoxes(realBoxes);
    DeafBlock(-1);
    switch (visit) {
    case kKht7Clbr:
    case kKwt7Clbr:
    case kKam3Clbr:
    case kKan3Clbr:
    case kChanParams:
    case kWriteValue: moves_ = ChannelVisit(visit, kDeafBlockPercent); break;
    case kRegisterMap: moves_ = {Trigger(form().Modbus1, QStringLiteral("register map"))}; break;
    case kClbrLog: moves_ = {Connected(), Run(TMainAction::Report)}; break;
    case kConfiguration: {
        // The leading block's settings walked at random, or set as a user sets them before a
        // write: a KSM-8 writes its configuration only with both.
        const bool accept = random_.Percent(50);
        moves_ = {NoConfiguration(), Connected(), Run(TMainAction::EditConfig), MainEvents(random_.Between(0, 20)),
                  SelectPosition(0), Run(TMainAction::SetIP, true, accept), Run(TMainAction::SetRtuParam, true, accept),
                  MainEvents(random_.Between(0, 10)), Run(TMainAction::SaveConfig, true),
                  Run(TMainAction::FileSaveAs, true), NoConfiguration()};
        break;
    }
    case kConnection:
        // The connection itself, its own failures more often than elsewhere.
        moves_ = {Disconnected(), Connected(std::nullopt, kConnectionFailingStartPercent)};
        program_.AskConnectionNext();
        break;
    case kServiceDisplay:
        moves_ = {Connected(), ServiceKeys(), SelectPosition(random_.Below(10)), MainEvents(random_.Between(1, 15))};
        break;
    case kMainWindow: moves_ = {MainEvents(random_.Between(5, 30))}; break;
    case kConfigFile:
        moves_ = {NoConfiguration(), Run(TMainAction::FileLoadConfig, true), Run(TMainAction::FileNewConfig, true),
                  MainEvents(random_.Between(0, 20)), Run(TMainAction::FileSaveConfig, true), NoConfiguration()};
        break;
    case kLeadingBlock: {
        // Offline: a new configuration with a leading block that has TCP/IP settings (KSM-3-6 two
        // interfaces, KSM-8 one) and, on KSM-8, Modbus RTU parameters of its own.
        const bool ksm8 = random_.Percent(67);
        moves_ = {NoConfiguration(), NewConfiguration(), SelectPosition(0),
                  BlockItem(ksm8 ? QStringLiteral("KSM-8") : QStringLiteral("KSM-3-6")), Run(TMainAction::SetIP)};
        if (ksm8) moves_.push_back(Run(TMainAction::SetRtuParam));
        moves_.push_back(MainEvents(random_.Between(0, 10)));
        moves_.push_back(NoConfiguration());
        break;
    }
    }
    note(QStringLiteral("visit %1%2").arg(visit).arg(realBoxes ? QStringLiteral(", boxes shown") : QString()));
}

void Walker::NextMove()
{
    ++move_;
    tries_ = 0;
    if (move_ == moves_.size()) ++visitsDone_;
}

void Walker::VisitTick()
{
    if (move_ >= moves_.size()) {
        NextVisit();
        return;
    }
    static QElapsedTimer moveClock;
    if (tries_++ == 0) moveClock.start();
    Move& m = moves_[move_];
    if (m.run()) {
        NextMove();
        return;
    }
    if (moveClock.elapsed() < (m.optional ? kOptionalLimitMs : kMoveLimitMs)) return;
    if (m.optional) {
        NextMove();
        return;
    }
    QTreeWidgetItem* node = form().TreeCard->currentItem();
    note(QStringLiteral("visit given up: %1 (at \"%2\", channel row %3%4, mode %5)")
             .arg(m.what, node ? node->text(0) : QString())
             .arg(form().ChanGrid0->Row())
             .arg(form().ChanGrid0->CellSelected() ? QString() : QStringLiteral(" not selected"))
             .arg(form().FMode));
    givenUp_ << m.what;
    ++visitsGivenUp_;
    move_ = moves_.size();
}

QString Walker::Summary() const
{
    QStringList reached;
    for (const auto& [name, count] : reached_) reached << QStringLiteral("%1 x%2").arg(name).arg(count);
    QString end = QStringLiteral("ended as a user ends the work");
    if (end_ == End::SetPointByHand) end += QStringLiteral(", a KAN-3 set-point written by hand after a cut calibration");
    if (end_ == End::SetPointLeftElsewhere)
        end += QStringLiteral(", a KAN-3 put back to work by another master after a cut calibration");
    if (end_ == End::InChannelDialog || end_ == End::InGiveBack)
        end = QStringLiteral("the main window %1 inside %2")
                  .arg(closedInside_ ? QStringLiteral("closed") : QStringLiteral("not closed (nothing came up)"),
                       end_ == End::InChannelDialog ? QStringLiteral("a channel dialog") : QStringLiteral("the give-back"));
    return QStringLiteral("%1 events, %2 visits (%3 done, %4 given up%5), %6, %7 s; reached: %8")
        .arg(eventsPlayed())
        .arg(visits_)
        .arg(visitsDone_)
        .arg(visitsGivenUp_)
        .arg(givenUp_.isEmpty() ? QString() : QStringLiteral(": ") + givenUp_.join(QStringLiteral(", ")), end)
        .arg(clock_.elapsed() / 1000.0, 0, 'f', 1)
        .arg(reached.join(QStringLiteral("; ")));
}

} // namespace walker
