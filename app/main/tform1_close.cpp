// Closing the window: a running link first takes the block out of service mode; then the
// log is closed, the link settings kept and every plug-in handed its records back.
#include "app/main/tform1.h"

#include "app/link/mbsharedmemory.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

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
    // Unsaved changes first: Cancel, a failed save or a write that did not happen keep the window.
    if (FMode != 0 && FModified && AskSaveChanges(FMode, platform::MsgButtons::YesNoCancel) == platform::IdCancel)
        return false;
    if (!FLink->CloseQuery(LinkControlTimer->isActive())) return false;
    FLink->StopLink();
    FLog->CloseLog();
    WriteConnectionSettings();
    UnloadPlugins();
    MemorySemaphore.reset();
    MbMutex.reset();
    return true;
}
