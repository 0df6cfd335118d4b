// The commands of the main window: actions, menus, tool bar, and applying their enabling.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/link/mbsharedmemory.h"
#include "app/main/mainimages.h"
#include "app/main/maintexts.h"
#include "common/ex_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <map>

namespace {

using A = TMainAction;

// The action is owned by parent. Its tooltip is the shortened hint and its status tip is the full
// hint.
QAction* MakeItem(QObject* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* item = new QAction(caption, parent);
    item->setObjectName(QString::fromLatin1(name));
    item->setToolTip(ShortHintOf(hint));
    item->setStatusTip(hint);
    return item;
}

} // namespace

// Builds one action for each table entry and stores it in actions_ at the entry's Action value,
// which is the index that Action() and ActionList1Update use. Adding each action to the window
// keeps its shortcut working while no menu shows it.
void TForm1::BuildActions()
{
    // Commands that share a picture share one drawing of it.
    std::map<int, QIcon> icons;
    for (const TMainActionInfo& info : MainActionTable()) {
        const QString hint = MainActionHint(info);
        QAction* action = MakeItem(this, info.Name, info.Caption, hint);
        auto icon = icons.find(info.Image);
        // The first entry with a given Image draws the icon; later entries with the same Image
        // reuse it. For example, three entries with image 5 make one ToolBarIcon(5) call.
        if (icon == icons.end()) icon = icons.emplace(info.Image, ToolBarIcon(info.Image)).first;
        action->setIcon(icon->second);
        // Pictures appear on the tool bar only, not beside menu items.
        action->setIconVisibleInMenu(false);
        if (!info.Shortcut.isEmpty()) action->setShortcut(info.Shortcut);
        actions_[size_t(info.Action)] = action;
        addAction(action);
    }
    // Its checked state is set on each ActionList1Update from EditConfigChecked.
    Action(A::EditConfig)->setCheckable(true);
}

// Menus and the tool bar hold the same QAction objects, so enabling one action changes every place
// it appears. Exit, Modbus1, Support and About are made here outside the table, with their own
// slots. The loop over kMainActionCount in ActionList1Update does not touch them.
void TForm1::BuildMenus()
{
    auto add = [this](QMenu* menu, std::initializer_list<A> list) {
        for (A a : list) menu->addAction(Action(a));
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(MainTexts::MenuFile);
    add(file, {A::FileNewConfig, A::FileLoadConfig, A::FileSaveConfig, A::FileSaveAs, A::FileCloseConfig});
    file->addSeparator();
    add(file, {A::ImportConfig, A::ExportConfig});
    file->addSeparator();
    add(file, {A::Report});
    file->addSeparator();
    ExitItem = MakeItem(this, "N7", MainTexts::ItemExit, MainTexts::ItemExitHint);
    connect(ExitItem, &QAction::triggered, this, &TForm1::N7Click);
    file->addAction(ExitItem);

    QMenu* line = bar->addMenu(MainTexts::MenuLine);
    add(line, {A::TransStart, A::TransStop});
    line->addSeparator();
    add(line, {A::EditConfig, A::SetIP, A::SetRtuParam, A::SaveConfig});
    line->addSeparator();
    Modbus1 = MakeItem(this, "Modbus1", MainTexts::ItemRegisterMap, MainTexts::ItemRegisterMapHint);
    connect(Modbus1, &QAction::triggered, this, &TForm1::Modbus1Click);
    line->addAction(Modbus1);

    // Adds a card-selection submenu and the card commands to a menu, and returns the submenu. The
    // submenu is empty here; BuildBlockMenus adds one item per plug-in, and CardItemEnabled is
    // matched to those items by position.
    auto cardMenus = [&](QMenu* menu, const char* name) {
        QMenu* select = menu->addMenu(MainTexts::ItemSelectCard);
        select->setObjectName(QString::fromLatin1(name));
        select->menuAction()->setStatusTip(MainTexts::ItemSelectCardHint);
        menu->addSeparator();
        add(menu, {A::CardUp, A::CardDown});
        menu->addSeparator();
        add(menu, {A::CardDel, A::AllCardDel});
        return select;
    };
    // The Block menu and PopupMenu2 each get their own submenu, and ActionList1Update sets both
    // alike.
    SelectCardMain = cardMenus(bar->addMenu(MainTexts::MenuBlock), "SelectCardMain");

    QMenu* channel = bar->addMenu(MainTexts::MenuChannel);
    add(channel, {A::ClbrChan});
    // The channel menu names the parameters command in its own words.
    QAction* cfgItem = MakeItem(this, "CfgChanItem", MainTexts::ItemChanParams, MainTexts::ItemChanParamsHint);
    connect(cfgItem, &QAction::triggered, Action(A::CfgChan), &QAction::trigger);
    connect(Action(A::CfgChan), &QAction::enabledChanged, cfgItem, &QAction::setEnabled);
    channel->addAction(cfgItem);
    channel->addSeparator();
    add(channel, {A::SetValue});

    QMenu* help = bar->addMenu(MainTexts::MenuHelp);
    SupportItem = MakeItem(this, "SupportItem", MainTexts::ItemSupport, MainTexts::ItemSupportHint);
    // Disabled here; ReadSettings enables it only when a support URL is found.
    SupportItem->setEnabled(false);
    connect(SupportItem, &QAction::triggered, this, &TForm1::SupportItemClick);
    help->addAction(SupportItem);
    help->addSeparator();
    AboutItem = MakeItem(this, "N10", MainTexts::ItemAbout, MainTexts::ItemAboutHint);
    connect(AboutItem, &QAction::triggered, this, &TForm1::N10Click);
    help->addAction(AboutItem);

    // The popup menus reuse the same actions, so their enabling comes from ActionList1Update as
    // well.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    add(PopupMenu1, {A::ClbrChan, A::CfgChan});
    PopupMenu1->addSeparator();
    add(PopupMenu1, {A::SetValue});

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    add(PopupMenu2, {A::SetIP, A::SetRtuParam});
    PopupMenu2->addSeparator();
    SelectCardPopup = cardMenus(PopupMenu2, "SelectCardPopup");
}

// The tool bar sits in a zero-margin frame, CoolBar1. It cannot be moved or floated, and shows
// icons at 16×16.
void TForm1::BuildToolBar()
{
    // The tool bar lies flat on its band at the top of the window, not in a tool-bar area.
    CoolBar1 = new QFrame;
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto* band = new QHBoxLayout(CoolBar1);
    band->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAccessibleName(MainTexts::ToolBarName);
    band->addWidget(ToolBar1);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    // Each inner list is one button group. A separator goes between groups, not before the first.
    const std::initializer_list<std::initializer_list<A>> groups = {
        {A::FileNewConfig, A::FileLoadConfig, A::FileSaveConfig},
        {A::TransStart, A::TransStop},
        {A::ClbrChan, A::CfgChan, A::SetValue},
        {A::EditConfig, A::SaveConfig},
    };
    bool first = true;
    for (const auto& group : groups) {
        if (!first) ToolBar1->addSeparator();
        first = false;
        for (A a : group) {
            ToolBar1->addAction(Action(a));
            // The buttons show only their picture: screen readers read the hint.
            ToolBar1->widgetForAction(Action(a))->setAccessibleName(ShortHintOf(Action(a)->statusTip()));
        }
    }
    // Qt's own button that opens the buttons left out shows only an arrow.
    if (auto* more = ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(MainTexts::ToolBarMoreName);
}

// Merges many requests into one ActionList1Update on the next event-loop pass. The flag is cleared
// before the update runs, so a request made during the update schedules another.
void TForm1::ScheduleActionUpdate()
{
    if (actionUpdatePending_) return;
    actionUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        actionUpdatePending_ = false;
        ActionList1Update();
    });
}

// Collects everything ComputeEnabling needs, and the reads have side effects. In mode 0, with the
// session up and the line status read, FindOSLib(false) runs first. It refreshes FOSIndex,
// FIpCapable and FRtuCapable, and may reload the RTU parameters, before those fields are copied
// below.
TActionState TForm1::CurrentActionState()
{
    TActionState state;
    state.Mode = FMode;
    state.SessionUp = FLink->SessionUp();
    state.ModeSwitch = FLink->ModeSwitch();
    state.LinkEnding = FLink->LinkEnding();
    state.LineStatusRead = LineStatusRead.load() != 0;
    state.ServiceMode = FServiceMode;
    if (FMode == 0 && state.SessionUp && state.LineStatusRead) FOSIndex = FindOSLib(false);
    // In mode 0 the leading plug-in counts as found only while the session is up, the status has
    // been read and the index is at least 0. Other modes check that the index is in the range [0,
    // FOSLibCount). An index of -1 gives false in both.
    state.LeadingPluginFound = FMode == 0 ? state.SessionUp && state.LineStatusRead && FOSIndex >= 0
                                          : FOSIndex >= 0 && FOSIndex < FHost.FOSLibCount;
    state.IpCapable = FIpCapable;
    state.RtuCapable = FRtuCapable;
    state.CardIsLeading = CardIsLeading();
    for (int i = 0; i < kLinePositions; ++i) state.SlotHasBlock[size_t(i)] = NodeSlot(PositionNode(i)) != nullptr;
    state.SelectedSlot = SelectedSlot();
    // If the block grid has focus and a selected cell, the root is not counted as selected even
    // when it is the tree's current item.
    state.RootSelected = !(CardGrid0->hasFocus() && CardGrid0->CellSelected()) && TreeCard->currentItem() == FRootNode;
    // Outside mode 0 the channel fields keep their defaults from TActionState.
    if (FMode == 0) ChannelRule(state);
    return state;
}

void TForm1::ActionList1Update()
{
    const TActionEnabling enabling = ComputeEnabling(CurrentActionState());
    for (int i = 0; i < kMainActionCount; ++i) actions_[size_t(i)]->setEnabled(enabling.Enabled[size_t(i)]);
    Action(A::EditConfig)->setChecked(enabling.EditConfigChecked);
    for (QMenu* menu : {SelectCardMain, SelectCardPopup}) {
        menu->menuAction()->setEnabled(enabling.SelectCardEnabled);
        const QList<QAction*> items = menu->actions();
        // Bounded by both sizes, so menu items beyond CardItemEnabled keep their current enabled
        // state.
        for (qsizetype i = 0; i < items.size() && size_t(i) < enabling.CardItemEnabled.size(); ++i)
            items[i]->setEnabled(enabling.CardItemEnabled[size_t(i)]);
    }
    // In edit modes panel 1 is left as the editor set it. In mode 0 it shows the connection text
    // while a COM or TCP link is open.
    if (FMode == 0)
        StatPanels[1]->setText(ComLinkOpen || TcpLinkOpen ? FConnectionText : QString());
    // A trailing "*" marks service mode.
    StatPanels[2]->setText(FLink->LinkStateText() + (FServiceMode ? QStringLiteral("*") : QString()));
}
