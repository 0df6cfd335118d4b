/*
 * Starts, watches and stops child processes through Linux pidfd handles, which name one exact
 * process even if its id is later reused. spawnProcess splits the command line, picks the working
 * folder and program path, and runs posix_spawnp with a reset signal state; the pidfd it then
 * opens becomes info.hProcess. The pid goes into both dwProcessId and dwThreadId. A pidfd turns
 * readable once its process ends, so waiting is a poll on it, and stopping sends SIGTERM, waits,
 * then sends SIGKILL only when forced. The Id variants open a temporary pidfd, close it again and
 * keep the errno of the operation. A started process is released with CloseProcessHandles, which
 * hands a still-running child to a detached thread that reaps it.
 */
#include "common/extwin32.h"

#include "common/extfileutils.h"
#include "common/processspawn.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// This C library's pidfd header does not declare its functions for C++ itself.
extern "C" {
#include <sys/pidfd.h>
}

// The child inherits the caller's whole environment through this pointer, passed to posix_spawnp.
extern char** environ;

namespace common {
namespace {

// A stop timeout of 0 means this default.
constexpr uint32_t kDefaultStopTimeout = 5000;
// A short wait after SIGKILL, so the killed process is usually gone and reaped before the call
// returns; the result does not depend on it.
constexpr int kKillSettleMs = 50;

// kInfinite becomes poll's -1 (wait forever); other values are clamped so a large unsigned timeout
// does not wrap to a negative int, e.g. 4000000000 becomes 2147483647.
int pollTimeout(uint32_t timeoutMs)
{
    return timeoutMs == kInfinite ? -1 : static_cast<int>(qMin<uint32_t>(timeoutMs, INT32_MAX));
}

// Reaps our own child once it has ended; any other process is not ours to reap.
void reap(int pidfd)
{
    // WNOHANG keeps this from blocking; only EINTR is retried, and a failure such as ECHILD for a
    // process that is not our child is ignored.
    siginfo_t info {};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) < 0 && errno == EINTR) {
    }
}

// Waits up to timeoutMs for the process to end; an ended child is reaped.
bool waitEnded(int pidfd, uint32_t timeoutMs)
{
    pollfd entry {pidfd, POLLIN, 0};
    int result;
    while ((result = ::poll(&entry, 1, pollTimeout(timeoutMs))) < 0 && errno == EINTR) {
    }
    // 0 is a timeout and a negative result is a poll error; both report the process as not ended.
    if (result <= 0)
        return false;
    // errno is saved around reap because callers read errno after a wait.
    const int saved = errno;
    reap(pidfd);
    errno = saved;
    return true;
}

bool sendSignal(int pidfd, int signalNumber)
{
    // Fails with errno set, e.g. ESRCH when the process has already ended.
    return ::pidfd_send_signal(pidfd, signalNumber, nullptr, 0) == 0;
}

// A process handle of our own for a process id; -1 (errno set) when there is none.
int openProcess(pid_t processId)
{
    // Ids of zero or below get ESRCH, which callers read as "no such process".
    if (processId <= 0) {
        errno = ESRCH;
        return -1;
    }
    return ::pidfd_open(processId, 0);
}

// Returns true when the process has ended or was already gone. A threadId of 0 skips the SIGTERM
// request and goes straight to the forced or final check.
bool stopProcedure(int pidfd, pid_t threadId, uint32_t timeoutMs, bool force)
{
    if (!IsValidProcess(pidfd))
        return true;
    if (timeoutMs == 0)
        timeoutMs = kDefaultStopTimeout;
    // The polite request: a well-behaved program closes its windows and ends on SIGTERM.
    if (threadId != 0 && sendSignal(pidfd, SIGTERM) && waitEnded(pidfd, timeoutMs))
        return true;
    // ESRCH here means the process ended between the checks, which still counts as stopped.
    if (force) {
        const bool killed = sendSignal(pidfd, SIGKILL) || errno == ESRCH;
        waitEnded(pidfd, kKillSettleMs);
        return killed;
    }
    // Without force, one last check that does not wait; if the process still runs, the result is
    // false with ETIMEDOUT.
    if (waitEnded(pidfd, 0))
        return true;
    errno = ETIMEDOUT;
    return false;
}

// Owns the spawn action list and attributes for one spawnProcess call, so every return path
// destroys them. Copying is deleted because each copy would destroy the same objects again.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

// On failure returns false with errno set. info is cleared first so that it never keeps values
// from an earlier call.
bool spawnProcess(const QString& commandLine, const QString& folder, const SpawnStreams& streams,
                  TProcessInformation& info)
{
    info = {};
    const QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // With no folder given, the child runs in the folder of the program that SplitCmdLine returns,
    // with the slash kept: "/opt/tool/run" gives "/opt/tool/". A program without a slash leaves
    // the child in the caller's folder.
    QString directory = folder;
    if (directory.isEmpty()) {
        const QString program = SplitCmdLine(commandLine).trimmed();
        const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            directory = program.left(slash + 1);
    }
    // A program named with a folder is found from the caller's folder, not the child's.
    QString program = arguments.first();
    // The chdir action runs in the child before exec, so a relative "bin/app" is made absolute
    // here. A name without a slash is searched in PATH by posix_spawnp.
    if (program.contains(QLatin1Char('/')))
        program = QFileInfo(program).absoluteFilePath();

    // argv points into these buffers, so encoded must stay alive and unchanged until posix_spawnp
    // returns.
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(arguments.size()));
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    const QByteArray nativeDirectory = QFile::encodeName(directory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, nativeDirectory.constData());
    // Negative stream handles mean the child inherits the caller's stdin or stdout.
    if (streams.input >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, streams.input, STDIN_FILENO);
    if (streams.output >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, streams.output, STDOUT_FILENO);
    // The child starts with default signal handling and nothing blocked, whatever we changed.
    sigset_t signalSet;
    // The empty set is stored as the mask before signals are added to it, because the same
    // variable is then reused for the list of signals reset to default.
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&setup.attributes, &signalSet);
    for (int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT})
        sigaddset(&signalSet, signalNumber);
    posix_spawnattr_setsigdefault(&setup.attributes, &signalSet);
    // Without these flags the mask and default-signal attributes are ignored.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray file = QFile::encodeName(program);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, so it is copied into errno
    // below.
    const int error = ::posix_spawnp(&pid, file.constData(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) {
        errno = error;
        return false;
    }
    // Without a pidfd the child cannot be tracked, so it is killed and waited for, which leaves no
    // zombie; the pidfd_open errno is kept.
    const int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        const int saved = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        errno = saved;
        return false;
    }
    info.hProcess = pidfd;
    info.dwProcessId = pid;
    // A nonzero thread id makes StopProcess send SIGTERM first.
    info.dwThreadId = pid;
    return true;
}

bool StartProcessEx(const QString& commandLine, const QString& folder, TProcessInformation& info)
{
    return spawnProcess(commandLine, folder, {}, info);
}

bool StartProcess(const QString& commandLine, const QString& folder)
{
    TProcessInformation info;
    // Succeeds only if the start succeeds and the handles then close; the process keeps running.
    return StartProcessEx(commandLine, folder, info) && CloseProcessHandles(info);
}

bool StopProcess(const TProcessInformation& info, uint32_t timeoutMs, bool force)
{
    return stopProcedure(info.hProcess, info.dwThreadId, timeoutMs, force);
}

// A process that cannot be opened counts as already stopped.
bool StopProcessId(pid_t processId, pid_t threadId, uint32_t timeoutMs, bool force)
{
    const int pidfd = openProcess(processId);
    if (pidfd < 0)
        return true;
    const bool stopped = stopProcedure(pidfd, threadId, timeoutMs, force);
    const int saved = errno;
    ::close(pidfd);
    errno = saved;
    return stopped;
}

// Sends SIGKILL at once, without SIGTERM and without waiting. A missing process counts as success;
// any other open failure returns false with errno set.
bool TerminateProcessId(pid_t processId)
{
    const int pidfd = openProcess(processId);
    if (pidfd < 0)
        return errno == ESRCH;
    const bool killed = sendSignal(pidfd, SIGKILL) || errno == ESRCH;
    const int saved = errno;
    ::close(pidfd);
    errno = saved;
    return killed;
}

bool CloseProcessHandles(TProcessInformation& info)
{
    // A negative handle means already closed, so repeated calls return true.
    if (info.hProcess < 0)
        return true;
    siginfo_t state {};
    // Our child still running: someone must collect it when it ends, or it stays a zombie.
    if (::waitid(P_PIDFD, static_cast<id_t>(info.hProcess), &state, WEXITED | WNOHANG) == 0 && state.si_pid == 0) {
        const pid_t pid = info.dwProcessId;
        // The thread blocks in waitpid until the child ends; it needs only the pid, since the
        // pidfd is closed below.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    const bool closed = ::close(info.hProcess) == 0;
    info.hProcess = -1;
    return closed;
}

bool WaitProcess(const TProcessInformation& info, uint32_t timeoutMs)
{
    // A closed handle counts as ended.
    return info.hProcess < 0 || waitEnded(info.hProcess, timeoutMs);
}

bool WaitProcessId(pid_t processId, uint32_t timeoutMs)
{
    const int pidfd = openProcess(processId);
    if (pidfd < 0)
        return true;
    const bool ended = waitEnded(pidfd, timeoutMs);
    ::close(pidfd);
    return ended;
}

bool IsValidProcess(int processHandle)
{
    if (processHandle < 0)
        return false;
    // A zero-timeout poll returns 0 only while the process runs; a readable (ended) handle or a
    // poll error both mean not valid.
    pollfd entry {processHandle, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 0;
}

bool IsValidProcessId(pid_t processId)
{
    const int pidfd = openProcess(processId);
    if (pidfd < 0)
        return false;
    const bool running = IsValidProcess(pidfd);
    ::close(pidfd);
    return running;
}

} // namespace common
