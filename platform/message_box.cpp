#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

MessageBoxHook currentHook()
{
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MsgButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

// Each answer and the button that gives it.
constexpr std::pair<int, QMessageBox::StandardButton> kAnswerButtons[] = {
    {IdOk, QMessageBox::Ok},       {IdCancel, QMessageBox::Cancel}, {IdAbort, QMessageBox::Abort},
    {IdRetry, QMessageBox::Retry}, {IdIgnore, QMessageBox::Ignore}, {IdYes, QMessageBox::Yes},
    {IdNo, QMessageBox::No},
};

int answerOf(int button)
{
    for (const auto& [answer, standardButton] : kAnswerButtons)
        if (standardButton == button)
            return answer;
    return IdCancel;
}

QMessageBox::StandardButton buttonOf(int answer)
{
    for (const auto& [id, standardButton] : kAnswerButtons)
        if (id == answer)
            return standardButton;
    return QMessageBox::NoButton;
}

} // namespace

int messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
               int defaultAnswer)
{
    if (MessageBoxHook hook = currentHook())
        return hook(caption, text, icon, buttons);
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        // No widgets in this process: keep the message rather than lose it, and answer as Escape would.
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return buttons == MsgButtons::Ok ? IdOk : IdCancel;
    }
    if (QThread::currentThread() != app->thread()) {
        // Widgets live in the user-interface thread only; the asking thread waits for the answer there,
        // as it would for a system message box.
        int answer = IdCancel;
        QMetaObject::invokeMethod(
            app, [&] { answer = messageBox(nullptr, caption, text, icon, buttons, defaultAnswer); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox box(qtIcon(icon), caption, text, qtButtons(buttons), parent);
    if (defaultAnswer != 0)
        box.setDefaultButton(buttonOf(defaultAnswer));
    return answerOf(box.exec());
}

void postMessageBox(const QString& caption, const QString& text, MsgIcon icon)
{
    if (MessageBoxHook hook = currentHook()) {
        hook(caption, text, icon, MsgButtons::Ok);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        messageBox(nullptr, caption, text, icon, MsgButtons::Ok); // reports it without a dialog
        return;
    }
    QMetaObject::invokeMethod(
        app, [caption, text, icon] { messageBox(nullptr, caption, text, icon, MsgButtons::Ok); },
        Qt::QueuedConnection);
}

void setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace platform
