// The live view of the watched line: the position nodes from the line status block, the
// block grid, the channel grid of the selected block with its values, and the selection that
// tells the link worker which block to poll.
#include "app/main/tform1.h"

#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/lineview_images.h"
#include "app/main/lineview_names.h"
#include "app/main/lineview_slot.h"
#include "app/main/maintexts.h"
#include "app/main/mainimages.h"
#include "common/ex_controls.h"
#include "platform/named_objects.h"
#include "platform/text.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidgetItem>
#include <chrono>
#include <cstring>
#include <span>

namespace {

// A node's picture, kept beside its icon for the grids.
constexpr int kImageRole = Qt::UserRole + 1;
// Values written to MbSharedMemory.Target: the first while a node with a block is shown, the
// second otherwise.
constexpr int32_t kTargetPoll = 48;
constexpr int32_t kTargetIdle = 20;

// Reads a fixed-size record field up to its first NUL or its size, whichever comes first, and
// decodes it with platform::fromCp1251.
QString RecordText(const char* text, size_t size)
{
    return platform::fromCp1251(QByteArrayView(text, qsizetype(strnlen(text, size))));
}

// Block images treated as faulty; the block grid then shows FaultyBlock in grey instead of the
// description.
bool FaultyBlockImage(int image)
{
    return image == 3 || image == 10 || image == 12 || image == 14;
}

// Milliseconds of the steady clock, truncated to 32 bits, so the value wraps around.
uint32_t TickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

void TForm1::BuildViewEvents()
{
    // While a channel operation runs, the previous item is restored with signals blocked, so this
    // handler is not re-entered. A first selection, with no previous item, always goes through.
    connect(TreeCard, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem* previous) {
                // While a channel operation runs the selection stays where it is.
                if (FChannelBusy && previous) {
                    const QSignalBlocker block(TreeCard);
                    TreeCard->setCurrentItem(previous);
                    return;
                }
                TreeCardChange(node);
            });

    // Rows outside the line positions keep whatever text the grid passed in.
    CardGrid0->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        if (cell.Row < 0 || cell.Row >= kLinePositions) return;
        const _TCardGridVal& row = FCardGridVal[size_t(cell.Row)];
        if (cell.Col == 0) text = row.Name;
        else text = FaultyBlockImage(row.Image) ? MainTexts::FaultyBlock : row.Description;
    };
    CardGrid0->OnGetCellColors = [this](TCustomGridView*, const TGridCell& cell, TGridCanvas& canvas) {
        if (cell.Row < 0 || cell.Row >= kLinePositions) return;
        const _TCardGridVal& row = FCardGridVal[size_t(cell.Row)];
        // Column 0 is grey for an empty slot. The description column is grey for an unknown, empty
        // or faulty block.
        const bool grey = cell.Col == 0 ? row.Image == lineview::kImageEmptySlot
                                        : row.Description == MainTexts::UnknownBlock ||
                                              row.Image == lineview::kImageEmptySlot || FaultyBlockImage(row.Image);
        if (grey) canvas.FontColor = clBtnShadow;
    };

    ChanGrid0->OnGetCellText = [this](TCustomGridView*, const TGridCell& cell, QString& text) {
        if (cell.Row < 0 || cell.Row >= kMaxChannelRows) return;
        const _TChanGrid0Val& row = FChanGrid0Val[size_t(cell.Row)];
        switch (cell.Col) {
        case 0: text = row.Name; break;
        case 1:
            text = row.ImageIndex == lineview::kImageChannelFaulty ? MainTexts::FaultyChannel : row.Description;
            break;
        case 2: text = row.Value; break;
        default: break;
        }
    };
    ChanGrid0->OnGetCellImage = [this](TCustomGridView*, const TGridCell& cell, int& image) {
        image = cell.Col == 0 && cell.Row >= 0 && cell.Row < kMaxChannelRows
                    ? FChanGrid0Val[size_t(cell.Row)].ImageIndex
                    : -1;
    };
    ChanGrid0->OnGetCellColors = [this](TCustomGridView*, const TGridCell& cell, TGridCanvas& canvas) {
        if (cell.Row < 0 || cell.Row >= kMaxChannelRows) return;
        const _TChanGrid0Val& row = FChanGrid0Val[size_t(cell.Row)];
        if (cell.Col == 1 && row.ImageIndex == lineview::kImageChannelFaulty) canvas.FontColor = clBtnShadow;
        // A nonzero ChangeTick, set by lineview::ShowValue, shows the value in bold.
        if (cell.Col == 2 && row.ChangeTick != 0) canvas.Font.setBold(true);
    };
    ChanGrid0->OnClick = [this](TCustomGridView*) { ChanGrid0Click(); };
    ChanGrid0->OnCellClick = [this](TCustomGridView*, const TGridCell&, TShiftState, int, int) { ChanGrid0Click(); };
    ChanGrid0->OnDblClick = [this](TCustomGridView*) { ChanGrid0DblClick(); };
    // Enter acts as a double-click only when the current tree node holds a block.
    ChanGrid0->OnKeyPress = [this](TCustomGridView*, QChar& key) {
        if (key == QLatin1Char('\r') && NodeSlot(TreeCard->currentItem())) ChanGrid0DblClick();
    };
    ChanGrid0->OnChanging = [this](TCustomGridView* grid, TGridCell& cell, bool&) {
        // While busy, the target row is forced back to the current one, so the selection cannot
        // move.
        if (FChannelBusy) cell.Row = grid->Row();
    };
}

// A position's index in the root's children is its line position, so the root must hold
// kLinePositions children.
QTreeWidgetItem* TForm1::PositionNode(int position) const
{
    return FRootNode->child(position);
}

// The node keeps its image under kImageRole and, when it has a block, a pointer to
// LineSlots[position] as a quintptr under Qt::UserRole. Without a block, an invalid QVariant is
// stored.
void TForm1::SetPositionNode(int position, const QString& text, int image, bool hasBlock)
{
    QTreeWidgetItem* node = PositionNode(position);
    node->setText(0, text);
    node->setIcon(0, LineIcon(image));
    node->setData(0, kImageRole, image);
    node->setData(0, Qt::UserRole, hasBlock ? QVariant::fromValue(quintptr(&LineSlots[position])) : QVariant());
}

// The reverse of SetPositionNode. The root, a null node or a node with no stored pointer gives
// nullptr. The pointer points into LineSlots.
const TLineSlot* TForm1::NodeSlot(const QTreeWidgetItem* node) const
{
    if (!node || node == FRootNode) return nullptr;
    const QVariant data = node->data(0, Qt::UserRole);
    return data.isValid() ? reinterpret_cast<const TLineSlot*>(data.value<quintptr>()) : nullptr;
}

// A focused block grid with a selected cell wins and gives its row. Otherwise the current tree
// child's index is used; the root or no item gives -1.
int TForm1::SelectedSlot() const
{
    if (CardGrid0->hasFocus() && CardGrid0->CellSelected()) return CardGrid0->Row();
    QTreeWidgetItem* node = TreeCard->currentItem();
    return node && node != FRootNode ? FRootNode->indexOfChild(node) : -1;
}

// lineKnown is true in edit modes or while a COM or TCP link is open. The slot's CardIndex and
// Type are updated, the text is written back, and the image is returned.
int TForm1::DescribeSlot(TLineSlot& slot, uint16_t wireType, QString& text, uint8_t status)
{
    const std::span<const TCardParams* const> cards(FHost.FCardParams, size_t(FHost.FCardLibCount));
    const bool lineKnown = FMode != 0 || ComLinkOpen || TcpLinkOpen;
    const lineview::SlotDescription d = lineview::DescribeSlot(slot.Slot, wireType, status, cards, lineKnown);
    slot.CardIndex = d.CardIndex;
    slot.Type = d.Type;
    text = d.Text;
    return d.Image;
}

// Only positions whose type or status differ from the last shown ones are redrawn. Filling
// FSlotState with 0xFF, as EmptyLine and Connect do, makes the next call redraw every position
// whose status is not itself 0xFF.
void TForm1::ShowLineStatus(const uint8_t (&slotState)[16], const TMbLineStatus& lineStatus)
{
    QTreeWidgetItem* const current = TreeCard->currentItem();
    QTreeWidgetItem* remembered = nullptr;
    bool changed = false;
    for (int n = 0; n < kLinePositions; ++n) {
        // The two positions of each status register come swapped.
        const uint8_t status = slotState[n ^ 1];
        const bool typeChanged = lineStatus.Types[n] != FLineStatus.Types[n];
        if (!typeChanged && status == FSlotState[size_t(n)]) continue;
        changed = true;
        QTreeWidgetItem* node = PositionNode(n);
        if (node == current) remembered = node;
        QString text;
        const int image = DescribeSlot(LineSlots[n], lineStatus.Types[n], text, status);
        node->setText(0, text);
        node->setIcon(0, LineIcon(image));
        node->setData(0, kImageRole, image);
        // A new block type drops the node's children.
        if (typeChanged) qDeleteAll(node->takeChildren());
        // An empty-slot image stores no slot pointer, so NodeSlot gives nullptr for that node.
        node->setData(0, Qt::UserRole,
                      image == lineview::kImageEmptySlot ? QVariant() : QVariant::fromValue(quintptr(&LineSlots[n])));
        FSlotState[size_t(n)] = status;
    }
    if (!changed) return;
    // The line status is stored only when a position changed.
    FLineStatus = lineStatus;
    // With the root current, any change redraws the block page, whose rows list every position.
    if (!remembered && current == FRootNode) remembered = FRootNode;
    // When neither the current node nor the root is affected, the view is not redrawn.
    if (!remembered) return;
    TreeCard->viewport()->update();
    ShowNode(remembered);
}

// Does nothing during a mode switch. The root or no node fills FCardGridVal for every position and
// shows the block page. A node shows the channel page with at most kMaxChannelRows rows, with
// values cleared until ShowValues runs. Polling is then pointed at the node, or set idle.
void TForm1::ShowNode(QTreeWidgetItem* node)
{
    if (FLink->ModeSwitch()) return;
    QTreeWidgetItem* passOn = nullptr;
    if (!node || node == FRootNode) {
        Notebook->setCurrentIndex(kPageBlocks);
        for (int i = 0; i < kLinePositions; ++i) {
            QTreeWidgetItem* position = PositionNode(i);
            const TLineSlot* slot = NodeSlot(position);
            const TCardParams* card = slot ? SlotCardParams(*slot, FHost.FCardParams, FHost.FCardLibCount) : nullptr;
            FCardGridVal[size_t(i)] = {position->data(0, kImageRole).toInt(), position->text(0),
                                       !slot   ? QString()
                                       : !card ? MainTexts::UnknownBlock
                                               : RecordText(card->Description, sizeof card->Description)};
        }
        CardGrid0->Invalidate();
    } else {
        Notebook->setCurrentIndex(kPageChannels);
        const TLineSlot* slot = NodeSlot(node);
        const TCardParams* card = slot ? SlotCardParams(*slot, FHost.FCardParams, FHost.FCardLibCount) : nullptr;
        const int rows = card ? std::min(card->ChanCount, kMaxChannelRows) : 0;
        const int nodeImage = node->data(0, kImageRole).toInt();
        for (int i = 0; i < rows; ++i) {
            const TChanParams& chan = card->Chans[i];
            FChanGrid0Val[size_t(i)] = {lineview::ChannelImage(card->Type, nodeImage, i, chan),
                                        lineview::ChannelName(card->Type, card->InChanCount, i, chan),
                                        RecordText(chan.Name, sizeof chan.Name), QString(), 0};
        }
        ChanGrid0->Rows()->SetCount(rows);
        ChanGrid0->Invalidate();
        // Only a node with a block is passed on. SelectChannel(nullptr) leaves the shared
        // selection as it was, and the target becomes idle.
        if (slot) passOn = node;
    }
    SelectChannel(passOn);
    SetTarget(passOn ? kTargetPoll : kTargetIdle);
}

void TForm1::SetTarget(int32_t target)
{
    // If the semaphore is not signalled, an error is shown and the target stays unchanged.
    if (MemorySemaphore->wait() != platform::WaitResult::Signaled) {
        ShowError(MainTexts::SemaphoreTimeout);
        return;
    }
    MbSharedMemory.Target = target;
    MemorySemaphore->release();
}

// Starts from a selection with every byte 0xFF. It uses the selected channel row when the channel
// page is shown, and row 0 otherwise. Under the semaphore it reads the slot's register ranges from
// the shared line status and writes the selection back. A timeout returns the 0xFF selection
// without writing it.
TMbSelection TForm1::SelectChannel(QTreeWidgetItem* node)
{
    TMbSelection selection;
    std::memset(&selection, 0xFF, sizeof selection);
    const TLineSlot* slot = NodeSlot(node);
    if (!slot) return selection;
    const int32_t row =
        Notebook->currentIndex() == kPageChannels && ChanGrid0->CellSelected() ? ChanGrid0->Row() : 0;
    if (MemorySemaphore->wait() != platform::WaitResult::Signaled) {
        ShowError(MainTexts::SemaphoreTimeout);
        return selection;
    }
    const TMbSlotRegs& regs = MbSharedMemory.LineStatus.Slots[slot->Slot];
    selection = {slot->Slot, row, regs.InStart, regs.OutStart, regs.InCount, regs.OutCount};
    MbSharedMemory.Selection = selection;
    MemorySemaphore->release();
    return selection;
}

// Updates values only for a current node with a known block type and card. The rows are limited by
// the grid's row count, the card's channels and kMaxChannelRows. A negative highlight time counts
// as 0, and only the value column is repainted.
void TForm1::ShowValues(const lineview::RegisterCopy& regs)
{
    const TLineSlot* slot = NodeSlot(TreeCard->currentItem());
    if (!slot || slot->Type == 0) return;
    const TCardParams* card = SlotCardParams(*slot, FHost.FCardParams, FHost.FCardLibCount);
    if (!card) return;
    const uint32_t now = TickCount();
    const int rows = std::min(ChanGrid0->Rows()->Count(), std::min(card->ChanCount, kMaxChannelRows));
    for (int i = 0; i < rows; ++i) {
        _TChanGrid0Val& row = FChanGrid0Val[size_t(i)];
        lineview::ShowValue(row.Value, row.ChangeTick, lineview::ChannelValueText(card->Chans[i], regs), now,
                            uint32_t(std::max(FHighlightTime, 0)));
    }
    ChanGrid0->InvalidateColumn(2);
}

// Ctrl+F12 released while the left mouse button is held on the tree toggles service mode. The
// button state follows presses and releases on the viewport. Auto-repeat and any other modifier
// are ignored, so holding the key flips the mode only once.
void TForm1::TreeCardServiceKeys(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == TreeCard->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FServiceKeyState = type == QEvent::MouseButtonPress;
    } else if (watched == TreeCard && type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FServiceKeyState && key->key() == Qt::Key_F12 && key->modifiers() == Qt::ControlModifier &&
            !key->isAutoRepeat()) {
            FServiceMode = !FServiceMode;
            ScheduleActionUpdate();
        }
    }
}

void TForm1::TreeCardChange(QTreeWidgetItem* node)
{
    // Mode 0 shows the live view; the edit modes use the editor's view.
    if (FMode == 0)
        ShowNode(node);
    else
        ShowEditNode();
}

bool TForm1::ChannelViewIdle() const
{
    return FMode == 0 && !FLink->ModeSwitch() && !FChannelBusy && ChanGrid0->CellSelected();
}

void TForm1::ChanGrid0Click()
{
    QTreeWidgetItem* node = TreeCard->currentItem();
    // A click on a row without a block sets the target to idle.
    if (!ChannelViewIdle() || Notebook->currentIndex() != kPageChannels || !node) return;
    const bool hasData = NodeSlot(node) != nullptr;
    if (hasData) SelectChannel(node);
    SetTarget(hasData ? kTargetPoll : kTargetIdle);
}

void TForm1::ChanGrid0DblClick()
{
    if (!ChannelViewIdle()) return;
    // Enabling is recomputed for the clicked row first. The first enabled command, calibrate
    // before set value, runs; if neither is enabled, nothing happens.
    ActionList1Update();
    for (TMainAction a : {TMainAction::ClbrChan, TMainAction::SetValue}) {
        if (Action(a)->isEnabled()) {
            Action(a)->trigger();
            return;
        }
    }
}

// Leaves the channel flags unchanged unless a block node is current, the channel page shows a
// selected row, the card is known and the row is within its channels and kMaxChannelRows.
void TForm1::ChannelRule(TActionState& state) const
{
    const TLineSlot* slot = NodeSlot(TreeCard->currentItem());
    if (!slot || Notebook->currentIndex() != kPageChannels || !ChanGrid0->CellSelected()) return;
    const TCardParams* card = SlotCardParams(*slot, FHost.FCardParams, FHost.FCardLibCount);
    const int r = ChanGrid0->Row();
    if (!card || r < 0 || r >= card->ChanCount || r >= kMaxChannelRows) return;
    const lineview::ChannelActions a =
        lineview::ChannelActionsFor(card->Type, FChanGrid0Val[size_t(r)].ImageIndex, card->Chans[r]);
    state.ChannelCalibratable = a.Calibrate;
    state.ChannelConfigurable = a.Configure;
    state.ChannelWritable = a.Write;
}
