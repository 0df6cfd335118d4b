#include "tests/walker/faults.h"

#include "tests/walker/journal.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace walker {
namespace {

constexpr int64_t kStuckMs = 5000;
constexpr int64_t kStuckPollingMs = 30000;
constexpr int64_t kTeardownMs = 60000;
constexpr int64_t kLookMs = 250;

std::atomic<int64_t> g_beat{0};
std::atomic<int64_t> g_teardownStart{0};  // 0: the event loop still runs
std::atomic<bool> g_stop{false};
std::thread g_watchdog;
bool (*g_polling)() = nullptr;
pthread_t g_uiThread;
QTimer* g_beatTimer = nullptr;

std::mutex g_warningsMutex;
std::map<QString, int> g_warnings;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the user-interface thread stood when the watchdog last looked at a thread that was
// not moving on: taken while it stands there, printed once that lasts too long.
void* g_frames[64];
std::atomic<int> g_frameCount{0};

// Runs in the user-interface thread, wherever it is.
void takeStack(int)
{
    g_frameCount = ::backtrace(g_frames, 64);
}

void printStack()
{
    static const char title[] = "walker: the user-interface thread stands at:\n";
    (void)!::write(2, title, sizeof title - 1);
    ::backtrace_symbols_fd(g_frames, g_frameCount.load(), 2);
}

// What the watchdog holds the user-interface thread to at a look.
struct Watch {
    int64_t standing;  // ms it has not moved on
    int64_t limit;
    QString fault;
};

Watch look(int64_t now, int64_t& lastPoll)
{
    if (const int64_t start = g_teardownStart.load())
        return {now - start, kTeardownMs, QStringLiteral("the end of the walk has not finished in %1 s").arg(kTeardownMs / 1000)};
    if (g_polling && g_polling()) {
        lastPoll = now;
        return {now - g_beat.load(), kStuckPollingMs,
                QStringLiteral("the event loop has not turned for %1 s while a channel driver polled the line")
                    .arg(kStuckPollingMs / 1000)};
    }
    // A poll is allowed its time, and no more: what follows it counts from its end.
    return {now - std::max(g_beat.load(), lastPoll), kStuckMs,
            QStringLiteral("the event loop has not turned for %1 s").arg(kStuckMs / 1000)};
}

void watch()
{
    int64_t lastLook = nowMs();
    int64_t lastPoll = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
        // On a loaded machine this thread may itself stand still for a while: how long it
        // did tells a starved process from a user-interface thread that stands alone.
        const int64_t now = nowMs();
        const int64_t late = now - lastLook - kLookMs;
        lastLook = now;
        const Watch w = look(now, lastPoll);
        if (g_stop || w.standing < w.limit - 2 * kLookMs) continue;
        if (w.standing < w.limit) {
            g_frameCount = 0;
            ::pthread_kill(g_uiThread, SIGUSR2);
            continue;
        }
        // A look that came late has missed the moment to ask for the stack before the limit:
        // it is asked for now.
        if (g_frameCount == 0) ::pthread_kill(g_uiThread, SIGUSR2);
        for (int i = 0; i < 20 && g_frameCount == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printStack();
        if (late > kLookMs) std::fprintf(stderr, "walker: the watchdog itself looked %lld ms late\n", static_cast<long long>(late));
        fault(w.fault);
    }
}

void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // The offscreen platform says what it cannot do (raise, grab the keyboard) at every window.
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "Qt: %s\n", qPrintable(text));
    const QString lower = text.toLower();
    if (type == QtFatalMsg || lower.contains(QStringLiteral("null")) || lower.contains(QStringLiteral("delet")))
        fault(QStringLiteral("Qt: ") + text);
    note(QStringLiteral("Qt warning: ") + text);
    std::lock_guard lock(g_warningsMutex);
    ++g_warnings[text];
}

} // namespace

void fault(const QString& what)
{
    note(QStringLiteral("FAULT: ") + what);
    std::fprintf(stderr, "walker: FAULT: %s\n", qPrintable(what));
    std::fflush(stderr);
    ::_exit(kFaultExit);
}

void faultHere(const QString& what)
{
    takeStack(0);
    printStack();
    fault(what);
}

void watchQtMessages()
{
    qInstallMessageHandler(onQtMessage);
}

QStringList qtWarnings()
{
    std::lock_guard lock(g_warningsMutex);
    QStringList warnings;
    for (const auto& [text, count] : g_warnings) warnings << QStringLiteral("%1x %2").arg(count).arg(text);
    return warnings;
}

void startWatchdog(bool (*polling)())
{
    g_polling = polling;
    g_uiThread = ::pthread_self();
    std::signal(SIGUSR2, takeStack);
    g_beat = nowMs();
    g_beatTimer = new QTimer;
    QObject::connect(g_beatTimer, &QTimer::timeout, [] { g_beat = nowMs(); });
    g_beatTimer->start(100);
    g_watchdog = std::thread(watch);
}

void watchTeardown()
{
    delete g_beatTimer;
    g_beatTimer = nullptr;
    g_teardownStart = nowMs();
}

void stopWatchdog()
{
    g_stop = true;
    if (g_watchdog.joinable()) g_watchdog.join();
}

} // namespace walker
