#pragma once
// What a walk has done, one line per event, for the replay of a fault: the walking process
// writes each line to the supervising process at once, so that the last lines survive a
// crash, and to standard error when asked (--verbose). Safe from any thread.
#include <QString>

namespace walker {

// fd: where each line goes (the supervisor's pipe), -1 for nowhere.
void openJournal(int fd, bool echo);
// Writes "#<event> <text>"; the event is the number of the last event played.
void note(const QString& text);
// An event played: counts it and writes it.
void event(const QString& text);
int eventsPlayed();

} // namespace walker
