#include "tests/walker/faults.h"

#include "tests/walker/journal.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace walker {
namespace {

constexpr auto kStuck = std::chrono::seconds(5);
constexpr auto kStuckInChannelStep = std::chrono::seconds(30);

std::atomic<int64_t> g_beat{0};
std::atomic<bool> g_stop{false};
std::thread g_watchdog;
// Read without a lock from the watchdog: a stale value only moves the moment it barks.
const volatile bool* g_channelBusy = nullptr;
pthread_t g_uiThread;
QTimer* g_beatTimer = nullptr;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the user-interface thread stood when the watchdog last looked at a loop that was not
// turning: taken while it stands there, printed once that lasts too long.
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

void watch()
{
    constexpr int64_t kLookMs = 250;
    int64_t lastLook = nowMs();
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
        // On a loaded machine this thread may itself stand still for a while: how long it
        // did tells a starved process from a user-interface thread that stands alone.
        const int64_t now = nowMs();
        const int64_t late = now - lastLook - kLookMs;
        lastLook = now;
        const bool channelStep = g_channelBusy && *g_channelBusy;
        const auto limit = std::chrono::milliseconds(channelStep ? kStuckInChannelStep : kStuck).count();
        const int64_t standing = nowMs() - g_beat.load();
        if (g_stop || standing < limit - 2 * kLookMs) continue;
        if (standing < limit) {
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
        fault(QStringLiteral("the event loop has not turned for %1 s%2")
                  .arg(limit / 1000)
                  .arg(channelStep ? QStringLiteral(" in a channel operation") : QString()));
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

void startWatchdog(const bool* channelBusy)
{
    g_channelBusy = channelBusy;
    g_uiThread = ::pthread_self();
    std::signal(SIGUSR2, takeStack);
    g_beat = nowMs();
    g_beatTimer = new QTimer;
    QObject::connect(g_beatTimer, &QTimer::timeout, [] { g_beat = nowMs(); });
    g_beatTimer->start(100);
    g_watchdog = std::thread(watch);
}

void stopWatchdog()
{
    g_stop = true;
    if (g_watchdog.joinable()) g_watchdog.join();
    delete g_beatTimer;
    g_beatTimer = nullptr;
}

} // namespace walker
