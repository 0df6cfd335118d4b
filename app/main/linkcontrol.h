#pragma once
// The main window's side of a link to the leading block, without widgets: it follows the
// worker through the exchange record on the link-control timer's tick (entry into service
// mode, idle, block polling, leaving), shows each step and gives up on failure or time-out,
// requests the leave sequence, decides whether the window may close, and ends the link.
// What it changes on the window goes through TLinkControlHost.
#include "app/link/mbsharedmemory.h"
#include "app/main/lineview_values.h"
#include "platform/named_objects.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TOwedLine;

class TLinkControlHost {
public:
    virtual ~TLinkControlHost() = default;
    // A message box with the application title and the error icon.
    virtual void ShowError(const QString& text) = 0;
    // A question with the application title, Yes and No, No preselected; true for Yes.
    virtual bool Ask(const QString& text) = 0;
    // Status panel 0 (the current step).
    virtual QString StatusText() const = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void RepaintStatusBar() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // LinkControlTimer.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual void CloseWindow() = 0;
    // The calibration log's connection header and footer.
    virtual void WriteLogHeader() = 0;
    virtual void WriteLogFooter() = 0;
    // The tree from the line status block; the live values of the selected block.
    virtual void ShowLineStatus(const uint8_t (&slotState)[16], const TMbLineStatus& lineStatus) = 0;
    virtual void ShowValues(const lineview::RegisterCopy& regs) = 0;
    // The link has ended: in the watching mode the line is forgotten.
    virtual void ResetLine() = 0;
    // The hidden service display shows the worker's state after the step.
    virtual bool ServiceMode() const = 0;
    // The link has reached service mode: what channel operations of earlier links on its line left
    // owed to its blocks is given back, before anything of the line is shown; what cannot be is
    // said, and kept for a later link.
    virtual void GiveOwedBack() = 0;
};

class TLinkControl {
public:
    static constexpr int kTimerInterval = 300;  // ms
    // The pauses while a worker ends; the window keeps answering through them, tests shorten them.
    using SleepFunction = std::function<void(int ms)>;

    TLinkControl(TLinkControlHost& host, TMbSharedMemory& memory, std::shared_ptr<platform::NamedSemaphore> semaphore,
                 SleepFunction sleep);

    // The time unit of a serial link, or of a TCP link, and the time-outs that follow from it.
    void UseRtuTimeUnit(int32_t t);
    void UseTcpTimeUnit();
    // A link has been opened: the block is being switched into service mode. owed: what the link
    // owes its line's blocks, kept with the program (may be none).
    void LinkOpened(std::shared_ptr<TOwedLine> owed = {});
    // Asks the worker to leave service mode; false when the record could not be locked. The
    // leave counts its own failed exchanges: those of a link in error before it are cleared.
    bool LeaveServiceMode();
    // One tick of LinkControlTimer.
    void Tick();
    // Whether the window may close now (timerRunning: LinkControlTimer runs). A link that is not
    // lost first takes the block out of service mode, and the tick closes the window once it
    // has; a close while the worker ends waits for the link's end.
    bool CloseQuery(bool timerRunning);
    // Ends the link: timer, log footer, line, worker, texts.
    void StopLink();
    // Ends the running worker and closes its port or connection: from its first step on nothing
    // more goes on the line, and the pauses while the worker ends keep the window answering.
    // StopLink does the rest (and finds the worker gone).
    void EndWorkers();

    int32_t TimeUnit() const { return FTimeUnit; }
    int32_t EnterTimeout() const { return FEnterTimeout; }
    int32_t LeaveTimeout() const { return FLeaveTimeout; }
    int32_t Elapsed() const { return FElapsed; }
    bool ModeSwitch() const { return FModeSwitch; }
    bool SessionUp() const { return FSessionUp; }
    // The link is being ended: service mode is being left, or the worker is ending.
    bool LinkEnding() const { return FLeaving || FEnding; }
    int32_t ErrorCount() const { return FErrorCount; }
    bool ExceptionReply() const { return FExceptionReply; }
    int32_t CloseState() const { return FCloseState; }
    const QString& LinkStateText() const { return FLinkStateText; }
    void SetLinkStateText(const QString& text) { FLinkStateText = text; }

private:
    // What the tick copies under the semaphore.
    struct Snapshot {
        int32_t State = 0;
        TMbLineStatus LineStatus{};
        uint8_t SlotState[16] = {};
        lineview::RegisterCopy Regs;
    };
    // Runs f with the exchange record locked; false (and the message shown) when the wait failed.
    template <typename F>
    bool Locked(F f);
    // Under the lock: one consistent picture of the worker's state and the selected block.
    void TakeSnapshot(Snapshot& s);
    // The tick's answer to the worker's state; false when the tick has ended the link.
    bool FollowState(const Snapshot& s, QString& text);
    // Under the lock: the worker is sent into the leave sequence; the first request of a leave
    // clears the failures counted before it.
    bool RequestLeave(bool first);
    // Within the leave time-out; once it has run out the link is given up (false).
    bool LeaveGoesOn();
    // The link has failed: the worker ends, the message (none when empty) is shown, the link
    // ends, and a close waiting for the link closes the window.
    void GiveUp(const QString& message, bool markClosing = false);
    // After a step that ended the link: the window closes too when a close is waiting;
    // markClosing (the leave has ended or timed out) marks the close as the tick's own.
    void CloseIfRequested(bool markClosing);
    // The first time in service mode: records kept for another line whose leading block reported
    // the same configuration move here on the user's word, what earlier links on the line left owed
    // to its blocks is given back, then the session comes up, whatever could not be given back.
    void SessionComesUp();
    // The leave has ended: unless the block's own 0x0881 was written back, the user is told.
    void TellOwn0881Unknown();

    TLinkControlHost& Host;
    TMbSharedMemory& Memory;
    std::shared_ptr<platform::NamedSemaphore> Semaphore;
    SleepFunction Sleep;

    int32_t FTimeUnit = 0;
    int32_t FEnterTimeout = 0;
    int32_t FLeaveTimeout = 0;
    int32_t FElapsed = 0;
    bool FModeSwitch = false;
    // Service mode is being left, by the user or for a close: until the link ends.
    bool FLeaving = false;
    // The worker is being ended (EndWorkers), or a failed link given up (GiveUp, until its box
    // has been shown and the link has ended).
    bool FEnding = false;
    bool FSessionUp = false;
    int32_t FErrorCount = 0;
    bool FExceptionReply = false;
    int32_t FCloseState = 0;
    QString FLinkStateText;
    std::shared_ptr<TOwedLine> FOwed;
};
