#pragma once
// The main window. One class spread over files by concern:
//   tform1.cpp          construction, controls and the window's small services
//   tform1_menus.cpp    actions, menus, tool bar and the enabling of the commands
//   tform1_settings.cpp settings, window placement and the saved layout
//   tform1_plugins.cpp  loading the plug-ins, the start-up check, block menus, unloading
//   tform1_close.cpp    closing the window and shutdown
//   tform1_link.cpp     connecting, the link-control timer and ending the link
//   tform1_view.cpp     the live view of the line: tree, block grid, channel grid
//   tform1_editor.cpp   the configuration modes: editing the line, its view, the write into the block
//   tform1_files.cpp    configuration files, closing a configuration and its questions
//   tform1_regmap.cpp   the register map
//   tform1_chanservice.cpp  the channel operations: calibration, parameters, writing a value
#include "app/link/mbsharedmemory.h"
#include "app/main/actionenabling.h"
#include "app/main/config_editor.h"
#include "app/main/config_state.h"
#include "app/main/grid_rows.h"
#include "app/main/linkcontrol.h"
#include "app/main/mainactions.h"
#include "app/main/plugin_host.h"
#include "app/service/chanservice_frame.h"
#include "app/service/clbrlog.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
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

// One row of the channel grid of the watched line.
struct _TChanGrid0Val {
    int32_t ImageIndex = 0;
    QString Name;
    QString Description;
    QString Value;
    uint32_t ChangeTick = 0;  // ms tick of the last change, 0 = not marked
};
inline constexpr int kMaxChannelRows = 100;

class TForm1 : public QMainWindow, private TLinkControlHost, public TConfigState {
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
    // The connect sequence; a user request runs the connection dialog first, a reconnect
    // (after the configuration was written) goes to the leading block's new addresses.
    void Connect(bool userRequest);
    bool OpenCom(const char* comName, uint8_t baudCode);
    // Tries each address in turn until one answers; the message only when none does, and then
    // the address connected to before stays.
    void ConnectTcp(const QStringList& addresses);
    // The address the TCP link goes to, with the connection text and the caption.
    void UseIpAddr(const QString& address);
    // The commands follow the link's state once the window is idle again, as after any message.
    void StopLink()
    {
        FLink->StopLink();
        ScheduleActionUpdate();
    }
    void LinkControlTimerTimer();
    // Closes the configuration or the watched line, asking first as the mode needs; a running
    // link leaves service mode and is waited for. False when the user declined, or when the
    // window closed while the link was left.
    bool FileCloseConfigExecute(bool fromTransStop);
    // Asks the block to leave service mode and waits, the window's events going on, until the
    // link has ended. False when the window has closed meanwhile: a close asked during the leave
    // closes it once the link has ended, and what asked for the leave is given up with it.
    bool LeaveAndWait();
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
    // A position node shows this text and picture and carries its record, or none.
    void SetPositionNode(int position, const QString& text, int image, bool hasBlock);

    // tform1_editor.cpp
    void EditConfigExecute();
    // Leaves modes 1 and 2 (after a write without asking); false when the user kept the mode.
    bool LeaveEditMode(bool afterWrite);
    // The position nodes, the register table and the view of modes 1 and 2 from the line.
    void RebuildEditTree();
    void ShowEditNode();
    void BlockItemClick(int32_t cardIndex);
    void CardDelExecute();
    void AllCardDelExecute();
    void CardUpExecute();
    void CardDownExecute();
    void TreeCardStartDrag();
    bool TreeCardDragOver(QTreeWidgetItem* target) const;
    void TreeCardDragDrop(QTreeWidgetItem* target);
    void SetIPExecute();
    void SetRtuParamExecute();
    // 1 written, 0 not written, -1 no write possible.
    int UploadConfig();
    void SaveConfigExecute();

    // tform1_files.cpp
    int AskSaveChanges(int mode, platform::MsgButtons buttons);
    void FileNewConfigExecute();
    void FileLoadConfigExecute();
    void FileSaveConfigExecute();
    void FileSaveAsExecute();
    void ImportConfigExecute();
    void ExportConfigExecute();
    // A file dropped on the window.
    void WMDropFiles(const QString& fileName);
    // The configuration file named on the command line, opened once the plug-ins are loaded.
    void SetCommandLineFile(const QString& fileName) { FCommandLineFile = fileName; }

    // tform1_chanservice.cpp
    void ClbrChanExecute();
    void CfgChanExecute();
    void SetValueExecute();
    // Shows the calibration log in the desktop's text viewer.
    void ReportExecute();
    // Every pause of the links the window opens, and the fixed waits of the channel operations
    // (seconds long), go through this function when it is set; tests shorten them.
    using SleepFunction = std::function<void(int ms)>;
    void SetSleepFunction(SleepFunction sleep) { FSleep = std::move(sleep); }

    // Controls other parts of the window refer to.
    QFrame* CoolBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QWidget* Panel1 = nullptr;
    TThemedTreeView* TreeCard = nullptr;
    TThemedSplitter* Splitter1 = nullptr;
    QStackedWidget* Notebook = nullptr;
    // Notebook's pages: the blocks, the channels of a block of the line, an empty page, the
    // channels of a block of a configuration.
    enum { kPageBlocks = 0, kPageChannels = 1, kPageConfigChannels = 3 };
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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // The application ends (a session's end): the window closes as a user closes it, the block
    // leaving service mode first.
    void ApplicationQuits();

    // tform1_link.cpp: what the link control changes on the window.
    void ShowError(const QString& text) override;
    bool Ask(const QString& text) override;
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
    void GiveOwedBack() override;
    // The link control's pauses while a worker ends: the window goes on painting and answering.
    void AnsweringPause(int ms);
    void BuildLinkEvents();
    void EmptyLine();

    // tform1_editor.cpp
    void BuildEditorEvents();
    void EnterConfigMode(int mode, const QString& captionStart);
    void SetTreeDragging(bool on);
    void MoveCard(int step);
    void EditChanged(bool changed);

    // tform1_files.cpp
    void OpenConfigFile(const QString& fileName);
    void OpenCommandLineFile();
    QString ConfigCaption() const;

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

    // tform1_chanservice.cpp
    friend class TForm1ChanHost;
    void BuildChanServiceEvents();
    service::TChanLink ChanLink();
    // A channel dialog has seen the line lost, or answering again: the link state in the status
    // follows it while the dialog is still open, since the link timer stands still while the
    // operation runs.
    void ShowLine(bool lost);
    // The block and row of the channel grid's selection; false when there is none.
    bool ChanRow(service::TChanRow& row) const;
    // A channel parameter dialog made for one run; the busy cursor again afterwards.
    template <typename TDialog, typename TPrm>
    bool RunChanDialog(QString& firstText, QString& secondText, TPrm& prm);
    SleepFunction FSleep;
    // The link type the connection dialog chose last; a reconnect uses it again.
    int chosenLinkType_ = 0;
    // What the link last opened owes the blocks of its line, kept with the program.
    std::shared_ptr<TOwedLine> FOwedLine;

    // tform1_regmap.cpp
    void Modbus1Click();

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
    // A channel operation is on the stack, its dialogs included.
    bool FChannelOperation = false;
    // The link's ticks and the channel operations on the stack (TCloseHold), and whether a close
    // was asked meanwhile: it is held until the last of them has returned, and then carried out
    // from the event loop (posted).
    int FCloseHolds = 0;
    bool FCloseHeld = false;
    bool FClosePosted = false;
    QString FChanCaption;
    // The drivers of the channel operations per block kind; the calibrations are set where
    // their dialogs are built.
    service::TChanDrivers FChanDrivers;
    QString FSupportUrl;
    TPluginHost FHost;
    // The configuration modes' line and files over the window's state.
    TConfigEditor FEditor{*this, FHost, LineSlots};
    std::vector<_TChanGrid1Val> FChanGrid1Val;
    QTreeWidgetItem* FDragNode = nullptr;
    QString FCommandLineFile;
    std::unique_ptr<service::TClbrLog> FLog;
    // A KAM-3 calibration's figures for its log entry, filled by the dialog.
    service::TClbrLogRecord FClbrLogRecord;

    std::shared_ptr<platform::NamedSemaphore> MemorySemaphore;
    std::shared_ptr<platform::NamedMutex> MbMutex;
    // The link control: timer tick, leaving, the close decision, ending the link. It keeps the
    // link's state (time unit and time-outs, mode switch, session, close state, link-state text).
    std::unique_ptr<TLinkControl> FLink;
};
