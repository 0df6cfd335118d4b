// The configuration modes: entering and leaving the connected line's configuration, the
// editing commands on the tree and the block grid, what modes 1 and 2 show, the leading
// block's settings and the write into the block. The rules are the editor's; this is the window.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/link/cprop_form2_rules.h"
#include "app/link/linkglobals.h"
#include "app/main/ksm8rtuparam.h"
#include "app/main/maintexts.h"
#include "app/main/uploader_form.h"
#include "common/ex_controls.h"
#include "platform/message_box.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstring>

namespace {

// Drags of blocks inside the tree in modes 1 and 2; files dropped on the tree go to the window.
class TTreeDrag : public QObject {
public:
    // The filter is parented to the form, so Qt deletes it together with the window.
    explicit TTreeDrag(TForm1& form) : QObject(&form), form_(form) {}

protected:
    // Handles only drags whose source is TreeCard itself. For any other drag it returns false, so
    // the event goes on to the viewport.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->source() != form_.TreeCard) return false;
            // DragEnter records the dragged node once. Each DragMove then only asks again whether
            // the item under the cursor accepts it.
            if (event->type() == QEvent::DragEnter) form_.TreeCardStartDrag();
            drag->setAccepted(form_.TreeCardDragOver(Target(drag)));
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() != form_.TreeCard) return false;
            // The tree never sees the drop, and reporting IgnoreAction keeps the drag's source
            // from treating it as a completed move. The editor moves the block and the tree is
            // rebuilt from its model.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            form_.TreeCardDragDrop(Target(drop));
            return true;
        }
        default: return false;
        }
    }

private:
    // The position is in viewport coordinates, which is what itemAt expects, because the filter
    // sits on the viewport.
    QTreeWidgetItem* Target(const QDropEvent* event) const
    {
        return form_.TreeCard->itemAt(event->position().toPoint());
    }
    TForm1& form_;
};

} // namespace

// Connects the editing actions, the block menus and the tree's drag filter, and gives ChanGrid1
// its cell callbacks. FEditor receives the window as owner here, before any of its commands can
// run.
void TForm1::BuildEditorEvents()
{
    using A = TMainAction;
    const auto on = [this](A action, void (TForm1::*handler)()) {
        connect(Action(action), &QAction::triggered, this, handler);
    };
    on(A::EditConfig, &TForm1::EditConfigExecute);
    on(A::SetIP, &TForm1::SetIPExecute);
    on(A::SetRtuParam, &TForm1::SetRtuParamExecute);
    on(A::SaveConfig, &TForm1::SaveConfigExecute);
    on(A::CardUp, &TForm1::CardUpExecute);
    on(A::CardDown, &TForm1::CardDownExecute);
    on(A::CardDel, &TForm1::CardDelExecute);
    on(A::AllCardDel, &TForm1::AllCardDelExecute);
    on(A::FileNewConfig, &TForm1::FileNewConfigExecute);
    on(A::FileLoadConfig, &TForm1::FileLoadConfigExecute);
    on(A::FileSaveConfig, &TForm1::FileSaveConfigExecute);
    on(A::FileSaveAs, &TForm1::FileSaveAsExecute);
    on(A::ImportConfig, &TForm1::ImportConfigExecute);
    on(A::ExportConfig, &TForm1::ExportConfigExecute);
    // The call is wrapped in a lambda so that triggered's checked argument is not passed on as
    // FileCloseConfigExecute's flag.
    connect(Action(A::FileCloseConfig), &QAction::triggered, this, [this] { FileCloseConfigExecute(false); });
    // An item's position in its menu is its plug-in's library index.
    for (QMenu* menu : {SelectCardMain, SelectCardPopup})
        connect(menu, &QMenu::triggered, this, [this, menu](QAction* item) {
            // indexOf gives -1 for an action not in the menu, and that value is passed on as the
            // index.
            BlockItemClick(int32_t(menu->actions().indexOf(item)));
        });
    FEditor.SetOwner(this);
    TreeCard->viewport()->installEventFilter(new TTreeDrag(*this));

    // The columns are name, description, register and bit. A negative Bit shows as an empty cell:
    // Bit -1 gives an empty string and Bit 3 gives "3". A row outside FChanGrid1Val leaves text
    // untouched.
    ChanGrid1->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        if (cell.Row < 0 || size_t(cell.Row) >= FChanGrid1Val.size()) return;
        const _TChanGrid1Val& row = FChanGrid1Val[size_t(cell.Row)];
        switch (cell.Col) {
        case 0: text = row.Name; break;
        case 1: text = row.Description; break;
        case 2: text = QString::number(row.Register); break;
        case 3: text = row.Bit < 0 ? QString() : QString::number(row.Bit); break;
        default: break;
        }
    };
    // Only column 0 gets an icon. Every other cell, and any row out of range, gets -1.
    ChanGrid1->OnGetCellImage = [this](TCustomGridView*, const TGridCell& cell, int& image) {
        image = cell.Col == 0 && cell.Row >= 0 && size_t(cell.Row) < FChanGrid1Val.size()
                    ? FChanGrid1Val[size_t(cell.Row)].ImageIndex
                    : -1;
    };
}

// Drag and drop is on only in the configuration modes: EnterConfigMode turns it on and
// LeaveEditMode turns it off.
void TForm1::SetTreeDragging(bool on)
{
    TreeCard->setDragEnabled(on);
    TreeCard->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    TreeCard->viewport()->setAcceptDrops(on);
}

void TForm1::EnterConfigMode(int mode, const QString& captionStart)
{
    FMode = mode;
    setWindowTitle(captionStart + MainTexts::CaptionSuffix);
    FLink->SetLinkStateText(MainTexts::Configuring);
    SetTreeDragging(true);
    ScheduleActionUpdate();
}

// ---- the view ----

void TForm1::RebuildEditTree()
{
    // The editor rebuilds first. Then each of the kLinePositions tree nodes takes its text, image
    // and data flag, and ShowEditNode refills the page that matches the current item.
    FEditor.RebuildEditTree();
    for (int i = 0; i < kLinePositions; ++i) {
        const TEditNode& node = FEditor.Nodes()[size_t(i)];
        SetPositionNode(i, node.Text, node.Image, node.HasData);
    }
    ShowEditNode();
    ScheduleActionUpdate();
}

void TForm1::ShowEditNode()
{
    QTreeWidgetItem* node = TreeCard->currentItem();
    // A block node shows its channels, looked up by its index under FRootNode. The root, or no
    // current item, shows the block grid.
    if (node && node != FRootNode) {
        Notebook->setCurrentIndex(kPageConfigChannels);
        FChanGrid1Val = FEditor.ChanGrid1Rows(int(FRootNode->indexOfChild(node)));
        ChanGrid1->Rows()->SetCount(int(FChanGrid1Val.size()));
        ChanGrid1->Invalidate();
        return;
    }
    Notebook->setCurrentIndex(kPageBlocks);
    const auto rows = FEditor.CardGridRows();
    std::copy(rows.begin(), rows.end(), FCardGridVal.begin());
    CardGrid0->Invalidate();
}

// Editing commands pass the editor's result here, and the tree is rebuilt only when that result
// reports a change.
void TForm1::EditChanged(bool changed)
{
    if (!changed) return;
    RebuildEditTree();
}

// ---- entering and leaving ----

void TForm1::EditConfigExecute()
{
    // The same action toggles: in a configuration mode it leaves, otherwise it tries to enter.
    if (FMode != 0) {
        LeaveEditMode(false);
        return;
    }
    // Entering needs the link timer active and LineStatusRead nonzero. Otherwise the click does
    // nothing.
    if (!LinkControlTimer->isActive() || LineStatusRead.load() == 0) return;
    FOSIndex = FindOSLib(false);
    // When FindOSLib finds nothing, the check that Qt has already toggled on is taken back, and
    // the same happens below when the block has no uploaders.
    if (FOSIndex < 0) {
        ShowError(MainTexts::UnknownLeader);
        Action(TMainAction::EditConfig)->setChecked(false);
        return;
    }
    if (FHost.FOSParams[FOSIndex]->UploaderCount == 0) {
        platform::messageBox(this, QApplication::applicationName(), MainTexts::NotEditable,
                             platform::MsgIcon::Warning);
        Action(TMainAction::EditConfig)->setChecked(false);
        return;
    }
    // The mode changes first, so that the link's end keeps the line it read.
    FEditor.BeginDeviceMode();
    // Returns without entering the mode when LeaveAndWait reports failure.
    if (!LeaveAndWait()) return;
    FEditor.EnterDeviceMode(FLinkType, QByteArray(FIpAddr));
    RebuildEditTree();
    StatPanels[0]->clear();
    StatPanels[1]->setText(FConnectionText);
    RepaintStatusBar();
    // The title starts with the IP address for a TCP link and with the serial port name otherwise.
    EnterConfigMode(2, TprnFormRules::isTcp(FLinkType) ? QString::fromLatin1(FIpAddr) : QString::fromLatin1(FComName));
}

// afterWrite clears FModified without asking. Otherwise, unsaved changes bring up the question,
// and Cancel re-checks the action Qt just unchecked and keeps the mode.
bool TForm1::LeaveEditMode(bool afterWrite)
{
    if (afterWrite) {
        FModified = false;
    } else if (FModified && AskSaveChanges(2, platform::MsgButtons::YesNoCancel) == platform::IdCancel) {
        Action(TMainAction::EditConfig)->setChecked(true);
        return false;
    }
    FMode = 0;
    SetTreeDragging(false);
    // With FReconnect set the line is connected again. Otherwise the line is emptied and both
    // status panels are cleared.
    if (FReconnect) {
        Connect(false);
    } else {
        EmptyLine();
        StatPanels[0]->clear();
        StatPanels[1]->clear();
        RepaintStatusBar();
    }
    ScheduleActionUpdate();
    return true;
}

// ---- editing ----

void TForm1::BlockItemClick(int32_t cardIndex)
{
    EditChanged(FEditor.BlockItemClick(SelectedSlot(), cardIndex));
}

void TForm1::CardDelExecute()
{
    EditChanged(FEditor.CardDel(SelectedSlot()));
}

void TForm1::AllCardDelExecute()
{
    EditChanged(FEditor.AllCardDel());
}

void TForm1::CardUpExecute()
{
    MoveCard(-1);
}

void TForm1::CardDownExecute()
{
    MoveCard(1);
}

// step is -1 or 1. Focus is read before the move so that the selection can follow the block to p +
// step: the block in slot 4 moved up leaves slot 3 selected.
void TForm1::MoveCard(int step)
{
    const int p = SelectedSlot();
    const bool grid = CardGrid0->hasFocus();
    if (!(step < 0 ? FEditor.CardUp(p) : FEditor.CardDown(p))) return;
    // The selection follows the block.
    if (grid)
        CardGrid0->SetRow(p + step);
    else if (TreeCard->hasFocus())
        TreeCard->setCurrentItem(PositionNode(p + step));
    RebuildEditTree();
}

void TForm1::TreeCardStartDrag()
{
    FDragNode = TreeCard->currentItem();
}

bool TForm1::TreeCardDragOver(QTreeWidgetItem* target) const
{
    if (!FDragNode || FDragNode == FRootNode) return false;
    // The target is coded as -2 for empty space, -1 for the root, and otherwise the child's index.
    // The editor decides which of these it accepts.
    const int target_position = !target ? -2 : target == FRootNode ? -1 : int(FRootNode->indexOfChild(target));
    return FEditor.DragAccepts(int(FRootNode->indexOfChild(FDragNode)), target_position);
}

void TForm1::TreeCardDragDrop(QTreeWidgetItem* target)
{
    // Unlike DragOver, a drop on the root or on empty space is refused here before the editor is
    // asked.
    if (!FDragNode || FDragNode == FRootNode || !target || target == FRootNode) return;
    const int t = int(FRootNode->indexOfChild(target));
    if (!FEditor.DragDrop(int(FRootNode->indexOfChild(FDragNode)), t)) return;
    TreeCard->setCurrentItem(PositionNode(t));
    RebuildEditTree();
}

// ---- the leading block's settings ----

void TForm1::SetIPExecute()
{
    if (FEditor.SetIP(this)) ScheduleActionUpdate();
}

void TForm1::SetRtuParamExecute()
{
    // The dialog writes the new RTU address and both baud rates straight into the window's fields.
    // A missing form or a cancel leaves the editor untouched.
    if (!Ksm8RtuParamForm || !Ksm8RtuParamForm->Execute(&FNewRtuAddr, &FRS485Baud, &FRS232Baud)) return;
    FEditor.RtuParamsAccepted();
    ScheduleActionUpdate();
}

// ---- the write ----

int TForm1::UploadConfig()
{
    // The link values are taken as they stand at the write. run maps the uploader's outcome to 1
    // (written), 0 (not written) or -1 (an exception, which is reported).
    const TUploadLink link{FLinkType, QString::fromLatin1(FComName), FBaudCode, FRtuAddr, QByteArray(FIpAddr)};
    const auto run = [this](const TUploadArgs& a) {
        try {
            TUploader dialog(this);
            return dialog.Execute(*a.Table, a.Dump, a.Mask, a.BlockType, a.RtuAddr, a.ComPort, a.BaudCode,
                                  a.IpAddr.constData(), a.NewRtuAddr, a.RS485Baud, a.RS232Baud)
                       ? 1
                       : 0;
        } catch (const std::exception& error) {
            ShowError(QString::fromUtf8(error.what()));
            return -1;
        }
    };
    // FRtuAddr is passed by address to the editor. The result goes back to SaveConfigExecute.
    const int result = FEditor.UploadConfig(link, FServiceMode, run, &FRtuAddr);
    ScheduleActionUpdate();
    return result;
}

void TForm1::SaveConfigExecute()
{
    // After a write, or when none can be made, the configuration is left (and the line reconnected).
    if (UploadConfig() != 0) LeaveEditMode(true);
}
