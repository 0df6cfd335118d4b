#pragma once
// The main window. One class spread over files by concern:
//   tform1.cpp          construction, controls and the window's small services
//   tform1_menus.cpp    actions, menus, tool bar and the enabling of the commands
//   tform1_settings.cpp settings, window placement and the saved layout
//   tform1_plugins.cpp  loading the plug-ins, the start-up check, block menus, unloading
//   tform1_close.cpp    closing the window and shutdown
//   tform1_regmap.cpp   the register map
#include "app/main/actionenabling.h"
#include "app/main/mainactions.h"
#include "app/main/plugin_host.h"
#include "app/service/clbrlog.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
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

class TForm1 : public QMainWindow {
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
    void SetBusyCursor(bool busy);

    // Controls other parts of the window refer to.
    QFrame* CoolBar1 = nullptr;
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
    bool LinkMayCloseNow();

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
    int32_t FTimeUnit = 0;
    QString FConnectionText;
    QString FLinkStateText;
    bool FSessionUp = false;
    bool FModeSwitch = false;
    int32_t FElapsed = 0;
    int32_t FCloseState = 0;
    std::array<uint8_t, 16> FSlotState{};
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
};
