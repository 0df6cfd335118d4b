#pragma once
// The faults a walk ends on that are not crashes or sanitizer reports: the event loop not
// turning for 5 s, a Qt warning about a deleted or null object, a message box nobody could
// answer, a window that cannot be left. Each is said on standard error and in the journal,
// and the walking process ends with kFaultExit.
#include <QString>

namespace walker {

constexpr int kFaultExit = 3;

[[noreturn]] void fault(const QString& what);
// The same, with the calling thread's stack printed first.
[[noreturn]] void faultHere(const QString& what);

// The Qt message handler that turns warnings about deleted or null objects into faults.
void watchQtMessages();

// A thread that ends the walk when the user-interface thread's event loop has not turned for
// 5 s, after printing where that thread stands. Call in the user-interface thread.
// channelBusy: the window's flag of a channel operation under way. Its driver polls the line
// without turning the event loop, by design, for as long as its step's deadline (seconds on a
// silent line): then the loop may stand for up to 30 s.
void startWatchdog(const bool* channelBusy);
void stopWatchdog();

} // namespace walker
