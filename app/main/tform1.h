#pragma once
// The main window. One class spread over files by concern:
//   tform1.cpp          construction, controls and the window's small services
//   tform1_menus.cpp    actions, menus, tool bar and the enabling of the commands
//   tform1_settings.cpp settings, window placement and the saved layout
//   tform1_plugins.cpp  loading the plug-ins, the start-up check, block menus, unloading
//   tform1_close.cpp    closing the window and shutdown
//   tform1_link.cpp     connecting, the link-control timer and ending the link
//   tform1_view.cpp     the live view of the line: tree, block grid, channel grid
//   tform1_clbrchan.cpp the calibration drivers of the channel service
#include "app/link/mbsharedmemory.h"
#include "app/main/actionenabling.h"
#include "app/main/linkcontrol.h"
#include "app/main/mainactions.h"
#include "app/main/plugin_host.h"
#include "app/service/chanservice_step.h"
#include "app/service/clbrlog.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidgetItem;
class TGridView;
class TImageList;
class TThemedSplitter;
class TThemedTreeView;

namespace platform {
class NamedMutex;
class NamedSemaphore;
}

// Width of status panel 0: what panels 1 and 2 and a vertical scroll bar leave of the bar.
int StatusPanel0Width(int barWidth, int panel1, int panel2, int scrollBarWidth);

// One row of the block grid.
struct _TCardGridVal {
    int Image = 1;
    QString Name;
    QString Description;
};

// One row of the channel grid of the watched line.
struct _TChanGrid0Val {
    int32_t ImageIndex = 0;
    QString Name;
    QString Description;
    QString Value;
    uint32_t ChangeTick = 0;  // ms tick of the last change, 0 = not marked
};
inline constexpr int kMaxChannelRows = 100;

class TForm1 : public QMainWindow, private TLinkControlHost {
    Q_OBJECT
public:
    // pluginDirectory: the folder whose libraries are the plug-ins (the program's own folder).
    explicit TForm1(const QString& pluginDirectory, QWidget* parent = nullptr);
    ~TForm1() override;

    // Messages the window posts to itself while it starts.
    static constexpr int kWmThemeChanged = 0x031A;
    static constexpr int kWmLoadLibs = 0x0400 + 1;
    static constexpr int kWmAdjustBars = 0x0400 + 2;

    // The application was asked to end (a start-up failure).
    bool Terminated() const { return terminated_; }

    // The leading-block plug-in that serves the line's position 0, or -1; sets FIpCapable and
    // FRtuCapable, and while the link is in service mode resets the Modbus RTU parameters to write.
    int32_t FindOSLib(bool withIp);

    QAction* Action(TMainAction action) const { return actions_[size_t(action)]; }
    void ActionList1Update();
    void SetBusyCursor(bool busy) override;

    // tform1_link.cpp
    void TransStartExecute();
    void TransStopExecute();
    // The connect sequence; a user request runs the connection dialog first.
    void Connect(bool userRequest);
    bool OpenCom(const char* comName, uint8_t baudCode);
    void ConnectTcp();
    // The commands follow the link's state once the window is idle again, as after any message.
    void StopLink()
    {
        FLink->StopLink();
        ScheduleActionUpdate();
    }
    void LinkControlTimerTimer()
    {
        FLink->Tick();
        ScheduleActionUpdate();
    }
    // Mode 0 of closing the configuration: leaves service mode and waits until the link has
    // ended. False when the user declined.
    bool FileCloseConfigExecute(bool fromTransStop);
    // Tests answer the connection dialog: link type 0, 100 or 300 and the settings chosen.
    using ConnectDialog = std::function<int(TForm1&)>;
    void SetConnectDialog(ConnectDialog dialog) { connectDialog_ = std::move(dialog); }

    // tform1_view.cpp
    void ShowLineStatus(const uint8_t (&slotState)[16], const TMbLineStatus& lineStatus) override;
    int DescribeSlot(TLineSlot& slot, uint16_t wireType, QString& text, uint8_t status);
    void ShowNode(QTreeWidgetItem* node);
    TMbSelection SelectChannel(QTreeWidgetItem* node);
    void ShowValues(const lineview::RegisterCopy& regs) override;
    int SelectedSlot() const;

    // tform1_clbrchan.cpp: driver results 1 done, 0 cancelled or timed out, -1 lock failed,
    // -2 link unhealthy.
    int ClbrChanKHT7(service::_TKHT7prm prm);
    int ClbrChanKWT7(service::_TKWT7prm prm);
    // The drivers' access to the worker: the exchange record, t, I, status panel 0, error boxes.
    service::TChanDriver ChanDriver();

    // Controls other parts of the window refer to.
    QToolBar* ToolBar1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QWidget* Panel1 = nullptr;
    TThemedTreeView* TreeCard = nullptr;
    TThemedSplitter* Splitter1 = nullptr;
    QStackedWidget* Notebook = nullptr;
    TGridView* CardGrid0 = nullptr;
    TGridView* ChanGrid0 = nullptr;
    TGridView* ChanGrid1 = nullptr;
    QStatusBar* StatBar = nullptr;
    std::array<QLabel*, 4> StatPanels{};
    QTimer* LinkControlTimer = nullptr;
    QMenu* SelectCardMain = nullptr;
    QMenu* SelectCardPopup = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* SupportItem = nullptr;
    QAction* ExitItem = nullptr;
    QAction* AboutItem = nullptr;
    QAction* Modbus1 = nullptr;
    TImageList* ImageList3 = nullptr;

signals:
    // The application is asked to end (after a start-up failure).
    void TerminateRequested();

protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // tform1.cpp
    void BuildControls();
    void BuildTree();
    void BuildGrids();
    void BuildStatusBar();
    void CreateNamedObjects();
    void FormCreate();
    void FormShow();
    void PostSelf(int message);
    void WMThemeChanged();
    void WMAdjustBars();
    void StatBarResize();
    void AppHint(const QString& hint);
    void N10Click();
    void N7Click();
    void SupportItemClick();
    QString ConnectionText() const;
    void RequestTerminate();

    // tform1_menus.cpp
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void ScheduleActionUpdate();
    TActionState CurrentActionState();

    // tform1_settings.cpp
    void ReadSettings();
    void WriteConnectionSettings();
    void SaveLayout();

    // tform1_plugins.cpp
    void WMLoadLibs();
    void BuildBlockMenus();
    void UnloadPlugins();
    std::vector<bool> CardIsLeading() const;

    // tform1_close.cpp
    bool FormClose();

    // tform1_link.cpp: what the link control changes on the window.
    void ShowError(const QString& text) override;
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;
    void RepaintStatusBar() override;
    void SetCaption(const QString& caption) override;
    void StartTimer() override;
    void StopTimer() override;
    void CloseWindow() override;
    void WriteLogHeader() override;
    void WriteLogFooter() override;
    void ResetLine() override;
    bool ServiceMode() const override { return FServiceMode; }
    void BuildLinkEvents();
    void EmptyLine();

    // tform1_view.cpp
    void BuildViewEvents();
    void TreeCardChange(QTreeWidgetItem* node);
    // The hidden combination that switches the service display: Ctrl+F12 released on the tree
    // while the left mouse button is held down on it.
    void TreeCardServiceKeys(QObject* watched, QEvent* event);
    void ChanGrid0Click();
    void ChanGrid0DblClick();
    bool ChannelViewIdle() const;
    void SetTarget(int32_t target);
    QTreeWidgetItem* PositionNode(int position) const;
    const TLineSlot* NodeSlot(const QTreeWidgetItem* node) const;
    void ChannelRule(TActionState& state) const;
    ConnectDialog connectDialog_;
    // The link type the connection dialog chose last; a reconnect uses it again.
    int chosenLinkType_ = 0;

    QString pluginDirectory_;
    std::array<QAction*, kMainActionCount> actions_{};
    bool actionUpdatePending_ = false;
    bool shownOnce_ = false;
    bool terminated_ = false;

public:
    // The window's state (the members the other parts of the window share).
    char FComName[10] = {};
    uint8_t FBaudCode = 0;
    uint8_t FRtuAddr = 0;
    char FIpAddr[20] = {};
    int32_t FLinkType = 0;
    std::array<int32_t, 10> FTmMb{};
    QString FConnectionText;
    TMbLineStatus FLineStatus{};
    std::array<uint8_t, 16> FSlotState{};
    std::array<_TChanGrid0Val, kMaxChannelRows> FChanGrid0Val;
    QTreeWidgetItem* FRootNode = nullptr;
    bool FServiceKeyState = false;
    bool FServiceMode = false;
    std::array<_TCardGridVal, 16> FCardGridVal;
    int32_t FHighlightTime = 0;
    bool FChannelBusy = false;
    int32_t FMode = 0;
    int32_t FOSIndex = -1;
    bool FIpCapable = false;
    bool FRtuCapable = false;
    bool FRtuChanged = false;
    uint8_t FNewRtuAddr = 1;
    uint8_t FRS485Baud = 0;
    uint8_t FRS232Baud = 0;
    bool FModified = false;
    QString FSupportUrl;
    TPluginHost FHost;
    std::unique_ptr<service::TClbrLog> FLog;

    std::shared_ptr<platform::NamedSemaphore> MemorySemaphore;
    std::shared_ptr<platform::NamedMutex> MbMutex;
    // The link control: timer tick, leaving, the close decision, ending the link. It keeps the
    // link's state (time unit and time-outs, mode switch, session, close state, link-state text).
    std::unique_ptr<TLinkControl> FLink;
};
