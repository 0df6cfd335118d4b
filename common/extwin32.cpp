/*
 * Gives the program's own windows, error texts and system-log reports on Linux. Windows are the
 * application's top-level widgets, reached only through the main thread; ids that /proc does not
 * list for this process set errno to ENOSYS. Error texts come from strerror_r with numbered
 * inserts, and reports go to syslog with the event id before the message.
 */
#include "common/extwin32.h"

#include "common/extstrutils.h"
#include "platform/system_info.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace common {
namespace {

constexpr int kMaxWindowText = 255;
// How long a window's thread may take to answer before it counts as hung.
constexpr int kHungTimeoutMs = 250;

// Widgets live in the user-interface thread, which is the program's main thread.
bool isUserInterfaceThread(pid_t threadId)
{
    // The main thread's id equals the process id, so no registry of threads is needed.
    return threadId == ::getpid();
}

// A thread of this process (that owns no windows), or one we cannot look into.
bool isOwnThread(pid_t threadId)
{
    if (threadId <= 0)
        return false;
    struct stat info {};
    // /proc/self/task lists just this process's threads, so an entry for the id proves it is ours.
    return ::stat(QByteArray("/proc/self/task/").append(QByteArray::number(threadId)).constData(), &info) == 0;
}

QList<QWidget*> threadWindows(pid_t threadId, bool& known)
{
    known = true;
    // Without a QApplication the main thread falls through: it is our own, so the list is empty
    // and known stays true.
    if (isUserInterfaceThread(threadId) && qApp)
        return QApplication::topLevelWidgets();
    if (!isOwnThread(threadId)) {
        known = false;
        // Neither caller here reads known; errno is what tells a foreign thread from an own one
        // without windows.
        errno = ENOSYS;
    }
    return {};
}

int syslogPriority(uint16_t type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return LOG_ERR;
    case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
    case EVENTLOG_AUDIT_FAILURE: return LOG_WARNING;
    case EVENTLOG_AUDIT_SUCCESS: return LOG_NOTICE;
    default: return LOG_INFO;
    }
}

// FormatMessage's inserts: %1 ... %99 take the arguments; %% is a percent sign.
QString insertArguments(const QString& text, const QStringList& arguments)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 >= text.size()) {
            result.append(text.at(i));
            continue;
        }
        if (text.at(i + 1) == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // At most two digits are read: with twelve arguments "%123" gives argument 12 and then
        // "3".
        while (end < text.size() && end < i + 3 && text.at(end).isDigit())
            ++end;
        const int number = text.mid(i + 1, end - i - 1).toInt();
        if (number >= 1 && number <= arguments.size()) {
            result.append(arguments.at(number - 1));
            i = end - 1;
        } else {
            // Out of range, %0 or no digits: the '%' is kept and the characters after it are
            // copied on the next passes.
            result.append(text.at(i));
        }
    }
    return result;
}

} // namespace

bool IsHungWindow(QWidget* window)
{
    // The calling thread's own window cannot be polled: the queued call would run only after the
    // wait, so it would always look hung.
    if (!window || window->thread() == QThread::currentThread())
        return false;
    // Ask the window's thread to answer; no answer in time means it is hung.
    auto answered = std::make_shared<QSemaphore>();
    // Shared ownership keeps the semaphore alive for an answer that comes after the timeout.
    QMetaObject::invokeMethod(window, [answered] { answered->release(); }, Qt::QueuedConnection);
    return !answered->tryAcquire(1, kHungTimeoutMs);
}

int FindVisibleWindows(pid_t threadId)
{
    bool known = false;
    int count = 0;
    for (QWidget* window : threadWindows(threadId, known))
        if (window->isVisible())
            ++count;
    return count;
}

bool FindThreadWindow(pid_t threadId, const QString& className, QWidget*& window)
{
    bool known = false;
    const QString wanted = className.left(kMaxWindowText);
    int found = 0;
    for (QWidget* candidate : threadWindows(threadId, known)) {
        if (GetWindowClass(candidate) == wanted) {
            // A later match replaces an earlier one, so the last match in topLevelWidgets order is
            // returned; window is untouched when none matches.
            window = candidate;
            ++found;
        }
    }
    return found > 0;
}

void SetTopMostWindow(QWidget* owner, QWidget* window, bool topMost, bool activate)
{
    Q_UNUSED(owner);
    if (!window)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    // Changing the flags hides a shown window: show it again where it was.
    if (visible)
        window->show();
    window->raise();
    if (activate && visible)
        window->activateWindow();
}

bool IsTopMostWindow(QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void ActivateWindow(QWidget* window)
{
    if (!window || IsHungWindow(window))
        return;
    if (window->isEnabled()) {
        if (window->isMinimized())
            window->showNormal();
        else if (window->isHidden()) {
            // Set for this one show only, so later shows activate as usual.
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    } else {
        // A disabled window waits behind a modal dialog: that one comes forward instead.
        window = QApplication::activeModalWidget();
        if (!window)
            return;
    }
    SetForegroundWindowEx(window);
}

bool SetForegroundWindowEx(QWidget* window)
{
    if (!window)
        return false;
    // Acts on the widget's top-level window and gives true for any widget, whether or not the
    // window manager grants the activation.
    QWidget* top = window->window();
    top->raise();
    top->activateWindow();
    return true;
}

QString GetWindowClass(QWidget* window)
{
    return window ? QString::fromLatin1(window->metaObject()->className()).left(kMaxWindowText) : QString();
}

QString GetWindowText(QWidget* window)
{
    return window ? window->windowTitle().left(kMaxWindowText) : QString();
}

bool ShutdownComputer(const QString& message, uint32_t timeoutSeconds, bool reboot)
{
    Q_UNUSED(message);
    Q_UNUSED(timeoutSeconds);
    Q_UNUSED(reboot);
    errno = ENOSYS;
    return false;
}

bool ExitWindows2(uint32_t flags, uint32_t reserved)
{
    Q_UNUSED(flags);
    Q_UNUSED(reserved);
    errno = ENOSYS;
    return false;
}

QString GetCompName()
{
    return QString::fromStdString(platform::computerName());
}

QString GetCompUser()
{
    return QString::fromStdString(platform::userName());
}

QString GetSystemErrorStr(int errorCode, const QStringList& arguments)
{
    char buffer[512];
    // The GNU strerror_r is used: the text it returns may be a static string rather than the
    // buffer, so the returned pointer is read.
    const char* text = ::strerror_r(errorCode, buffer, sizeof buffer);
    QString message = text ? QString::fromLocal8Bit(text) : QString();
    // The C library names unknown codes itself; say it our way.
    if (message.isEmpty() || message.startsWith(QLatin1String("Unknown error")))
        return QStringLiteral("Unknown error %1").arg(errorCode);
    message = RemoveLineBreaks(insertArguments(message, arguments)).trimmed();
    return TrimCharRight(message, QLatin1Char('.'));
}

QString GetLastErrorStr(const QStringList& arguments)
{
    return GetSystemErrorStr(errno, arguments);
}

bool DeleteMenuSeparator(QMenu* menu, int index)
{
    if (!menu || index < 0)
        return false;
    int separators = 0;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            continue;
        if (separators++ == index) {
            menu->removeAction(action);
            // removeAction only detaches; the action is deleted only when the menu is its parent.
            if (action->parent() == menu)
                delete action;
            return true;
        }
    }
    return false;
}

uint32_t SetThreadExecutionState(uint32_t state)
{
    Q_UNUSED(state);
    errno = ENOSYS;
    return 0;
}

bool ReportEventLog(uint16_t type, uint32_t eventId, const QString& source, const QString& message)
{
    // openlog keeps the ident pointer, so this byte array must live until closelog.
    const QByteArray ident = source.toUtf8();
    // Event 42 with "disk full" is logged as "[42] disk full"; syslog reports nothing back, so the
    // result is always true.
    const QByteArray text = message.toUtf8();
    ::openlog(ident.constData(), LOG_PID, LOG_USER);
    // The message is data, never a format.
    ::syslog(syslogPriority(type), "[%u] %s", static_cast<unsigned>(eventId), text.constData());
    ::closelog();
    return true;
}

} // namespace common
