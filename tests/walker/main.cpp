// The random walker of the program's windows (tests/walker/README.md).
//   walker [--link rtu|tcp] [--seed N | --seeds A-B] [--steps M] [--seconds S] [--verbose]
// A walk ends after M events, or after S seconds of walking when that comes first. --visit
// makes one visit (its number in the journal's "visit V") again and again, to look at one window.
// Each seed walks in a process of its own, which this one watches: when a walk fails (a crash,
// a sanitizer report, a fault of faults.h, every visit given up, an end that does not finish)
// it prints the seed, the last events and the command that replays the walk, and the exit code
// is 1.
#include "app/service/driver_poll.h"
#include "tests/netns/netns.h"
#include "tests/netns/netns_addresses.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"
#include "tests/walker/program.h"
#include "tests/walker/walker.h"

#include <QApplication>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kLastEvents = 40;
// The journal's line that ends the walk proper: what follows is the program's end.
constexpr char kTeardownNote[] = "the walk has ended: the program is freed";
// The walk's own watchdog ends a walk whose end does not finish in 60 s; should the walking
// process not end even so, it is killed this long after the line above.
constexpr int kTeardownKillSeconds = 90;

struct Options {
    walker::Transport link = walker::Transport::Tcp;
    long first = 1, last = 1;
    int steps = 1000;
    int seconds = 0;  // 0: no limit
    int only = -1;    // one visit only
    bool verbose = false;
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: walker [--link rtu|tcp] [--seed N | --seeds A-B] [--steps M] [--seconds S] [--visit V] [--verbose]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (!value) Usage();
        ++i;
        if (a == "--link" && (std::strcmp(value, "rtu") == 0 || std::strcmp(value, "tcp") == 0))
            o.link = std::strcmp(value, "rtu") == 0 ? walker::Transport::Rtu : walker::Transport::Tcp;
        else if (a == "--seed")
            o.first = o.last = std::atol(value);
        else if (a == "--seeds" && std::sscanf(value, "%ld-%ld", &o.first, &o.last) == 2 && o.first <= o.last) {
        } else if (a == "--steps" && std::atoi(value) > 0)
            o.steps = std::atoi(value);
        else if (a == "--seconds" && std::atoi(value) > 0)
            o.seconds = std::atoi(value);
        else if (a == "--visit" && std::atoi(value) >= 0)
            o.only = std::atoi(value);
        else
            Usage();
    }
    return o;
}

// The walk of one seed, in the process made for it.
int Walk(int argc, char** argv, const Options& o, long seed)
{
    bool everyVisitGivenUp = false;
    {
        QStandardPaths::setTestModeEnabled(true);
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Настройка блоков ZELK"));
        walker::watchQtMessages();
        walker::Random random{uint64_t(seed)};
        walker::Program program(o.link, [&random](int n) { return random.Below(n); });
        if (const QString why = program.Start(); !why.isEmpty()) {
            std::fprintf(stderr, "walker: cannot start: %s\n", qPrintable(why));
            return 2;
        }
        walker::Walker walk(program, random, o.steps, o.seconds, o.only);
        walker::startWatchdog(&service::DriverPolling);
        walk.Start();
        QApplication::exec();
        walker::watchTeardown();
        // The program has given the line back and closed: each block is read as it was left.
        QStringList wrong;
        for (walker::Device* block : program.Blocks()) wrong << block->EndCheck();
        walker::note(walk.Summary());
        walker::note(program.Summary());
        for (walker::Device* block : program.Blocks()) walker::note(block->Summary());
        if (!wrong.isEmpty())
            walker::fault(QStringLiteral("the block as the program left it: ") + wrong.join(QStringLiteral("; ")) +
                          QStringLiteral("; the program keeps owed: ") + program.KeptOwed());
        walker::note(QString::fromLatin1(kTeardownNote));
        std::printf("seed %ld %s: %s\n", seed, o.link == walker::Transport::Rtu ? "rtu" : "tcp", qPrintable(walk.Summary()));
        std::printf("  %s\n", qPrintable(program.Summary()));
        for (walker::Device* block : program.Blocks()) std::printf("  %s\n", qPrintable(block->Summary()));
        for (const QString& warning : walker::qtWarnings()) std::printf("  Qt warning: %s\n", qPrintable(warning));
        std::fflush(stdout);
        everyVisitGivenUp = walk.EveryVisitGivenUp();
    }
    walker::stopWatchdog();
    if (everyVisitGivenUp) walker::fault(QStringLiteral("every visit of the walk was given up"));
    return 0;
}

// Runs the seed's walk in a child and keeps its last journal lines; true when it passed.
bool Supervise(int argc, char** argv, const Options& o, long seed)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("walker: pipe");
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("walker: fork");
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        walker::openJournal(pipeFds[1], o.verbose);
        std::exit(Walk(argc, argv, o, seed));
    }
    ::close(pipeFds[1]);
    std::deque<std::string> last;
    std::string partial;
    char buf[4096];
    std::optional<std::chrono::steady_clock::time_point> tearingDown;  // since the walk proper ended
    bool killed = false;
    while (!killed) {
        if (tearingDown && std::chrono::steady_clock::now() - *tearingDown > std::chrono::seconds(kTeardownKillSeconds)) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        pollfd journal{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&journal, 1, 1000);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t n = ready < 0 ? -1 : ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        partial.append(buf, size_t(n));
        for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
            last.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
            if (last.back().find(kTeardownNote) != std::string::npos) tearingDown = std::chrono::steady_clock::now();
            if (last.size() > kLastEvents) last.pop_front();
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed)
        last.push_back("the walking process was killed: its end did not finish in " + std::to_string(kTeardownKillSeconds) + " s");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const char* link = o.link == walker::Transport::Rtu ? "rtu" : "tcp";
    int events = 0;
    for (const std::string& line : last) std::sscanf(line.c_str(), "#%d", &events);
    std::printf("\nWALK FAILED: seed %ld, link %s, %s %d, after %d events. The last events:\n", seed, link,
                WIFSIGNALED(status) ? "signal" : "exit code", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status),
                events);
    for (const std::string& line : last) std::printf("  %s\n", line.c_str());
    std::printf("Replay: walker --link %s --seed %ld --steps %d\n\n", link, seed, events);
    std::fflush(stdout);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Port 502 at the leading block's address, in a network of the walk's own.
    netns::enter(argc, argv, {netns::kLeadingBlock, netns::kSecondInterface});
    if (!netns::failure().empty()) {
        std::fprintf(stderr, "walker: %s\n", netns::failure().c_str());
        return 2;
    }
    const Options o = Parse(argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    bool passed = true;
    for (long seed = o.first; seed <= o.last; ++seed) passed = Supervise(argc, argv, o, seed) && passed;
    return passed ? 0 : 1;
}
