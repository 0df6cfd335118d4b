#include "tests/wm/virtual_display.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wm {

namespace {

constexpr int kStartTimeoutMs = 30000;

// Starts the program with the arguments, its descriptor `to` (when not -1) being `from`.
// Plain POSIX: the display is brought up before the application exists.
pid_t spawn(const QStringList& command, int from = -1, int to = -1)
{
    std::vector<QByteArray> words;
    for (const QString& word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (to >= 0)
        posix_spawn_file_actions_adddup2(&actions, from, to);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void end(int& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

bool clientListEmpty()
{
    return !runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                .contains(QStringLiteral("0x"));
}

// Openbox names itself on the root window a moment before it serves the windows that ask to be
// mapped, and a window that asks just then is left unmapped for good. The display is ready once
// a window of a tool's own is framed: as long as it is not, it asks to be mapped again.
bool framesANewWindow(const QDeadlineTimer& deadline)
{
    const QString probeName = QStringLiteral("zelkwmprobe");
    int probe = spawn({QStringLiteral("xmessage"), QStringLiteral("-name"), probeName, QStringLiteral("-geometry"),
                       QStringLiteral("+0+0"), QStringLiteral("probe")});
    bool framed = false;
    while (!(framed = !clientListEmpty()) && !deadline.hasExpired()) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--classname"), probeName,
                                            QStringLiteral("windowmap")});
        QThread::msleep(20);
    }
    end(probe);
    // The tests start on a display without windows.
    while (framed && !clientListEmpty())
        QThread::msleep(20);
    return framed;
}

} // namespace

VirtualDisplay::~VirtualDisplay() { stop(); }

bool serverInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

QString VirtualDisplay::start()
{
    for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "xmessage"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    // Xvfb picks a free display and writes its number to the descriptor it is given.
    int number[2];
    if (pipe(number) != 0)
        return QStringLiteral("no pipe for the display number");
    server_ = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                    number[1], 3);
    close(number[1]);
    QByteArray display = ":";
    char c = 0;
    while (read(number[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(number[0]);
    if (server_ <= 0 || display.size() < 2)
        return QStringLiteral("Xvfb did not start");
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");

    manager_ = spawn({QStringLiteral("openbox")});
    // The window manager is up once it has named itself on the root window. On a loaded
    // machine it may give up on a display that has only just come up: it is started again.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"))) {
        if (deadline.hasExpired() || manager_ <= 0)
            return QStringLiteral("openbox did not take the display");
        if (waitpid(manager_, nullptr, WNOHANG) != 0)
            manager_ = spawn({QStringLiteral("openbox")});
        QThread::msleep(20);
    }
    if (!framesANewWindow(deadline))
        return QStringLiteral("openbox does not frame the windows");
    return {};
}

void VirtualDisplay::stop()
{
    end(manager_);
    end(server_);
}

QString runTool(const QString& program, const QStringList& arguments)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = spawn(QStringList{program} + arguments, out[1], 1);
    close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return QString::fromLocal8Bit(text);
}

QRect screenGeometry(unsigned long window)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    auto value = [&](const char* label) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QString::fromLatin1(label)));
        return line.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

QList<int> frameExtents(unsigned long window)
{
    const QString property = runTool(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpression numbers(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch match = numbers.match(property);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()};
}

unsigned long activeWindow()
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULong();
}

void activate(unsigned long window)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

void clickAt(QPoint point)
{
    // A move waited for where the pointer already is never ends (xdotool gives up after a
    // while, and drops the click): the pointer stays where the last box's button was when the
    // next box is as large and comes up at the same place.
    const QString location = runTool(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    QStringList command;
    if (!location.contains(QStringLiteral("X=%1\n").arg(point.x())) || !location.contains(QStringLiteral("Y=%1\n").arg(point.y())))
        command = QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                              QString::number(point.y())};
    runTool(QStringLiteral("xdotool"), command + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace wm
