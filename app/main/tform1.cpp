// Construction of the main window, its controls, and the window's small services:
// start-up messages, theme changes, status bar, hints, About, Exit and the support page.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_images.h"
#include "app/link/linkglobals.h"
#include "app/link/mbsharedmemory.h"
#include "app/main/mainimages.h"
#include "app/main/mainsettings.h"
#include "app/main/maintexts.h"
#include "app/main/treecard_draw.h"
#include "app/service/clbrlog_window.h"
#include "common/accessible_names.h"
#include "common/ex_controls.h"
#include "common/extfileutils.h"
#include "platform/double_click.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"
#include "platform/system_info.h"
#include "platform/theme_services.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstring>

namespace {

// Widths of status panels 0 to 3. Panel 0's entry is only its first maximum, which StatBarResize
// recomputes from the bar's width.
constexpr int kStatusPanelWidths[4] = {400, 170, 160, 30};

// The caption points at a text that the grid reads while the column is made.
struct GridColumn {
    const QString* caption;
    int width;
};

// The columns are added while a TGridUpdateBracket over the column list is alive. The bracket ends
// at the inner closing brace, before the grid's other properties are set.
TGridView* MakeGrid(QWidget* parent, const char* name, const QString& accessibleName,
                    std::initializer_list<GridColumn> columns, const QString& hint, TImageList* images)
{
    auto* grid = new TGridView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(accessibleName);
    {
        TGridUpdateBracket bracket(*grid->Columns());
        for (const GridColumn& c : columns) {
            TCustomGridColumn* column = grid->Columns()->Add();
            column->SetCaption(*c.caption);
            column->SetWidth(c.width);
        }
    }
    grid->SetBorderStyle(bsNone);
    grid->SetGridLines(false);
    grid->Header()->SetSynchronized(true);
    grid->SetImages(images);
    grid->SetRowSelect(true);
    grid->SetShowCellTips(true);
    grid->SetGridHint(hint);
    grid->SetShowGridHint(true);
    return grid;
}

// A page of the notebook holding one grid that fills it.
QWidget* GridPage(TGridView* grid)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    grid->setParent(page);
    return page;
}

} // namespace

// Example: a bar 800 wide with panels of 170 and 160 and a 17-pixel scroll bar gives 800 - 170 -
// 160 - 17 - 2 = 451. A narrow bar gives a negative result, which StatBarResize raises to 0.
int StatusPanel0Width(int barWidth, int panel1, int panel2, int scrollBarWidth)
{
    return barWidth - panel1 - panel2 - scrollBarWidth - 2;
}

TForm1::TForm1(const QString& pluginDirectory, QWidget* parent)
    : QMainWindow(parent), pluginDirectory_(pluginDirectory)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(MainTexts::AppTitle);
    // Before any field exists: every combo box of the program and its plug-ins is read by its label.
    InstallAccessibleComboBoxes();
    // As the window system pairs them: a double click on a button that closes its dialog starts
    // nothing in the window below it, nor in any window of the program or its plug-ins.
    platform::installDoubleClickFilter();
    // These are the link settings before FormCreate runs ReadSettings at the end of construction.
    std::strcpy(FComName, "COM1");
    FBaudCode = 9;
    ComThread = nullptr;
    TcpThread = nullptr;
    // BuildTree fills TreeCard and switches Notebook, so the controls must exist first.
    BuildControls();
    BuildTree();
    // A failure here posts a message and requests termination, but construction still completes;
    // Terminated() then reports it.
    CreateNamedObjects();
    ComLinkOpen = false;
    TcpLinkOpen = false;
    // The link control is made after the semaphore is created, since it receives that semaphore.
    // Its pauses go through AnsweringPause.
    FLink = std::make_unique<TLinkControl>(static_cast<TLinkControlHost&>(*this), MbSharedMemory, MemorySemaphore,
                                           [this](int ms) { AnsweringPause(ms); });
    StatPanels[0]->clear();
    // FormCreate comes last: it reads the root node BuildTree made, and it uses FLink.
    FormCreate();
}

TForm1::~TForm1()
{
    // The layout is saved once, when the window is destroyed.
    SaveLayout();
}

void TForm1::BuildControls()
{
    // The size is set first because the splitter's initial sizes are computed from width() further
    // down.
    resize(659, 435);
    ImageList3 = CreateLineImages(this);
    // CoolBar1 is placed in the column below, so the action, menu and tool bar builders run before
    // that.
    BuildActions();
    BuildMenus();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CoolBar1);
    Bevel1 = new QFrame(central);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFixedHeight(2);
    // Bevel1 stays hidden unless WMAdjustBars finds themes off.
    Bevel1->hide();
    column->addWidget(Bevel1);

    Splitter1 = new TThemedSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true);
    Splitter1->setHandleWidth(5);
    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    TreeCard = new TThemedTreeView(Panel1);
    TreeCard->setObjectName(QStringLiteral("TreeCard"));
    TreeCard->setAccessibleName(MainTexts::RootNode);
    // The hidden header still names the only column for a screen reader.
    TreeCard->setHeaderLabel(MainTexts::RootNode);
    TreeCard->setHeaderHidden(true);
    TreeCard->setIndentation(19);
    // Every node has the same font and a 16-pixel image: one row's height serves all, so
    // the view need not measure each node's text whenever it lays itself out.
    TreeCard->setUniformRowHeights(true);
    TreeCard->setItemDelegate(new TTreeCardDraw(TreeCard));
    TreeCard->setFrameShape(QFrame::NoFrame);
    TreeCard->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeCard->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(TreeCard);
    auto* panel3 = new QWidget(Splitter1);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto* right = new QVBoxLayout(panel3);
    right->setContentsMargins(0, 0, 0, 0);
    Notebook = new QStackedWidget(panel3);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    right->addWidget(Notebook);
    // The notebook's side takes any change in the window's width, and the tree keeps its width.
    Splitter1->setStretchFactor(1, 1);
    // The tree gets 241 pixels and the notebook the rest: 659 - 241 = 418 at the starting size.
    Splitter1->setSizes({241, width() - 241});
    // Stretch 1 gives the splitter all the height the bars and bevels leave.
    column->addWidget(Splitter1, 1);

    Bevel2 = new QFrame(central);
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFixedHeight(1);
    column->addWidget(Bevel2);
    setCentralWidget(central);

    // The grids need Notebook for their pages and PopupMenu1 and PopupMenu2 from BuildMenus, so
    // they are built after both.
    BuildGrids();
    BuildStatusBar();
    // The timer is only configured here; nothing in this file starts it.
    LinkControlTimer = new QTimer(this);
    LinkControlTimer->setObjectName(QStringLiteral("LinkControlTimer"));
    LinkControlTimer->setInterval(TLinkControl::kTimerInterval);
    // The event builders run once every control they connect to exists.
    BuildLinkEvents();
    BuildViewEvents();
    BuildEditorEvents();
    BuildChanServiceEvents();

    // The menu opens at the click point, mapped from viewport coordinates to the screen.
    connect(TreeCard, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(TreeCard->viewport()->mapToGlobal(pos)); });
}

void TForm1::BuildGrids()
{
    CardGrid0 = MakeGrid(Notebook, "CardGrid0", MainTexts::BlocksGridName,
                         {{&MainTexts::ColBlock, 120}, {&MainTexts::ColDescription, 400}},
                         MainTexts::NoBlocksHint, ImageList3);
    // There are 16 rows, one per line position, to match the 16 position nodes and the 16 entries
    // of FCardGridVal.
    CardGrid0->Rows()->SetCount(16);
    ChanGrid0 = MakeGrid(Notebook, "ChanGrid0", MainTexts::ChannelsGridName,
                         {{&MainTexts::ColChannel, 120}, {&MainTexts::ColDescription, 200}, {&MainTexts::ColValue, 100}},
                         MainTexts::NoChannelsHint, ImageList3);
    ChanGrid1 = MakeGrid(Notebook, "ChanGrid1", MainTexts::ConfigChannelsGridName,
                         {{&MainTexts::ColChannel, 120},
                          {&MainTexts::ColDescription, 200},
                          {&MainTexts::ColRegister, 100},
                          {&MainTexts::ColBit, 70}},
                         MainTexts::NoChannelsHint, ImageList3);
    // The page order has to match kPageBlocks 0, kPageChannels 1 and kPageConfigChannels 3. The
    // plain widget fills index 2.
    Notebook->addWidget(GridPage(CardGrid0));
    Notebook->addWidget(GridPage(ChanGrid0));
    Notebook->addWidget(new QWidget);
    Notebook->addWidget(GridPage(ChanGrid1));
    CardGrid0->SetPopupMenu(PopupMenu2);
    ChanGrid0->SetPopupMenu(PopupMenu1);
    ChanGrid1->SetPopupMenu(PopupMenu1);

    // Only column 0 of rows 0..15 shows an image, taken from that row's entry. For example, row 3
    // column 0 gives FCardGridVal[3].Image, while column 1 or a row of 16 gives -1.
    CardGrid0->OnGetCellImage = [this](TCustomGridView*, const TGridCell& cell, int& image) {
        image = cell.Col == 0 && cell.Row >= 0 && cell.Row < 16 ? FCardGridVal[size_t(cell.Row)].Image : -1;
    };
}

void TForm1::BuildStatusBar()
{
    StatBar = new QStatusBar(this);
    StatBar->setObjectName(QStringLiteral("StatBar"));
    StatBar->setSizeGripEnabled(true);
    for (size_t i = 0; i < StatPanels.size(); ++i) {
        StatPanels[i] = new QLabel(StatBar);
        StatPanels[i]->setObjectName(QStringLiteral("StatPanel%1").arg(i));
        if (i == 0) {
            // Panel 0 takes what the others leave (StatBarResize) but never widens the window.
            StatPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            StatPanels[i]->setMaximumWidth(kStatusPanelWidths[i]);
        } else {
            // Panels 1 to 3 keep fixed widths of 170, 160 and 30 pixels.
            StatPanels[i]->setFixedWidth(kStatusPanelWidths[i]);
        }
        // Only panel 0 stretches, so it takes the space the fixed panels leave.
        StatBar->addWidget(StatPanels[i], i == 0 ? 1 : 0);
    }
    StatPanels[3]->setFrameShape(QFrame::NoFrame);
    // This filter sends the bar's resizes to eventFilter, which calls StatBarResize.
    StatBar->installEventFilter(this);
    setStatusBar(StatBar);
}

void TForm1::BuildTree()
{
    // BuildTree rebuilds from scratch: one root and 16 position nodes, each reading "n: " followed
    // by the no-block text.
    TreeCard->clear();
    auto* root = new QTreeWidgetItem(TreeCard, {MainTexts::RootNode});
    root->setIcon(0, LineIcon(0));
    Notebook->setCurrentIndex(0);
    // Every position state is set to 0xFF.
    FSlotState.fill(0xFF);
    const QIcon emptyPosition = LineIcon(1);
    for (int i = 0; i < 16; ++i) {
        const QString text = QStringLiteral("%1: %2").arg(i).arg(MainTexts::NoBlock);
        auto* node = new QTreeWidgetItem(root, {text});
        node->setIcon(0, emptyPosition);
        // Each block grid row starts with the same text as its tree node.
        FCardGridVal[size_t(i)] = {1, text, QString()};
    }
    root->setExpanded(true);
}

void TForm1::CreateNamedObjects()
{
    // One buffer is filled for each object name in turn.
    char name[kMbObjectNameSize];
    MemorySemaphore = platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
    if (!MemorySemaphore) {
        platform::messageBox(nullptr, MainTexts::AppTitle, MainTexts::NoSemaphore);
        // The box has no parent because the window is not shown yet. The mutex is still attempted
        // after this failure.
        RequestTerminate();
    }
    MbMutex = platform::createMutex(GetMbMutexName(name), false);
    if (!MbMutex) {
        platform::messageBox(nullptr, MainTexts::AppTitle, MainTexts::NoMutex);
        RequestTerminate();
    }
}

void TForm1::FormCreate()
{
    // FRootNode is the top-level item that BuildTree created.
    FRootNode = TreeCard->topLevelItem(0);
    ReadSettings();
    FRootNode->setText(0, MainTexts::RootNode);
    // The connection text is computed after ReadSettings, from the link settings it leaves.
    FConnectionText = ConnectionText();
    FLink->SetLinkStateText(MainTexts::Disconnected);
    FLog = std::make_unique<service::TClbrLog>(service::TClbrLog::DefaultReportDir(), &QDateTime::currentDateTime,
                                               [this](const QString& fileName) { service::ShowClbrLog(*this, fileName); });
    // With this application-wide filter, every object's events pass through eventFilter, which
    // keeps the command states current.
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TForm1::ApplicationQuits);
    setAcceptDrops(true);
    ScheduleActionUpdate();
}

QString TForm1::ConnectionText() const
{
    // Link types 200 and above are TCP: the text is the TCP prefix followed by the IP address.
    if (FLinkType >= 200) return MainTexts::TcpConnection + QString::fromLatin1(FIpAddr);
    // Otherwise the RTU text fills in the port name, the baud rate of the speed code and the
    // Modbus address, in that order.
    return MainTexts::RtuConnection
        .arg(QString::fromLatin1(FComName))
        .arg(BaudOfSpeedCode(FBaudCode))
        .arg(FRtuAddr);
}

void TForm1::RequestTerminate()
{
    // The flag is set before the signal, so any handler already sees Terminated() as true.
    terminated_ = true;
    emit TerminateRequested();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show; showing the window again posts nothing more.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // Both messages are handled from the event loop after the window appears, in the order they
    // are posted: the bars are adjusted first, then the libraries are loaded.
    PostSelf(kWmThemeChanged);
    PostSelf(kWmLoadLibs);
}

void TForm1::PostSelf(int message)
{
    // A message becomes the event type QEvent::User + message, and customEvent subtracts User
    // again. For example, kWmLoadLibs (0x401) travels as User + 0x401.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + message)));
}

void TForm1::customEvent(QEvent* event)
{
    switch (int(event->type()) - QEvent::User) {
    case kWmThemeChanged: WMThemeChanged(); break;
    case kWmLoadLibs: WMLoadLibs(); break;
    case kWmAdjustBars: WMAdjustBars(); break;
    default: QMainWindow::customEvent(event);
    }
}

bool TForm1::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // Status tips go to AppHint and are consumed, so QMainWindow does not show them itself.
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::ThemeChange:
    case QEvent::StyleChange:
        WMThemeChanged();
        // A break rather than a return lets QMainWindow still handle the theme and style change.
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

void TForm1::WMThemeChanged()
{
    // Qt applies the new theme itself; the bars follow once it has.
    PostSelf(kWmAdjustBars);
}

void TForm1::WMAdjustBars()
{
    const bool themed = platform::themesEnabled();
    // Without visual styles the band has a raised inner and a lowered outer edge: an etched frame.
    CoolBar1->setFrameStyle(themed ? QFrame::NoFrame : QFrame::Box | QFrame::Sunken);
    ToolBar1->setContentsMargins(themed ? 1 : 2, 0, 0, 0);
    Bevel1->setVisible(!themed);
    TreeCard->setFrameShape(themed ? QFrame::NoFrame : QFrame::Panel);
    // The grids get a single border only when themes are off.
    for (TGridView* grid : {CardGrid0, ChanGrid0, ChanGrid1}) grid->SetBorderStyle(themed ? bsNone : bsSingle);
    Splitter1->SetBeveled(themed);
    // The splitter handle is 5 pixels wide with themes and 3 without.
    Splitter1->setHandleWidth(themed ? 5 : 3);
    Bevel2->setVisible(themed);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StatBar && event->type() == QEvent::Resize) {
        StatBarResize();
    } else if (watched != this) {
        TreeCardServiceKeys(watched, event);
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::FocusIn: ScheduleActionUpdate(); break;
        default: break;
        }
    }
    // The base class's result is returned, so no event is stopped here.
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::StatBarResize()
{
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width is kept at 0 or more when the fixed panels and the scroll bar take more than the
    // bar.
    StatPanels[0]->setMaximumWidth(std::max(
        0, StatusPanel0Width(StatBar->width(), StatPanels[1]->width(), StatPanels[2]->width(), scrollBar)));
}

void TForm1::AppHint(const QString& hint)
{
    const QString text = LongHintOf(hint);
    // An empty long hint clears the message instead of showing a blank one.
    if (text.isEmpty())
        StatBar->clearMessage();
    else
        StatBar->showMessage(text);
}

void TForm1::SetBusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TForm1::N10Click()
{
    const QString self = QCoreApplication::applicationFilePath();
    // The version strings are read from the program's own file, with an empty string as the
    // default.
    auto version = [&](const char* key) { return common::GetVersionStr(self, QString::fromLatin1(key), QString()); };
    const QString text = QApplication::applicationName() + QLatin1Char('\n') + MainTexts::VersionPrefix +
                         version("FileVersion") + QLatin1Char('\n') + version("LegalCopyright") +
                         QStringLiteral("\n\n") + version("Comments");
    platform::messageBox(this, MainTexts::AboutCaption, text, platform::MsgIcon::Information);
}

void TForm1::N7Click()
{
    close();
}

void TForm1::SupportItemClick()
{
    int code = 0;
    // The function returns at once on success; otherwise code holds the error, which the message
    // shows with its text from strerror.
    if (platform::openWithDefaultHandler(FSupportUrl.toStdString(), &code)) return;
    const QString text = MainTexts::SupportFailed + MainTexts::ErrorCodePrefix + QString::number(code) +
                         QLatin1Char('.') + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(code)) +
                         QLatin1Char('.');
    platform::messageBox(this, QApplication::applicationName(), text, platform::MsgIcon::Error);
}
