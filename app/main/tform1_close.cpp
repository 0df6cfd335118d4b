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
    if (!FLink->CloseQuery(LinkControlTimer->isActive(), Action(TMainAction::TransStop)->isEnabled())) return false;
    FLink->StopLink();
    FLog->CloseLog();
    WriteConnectionSettings();
    UnloadPlugins();
    MemorySemaphore.reset();
    MbMutex.reset();
    return true;
}
