#include "app/service/clbrlog_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/message_box.h"
#include "platform/text.h"

namespace service {
namespace {

// The texts the window shows.
const QString kLogName = QStringLiteral("Журнал калибровки");
const QString kTitle = QStringLiteral("%1 - ") + kLogName;
const QString kCannotOpen = QStringLiteral("Не удается открыть файл %1.");

} // namespace

TClbrLogWindow::TClbrLogWindow(QWidget* owner)
    : QMainWindow(owner), FText(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("ClbrLogWindow"));
    FText->setAccessibleName(kLogName);
    FText->setReadOnly(true);
    // The entries are tables: their columns line up only in a fixed-pitch font, unwrapped.
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Always there, as in Notepad: bars that came and went would move the end out of sight.
    FText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(FText);
    setFocusProxy(FText);
    resize(760, 480);
}

void TClbrLogWindow::ShowLog(const QString& fileName, const QByteArray& bytes)
{
    setWindowTitle(kTitle.arg(QFileInfo(fileName).fileName()));
    // Lines end in CR LF, some entries begin with a bare LF.
    QString text = platform::fromCp1251(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FText->setPlainText(text);
    FText->moveCursor(QTextCursor::End);
    QScrollBar* bar = FText->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ShowClbrLog(QWidget& owner, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::messageBox(&owner, QApplication::applicationName(), kCannotOpen.arg(fileName),
                             platform::MsgIcon::Error);
        return;
    }
    auto* window = owner.findChild<TClbrLogWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr)
        window = new TClbrLogWindow(&owner);
    // Shown before it is filled, so that the end is scrolled to at the window's own size.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    window->ShowLog(fileName, file.readAll());
}

} // namespace service
