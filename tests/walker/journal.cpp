/*
 * Keeps one journal for the whole process. openJournal sets where lines go, event counts one event
 * before writing, and note writes without counting. Each line is prefixed with the event count
 * read as the line is built, and the mutex keeps lines from two threads from mixing.
 */
#include "tests/walker/journal.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>

namespace walker {
namespace {

int g_fd = -1;
bool g_echo = false;
std::atomic<int> g_events{0};
std::mutex g_mutex;

void writeLine(const QString& text)
{
    const std::string line = "#" + std::to_string(g_events.load()) + " " + text.toStdString() + "\n";
    std::lock_guard lock(g_mutex);
    if (g_fd >= 0) {
        // Loops because a write to a pipe may take only part of the line; a zero or failed write
        // drops the rest.
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(g_fd, line.data() + done, line.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    if (g_echo) (void)!::write(2, line.data(), line.size());
}

} // namespace

void openJournal(int fd, bool echo)
{
    g_fd = fd;
    g_echo = echo;
}

void note(const QString& text)
{
    writeLine(text);
}

void event(const QString& text)
{
    ++g_events;
    writeLine(text);
}

int eventsPlayed()
{
    return g_events.load();
}

} // namespace walker
