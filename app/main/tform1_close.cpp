// Closing the window: a running link first takes the block out of service mode; then the
// log is closed, the link settings kept and every plug-in handed its records back.
#include "app/main/tform1.h"

#include "app/link/mbsharedmemory.h"
#include "app/main/close_hold.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <utility>

TCloseHold::TCloseHold(TForm1& form) : F(form)
{
    ++F.FCloseHolds;
}

TCloseHold::~TCloseHold()
{
    // The close stays held until it has run: what waited for the link meanwhile (a leave asked for
    // a new configuration) must not go on behind it.
    if (--F.FCloseHolds == 0 && F.FCloseHeld && !std::exchange(F.FClosePosted, true))
        QTimer::singleShot(0, &F, [form = &F] {
            form->FClosePosted = false;
            form->FCloseHeld = false;
            form->close();
        });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormClose()
{
    if (FCloseHolds > 0) {
        FCloseHeld = true;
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

void TForm1::ApplicationQuits()
{
    // The application's own loop has ended: the loops the close needs run here, until the window
    // has closed or the user has kept it (a configuration's Cancel).
    if (!isVisible() || close()) return;
    while (isVisible() && (FCloseHeld || FLink->LinkEnding() || FLink->CloseState() != 0))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TForm1::LinkControlTimerTimer()
{
    const TCloseHold hold(*this);
    FLink->Tick();
    ScheduleActionUpdate();
}
