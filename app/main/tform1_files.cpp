// Configuration files on the window: new, open, save, save as, import, export, files dropped
// on the window or named on the command line, and closing a configuration with its questions.
#include "app/main/tform1.h"

#include "app/main/maintexts.h"
#include "common/ex_controls.h"
#include "platform/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTimer>

// Passes UploadConfig to the editor as a callback; the meaning of mode and buttons and the
// returned answer are decided by FEditor.AskSaveChanges.
int TForm1::AskSaveChanges(int mode, platform::MsgButtons buttons)
{
    return FEditor.AskSaveChanges(mode, buttons, [this] { return UploadConfig(); });
}

QString TForm1::ConfigCaption() const
{
    return FEditor.CaptionName();
}

// Returns false when the user cancels or declines, leaving the configuration and link as they
// were. Mode 2 and mode 1 with changes ask to save, and mode 2 and a running link in mode 0 ask to
// break the connection. fromTransStop skips only that second question.
bool TForm1::FileCloseConfigExecute(bool fromTransStop)
{
    const auto declined = [this] {
        return platform::messageBox(this, QApplication::applicationName(), MainTexts::BreakConnection,
                                    platform::MsgIcon::Question, platform::MsgButtons::YesNo) != platform::IdYes;
    };
    if (FMode == 2) {
        // Only Cancel stops the close here; any other answer goes on.
        if (FModified && AskSaveChanges(2, platform::MsgButtons::YesNoCancel) == platform::IdCancel) return false;
        FModified = false;
        if (!fromTransStop && declined()) return false;
        FReconnect = false;
    } else if (FMode == 0 && LinkControlTimer->isActive()) {
        if (!fromTransStop && declined()) return false;
        // LeaveAndWait returns false when the window is no longer visible after the wait, and then
        // nothing is cleared.
        if (!LeaveAndWait()) return false;
        FReconnect = false;
    } else if (FModified && AskSaveChanges(1, platform::MsgButtons::YesNoCancel) == platform::IdCancel) {
        return false;
    }
    // Read before ClearConfig, since the window's mode changes with it.
    const bool wasOpen = FMode != 0;
    // Mode 0 first: the emptied tree is that of a window without a configuration.
    FEditor.ClearConfig();
    EmptyLine();
    StatPanels[0]->clear();
    StatPanels[1]->clear();
    RepaintStatusBar();
    SetTreeDragging(false);
    // A window that was already in mode 0 skips redrawing the current node.
    if (wasOpen) ShowNode(TreeCard->currentItem());
    return true;
}

void TForm1::FileNewConfigExecute()
{
    // A cancelled close leaves the old configuration open and makes no new one.
    if (!FileCloseConfigExecute(false)) return;
    FEditor.NewConfig();
    StatPanels[0]->clear();
    StatPanels[1]->clear();
    RebuildEditTree();
    EnterConfigMode(1, MainTexts::Unnamed);
}

void TForm1::OpenConfigFile(const QString& fileName)
{
    // A nonzero result leaves the window untouched. The name, possibly empty, is passed to the
    // editor as given.
    if (FEditor.ReadConfigFile(fileName, false) != 0) return;
    StatPanels[0]->clear();
    StatPanels[1]->clear();
    RepaintStatusBar();
    // The mode is set before the tree is rebuilt and before EnterConfigMode runs.
    FMode = 1;
    RebuildEditTree();
    EnterConfigMode(1, ConfigCaption());
}

void TForm1::FileLoadConfigExecute()
{
    if (!FileCloseConfigExecute(false)) return;
    OpenConfigFile(QString());
}

void TForm1::WMDropFiles(const QString& fileName)
{
    // A dropped file is opened as "Открыть" opens one, and only while that command is available.
    ActionList1Update();
    if (!Action(TMainAction::FileLoadConfig)->isEnabled()) return;
    if (!FileCloseConfigExecute(false)) return;
    OpenConfigFile(fileName);
}

void TForm1::OpenCommandLineFile()
{
    // With no file named on the command line, nothing is opened.
    if (FCommandLineFile.isEmpty()) return;
    OpenConfigFile(FCommandLineFile);
}

void TForm1::FileSaveConfigExecute()
{
    // A configuration that has never been saved goes through Save As to get a name.
    if (FFileName.isEmpty())
        FileSaveAsExecute();
    else
        FEditor.WriteConfigFile(FFileName);
    ScheduleActionUpdate();
}

void TForm1::FileSaveAsExecute()
{
    FEditor.SaveAs();
    // The title is refreshed from the editor's name even if Save As changed nothing, and the
    // current mode is kept.
    EnterConfigMode(FMode, ConfigCaption());
}

void TForm1::ImportConfigExecute()
{
    if (!FEditor.ImportConfig()) return;
    RebuildEditTree();
    // Outside mode 1 the import rebuilds the tree but leaves the mode and title as they were.
    if (FMode == 1) EnterConfigMode(1, ConfigCaption());
}

void TForm1::ExportConfigExecute()
{
    // FIpAddr is a char array, so the QByteArray holds the text up to its first NUL.
    FEditor.ExportConfig(FLinkType, QByteArray(FIpAddr));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    ActionList1Update();
    // Enabling is recomputed first, so the drag is accepted only if loading is allowed at this
    // moment.
    if (event->mimeData()->hasUrls() && Action(TMainAction::FileLoadConfig)->isEnabled()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used, and it must be a local file; otherwise the drop is ignored.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    // Opened once the drop has ended: the close may ask questions first.
    const QString fileName = urls.first().toLocalFile();
    // The zero-time single shot runs WMDropFiles from the event loop after dropEvent has returned.
    QTimer::singleShot(0, this, [this, fileName] { WMDropFiles(fileName); });
}
