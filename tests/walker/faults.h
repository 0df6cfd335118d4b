#pragma once
// The faults a walk ends on that are not crashes or sanitizer reports: the event loop not
// turning for 5 s, an end of the walk that does not finish, a Qt warning about a deleted or null
// object, a message box nobody could answer, a window that cannot be left, a window nobody
// asked for. Each is said on standard error and in the journal, and the walking process ends
// with kFaultExit.
#include <QString>
#include <QStringList>

namespace walker {

constexpr int kFaultExit = 3;

[[noreturn]] void fault(const QString& what);
// The same, with the calling thread's stack printed first.
[[noreturn]] void faultHere(const QString& what);

// The Qt message handler that turns warnings about deleted or null objects into faults and
// keeps the others, each once with its count, for the end of the walk.
void watchQtMessages();
QStringList qtWarnings();

// A thread that ends the walk when the user-interface thread's event loop has not turned for
// 5 s, after printing where that thread stands. Call in the user-interface thread.
// polling: whether a channel driver polls the line now. A driver does so without turning the
// event loop, by design, for as long as its step's deadline (seconds on a silent line): while
// it polls, the loop may stand for up to 30 s; the 5 s count from the end of the poll.
void startWatchdog(bool (*polling)());
// From the end of the event loop on, the walk's end (the windows, the line and the application
// freed) is watched instead: when it has not finished in 60 s, the walk ends likewise.
void watchTeardown();
void stopWatchdog();

} // namespace walker
