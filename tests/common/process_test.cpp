/*
 * Checks the process and console helpers of common/extwin32 against real child processes on a
 * POSIX system, using /proc, fork, waitpid and signals. waitFor keeps processing Qt events while
 * it polls, so anything delivered through the event loop is handled during the wait. Capture
 * starts a command through StartConsole and collects every piece passed to the callback. finish
 * then waits for the reader thread to end, processes the remaining events, waits up to 5 s for the
 * process and closes the handles, in that order.
 */
#include "common/extwin32.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace common;

namespace {

// Runs the event loop until the condition holds or ten seconds pass.
template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so a condition that is already true returns at
    // once; between checks the loop sleeps 2 ms instead of spinning.
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Whether the process has set SIGTERM aside (the mask of ignored signals in its status).
bool ignoresSigterm(pid_t pid)
{
    // The SigIgn line holds the mask of ignored signals in hex, where bit n - 1 stands for signal
    // n; an unreadable file or a missing line gives false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray prefix("SigIgn:");
    // readLine returns an empty array at the end of the file, which ends the loop.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1));
    return false;
}

// Captures a command's whole output.
struct Capture {
    QString text;
    int pieces = 0;
    TConsoleInfo info;

    // The callback checks that the user value 77 given to StartConsole comes back with every
    // piece; the result is 0 when the command starts, as the tests expect.
    int start(const QString& commandLine, const QString& folder = QString())
    {
        return StartConsole(
            commandLine, folder,
            [this](const QString& piece, uint32_t userValue) {
                EXPECT_EQ(userValue, 77u);
                text += piece;
                ++pieces;
            },
            77, info);
    }

    // Every piece read has reached the callback once the reader has ended.
    bool finish()
    {
        // ConsoleThread is dereferenced, so finish may only follow a successful start; if the
        // thread does not end within ten seconds the handles are still closed but false is
        // returned.
        const bool ended = waitFor([this] { return info.ConsoleThread->isFinished(); });
        QCoreApplication::processEvents();
        WaitProcess(info.ProcessInfo, 5000);
        CloseConsoleHandles(info);
        return ended;
    }
};

} // namespace

TEST(Process, CapturesTheWholeOutputOfACommand)
{
    Capture capture;
    // 30000 lines are enough that the output arrives in more than one piece, which the piece count
    // below checks.
    ASSERT_EQ(capture.start(QStringLiteral("seq 1 30000")), 0);
    EXPECT_EQ(capture.info.hWritePipe, -1);
    ASSERT_TRUE(capture.finish()) << "the reader never saw the end of the output";
    QString expected;
    for (int i = 1; i <= 30000; ++i)
        expected += QString::number(i) + QLatin1Char('\n');
    EXPECT_EQ(capture.text, expected);
    EXPECT_GT(capture.pieces, 1);
    // After CloseConsoleHandles the thread pointer is null and the read pipe is -1.
    EXPECT_EQ(capture.info.ConsoleThread, nullptr);
    EXPECT_EQ(capture.info.hReadPipe, -1);
}

TEST(Process, ShellMetacharactersArePassedLiterally)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Capture capture;
    // The line is split into words with double quotes grouping them, and no shell runs, so ;, |,
    // &&, > and backticks reach echo as plain arguments and no file is made.
    ASSERT_EQ(capture.start(QStringLiteral("echo a;b $HOME `id` | cat && touch made > out \"two words\""), dir.path()),
              0);
    ASSERT_TRUE(capture.finish());
    EXPECT_EQ(capture.text, QStringLiteral("a;b $HOME `id` | cat && touch made > out two words\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("made"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
}

TEST(Process, WorkingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Capture inFolder;
    ASSERT_EQ(inFolder.start(QStringLiteral("pwd -P"), dir.path()), 0);
    ASSERT_TRUE(inFolder.finish());
    // pwd -P prints the physical path, so it is compared with the canonical form of the temporary
    // folder.
    EXPECT_EQ(inFolder.text.trimmed(), QDir(dir.path()).canonicalPath());

    // No folder: the program's own folder, also for a program named with blanks around it.
    for (const char* line : {"/bin/pwd -P", "  /bin/pwd  "}) {
        Capture programFolder;
        ASSERT_EQ(programFolder.start(QString::fromLatin1(line)), 0) << line;
        ASSERT_TRUE(programFolder.finish());
        EXPECT_EQ(programFolder.text.trimmed(), QDir(QStringLiteral("/bin")).canonicalPath()) << line;
    }
}

TEST(Process, StartFailuresReportTheError)
{
    TProcessInformation info;
    errno = 0;
    // A missing program fails with errno ENOENT and leaves hProcess at -1.
    EXPECT_FALSE(StartProcessEx(QStringLiteral("/no/such/program arg"), QString(), info));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(info.hProcess, -1);
    TConsoleInfo console;
    // StartConsole returns the error number itself, not a bool.
    EXPECT_EQ(StartConsole(QStringLiteral("no-such-program-here"), QString(),
                           [](const QString&, uint32_t) {}, 0, console),
              ENOENT);
    EXPECT_EQ(console.ConsoleThread, nullptr);
    EXPECT_EQ(console.hReadPipe, -1);
    // An empty command line does not start.
    EXPECT_FALSE(StartProcess(QString(), QString()));
}

TEST(Process, StopsASleepingChild)
{
    TProcessInformation info;
    ASSERT_TRUE(StartProcessEx(QStringLiteral("sleep 30"), QString(), info));
    EXPECT_TRUE(IsValidProcess(info.hProcess));
    EXPECT_TRUE(IsValidProcessId(info.dwProcessId));
    // A 20 ms wait on a 30 s sleep times out and returns false.
    EXPECT_FALSE(WaitProcess(info, 20));
    EXPECT_TRUE(StopProcess(info, 5000, false)); // SIGTERM is enough
    EXPECT_FALSE(IsValidProcess(info.hProcess));
    EXPECT_FALSE(IsValidProcessId(info.dwProcessId)); // reaped: no zombie left
    // Stopping what has already ended is done at once.
    EXPECT_TRUE(StopProcess(info, 5000, false));
    // Each call by id treats the reaped process as already gone and succeeds at once.
    EXPECT_TRUE(StopProcessId(info.dwProcessId, info.dwThreadId, 0, false));
    EXPECT_TRUE(TerminateProcessId(info.dwProcessId));
    EXPECT_TRUE(WaitProcessId(info.dwProcessId, 0));
    EXPECT_TRUE(CloseProcessHandles(info));
    EXPECT_TRUE(WaitProcess(info, 0)); // no handle: nothing to wait for
}

TEST(Process, ForcesAChildThatIgnoresThePoliteRequest)
{
    TProcessInformation info;
    // trap '' TERM makes the shell ignore SIGTERM, and exec keeps the same pid for sleep; an
    // ignored signal stays ignored across exec.
    ASSERT_TRUE(StartProcessEx(QStringLiteral("sh -c \"trap '' TERM; exec sleep 30\""), QString(), info));
    // Waiting until /proc shows the mask keeps the test from sending SIGTERM before the trap is
    // set.
    ASSERT_TRUE(waitFor([&] { return ignoresSigterm(info.dwProcessId); })) << "the shell never set its trap";
    errno = 0;
    // The polite stop gives up after 100 ms with ETIMEDOUT, and the process is still running.
    EXPECT_FALSE(StopProcess(info, 100, false));
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_TRUE(IsValidProcess(info.hProcess));
    // The last argument true forces the stop, and the process can then be waited for.
    EXPECT_TRUE(StopProcessId(info.dwProcessId, 0, 100, true));
    EXPECT_TRUE(WaitProcess(info, 5000));
    EXPECT_TRUE(CloseProcessHandles(info));
}

TEST(Process, TerminateReportsAProcessItMayNotStop)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a helper as another user";
    TProcessInformation info;
    ASSERT_TRUE(StartProcessEx(QStringLiteral("sleep 30"), QString(), info));
    const pid_t helper = ::fork();
    if (helper == 0) {
        // As nobody, the root-owned sleep may not be stopped.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        errno = 0;
        // _exit ends the forked copy without running exit handlers, and its status is 0 only when
        // the stop fails with EPERM.
        const bool stopped = TerminateProcessId(info.dwProcessId);
        ::_exit(!stopped && errno == EPERM ? 0 : 1);
    }
    ASSERT_GT(helper, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(IsValidProcess(info.hProcess));
    // Root may stop its own sleep, which also cleans up after the test.
    EXPECT_TRUE(TerminateProcessId(info.dwProcessId));
    EXPECT_TRUE(WaitProcess(info, 5000));
    CloseProcessHandles(info);
}

TEST(Process, ClosingTheConsoleOfARunningCommandDoesNotHang)
{
    Capture capture;
    ASSERT_EQ(capture.start(QStringLiteral("sh -c \"echo started; exec sleep 30\"")), 0);
    // Waiting for the first line makes sure the reader is running before the process is stopped.
    ASSERT_TRUE(waitFor([&] { return capture.text == QStringLiteral("started\n"); }));
    // A forced stop with no grace time; finish must still see the reader end within ten seconds.
    EXPECT_TRUE(StopProcess(capture.info.ProcessInfo, 0, true));
    ASSERT_TRUE(capture.finish());
}

TEST(Process, SystemTextsAndWhatThisSystemCannotDo)
{
    // The texts follow the C library's strerror wording, including the form used for an unknown
    // number.
    EXPECT_EQ(GetSystemErrorStr(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_EQ(GetSystemErrorStr(99999), QStringLiteral("Unknown error 99999"));
    errno = EACCES;
    EXPECT_EQ(GetLastErrorStr(), QStringLiteral("Permission denied"));

    // Each call that this system cannot carry out returns failure with ENOSYS; errno is cleared
    // before each one, so the value comes from that call.
    errno = 0;
    EXPECT_FALSE(ShutdownComputer(QStringLiteral("bye"), 10, false));
    EXPECT_EQ(errno, ENOSYS);
    errno = 0;
    EXPECT_FALSE(ExitWindows2(0, 0));
    EXPECT_EQ(errno, ENOSYS);
    errno = 0;
    EXPECT_EQ(SetThreadExecutionState(0x80000000u), 0u);
    EXPECT_EQ(errno, ENOSYS);
    // A thread of another process: its windows are out of reach.
    errno = 0;
    EXPECT_EQ(FindVisibleWindows(1), 0);
    EXPECT_EQ(errno, ENOSYS);
    // A message holding %s and %n is accepted and the call reports success.
    EXPECT_TRUE(ReportEventLog(EVENTLOG_INFORMATION_TYPE, 1, QStringLiteral("zelk-test"),
                               QStringLiteral("100% %s %n done")));
}
