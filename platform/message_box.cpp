#include "platform/message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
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

// The answer of a box that was never answered: as Escape gives it where it can.
int unanswered(MsgButtons buttons) { return buttons == MsgButtons::Ok ? IdOk : IdCancel; }

// The window a box is shown over. A box under a stay-on-top or another modal window could
// neither be seen nor answered, and that window could not be used either: a box therefore
// comes up over the window in front unless the asking window is that one or lies above it.
// While another program is active there is no window in front: a box then comes up over the
// asking window, or over the main window when it has none (a worker's box), rather than over
// whichever window Qt happens to list first.
QWidget* windowToShowOver(QWidget* parent, QWidget* mainWindow)
{
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    if (!parent || !parent->isVisible())
        return front ? front : (mainWindow && mainWindow->isVisible() ? mainWindow : nullptr);
    if (!front)
        return parent;
    for (const QWidget* window = parent->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window == front)
            return parent;
    return front;
}

// The width a box needs for its whole caption in the title bar: the caption in the bold face
// window managers use for titles, and room for the window icon and three title-bar buttons,
// each about as wide as two lines of that face are high.
int captionWidth(const QWidget& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    const QScreen* screen = box.screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

// Qt sizes a box to its text and gives the caption only a little room: a short text under the
// program's title would cut the title. The room is reserved in the box's layout before it is
// shown, so that Qt's own sizing gives it: a box resized once it is up is moved and framed
// again by the window manager, which may leave it in a corner of the screen without a title bar.
class CaptionedMessageBox : public QMessageBox {
public:
    CaptionedMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons)
        : QMessageBox(icon, caption, text, buttons)
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid)
            return;
        const QMargins margins = grid->contentsMargins();
        const int room = std::max(0, captionWidth(*this) - margins.left() - margins.right());
        // Spans the top row beside the icon and the text, without a height of its own.
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1, grid->columnCount());
    }

    // The box belongs to owner and goes with it; it is shown over the window `over`, modal to
    // the whole program, as a box shown with exec() is. Over a window it does not belong to
    // (a busy dialog, a calibration dialog in front), it is only held above it, as the window
    // manager keeps a window above the one it is transient for: that window may be freed
    // while the box waits for its answer, and the box stays.
    void showOver(QWidget* owner, QWidget* over)
    {
        setParent(owner, windowFlags());
        setWindowModality(Qt::ApplicationModal);
        over_ = over ? over->window() : nullptr;
        if (over_ && over_->windowHandle()) {
            createWinId(); // its window exists from now on, and keeps what it is held above
            windowHandle()->setTransientParent(over_->windowHandle());
        }
        show();
    }

protected:
    // Qt centres a dialog over the window it belongs to; the box is seen over the one it is
    // shown over.
    void showEvent(QShowEvent* event) override
    {
        const bool placed = event->spontaneous() || testAttribute(Qt::WA_Moved);
        QMessageBox::showEvent(event);
        if (!placed && over_)
            adjustPosition(over_);
    }

private:
    QPointer<QWidget> over_;
};

CaptionedMessageBox* makeBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                             int defaultAnswer)
{
    // Without an owner until it comes up: the windows it belongs to and is shown over are chosen then.
    auto* box = new CaptionedMessageBox(qtIcon(icon), caption, text, qtButtons(buttons));
    if (defaultAnswer != 0)
        box->setDefaultButton(buttonOf(defaultAnswer));
    return box;
}

// One box is up at a time. A second box raised while the first waits for its answer (a worker's
// report of a lost link, a dialog's own error on its next tick) would be a modal window above
// a modal window: the window manager may place it anywhere, and the box the user sees would
// not take the click. The others wait in the order they were asked, each made when asked and
// shown once the one before it is answered (or gone with its window), over the window then in
// front. Nothing here runs a loop of its own: a caller that needs the answer waits on its own
// box, and the order is the queue's, not that of the callers' loops on the stack.
// User-interface thread only; one for the application, gone with it.
class BoxQueue : public QObject {
public:
    static BoxQueue& instance()
    {
        static QPointer<BoxQueue> queue;
        if (!queue)
            queue = new BoxQueue(qApp);
        return *queue;
    }

    // The box comes up in its turn; the caller keeps it, and freeing it takes it out of the
    // queue, or off the screen.
    void ask(CaptionedMessageBox* box, QWidget* parent)
    {
        waiting_.push_back({box, parent});
        showNext();
    }

    QPointer<QWidget> mainWindow;

private:
    using QObject::QObject;

    struct Asked {
        QPointer<CaptionedMessageBox> box;
        QPointer<QWidget> parent; // the asking window, forgotten when it is freed meanwhile
    };

    void showNext()
    {
        if (shown_ && shown_->isVisible())
            return;
        while (!waiting_.empty()) {
            const Asked next = waiting_.front();
            waiting_.pop_front();
            if (next.box) {
                show(next.box, next.parent);
                return;
            }
        }
    }

    // A box belongs to the window that asked it and goes with it unanswered, the asker's
    // question being moot; a worker's box belongs to the main window, which lasts as long as
    // the program. Neither is freed by a window the box merely came up over.
    void show(CaptionedMessageBox* box, QWidget* parent)
    {
        shown_ = box;
        // The next box comes up from the loop, once this one has let go of the mouse.
        const auto next = [this] { QMetaObject::invokeMethod(this, &BoxQueue::showNext, Qt::QueuedConnection); };
        connect(box, &QDialog::finished, this, next);
        connect(box, &QObject::destroyed, this, next);
        box->showOver(parent ? parent : mainWindow.data(), windowToShowOver(parent, mainWindow));
    }

    std::deque<Asked> waiting_;
    QPointer<QMessageBox> shown_;
};

// Shows the box in its turn and waits for its answer in a loop of this call's own.
int askAndWait(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
               int defaultAnswer)
{
    const QPointer<CaptionedMessageBox> box = makeBox(caption, text, icon, buttons, defaultAnswer);
    std::optional<int> answer;
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, [&](int button) {
        answer = answerOf(button);
        loop.quit();
    });
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    BoxQueue::instance().ask(box, parent);
    // The loop ends without an answer when the box went with the window it was over, or when
    // the application quits: every loop then ends, and a new one returns at once. Waiting on
    // would hold up the loops below this one, and the program would never end.
    loop.exec();
    delete box.data();
    return answer.value_or(unanswered(buttons));
}

void showPostedBox(const QString& caption, const QString& text, MsgIcon icon)
{
    CaptionedMessageBox* box = makeBox(caption, text, icon, MsgButtons::Ok, 0);
    // Nobody waits for its answer: it goes once it is given.
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    BoxQueue::instance().ask(box, nullptr);
}

} // namespace

int messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
               int defaultAnswer)
{
    if (MessageBoxHook hook = currentHook())
        return hook(caption, text, icon, buttons);
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        // No widgets in this process: keep the message rather than lose it.
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return unanswered(buttons);
    }
    if (QThread::currentThread() != app->thread()) {
        // Widgets live in the user-interface thread only; the asking thread waits for the answer there,
        // as it would for a system message box.
        int answer = IdCancel;
        QMetaObject::invokeMethod(
            app, [&] { answer = messageBox(nullptr, caption, text, icon, buttons, defaultAnswer); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    return askAndWait(parent, caption, text, icon, buttons, defaultAnswer);
}

void postMessageBox(const QString& caption, const QString& text, MsgIcon icon)
{
    if (MessageBoxHook hook = currentHook()) {
        hook(caption, text, icon, MsgButtons::Ok);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        messageBox(nullptr, caption, text, icon, MsgButtons::Ok); // reports it without a dialog
        return;
    }
    QMetaObject::invokeMethod(app, [caption, text, icon] { showPostedBox(caption, text, icon); }, Qt::QueuedConnection);
}

void setMainWindow(QWidget* window)
{
    BoxQueue::instance().mainWindow = window;
}

void setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace platform
