#include "app/main/linkcontrol.h"

#include "app/link/linkglobals.h"
#include "app/link/mbfunc.h"
#include "app/link/owed_line.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/link/timeunit.h"
#include "app/main/maintexts.h"

#include <cstring>
#include <utility>

namespace {

constexpr int32_t kElapsedLimit = 0x0FFFFFFF;
// The worker's failed exchanges in a row: above this the link is in error, at kLinkLost lost.
constexpr int32_t kErrorThreshold = 3;
constexpr int32_t kLinkLost = kErrorCountLost;
// The TCP worker is given this many steps of kTcpEndStep ms to end.
constexpr int kTcpEndSteps = 100;
constexpr int kTcpEndStep = 50;

enum : int32_t { kStateLeave = 32, kStateLeft = 40, kStateIdle = 20 };

QString Hex4(int32_t v)
{
    return QStringLiteral("%1").arg(static_cast<uint32_t>(v), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsEntry(int32_t s)
{
    return s == 0 || s == 4 || s == 6 || s == 8 || s == 10 || s == 12 || s == 14;
}
bool IsLeave(int32_t s)
{
    return s == 32 || s == 34 || s == 36 || s == 38;
}
bool IsPolling(int32_t s)
{
    return s == 35 || s == 48 || s == 52 || s == 54;
}
// Channel-service sequences the timer finds running: their operation has gone away.
bool IsLeftOverService(int32_t s)
{
    switch (s) {
    case 64: case 66: case 68: case 70: case 72: case 74: case 96: case 98: case 100: case 102: case 104:
    case 106: case 108: case 110: case 146: case 148: return true;
    default: return false;
    }
}

} // namespace

TLinkControl::TLinkControl(TLinkControlHost& host, TMbSharedMemory& memory,
                           std::shared_ptr<platform::NamedSemaphore> semaphore, SleepFunction sleep)
    : Host(host), Memory(memory), Semaphore(std::move(semaphore)), Sleep(std::move(sleep)),
      FLinkStateText(MainTexts::Disconnected)
{
}

void TLinkControl::UseRtuTimeUnit(int32_t t)
{
    FTimeUnit = t;
    FEnterTimeout = TimeUnitProduct(56, t, 7000);
    FLeaveTimeout = TimeUnitProduct(28, t, 3000);
}

void TLinkControl::UseTcpTimeUnit()
{
    FTimeUnit = kTcpTimeUnit;
    FEnterTimeout = TimeUnitProduct(56, kTcpTimeUnit, 3000);
    FLeaveTimeout = TimeUnitProduct(28, kTcpTimeUnit, 3000);
}

template <typename F>
bool TLinkControl::Locked(F f)
{
    if (Semaphore->wait() != platform::WaitResult::Signaled) {
        Host.ShowError(MainTexts::SemaphoreTimeout);
        return false;
    }
    f();
    Semaphore->release();
    return true;
}

void TLinkControl::LinkOpened(std::shared_ptr<TOwedLine> owed)
{
    // A close request ends with the link it waited for: one the window could not carry out is
    // not carried into this link.
    FCloseState = 0;
    FOwed = std::move(owed);
    FModeSwitch = true;
    Host.SetBusyCursor(true);
    Host.SetStatusText(MainTexts::StepEntering);
    FElapsed = 0;
    Host.StartTimer();
    FLinkStateText = MainTexts::LinkWorking;
    Host.RepaintStatusBar();
}

bool TLinkControl::LeaveServiceMode()
{
    if (!RequestLeave(true)) return false;
    FModeSwitch = true;
    Host.SetBusyCursor(true);
    FElapsed = 0;
    return true;
}

bool TLinkControl::RequestLeave(bool first)
{
    if (!Locked([&] {
            // Failures before the leave (a close may ask it of a link in error) would give it up
            // as a failed switch at the next tick, before it has sent anything. A lost link keeps
            // its count.
            if (first && Memory.ErrorCount < kLinkLost) {
                Memory.ErrorCount = 0;
                Memory.ExceptionReply = 0;
            }
            Memory.State = Memory.Target = kStateLeave;
        }))
        return false;
    FLeaving = true;
    return true;
}

bool TLinkControl::LeaveGoesOn()
{
    if (FElapsed < FLeaveTimeout) return true;
    GiveUp(MainTexts::LeaveTimeout, true);
    return false;
}

void TLinkControl::GiveUp(const QString& message, bool markClosing)
{
    // The box runs an event loop of its own: a worker left running would go on behind it, and
    // could switch the block after the program has said that the link failed. From the decision
    // until the link has ended the window answers, and a close asked meanwhile waits for the box.
    FEnding = true;
    EndWorkers();
    if (!message.isEmpty()) Host.ShowError(message);
    StopLink();
    FEnding = false;
    CloseIfRequested(markClosing);
}

void TLinkControl::TakeSnapshot(Snapshot& s)
{
    s.State = Memory.State;
    FErrorCount = Memory.ErrorCount;
    FExceptionReply = Memory.ExceptionReply != 0;
    s.LineStatus = Memory.LineStatus;
    std::memcpy(s.SlotState, Memory.SlotState, sizeof s.SlotState);
    lineview::CopyRegisterImage(Memory.Regs, Memory.Selection, s.Regs);
}

void TLinkControl::CloseIfRequested(bool markClosing)
{
    if (FCloseState == 0) return;
    if (markClosing) FCloseState = 4;
    Host.CloseWindow();
}

void TLinkControl::Tick()
{
    Host.StopTimer();
    const QString before = Host.StatusText();
    Snapshot s;
    const bool locked = Semaphore->wait() == platform::WaitResult::Signaled;
    if (FElapsed < kElapsedLimit) FElapsed += kTimerInterval;
    if (!locked) {
        Host.ShowError(MainTexts::SemaphoreTimeout);
        return;
    }
    TakeSnapshot(s);
    Semaphore->release();

    if (FModeSwitch && FExceptionReply && FErrorCount > kErrorThreshold) {
        GiveUp(MainTexts::SwitchFailure);
        return;
    }
    if (FErrorCount >= kLinkLost) {
        // The worker has already reported a failing port or socket itself.
        QString message;
        if (FErrorCount != kErrorCountDead) message = s.State == 0 ? MainTexts::CannotConnect : MainTexts::LinkLost;
        GiveUp(message);
        return;
    }
    FLinkStateText = FExceptionReply || FErrorCount > kErrorThreshold ? MainTexts::LinkError : MainTexts::LinkWorking;

    QString text = Host.StatusText();
    if (!FollowState(s, text)) return;
    if (Host.ServiceMode()) {
        text += QStringLiteral(" 0x") + Hex4(s.State);
        // Equal ticks alternate between two forms, so the display shows it is alive.
        if (text == before) text += QLatin1Char(' ');
    }
    Host.SetStatusText(text);
    Host.RepaintStatusBar();
    Host.StartTimer();
}

bool TLinkControl::FollowState(const Snapshot& s, QString& text)
{
    const int32_t state = s.State;
    // A worker in the middle of an exchange writes its next step over the leave request (the
    // entry goes on), and the window asks for the polling of a block picked on the tree: the
    // leave would be forgotten and the wait for it would never end.
    if (FLeaving && !IsLeave(state) && state != kStateLeft) {
        text = MainTexts::StepLeaving;
        return LeaveGoesOn() && RequestLeave(false);
    }
    if (IsEntry(state)) {
        text = MainTexts::StepEntering;
        if (FElapsed < FEnterTimeout) return true;
        GiveUp(MainTexts::EnterTimeout);
        return false;
    }
    if (state == 16 || state == kStateIdle) {
        if (!FSessionUp) SessionComesUp();
        Host.ShowLineStatus(s.SlotState, s.LineStatus);
        text = MainTexts::StepIdle;
        return true;
    }
    if (IsLeave(state)) {
        text = MainTexts::StepLeaving;
        return LeaveGoesOn();
    }
    if (state == kStateLeft) {
        FModeSwitch = false;
        Host.SetBusyCursor(false);
        StopLink();
        Host.RepaintStatusBar();
        TellOwn0881Unknown();
        CloseIfRequested(true);
        return false;
    }
    if (IsPolling(state)) {
        Host.ShowLineStatus(s.SlotState, s.LineStatus);
        Host.ShowValues(s.Regs);
        text = MainTexts::StepPolling;
        return true;
    }
    if (IsLeftOverService(state))
        return Locked([&] { Memory.State = Memory.Target = kStateIdle; });
    if (state == 240) {
        text = MainTexts::StepStatusPoll;
        return true;
    }
    text = MainTexts::StepUnknown + QStringLiteral(" 0x") + Hex4(state);
    return true;
}

void TLinkControl::SessionComesUp()
{
    // The configuration is the list of the line's modules, which every cabinet built to one
    // drawing shares: only the user can tell that another line's records are this block's.
    if (FOwed)
        for (const TOwedElsewhere& other : FOwed->SameConfiguration())
            if (Host.Ask(MainTexts::SameConfigurationFound(other))) FOwed->MoveHere(other.Line);
    // Failures at an I/O position are that block's: they never count against the leading
    // block's entry, which is over once the give-back has run.
    if (FOwed && !FOwed->Leaves().empty()) Host.GiveOwedBack();
    FSessionUp = true;
    if (FModeSwitch) {
        FModeSwitch = false;
        Host.SetBusyCursor(false);
        Host.WriteLogHeader();
    }
    // Said now, not only at the leave: the records kept for another port may be this block's.
    if (FOwed && FOwed->OwnValueUnknown()) Host.ShowError(MainTexts::ServiceValueFound(FOwed->KeptElsewhere()));
}

void TLinkControl::TellOwn0881Unknown()
{
    if (FOwed && FOwed->OwnValueUnknown()) Host.ShowError(MainTexts::ServiceValueLeft);
}

bool TLinkControl::CloseQuery(bool timerRunning)
{
    // The pauses while the worker ends keep the window answering: a close then waits for the
    // link's end, which closes the window once its box has been shown.
    if (FEnding) {
        FCloseState = FCloseState == 0 ? 1 : 2;
        return false;
    }
    if (!timerRunning) return true;
    // The worker writes the count while it runs: it is read under the lock, and a close that
    // cannot read it is refused, as any other failed wait gives up its step.
    bool lost = false;
    if (!Locked([&] { lost = Memory.ErrorCount >= kLinkLost; })) return false;
    if (lost) {
        FCloseState = 3;
        return true;
    }
    // The block leaves service mode before the window closes, whatever the link is doing: a link
    // in error may still take the leave (answers lost or refused now and then), an entry still
    // running may have switched the block already (a worker that has not read 0x0881 yet leaves
    // it as it is), and a leave already running, asked by the user or by an earlier close, is
    // waited for. The tick closes the window once the link has ended: the block has left, or the
    // leave's time-out or a failure gave it up with its box.
    if (!FLeaving && !LeaveServiceMode()) return false;
    FCloseState = FCloseState == 0 ? 1 : 2;
    return false;
}

void TLinkControl::EndWorkers()
{
    // Each worker is told to end before the pause that waits for it: from then on it sends
    // nothing. The window answers through the pauses, its commands following the link's end.
    const bool ending = std::exchange(FEnding, true);
    Host.RepaintStatusBar();
    if (ComLinkOpen) {
        if (ComThread) {
            ComThread->Terminate();
            Sleep(std::max(0, TimeUnitProduct(4, FTimeUnit)));
            delete ComThread;
            ComThread = nullptr;
        }
        ComHandle.close();
        ComLinkOpen = false;
    }
    if (TcpLinkOpen) {
        if (TcpThread) {
            TcpThread->Terminate();
            for (int i = 0; i < kTcpEndSteps && !TcpThread->Finished(); ++i) Sleep(kTcpEndStep);
            TcpThread->Disconnect();
            delete TcpThread;
            TcpThread = nullptr;
        }
        TcpLinkOpen = false;
    }
    FEnding = ending;
}

void TLinkControl::StopLink()
{
    Host.StopTimer();
    if (FSessionUp) Host.WriteLogFooter();
    Host.ResetLine();
    EndWorkers();
    // No worker runs any more: the record is the window's alone.
    Memory.ErrorCount = 0;
    Memory.ExceptionReply = 0;
    FErrorCount = 0;
    FExceptionReply = false;
    Host.SetStatusText(QString());
    Host.RepaintStatusBar();
    FLinkStateText = MainTexts::Disconnected;
    FModeSwitch = false;
    FLeaving = false;
    Host.SetBusyCursor(false);
    FSessionUp = false;
    Host.SetCaption(MainTexts::AppTitle);
}
