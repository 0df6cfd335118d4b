// The window's side of a link to the leading block: connecting over a COM port or Modbus TCP,
// what the link control shows on the window, leaving service mode, and ending the link.
#include "app/main/tform1.h"

#include "app/link/cprop_form2.h"
#include "app/link/cprop_form2_rules.h"
#include "app/link/linkglobals.h"
#include "app/link/owed_line.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/main/maintexts.h"
#include "app/main/lineview_images.h"
#include "app/main/mainimages.h"
#include "app/main/mainsettings.h"
#include "common/ex_controls.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstring>

void TForm1::BuildLinkEvents()
{
    connect(LinkControlTimer, &QTimer::timeout, this, &TForm1::LinkControlTimerTimer);
    connect(Action(TMainAction::TransStart), &QAction::triggered, this, &TForm1::TransStartExecute);
    connect(Action(TMainAction::TransStop), &QAction::triggered, this, &TForm1::TransStopExecute);
}

// ---- what the link control changes on the window ----

void TForm1::ShowError(const QString& text)
{
    platform::messageBox(this, QApplication::applicationName(), text, platform::MsgIcon::Error);
}

bool TForm1::Ask(const QString& text)
{
    return platform::messageBox(this, QApplication::applicationName(), text, platform::MsgIcon::Question,
                                platform::MsgButtons::YesNo, platform::IdNo)
           == platform::IdYes;
}

QString TForm1::StatusText() const { return StatPanels[0]->text(); }

void TForm1::SetStatusText(const QString& text) { StatPanels[0]->setText(text); }

void TForm1::RepaintStatusBar()
{
    ScheduleActionUpdate();
    StatBar->update();
}

void TForm1::SetCaption(const QString& caption) { setWindowTitle(caption); }

void TForm1::StartTimer() { LinkControlTimer->start(); }

void TForm1::StopTimer() { LinkControlTimer->stop(); }

void TForm1::CloseWindow() { close(); }

void TForm1::AnsweringPause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void TForm1::WriteLogHeader() { FLog->WriteLogHeader(FConnectionText); }

void TForm1::WriteLogFooter() { FLog->WriteLogFooter(); }

void TForm1::ResetLine()
{
    if (FMode != 0) return;
    FLineStatus = {};
    FSlotState.fill(0xFF);
    for (int i = 0; i < kLinePositions; ++i) {
        QTreeWidgetItem* node = PositionNode(i);
        node->setText(0, QStringLiteral("%1: %2").arg(i).arg(MainTexts::NoBlock));
        node->setIcon(0, LineIcon(lineview::kImageEmptySlot));
        node->setData(0, Qt::UserRole, QVariant());
    }
    FRootNode->setData(0, Qt::UserRole, QVariant());
    FRootNode->setExpanded(true);
    ShowNode(TreeCard->currentItem());
}

// ---- connecting ----

void TForm1::EmptyLine()
{
    for (int i = 0; i < kLinePositions; ++i) PositionNode(i)->setData(0, Qt::UserRole, QVariant());
    ResetLineSlots(LineSlots);
    FSlotState.fill(0xFF);
    const uint8_t zeros[16] = {};
    ShowLineStatus(zeros, TMbLineStatus{});
    setWindowTitle(MainTexts::AppTitle);
    FLink->SetLinkStateText(MainTexts::Disconnected);
}

void TForm1::TransStartExecute()
{
    Connect(true);
    ScheduleActionUpdate();
}

void TForm1::TransStopExecute()
{
    FileCloseConfigExecute(true);
}

bool TForm1::LeaveAndWait()
{
    // The link may have ended while the question before this was up (the line lost, the entry's
    // time-out): there is nothing left to leave then, and a leave asked of no link would leave
    // the window switching modes for good, with "Соединиться" disabled.
    if (LinkControlTimer->isActive()) FLink->LeaveServiceMode();
    // The commands that would run inside the wait are unavailable from now on, not from the
    // window's next idle moment: a key pressed meanwhile would start one.
    ActionList1Update();
    // The tick stops the timer when the block has left, on the leave time-out, or on a failure; a
    // close it held meanwhile runs before what asked for the leave goes on.
    while (LinkControlTimer->isActive() || FCloseHeld) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return isVisible();
}

void TForm1::Connect(bool userRequest)
{
    // A reconnect finds the leading block at the addresses just written into it: interface 1,
    // then interface 2. They are read before the line is emptied.
    QStringList tcpAddresses;
    if (userRequest) {
        if (!FileCloseConfigExecute(false)) return;
        EmptyLine();
        if (connectDialog_) {
            chosenLinkType_ = connectDialog_(*this);
        } else {
            Tprn_form dialog(this);
            chosenLinkType_ = dialog.Execute(FComName, &FBaudCode, FLinkType, FIpAddr, &FRtuAddr);
        }
    } else {
        tcpAddresses = FEditor.ReconnectAddresses();
    }
    // A user's connection, and a block whose plug-in knows no addresses, use the address given.
    if (tcpAddresses.isEmpty()) tcpAddresses << QString::fromLatin1(FIpAddr);
    FMode = 0;
    FModified = false;
    EmptyLine();
    if (chosenLinkType_ == 0) return;

    LineStatusRead.store(0);
    MbSharedMemory.ErrorCount = 0;
    MbSharedMemory.ExceptionReply = 0;
    FLinkType = chosenLinkType_;
    FRootNode->setText(0, MainTexts::RootNode);
    std::memset(&MbSharedMemory.Selection, 0, sizeof MbSharedMemory.Selection);
    const bool tcp = TprnFormRules::isTcp(FLinkType);
    if (!tcp) {
        FConnectionText = ConnectionText();
        setWindowTitle(QString::fromLatin1(FComName) + QStringLiteral(" - ") + MainTexts::AppTitle);
    }
    MbSharedMemory.State = 0;
    MbSharedMemory.Target = 0;
    FLineStatus = {};
    FSlotState.fill(0xFF);
    for (int i = 0; i < kLinePositions; ++i) qDeleteAll(PositionNode(i)->takeChildren());

    if (tcp) {
        ConnectTcp(tcpAddresses);
        return;
    }
    ComLinkOpen = OpenCom(FComName, FBaudCode);
    if (ComLinkOpen) FLink->LinkOpened(FOwedLine);
}

void TForm1::UseIpAddr(const QString& address)
{
    std::strncpy(FIpAddr, address.toLatin1().constData(), sizeof FIpAddr - 1);
    FConnectionText = ConnectionText();
    setWindowTitle(address + QStringLiteral(" - ") + MainTexts::AppTitle);
}

bool TForm1::OpenCom(const char* comName, uint8_t baudCode)
{
    if (!ComHandle.open(comName)) {
        ShowError(MainTexts::CannotOpenPort + QString::fromLatin1(comName) + QLatin1Char('.'));
        return false;
    }
    // Its result is not checked: a port that takes no speed still answers nothing, and the
    // link control reports that.
    ComHandle.configure(BaudOfSpeedCode(baudCode), 1);
    // A code above 9 runs at the speed of code 9, and takes its time unit.
    const int32_t t = FTmMb[std::min<size_t>(baudCode, FTmMb.size() - 1)];
    FLink->UseRtuTimeUnit(t);
    FOwedLine = std::make_shared<TOwedLine>(TOwedLine::RtuLine(QString::fromLatin1(comName), FRtuAddr));
    ComThread = new Tthread_com(FRtuAddr, t, FSleep, FOwedLine);
    return true;
}

void TForm1::ConnectTcp(const QStringList& addresses)
{
    // The address the user last connected on: when none of these answers, the next connection
    // offers it again rather than the last one tried.
    const QString chosen = QString::fromLatin1(FIpAddr);
    SetBusyCursor(true);
    Action(TMainAction::TransStart)->setEnabled(false);
    FLink->SetLinkStateText(MainTexts::Connecting);
    TcpLinkOpen = true;
    // One connect tries every address in turn; only when none answers is that reported.
    for (const QString& address : addresses) {
        UseIpAddr(address);
        StatPanels[1]->setText(FConnectionText);
        FOwedLine = std::make_shared<TOwedLine>(TOwedLine::TcpLine(address));
        TcpThread = new Tthread_tcp(FIpAddr, Tthread_tcp::kReplyTimeout, Tthread_tcp::kModbusPort, FSleep, FOwedLine);
        if (TcpThread->Connect()) break;
        delete TcpThread;
        TcpThread = nullptr;
    }
    SetBusyCursor(false);
    if (TcpThread) {
        TcpThread->Resume();
        FLink->UseTcpTimeUnit();
        FLink->LinkOpened(FOwedLine);
        return;
    }
    UseIpAddr(chosen);
    ShowError(MainTexts::CannotConnect);
    Action(TMainAction::TransStart)->setEnabled(true);
    TcpLinkOpen = false;
    FLink->SetLinkStateText(MainTexts::Disconnected);
    setWindowTitle(MainTexts::AppTitle);
}
