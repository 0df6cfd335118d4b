#pragma once
// Every message box the product shows goes through here, so that tests can read and answer them.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Answers carry the values the Windows dialog results have.
enum MsgResult { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

// Modal box in the user-interface thread; returns the button pressed. Called from another
// thread, that thread waits while the user-interface thread shows the box. defaultAnswer names
// the preselected button by its answer (IdNo, ...); 0 leaves the first one preselected.
// The box comes up over the window in front (a modal or stay-on-top window opened above the
// parent, or the active window when there is no parent; the main window while another program
// is active), so that it can be seen and answered, and at least as wide as its caption needs.
// One box is up at a time: asked while another box is up, it comes up once the boxes asked
// before it are answered, over the window then in front. The box belongs to the asking window
// (the main window when there is none) and goes only with it: the window in front that it
// merely came up over may close or be freed meanwhile, and the box stays until answered.
// A box that goes with its window unanswered, or is still up or waiting when the application
// quits, answers IdOk when OK is its only button and IdCancel otherwise, so that the program
// goes on, or ends.
int messageBox(QWidget* parent, const QString& caption, const QString& text,
               MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok, int defaultAnswer = 0);

// From any thread: queues a box for the user-interface thread and returns at once
// (a worker must never block on the user-interface thread). Shown over the window in front,
// in turn with the other boxes, in the order they were posted or asked; it belongs to the
// main window and stays up until answered.
void postMessageBox(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::None);

// The program's main window, where the boxes with no window in front to go over come up.
// User-interface thread; the window may be freed at any time, and is then forgotten.
void setMainWindow(QWidget* window);

// Tests replace the dialog: the hook gets what would be shown and returns the answer.
// An empty hook restores the real dialog. For postMessageBox the hook runs at once on the
// posting thread (so it must be thread-safe), and its answer is ignored.
using MessageBoxHook = std::function<int(const QString& caption, const QString& text, MsgIcon, MsgButtons)>;
void setMessageBoxHook(MessageBoxHook hook);

} // namespace platform
