// Closing the window: a running link first takes the block out of service mode; then the
// log is closed, the link settings kept and every plug-in handed its records back.
#include "app/main/tform1.h"

#include "app/link/mbsharedmemory.h"
#include "platform/named_objects.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormClose()
{
    if (LinkControlTimer->isActive() && !LinkMayCloseNow()) return false;
    FLog->CloseLog();
    WriteConnectionSettings();
    UnloadPlugins();
    MemorySemaphore.reset();
    MbMutex.reset();
    return true;
}

bool TForm1::LinkMayCloseNow()
{
    const auto healthy = [] { return MbSharedMemory.ErrorCount < 3 && !MbSharedMemory.ExceptionReply; };
    if (!Action(TMainAction::TransStop)->isEnabled()) {
        FCloseState = 3;  // a mode switch is running
    } else if (FCloseState != 0) {
        ++FCloseState;
    } else if (healthy()) {
        // The first request only asks the block to leave service mode; the link-control
        // timer closes the window when it has.
        if (MemorySemaphore->wait() != platform::WaitResult::Signaled) return false;
        MbSharedMemory.State = 32;
        MbSharedMemory.Target = 32;
        MemorySemaphore->release();
        FModeSwitch = true;
        SetBusyCursor(true);
        FElapsed = 0;
        FCloseState = 1;
        return false;
    } else {
        FCloseState = 3;
    }
    return !(healthy() && FCloseState < 3);
}
