#pragma once
// Processes (start, console capture, stop, wait), the program's own windows, computer and
// user names, system error texts, menus and the system log.
//
// What this system cannot do is said where it happens: windows of other processes are not
// reachable, shutting the computer down and the execution state report failure with ENOSYS,
// and the event log is the system log (syslog).
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/types.h>

class QMenu;
class QWidget;

namespace common {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A started process. The process handle is a pidfd (-1 when none); Linux has no separate
// handle for the main thread, whose id equals the process id.
struct TProcessInformation {
    int hProcess = -1;
    pid_t dwProcessId = 0;
    pid_t dwThreadId = 0;
};

// Receives captured output in the user-interface thread.
using TConsoleOutput = std::function<void(const QString& text, uint32_t userValue)>;

// Reads a process's output to its end and hands each piece to the thread that made it.
class TConsoleThread : public QThread {
public:
    TConsoleThread(int readPipe, TConsoleOutput output, uint32_t userValue);
    ~TConsoleThread() override;
    // Ends the reading; pieces not yet handed over are dropped.
    void Terminate();

protected:
    void run() override;

private:
    int readPipe_;
    TConsoleOutput output_;
    uint32_t userValue_;
    std::atomic<bool> stopped_{false};
};

struct TConsoleInfo {
    int hReadPipe = -1;
    // The child's end of the pipe; closed (-1) once the child holds it, so the reader sees
    // the end of the output when the process (and whatever it shared the pipe with) ends.
    int hWritePipe = -1;
    TConsoleThread* ConsoleThread = nullptr;
    TProcessInformation ProcessInfo;
};

// The command line is split into an argument vector (blanks separate, double quotes group,
// """ is a literal quote) and started without a shell. An empty folder means the folder of
// the program part, else the current one. Failures leave errno set.
bool StartProcess(const QString& commandLine, const QString& folder);
bool StartProcessEx(const QString& commandLine, const QString& folder, TProcessInformation& info);
// With an output callback the standard output goes through a pipe to a TConsoleThread;
// standard input is /dev/null. Returns 0 or the errno of the failure.
int StartConsole(const QString& commandLine, const QString& folder, TConsoleOutput output, uint32_t userValue,
                 TConsoleInfo& info);

// Stop: a polite SIGTERM (with a thread id) and a wait of up to timeoutMs (0 = 5000), then
// with force SIGKILL. Without force a process that still runs gives false, errno ETIMEDOUT.
bool StopProcess(const TProcessInformation& info, uint32_t timeoutMs, bool force);
bool StopProcessId(pid_t processId, pid_t threadId, uint32_t timeoutMs, bool force);
// SIGKILL; true also when the process has already ended, false (EPERM) when not allowed.
bool TerminateProcessId(pid_t processId);
// A child that still runs is reaped in the background once it ends.
bool CloseProcessHandles(TProcessInformation& info);
bool CloseConsoleHandles(TConsoleInfo& info);
// timeoutMs may be kInfinite.
bool WaitProcess(const TProcessInformation& info, uint32_t timeoutMs);
bool WaitProcessId(pid_t processId, uint32_t timeoutMs);
bool IsValidProcess(int processHandle);
bool IsValidProcessId(pid_t processId);

// The program's own windows (widgets). A thread id names a thread of this process; the
// user-interface thread is the main thread (id = process id). Threads of other processes
// give 0 / false with errno ENOSYS.
bool IsHungWindow(QWidget* window);
int FindVisibleWindows(pid_t threadId);
bool FindThreadWindow(pid_t threadId, const QString& className, QWidget*& window);
// The window manager keeps the z-order: top-most is the stays-on-top hint.
void SetTopMostWindow(QWidget* owner, QWidget* window, bool topMost, bool activate);
bool IsTopMostWindow(QWidget* window);
void ActivateWindow(QWidget* window);
bool SetForegroundWindowEx(QWidget* window);
QString GetWindowClass(QWidget* window);
QString GetWindowText(QWidget* window);

// Not possible here: false with errno ENOSYS.
bool ShutdownComputer(const QString& message, uint32_t timeoutSeconds, bool reboot);
bool ExitWindows2(uint32_t flags, uint32_t reserved);

QString GetCompName();
QString GetCompUser();
// The system's text for an errno value; %1, %2 ... take the arguments; line breaks become
// blanks, trailing "." go; "Unknown error <code>" when the system has no text.
QString GetSystemErrorStr(int errorCode, const QStringList& arguments = {});
QString GetLastErrorStr(const QStringList& arguments = {});
// Deletes the index-th separator (from 0) of the menu.
bool DeleteMenuSeparator(QMenu* menu, int index);
// No execution-state service here: 0 with errno ENOSYS.
uint32_t SetThreadExecutionState(uint32_t state);

// Event types of the event log, mapped onto syslog priorities.
inline constexpr uint16_t EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr uint16_t EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr uint16_t EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr uint16_t EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr uint16_t EVENTLOG_AUDIT_FAILURE = 0x0010;
// One message to the system log under the source's name.
bool ReportEventLog(uint16_t type, uint32_t eventId, const QString& source, const QString& message);

} // namespace common
