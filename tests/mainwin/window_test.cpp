// The main window offscreen: its start with the real plug-ins, the refusal without them,
// its settings, and its small services.
#include "window_fixture.h"

#include "app/grid/ex_grid.h"
#include "app/link/mbsharedmemory.h"
#include "app/main/line_model.h"
#include "app/main/mbreg_form.h"
#include "app/service/clbrlog.h"
#include "app/service/clbrlog_window.h"
#include "common/ex_controls.h"
#include "platform/cp1251.h"
#include "platform/named_objects.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstring>

namespace {

// The application name the fixture sets in SetUp; the window title, the caption of every recorded
// message box and the first line of the About text are all expected to equal it.
const QString kTitle = QStringLiteral("Настройка блоков ZELK");

// Collects each action's text in the menu's own order; unlike the items lambda below, it does not
// mark separators, so it suits menus built only of block items.
QStringList MenuCaptions(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions()) captions << action->text();
    return captions;
}

using MainWindow = WindowFixture;

// Only Make is called, so the window exists but has never been shown and no plug-in is loaded; the
// checks cover what the constructor alone builds.
TEST_F(MainWindow, StartsWithSixteenEmptyPositions)
{
    TForm1& f = Make();
    EXPECT_EQ(f.windowTitle(), kTitle);
    ASSERT_EQ(f.TreeCard->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = f.TreeCard->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Линейка ZELK"));
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 16);
    for (int i = 0; i < 16; ++i) {
        // Each position i reads "i: ?" both in the tree and in column 0 of CardGrid0, while column
        // 1 stays empty; position 3, for instance, reads "3: ?".
        EXPECT_EQ(root->child(i)->text(0), QStringLiteral("%1: ?").arg(i));
        EXPECT_EQ(f.CardGrid0->Cells(0, i), QStringLiteral("%1: ?").arg(i));
        EXPECT_EQ(f.CardGrid0->Cells(1, i), QString());
    }
    EXPECT_EQ(f.Notebook->currentIndex(), 0);
    EXPECT_EQ(f.CardGrid0->Rows()->Count(), 16);
    EXPECT_EQ(f.ChanGrid0->Columns()->Count(), 3);
    EXPECT_EQ(f.ChanGrid1->Columns()->Count(), 4);
    EXPECT_EQ(f.CardGrid0->GridHint(), QStringLiteral("Нет блоков"));
    EXPECT_EQ(f.CardGrid0->PopupMenu(), f.PopupMenu2);
    // Every control a user reaches has a name.
    EXPECT_EQ(f.CardGrid0->accessibleName(), QStringLiteral("Блоки линейки"));
    EXPECT_EQ(f.ChanGrid0->accessibleName(), QStringLiteral("Каналы блока"));
    EXPECT_EQ(f.ChanGrid1->accessibleName(), QStringLiteral("Каналы блока в конфигурации"));
    EXPECT_EQ(f.TreeCard->accessibleName(), QStringLiteral("Линейка ZELK"));
    EXPECT_EQ(f.TreeCard->headerItem()->text(0), QStringLiteral("Линейка ZELK"));
    EXPECT_EQ(f.ToolBar1->accessibleName(), QStringLiteral("Панель инструментов"));
    // Separators are skipped because they have no button widget to carry a name or picture.
    for (QAction* action : f.ToolBar1->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(f.ToolBar1->widgetForAction(action)->accessibleName().isEmpty());
            // Every button shows its own 16 x 16 picture.
            EXPECT_EQ(action->icon().availableSizes(), QList<QSize>{QSize(16, 16)}) << action->objectName().toStdString();
        }
    }
    EXPECT_EQ(f.ChanGrid0->PopupMenu(), f.PopupMenu1);
    EXPECT_EQ(f.ChanGrid1->PopupMenu(), f.PopupMenu1);
    // The link's named objects exist under this process's names.
    char name[kMbObjectNameSize];
    EXPECT_NE(platform::openSemaphore(GetMemorySemaphoreName(name)), nullptr);
    EXPECT_NE(platform::openMutex(GetMbMutexName(name)), nullptr);
    // Terminated stays false and no box is recorded when both named objects could be made.
    EXPECT_FALSE(f.Terminated());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, MenusAndToolBarHoldTheirCommandsInOrder)
{
    TForm1& f = Make();
    const QString sep = QStringLiteral("—");
    // Lists a widget's actions, writing each separator as the dash sep so the expected lists show
    // exactly where separators fall.
    auto items = [&](const QWidget* holder) {
        QStringList list;
        for (const QAction* a : holder->actions()) list << (a->isSeparator() ? sep : a->text());
        return list;
    };
    QStringList bar;
    for (const QAction* menu : f.menuBar()->actions()) bar << menu->text();
    // Asserted first because the loop below indexes expected and bar by the same i; with five
    // menus confirmed, every index is in range.
    ASSERT_EQ(bar, QStringList({"&Файл", "&Линейка", "&Блок", "&Канал", "&Справка"}));
    const QList<QAction*> menus = f.menuBar()->actions();
    const QStringList expected[] = {
        {"Созд&ать", "&Открыть...", "&Сохранить", "Сохранить &как...", "&Закрыть", sep, "&Импорт конфигурации...",
         "&Экспорт конфигурации...", sep, "&Журнал калибровки", sep, "В&ыход"},
        {"&Соединиться...", "&Разорвать соединение", sep, "&Редактировать конфигурацию", "&Изменить IP-адрес...",
         "Из&менить Modbus адрес...", "&Записать конфигурацию...", sep, "&Карта регистров Modbus..."},
        {"Выбрать &блок", sep, "В&верх", "В&низ", sep, "&Удалить", "Удалить вс&е блоки"},
        {"&Калибровать...", "&Параметры...", sep, "&Записать значение..."},
        {"&Техническая поддержка", sep, "&О программе..."},
    };
    // menus[i]->menu() is the dropdown behind each menu-bar entry, and bar[i] names the failing
    // menu in the message.
    for (qsizetype i = 0; i < menus.size(); ++i) EXPECT_EQ(items(menus[i]->menu()), expected[i]) << bar[i].toStdString();
    EXPECT_EQ(items(f.PopupMenu1), QStringList({"&Калибровать...", "&Параметры канала...", sep, "&Записать значение..."}));
    EXPECT_EQ(items(f.PopupMenu2), QStringList({"&Изменить IP-адрес...", "Из&менить Modbus адрес...", sep, "Выбрать &блок",
                                                sep, "В&верх", "В&низ", sep, "&Удалить", "Удалить вс&е блоки"}));
    // Items that are not actions carry their own hints.
    EXPECT_EQ(f.ExitItem->statusTip(), QStringLiteral("Завершение работы с программой"));
    EXPECT_EQ(f.AboutItem->statusTip(), QStringLiteral("Вывод сведений о программе, ее версии и авторских правах"));
    EXPECT_EQ(f.SupportItem->statusTip(), QStringLiteral("Открыть страницу технической поддержки программы в интернет"));
    // SelectCardMain is a submenu, so its hint sits on its menuAction rather than on an item of
    // its own.
    EXPECT_EQ(f.SelectCardMain->menuAction()->statusTip(), QStringLiteral("Выбор блока для установки в линейку"));

    QStringList tools;
    // Toolbar buttons are compared by object name, not text, so the order check does not depend on
    // captions.
    for (const QAction* a : f.ToolBar1->actions()) tools << (a->isSeparator() ? sep : a->objectName());
    EXPECT_EQ(tools, QStringList({"FileNewConfig", "FileLoadConfig", "FileSaveConfig", sep, "TransStart", "TransStop", sep,
                                  "ClbrChan", "CfgChan", "SetValue", sep, "EditConfig", "SaveConfig"}));
}

// In each case an object of the other kind is made first under the name the window wants, so the
// window's own create call fails; the window must then record exactly one box with the given text
// and mark itself terminated.
TEST_F(MainWindow, NamedObjectsThatCannotBeMadeAreToldAndEndTheProgram)
{
    char name[kMbObjectNameSize];
    const struct {
        bool semaphoreName;  // an object of the other kind already holds the semaphore's name, else the mutex's
        QString text;
    } cases[] = {
        {true, QStringLiteral("Can't create shared memory semaphore")},
        {false, QStringLiteral("Can't create mb mutex")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The squatter lives until the end of the iteration, after form.reset(), so it holds the
        // name for the window's whole life.
        const std::shared_ptr<void> squatter =
            c.semaphoreName ? std::shared_ptr<void>(platform::createMutex(GetMemorySemaphoreName(name), false))
                      : std::shared_ptr<void>(platform::createSemaphore(GetMbMutexName(name), 1, 1));
        ASSERT_NE(squatter, nullptr);
        // Cleared per case so the count of one covers only this case's window.
        boxes.clear();
        TForm1& f = Make();
        EXPECT_TRUE(f.Terminated());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, kTitle);
        EXPECT_EQ(boxes[0].text, c.text);
        // The window is destroyed inside the loop, before the squatter goes, so the next case
        // builds a fresh one.
        form.reset();
    }
}

TEST_F(MainWindow, LoadsThePluginsOnceShownAndBuildsTheBlockMenus)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Make();
    // Nothing is loaded by the constructor; loading waits until after show.
    EXPECT_EQ(f.FHost.FCardLibCount, 0);
    f.show();
    EXPECT_EQ(f.FHost.FCardLibCount, 0) << "the plug-ins load only after the window has appeared";
    // Two rounds of event processing, as in Start, deliver what the window posted to itself when
    // shown; the plug-ins load then.
    QApplication::processEvents();
    QApplication::processEvents();
    // The streamed text is only evaluated when the assertion fails, so boxes.front() is read only
    // when a box exists.
    ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    const std::vector<std::string> delivered = DeliveredPlugins();
    // Every delivered name with the card prefix must have loaded; other delivered libraries are
    // not counted here.
    const auto cards = std::count_if(delivered.begin(), delivered.end(), IsCardPlugin);
    ASSERT_EQ(f.FHost.FCardLibCount, cards);
    EXPECT_GT(f.FHost.FOSLibCount, 0);
    EXPECT_EQ(f.FHost.FUploaders.Count, 2);
    // One item per block description in load order, the same in both menus.
    QStringList expected;
    std::vector<std::string> loadOrder;
    // The folder is everything before the last slash of the first loaded card library's path;
    // listLibraries gives the order the window is expected to follow, and only file names with the
    // card prefix are kept.
    for (const std::string& path : platform::listLibraries(f.FHost.FCardLibs[0]->path().substr(
             0, f.FHost.FCardLibs[0]->path().rfind('/'))))
        if (IsCardPlugin(path.substr(path.rfind('/') + 1))) loadOrder.push_back(path);
    for (int32_t i = 0; i < f.FHost.FCardLibCount; ++i) {
        EXPECT_EQ(f.FHost.FCardLibs[i]->path(), loadOrder[size_t(i)]);
        // Block names are stored in Windows-1251 and converted to UTF-8 for the expected captions.
        expected << QString::fromStdString(platform::cp1251ToUtf8(f.FHost.FCardParams[i]->Name));
    }
    EXPECT_EQ(MenuCaptions(f.SelectCardMain), expected);
    EXPECT_EQ(MenuCaptions(f.SelectCardPopup), expected);
    for (int32_t i = 0; i < f.FHost.FCardLibCount; ++i) {
        const uint16_t type = f.FHost.FCardParams[i]->Type;
        // Items whose block type lies from 10 to 13 inclusive are expected hidden; type 12 would
        // be hidden, type 14 shown.
        EXPECT_EQ(f.SelectCardMain->actions()[i]->isVisible(), type < 10 || type > 13) << type;
    }
    EXPECT_TRUE(f.Action(TMainAction::TransStart)->isEnabled());
    EXPECT_FALSE(f.Action(TMainAction::TransStop)->isEnabled());
    EXPECT_FALSE(f.Terminated());
}

TEST_F(MainWindow, WithoutBlockDescriptionsLogsTellsAndEnds)
{
    // Only the libraries without the card prefix are copied, so no block description can be found.
    std::vector<std::string> others;
    for (const std::string& name : DeliveredPlugins())
        if (!IsCardPlugin(name)) others.push_back(name);
    CopyPlugins(others);
    TForm1& f = Start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Не найдены библиотеки с описанием блоков ввода-вывода.\n\nВозможно, программа "
                             "установлена некорректно или повреждена. Переустановите программу с помощью программы "
                             "установки и попытайтесь снова."));
    // The log gets just the first sentence followed by two CRLF pairs; LogText decodes it from
    // Windows-1251.
    EXPECT_EQ(LogText(), QStringLiteral("Не найдены библиотеки с описанием блоков ввода-вывода.\r\n\r\n"));
    EXPECT_TRUE(f.Terminated());
    // After the refusal no OS library or uploader is left loaded and the block menu is empty.
    EXPECT_EQ(f.FHost.FOSLibCount, 0);
    EXPECT_EQ(f.FHost.FUploaders.Count, 0);
    EXPECT_TRUE(f.SelectCardMain->actions().isEmpty());
}

TEST_F(MainWindow, ReadsItsSettingsAndWritesThemBack)
{
    {
        // The store is scoped so it is gone before the window reads the same settings.
        platform::SettingsStore store;
        store.writeString(QStringLiteral("Connection"), QStringLiteral("RtuAddr"), QStringLiteral("300"));
        store.writeString(QStringLiteral("Connection"), QStringLiteral("ComPort"), QStringLiteral("12"));
        store.writeString(QStringLiteral("Connection"), QStringLiteral("BaudRate"), QStringLiteral("0"));
        store.writeString(QStringLiteral("Connection"), QStringLiteral("LinkType"), QStringLiteral("100"));
        store.writeString(QStringLiteral("Connection"), QStringLiteral("TmMb4"), QStringLiteral("77"));
        // An empty section name puts these keys at the top level instead of under Connection.
        store.writeString(QString(), QStringLiteral("SplitterPos"), QStringLiteral("200"));
        store.writeString(QString(), QStringLiteral("GridLayout2"), QStringLiteral("150,-200,90"));
        store.writeString(QString(), QStringLiteral("HighlightTime"), QStringLiteral("1500"));
    }
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    // 300 is stored but 44 is expected, which is 300 - 256, the part that fits in a byte.
    EXPECT_EQ(f.FRtuAddr, 44);
    // The stored port number 12 becomes the port name "COM12".
    EXPECT_STREQ(f.FComName, "COM12");
    // A stored baud code 0 is expected back as 9, which the connection text below shows as 38400.
    EXPECT_EQ(f.FBaudCode, 9);
    EXPECT_EQ(f.FLinkType, 100);
    EXPECT_EQ(f.FTmMb[4], 77);
    EXPECT_EQ(f.FHighlightTime, 1500);
    EXPECT_EQ(f.Panel1->width(), 200);
    EXPECT_EQ(f.ChanGrid0->Columns()->GetLayout(), QStringLiteral("150,-200,90"));
    EXPECT_EQ(f.FConnectionText, QStringLiteral("COM12, 38400, адрес 44"));
    // No machine setting supplies a support address here, so the item is disabled; the support
    // test below supplies one.
    EXPECT_FALSE(f.SupportItem->isEnabled());

    // Values changed in the window, including one not stored before, must reach the store when it
    // closes.
    f.FRtuAddr = 17;
    std::strcpy(f.FIpAddr, "10.9.8.7");
    EXPECT_TRUE(f.close());
    form.reset();  // the layout is written when the window is destroyed
    // A fresh store reads what the destroyed window wrote.
    const platform::SettingsStore store;
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("RtuAddr")), QStringLiteral("17"));
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("IpAddr")), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("ComPort")), QStringLiteral("12"));
    // The adjusted baud code 9 is written back, not the 0 that was read.
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("BaudRate")), QStringLiteral("9"));
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("TmMb4")), QStringLiteral("77"));
    EXPECT_EQ(store.readString(QString(), QStringLiteral("SplitterPos")), QStringLiteral("200"));
    EXPECT_EQ(store.readString(QString(), QStringLiteral("GridLayout2")), QStringLiteral("150,-200,90"));
    EXPECT_EQ(store.readString(QString(), QStringLiteral("HighlightTime")), QStringLiteral("1500"));
    EXPECT_EQ(store.readString(QString(), QStringLiteral("WindowState")), QStringLiteral("0"));
    // Placement keys are written on destruction as well; the width must be a real value rather
    // than -1.
    EXPECT_NE(store.readString(QString(), QStringLiteral("WindowWidth")), QStringLiteral("-1"));
}

TEST_F(MainWindow, ConnectionTextFollowsTheLinkType)
{
    struct Case {
        const char* linkType;
        const char* expected;
    };
    // The same port, rate code, address and IP are stored under each link type; only the type
    // decides which form the text takes.
    for (const Case& c : {Case{"100", "COM3, 1200, адрес 5"}, Case{"300", "TCP/IP, 10.0.0.5"}}) {
        {
            platform::SettingsStore store;
            store.writeString(QStringLiteral("Connection"), QStringLiteral("LinkType"), QString::fromLatin1(c.linkType));
            store.writeString(QStringLiteral("Connection"), QStringLiteral("ComPort"), QStringLiteral("3"));
            // Rate code 3 shows as 1200 in the serial form.
            store.writeString(QStringLiteral("Connection"), QStringLiteral("BaudRate"), QStringLiteral("3"));
            store.writeString(QStringLiteral("Connection"), QStringLiteral("RtuAddr"), QStringLiteral("5"));
            store.writeString(QStringLiteral("Connection"), QStringLiteral("IpAddr"), QStringLiteral("10.0.0.5"));
        }
        // The constructor alone computes the text, so Make without show is enough.
        EXPECT_EQ(Make().FConnectionText, QString::fromUtf8(c.expected));
        // Destroyed before the next case so the next Make reads the rewritten settings.
        form.reset();
    }
}

// The link control has seen the block in service mode, as with a worker that got there.
void InServiceMode(TForm1& f)
{
    // Shared memory is cleared, then State is set to 16; LinkOpened and one Tick let the link
    // control read it, and ActionList1Update refreshes the actions from it.
    MbSharedMemory = {};
    MbSharedMemory.State = 16;
    f.FLink->LinkOpened();
    f.FLink->Tick();
    f.ActionList1Update();
}

TEST_F(MainWindow, EditingTheLineNeedsItsLeadingBlockPlugin)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    int32_t leading = -1;
    // Takes the first card plug-in whose role is leading; the loop stops once one is found.
    for (int32_t i = 0; i < f.FHost.FCardLibCount && leading < 0; ++i)
        if (f.FHost.FCardParams[i]->Role == kRoleLeading) leading = i;
    ASSERT_GE(leading, 0);
    InServiceMode(f);
    // Slot 0 gets the leading block's type and plug-in index; with LineStatusRead set to 1,
    // ActionList1Update is expected to find the plug-in (FOSIndex 0 or more) and enable editing.
    LineSlots[0] = {0, f.FHost.FCardParams[leading]->Type, leading};
    LineStatusRead = 1;
    f.ActionList1Update();
    EXPECT_GE(f.FOSIndex, 0);
    EXPECT_TRUE(f.Action(TMainAction::EditConfig)->isEnabled());
    EXPECT_TRUE(f.Action(TMainAction::TransStop)->isEnabled());
    // A block no leading-block plug-in serves.
    LineSlots[0] = {0, 0x7777, -1};
    f.ActionList1Update();
    EXPECT_EQ(f.FOSIndex, -1);
    EXPECT_FALSE(f.Action(TMainAction::EditConfig)->isEnabled());
    // The globals are restored so later tests start with an empty line and cleared shared memory.
    LineStatusRead = 0;
    f.StopLink();
    ResetLineSlots(LineSlots);
    MbSharedMemory = {};
}

TEST_F(MainWindow, SavedPlacementComesBack)
{
    {
        platform::SettingsStore store;
        // Placement keys are stored at the top level, as the window writes them.
        for (const auto& [name, value] : {std::pair{"WindowLeft", "30"}, {"WindowTop", "40"}, {"WindowWidth", "700"},
                                          {"WindowHeight", "480"}, {"WindowMonitor", "0"}, {"WindowState", "1"}})
            store.writeString(QString(), QString::fromLatin1(name), QString::fromLatin1(value));
    }
    TForm1& f = Make();
    const QRect screen = QGuiApplication::screens().front()->geometry();
    // Positions are taken relative to the first screen's top-left corner; with that corner at (0,
    // 0) the window sits at (30, 40) with size 700 x 480.
    EXPECT_EQ(f.geometry(), QRect(30, 40, 700, 480).translated(screen.topLeft()));
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized) << "a minimised window comes up normal";
}

TEST_F(MainWindow, SupportItemFollowsTheMachineSettingAndReportsFailure)
{
    // A machine-wide file under the temporary settings root supplies SupportUrl, which is what
    // enables the item.
    QDir(settings_.path()).mkpath(QStringLiteral("machine/Morvane"));
    QFile machine(settings_.filePath(QStringLiteral("machine/Morvane/ZELKSetup.conf")));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[Software]\nMorvane\\ZELKSetup\\2.0\\SupportUrl=https://support.example/zelk\n");
    machine.close();
    TForm1& f = Make();
    ASSERT_TRUE(f.SupportItem->isEnabled());
    // With no opener on the path the system reports the file as missing.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    f.SupportItem->trigger();
    qputenv("PATH", path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
    // The expected message joins error code 2 with the system's own text for errno 2 and a closing
    // period.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не удается открыть страницу технической поддержки.\nКод ошибки 2.\n") +
                                 QString::fromLocal8Bit(std::strerror(2)) + QStringLiteral("."));
}

// On a machine without a desktop opener: the log opens in the program's own read-only window,
// decoded from Windows-1251 and scrolled to its last entries; the item again reads the file
// anew into the same window.
TEST_F(MainWindow, CalibrationLogItemShowsTheLogInTheProgramsOwnWindow)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    // The log lives under the documents folder and must not exist before the item is used.
    const QString log = documents_.filePath(QStringLiteral("ZELQSetup/ZELKSetup.rep"));
    ASSERT_FALSE(QFile::exists(log));

    QAction* item = nullptr;
    // The item is found by its text in the first menu of the bar.
    for (QAction* a : f.menuBar()->actions().first()->menu()->actions())
        if (a->text() == QStringLiteral("&Журнал калибровки")) item = a;
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    // Triggering creates the log file even though nothing was written yet.
    EXPECT_TRUE(QFile::exists(log));
    // The log window is a child of the main form and is found by type.
    auto* window = f.findChild<service::TClbrLogWindow*>();
    ASSERT_NE(window, nullptr) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isModal());
    auto* text = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZELKSetup.rep - Журнал калибровки"));
    EXPECT_EQ(text->toPlainText(), QString());

    // Entries written since, as the program writes them.
    QString expected;
    for (int i = 1; i <= 200; ++i) {
        const QString line = QStringLiteral("Калибровка KAM-3 - Блок 1, AIN%1").arg(i);
        // Lines are written ending in CRLF; the window shows them ending in LF, so expected uses
        // '\n'.
        f.FLog->WriteLogText(line + QStringLiteral("\r\n"));
        expected += line + QLatin1Char('\n');
    }
    // A KHT-7 entry's lines are wider than the window.
    const QString wide = QStringLiteral("\nКалибровка KHT-7 - Блок 2, RTD1") + QString(400, QLatin1Char('-'));
    f.FLog->WriteLogText(wide + QStringLiteral("\r\n"));
    expected += wide + QLatin1Char('\n');
    // Closing and triggering again must reuse the one window and read the file anew.
    window->close();
    item->trigger();
    qputenv("PATH", path);
    EXPECT_EQ(f.findChildren<service::TClbrLogWindow*>().size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(text->toPlainText(), expected);
    // Events are processed so the scroll bar's range is settled before it is checked to sit at its
    // end.
    QApplication::processEvents();
    const QScrollBar* bar = text->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(text->textCursor().atEnd());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, AboutBoxShowsTheVersionRecord)
{
    TForm1& f = Make();
    f.AboutItem->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("О программе"));
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Information);
    // The text is expected to split into five lines: the title, a line starting with the version,
    // a third line, an empty fourth and a fifth.
    const QStringList lines = boxes[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], kTitle);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Версия 2."))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(MainWindow, HintsReplaceThePanelsWhileShown)
{
    TForm1& f = Start();
    struct Case {
        QString hint;
        QString shown;
    };
    // A hint holding '|' shows only the part after it, a plain hint shows whole, and an empty hint
    // clears the message.
    const Case cases[] = {
        {QStringLiteral("Соединиться|Установка соединения"), QStringLiteral("Установка соединения")},
        {QStringLiteral("Удаление всех блоков линейки"), QStringLiteral("Удаление всех блоков линейки")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        QStatusTipEvent tip(c.hint);
        QApplication::sendEvent(&f, &tip);
        EXPECT_EQ(f.StatBar->currentMessage(), c.shown);
        // Panel 0 is visible exactly when no message is shown.
        EXPECT_EQ(f.StatPanels[0]->isVisible(), c.shown.isEmpty());
    }
}

TEST_F(MainWindow, StatusPanelZeroTakesWhatTheOthersLeave)
{
    TForm1& f = Start();
    // 659 is the width the window has after Start; laying out the panels must not widen it.
    EXPECT_EQ(f.width(), 659) << "the panels leave the window's own width alone";
    f.resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(f.width(), 900);
    const int scrollBar = f.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // At most what panels 1 and 2 and a scroll bar leave; the bar's own layout may give less.
    EXPECT_EQ(f.StatPanels[0]->maximumWidth(), f.StatBar->width() - 170 - 160 - scrollBar - 2);
    EXPECT_GT(f.StatPanels[0]->width(), 400);
    EXPECT_EQ(f.StatPanels[1]->width(), 170);
    EXPECT_EQ(f.StatPanels[2]->width(), 160);
    EXPECT_EQ(f.StatPanels[3]->width(), 30);
    EXPECT_EQ(f.StatPanels[2]->text(), QStringLiteral("Отключено"));
}

TEST_F(MainWindow, BarsFollowTheVisualStyles)
{
    TForm1& f = Start();
    const QString original = QApplication::style()->name();
    struct Case {
        const char* style;
        bool themed;
    };
    // Windows is expected unthemed and Fusion themed, and each bar property is checked both ways.
    for (const Case& c : {Case{"Windows", false}, Case{"Fusion", true}}) {
        SCOPED_TRACE(c.style);
        QApplication::setStyle(QString::fromLatin1(c.style));
        QApplication::processEvents();  // the theme change, then the bars
        QApplication::processEvents();
        EXPECT_EQ(f.CoolBar1->frameShape(), c.themed ? QFrame::NoFrame : QFrame::Box);
        EXPECT_EQ(f.Bevel1->isVisible(), !c.themed);
        EXPECT_EQ(f.Bevel2->isVisible(), c.themed);
        EXPECT_EQ(f.Splitter1->handleWidth(), c.themed ? 5 : 3);
        EXPECT_EQ(f.Splitter1->Beveled(), c.themed);
        EXPECT_EQ(f.CardGrid0->BorderStyle(), c.themed ? bsNone : bsSingle);
        EXPECT_EQ(f.TreeCard->frameShape(), c.themed ? QFrame::NoFrame : QFrame::Panel);
    }
    // The original style is restored so later tests see it.
    QApplication::setStyle(original);
}

TEST_F(MainWindow, ExitClosesTheWindow)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    ASSERT_TRUE(f.isVisible());
    // Exit hides the window, and the card libraries are expected to be unloaded, leaving the count
    // at 0.
    f.ExitItem->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.FHost.FCardLibCount, 0);
}

TEST_F(MainWindow, RegisterMapOpensFromTheLineMenuOverTheLine)
{
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    // Two described blocks with channels in positions 1 and 2.
    std::vector<int> cards;
    // Takes the first two card plug-ins that have channels.
    for (int i = 0; i < f.FHost.FCardLibCount && cards.size() < 2; ++i)
        if (f.FHost.FCardParams[i]->ChanCount > 0) cards.push_back(i);
    ASSERT_EQ(cards.size(), 2u);
    // Position p, 1 or 2, gets the type and plug-in index of card p - 1.
    for (int p = 1; p <= 2; ++p)
        LineSlots[p] = {p, f.FHost.FCardParams[cards[size_t(p - 1)]]->Type, cards[size_t(p - 1)]};
    // The row caption expected in the map: position, colon and space, then the block name.
    auto blockText = [&](int p) {
        return QStringLiteral("%1: ").arg(p) +
               QString::fromStdString(platform::cp1251ToUtf8(f.FHost.FCardParams[cards[size_t(p - 1)]]->Name));
    };

    QMenu* lineMenu = nullptr;
    for (QAction* menu : f.menuBar()->actions())
        if (menu->text() == QStringLiteral("&Линейка")) lineMenu = menu->menu();
    ASSERT_NE(lineMenu, nullptr);
    // The map item must be the last in the Line menu because the trigger below uses back().
    ASSERT_EQ(lineMenu->actions().back(), f.Modbus1);
    EXPECT_EQ(f.Modbus1->text(), QStringLiteral("&Карта регистров Modbus..."));
    EXPECT_EQ(f.Modbus1->statusTip(), QStringLiteral("Открытие окна с картой регистров Modbus ведущего блока линейки"));

    // The modal window is answered from inside its own loop.
    struct {
        bool shown = false;
        int rows = 0;
        QString firstBlock, lastBlock, proposedName = QStringLiteral("?");
    } seen;
    // A zero-interval single shot fires once the modal window's own event loop runs; it records
    // the map's state and closes it with Button3, returning early if the map does not exist yet.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TModbusRegisters* map = ModbusRegisters;
        if (map == nullptr) return;
        seen.shown = map->isVisible();
        seen.rows = map->GWRegRow->Rows()->Count();
        seen.firstBlock = map->GWRegRow->Cells(0, 0);
        // With rows equal to both blocks' channels, the last row belongs to position 2.
        seen.lastBlock = map->GWRegRow->Cells(0, seen.rows - 1);
        seen.proposedName = map->FMainCaption;
        map->Button3->click();
    });
    answer.start(0);
    lineMenu->actions().back()->trigger();
    // The slots are reset as soon as the modal call returns, before any expectation can fail.
    ResetLineSlots(LineSlots);

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.rows, f.FHost.FCardParams[cards[0]]->ChanCount + f.FHost.FCardParams[cards[1]]->ChanCount);
    EXPECT_EQ(seen.firstBlock, blockText(1));
    EXPECT_EQ(seen.lastBlock, blockText(2));
    EXPECT_EQ(seen.proposedName, QString()) << "the window's caption holds no \" - \"";
    EXPECT_EQ(ModbusRegisters, nullptr) << "the window is freed when it closes";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, CloseWhileConnectedFirstLeavesServiceMode)
{
    TForm1& f = Start();
    // A healthy link in service mode: the first request only starts leaving it.
    InServiceMode(f);
    // The first close is refused; State and Target are expected to become 32, ModeSwitch true and
    // CloseState 1.
    EXPECT_FALSE(f.close());
    EXPECT_EQ(MbSharedMemory.State, 32);
    EXPECT_EQ(MbSharedMemory.Target, 32);
    EXPECT_TRUE(f.FLink->ModeSwitch());
    EXPECT_EQ(f.FLink->CloseState(), 1);
    // The second request moves CloseState to 2, and further requests leave it there.
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f.FLink->CloseState(), 2);
    EXPECT_FALSE(f.close()) << "every request waits for the leave";
    EXPECT_EQ(f.FLink->CloseState(), 2);
    // The test does not wait out the leave, so it stops the timer, clears the busy cursor and
    // clears shared memory for later tests.
    f.LinkControlTimer->stop();
    f.SetBusyCursor(false);
    MbSharedMemory = {};
}

TEST_F(MainWindow, CloseWithALostLinkClosesAtOnce)
{
    TForm1& f = Start();
    InServiceMode(f);
    // ErrorCount 16 on top of service mode makes close succeed at once with CloseState 3.
    MbSharedMemory.ErrorCount = 16;
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.FLink->CloseState(), 3);
    f.LinkControlTimer->stop();
    MbSharedMemory = {};
}

} // namespace
