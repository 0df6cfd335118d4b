// A whole process for timing from outside (/usr/bin/time, valgrind): the program's start-up up to the
// shown main window with every plug-in beside it loaded, then an orderly exit. With the
// argument "empty" the same process shows an empty Qt Widgets window instead, the yardstick;
// with "text" a window with one line of text, which shows what the font database that any
// window with text loads costs beyond it; with "widgets" a plain window of stock Qt widgets
// laid out like the main window (menu bar, tool bar, tree, table, status bar) but without
// plug-ins, settings or drawn pictures, which shows what those controls alone cost.
#include "app/main/maintexts.h"
#include "app/main/tform1.h"
#include "platform/dynamic_library.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstring>

namespace {

QIcon PlainIcon(int hue)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromHsv(hue, 160, 200));
    return QIcon(pixmap);
}

int ShowPlainWindow()
{
    QMainWindow window;
    window.resize(659, 435);
    for (const char* caption : {"&Файл", "&Линейка", "&Блок", "&Канал", "&Справка"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(caption));
        for (int i = 0; i < 6; ++i) menu->addAction(QStringLiteral("Команда %1...").arg(i));
    }
    QToolBar* bar = window.addToolBar(QString());
    for (int i = 0; i < 10; ++i) bar->addAction(PlainIcon(i * 30), QString::number(i))->setEnabled(i < 3);
    auto* split = new QSplitter(&window);
    auto* tree = new QTreeWidget(split);
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {MainTexts::RootNode});
    root->setIcon(0, PlainIcon(0));
    auto* table = new QTableWidget(16, 2, split);
    table->setHorizontalHeaderLabels({QStringLiteral("Блок"), QStringLiteral("Описание")});
    table->setColumnWidth(0, 120);
    table->setColumnWidth(1, 400);
    for (int i = 0; i < 16; ++i) {
        const QString text = QStringLiteral("%1: %2").arg(i).arg(MainTexts::NoBlock);
        (new QTreeWidgetItem(root, {text}))->setIcon(0, PlainIcon(0));
        table->setItem(i, 0, new QTableWidgetItem(PlainIcon(0), text));
    }
    root->setExpanded(true);
    split->setSizes({241, 418});
    window.setCentralWidget(split);
    for (int i = 0; i < 3; ++i) window.statusBar()->addWidget(new QLabel(MainTexts::Disconnected));
    window.show();
    QApplication::processEvents();
    return window.isVisible() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(MainTexts::AppTitle);
    if (argc > 1 && std::strcmp(argv[1], "widgets") == 0) return ShowPlainWindow();
    const bool empty = argc > 1 && std::strcmp(argv[1], "empty") == 0;
    if (empty || (argc > 1 && std::strcmp(argv[1], "text") == 0)) {
        QWidget window;
        window.resize(659, 435);
        if (!empty) (new QLabel(MainTexts::AppTitle, &window))->move(8, 8);
        window.show();
        QApplication::processEvents();
        return window.isVisible() ? 0 : 1;
    }
    TForm1 form(QString::fromStdString(platform::programDirectory()));
    form.show();
    // The plug-ins load from a message the window posts itself once shown.
    while (form.FHost.FCardLibCount == 0 && !form.Terminated())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    return form.Terminated() ? 1 : 0;
}
