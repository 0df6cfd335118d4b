#include "platform/message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <deque>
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

// The window a box is shown over. A box under a stay-on-top or another modal window could
// neither be seen nor answered, and that window could not be used either: a box therefore
// belongs to the window in front unless the asking window is that one or lies above it.
QWidget* boxOwner(QWidget* parent)
{
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    // While another program is active, a worker's box still belongs over this program's
    // window rather than somewhere on the screen.
    if (!front && !parent) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto shown = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->isVisible() && window->windowType() == Qt::Window;
        });
        front = shown != windows.end() ? *shown : nullptr;
    }
    if (!parent || !parent->isVisible())
        return front;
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
    CaptionedMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons, QWidget* parent)
        : QMessageBox(icon, caption, text, buttons, parent)
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid)
            return;
        const QMargins margins = grid->contentsMargins();
        const int room = std::max(0, captionWidth(*this) - margins.left() - margins.right());
        // Spans the top row beside the icon and the text, without a height of its own.
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1, grid->columnCount());
    }
};

// One box is up at a time. A second box raised while the first waits for its answer (a worker's
// report of a lost link, a dialog's own error on its next tick) would be a modal window above
// a modal window: the window manager may place it anywhere, and the box the user sees would
// not take the click. The second box therefore comes up once the first is answered, over the
// window then in front. User-interface thread only, as the rest below.
QPointer<QMessageBox> g_shownBox;

struct PostedBox {
    QString caption;
    QString text;
    MsgIcon icon;
};

// Posted boxes come up in the order they were posted, each once no other box is up.
std::deque<PostedBox> g_postedBoxes;
bool g_showingPosted = false;

bool aBoxIsUp() { return g_shownBox && g_shownBox->isVisible(); }

void showPostedBoxes();

// A box asked while another is up waits for its answer: the asking code needs this one's.
void waitWhileABoxIsUp()
{
    while (aBoxIsUp()) {
        QEventLoop loop;
        QObject::connect(g_shownBox, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(g_shownBox, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int execInTurn(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
               int defaultAnswer)
{
    waitWhileABoxIsUp();
    CaptionedMessageBox box(qtIcon(icon), caption, text, qtButtons(buttons), boxOwner(parent));
    if (defaultAnswer != 0)
        box.setDefaultButton(buttonOf(defaultAnswer));
    // Answered is enough for the next box: this call returns only after the boxes asked from
    // its own loop are answered too.
    QObject::connect(&box, &QDialog::finished, [] {
        g_shownBox = nullptr;
        if (!g_postedBoxes.empty())
            QMetaObject::invokeMethod(qApp, &showPostedBoxes, Qt::QueuedConnection);
    });
    g_shownBox = &box;
    return answerOf(box.exec());
}

void showPostedBoxes()
{
    // A posted box never waits in a loop of its own: it is left in the queue until the box
    // that is up has been answered.
    if (g_showingPosted || aBoxIsUp())
        return;
    g_showingPosted = true;
    while (!g_postedBoxes.empty()) {
        const PostedBox next = g_postedBoxes.front();
        g_postedBoxes.pop_front();
        execInTurn(nullptr, next.caption, next.text, next.icon, MsgButtons::Ok, 0);
    }
    g_showingPosted = false;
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
    return execInTurn(parent, caption, text, icon, buttons, defaultAnswer);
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
    QMetaObject::invokeMethod(
        app,
        [caption, text, icon] {
            g_postedBoxes.push_back({caption, text, icon});
            showPostedBoxes();
        },
        Qt::QueuedConnection);
}

void setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace platform
