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
    // A channel operation on the stack uses the exchange record's objects, the plug-ins and the
    // worker: the close is held until it has ended, and then asked again (tform1_chanservice.cpp).
    if (FChannelOperation) {
        FCloseAfterOperation = true;
        return false;
    }
    // Unsaved changes first: Cancel, a failed save or a write that did not happen keep the window.
    if (FMode != 0 && FModified && AskSaveChanges(FMode, platform::MsgButtons::YesNoCancel) == platform::IdCancel)
        return false;
    if (!FLink->CloseQuery(LinkControlTimer->isActive())) {
        // The link is being ended for the close: the commands that would run meanwhile are
        // unavailable from now on.
        ActionList1Update();
        return false;
    }
    FLink->StopLink();
    FLog->CloseLog();
    WriteConnectionSettings();
    UnloadPlugins();
    MemorySemaphore.reset();
    MbMutex.reset();
    return true;
}
