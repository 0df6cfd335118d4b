// The live view of the main window without a link: position nodes, the block grid and the
// channel grid from a line status block handed to it, and the hidden service display.
#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/lineview_images.h"
#include "common/ex_controls.h"
#include "tests/mainwin/window_fixture.h"

#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Each test starts the window with the delivered plug-ins copied in; TearDown clears TcpLinkOpen,
// the line slots and the worker's shared memory, so a test that set them leaves nothing for the
// next.
class LineView : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        CopyPlugins(DeliveredPlugins());
        Start();
        // Cleared after Start, so later checks of MbSharedMemory see only what the test's own
        // actions wrote.
        MbSharedMemory = {};
    }
    void TearDown() override
    {
        TcpLinkOpen = false;
        ResetLineSlots(LineSlots);
        MbSharedMemory = {};
        WindowFixture::TearDown();
    }
    // Position nodes are the children of the single root item, so position 3 is child 3.
    QTreeWidgetItem* node(int position) const { return form->TreeCard->topLevelItem(0)->child(position); }
    // A line status block with these type codes and the status byte of each position.
    void Show(std::initializer_list<std::pair<uint16_t, uint8_t>> positions)
    {
        // Positions past the given list keep type 0 and status byte 0.
        TMbLineStatus status{};
        uint8_t bytes[16] = {};
        int n = 0;
        for (const auto& [type, byte] : positions) {
            status.Types[n] = HostToWire(type);
            // n ^ 1 flips the lowest bit: position 0 lands in byte 1, position 1 in byte 0,
            // position 2 in byte 3, so callers list positions in plain order.
            bytes[n ^ 1] = byte;  // the two positions of a status register come swapped
            ++n;
        }
        form->ShowLineStatus(bytes, status);
    }
    // The tests compare the returned FontColor with clBtnShadow to tell a greyed row from a normal
    // one.
    TGridCanvas Colors(TGridView* grid, int col, int row)
    {
        TGridCanvas canvas;
        grid->GetCellColors(GridCell(col, row), canvas);
        return canvas;
    }
};

// kUnknown is a type code no loaded description knows, so its node shows the code in hex.
constexpr uint16_t kKno5 = 4, kKan3 = 38, kUnknown = 0x0063;
// The status byte the tests use for a faulty KAN-3: its block row greys and channel row 9 shows
// faulty.
constexpr uint8_t kOutputsFault = 0x0C;

} // namespace

TEST_F(LineView, PositionsAndTheBlockGrid)
{
    TForm1& f = *form;
    Show({{kKno5, 0xFF}, {0, 0}, {kKan3, kOutputsFault}, {0, 0}, {0, 0}, {kUnknown, 0}});
    EXPECT_EQ(node(0)->text(0), "0: KNO-5");
    EXPECT_EQ(node(2)->text(0), "2: KAN-3");
    // Without an open link a type-0 position reads as unknown, hence the question mark; an unknown
    // code gets CardIndex -1 instead.
    EXPECT_EQ(node(3)->text(0), "3: ?");
    EXPECT_EQ(node(5)->text(0), "5: 0x0063");
    EXPECT_EQ(LineSlots[2].Type, kKan3);
    EXPECT_EQ(LineSlots[5].CardIndex, -1);

    // Selecting the root shows notebook page 0, the block grid.
    f.TreeCard->setCurrentItem(f.TreeCard->topLevelItem(0));
    ASSERT_EQ(f.Notebook->currentIndex(), 0);
    struct Case {
        int row;
        const char* description;
        bool grey;
        int image;
    };
    // A null description skips the text check for that row; the grey flag and the image are
    // checked on every row.
    const Case cases[] = {
        {0, nullptr, false, lineview::kImageOtherHealthy},  // a leading block has no registers: healthy
        {2, "Блок неисправен", true, lineview::kImageKan3Faulty},
        {3, "", true, lineview::kImageEmptySlot},
        {5, "Неизвестный блок", true, lineview::kImageUnknownBlock},
    };
    for (const Case& c : cases) {
        if (c.description) {
            EXPECT_EQ(f.CardGrid0->Cells(1, c.row), QString::fromUtf8(c.description)) << c.row;
        }
        EXPECT_EQ(Colors(f.CardGrid0, 1, c.row).FontColor == clBtnShadow, c.grey) << c.row;
        EXPECT_EQ(f.FCardGridVal[size_t(c.row)].Image, c.image) << c.row;
    }

    // While a link is open an empty position is known to be empty.
    TcpLinkOpen = true;
    // Only position 3's node is checked: the same type 0 that showed "?" now reads as no block.
    Show({{kKno5, 0xFF}, {0, 0}, {kKan3, kOutputsFault}, {0, 1}});
    EXPECT_EQ(node(3)->text(0), "3: (Нет блока)");
}

TEST_F(LineView, EmptyPositionsAreDrawnGreyInTheTree)
{
    TForm1& f = *form;
    Show({{kKno5, 0xFF}, {0, 0}, {kKan3, 0xFF}});
    f.TreeCard->setCurrentItem(f.TreeCard->topLevelItem(0));
    // The resize gives every row room on screen before the viewport is grabbed.
    f.TreeCard->resize(240, 400);
    const QImage shot = f.TreeCard->viewport()->grab().toImage();
    // Text drawn in a colour is never darker than that colour, whatever its smoothing.
    auto darkestText = [&](int position) {
        QRect r = f.TreeCard->visualItemRect(node(position));
        // Skips the icon and a small gap so only text pixels are measured.
        r.setLeft(r.left() + f.TreeCard->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4);
        int darkest = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right() && x < shot.width(); ++x)
                darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
        return darkest;
    };
    // With a Dark lightness of 160, for example, empty positions 1 and 3 must stay at 158 or
    // lighter, while filled positions 0 and 2 must have some pixel below 80.
    const int grey = f.TreeCard->palette().color(QPalette::Dark).lightness();
    EXPECT_GE(darkestText(1), grey - 2);
    EXPECT_GE(darkestText(3), grey - 2);
    EXPECT_LT(darkestText(0), grey / 2);
    EXPECT_LT(darkestText(2), grey / 2);
}

TEST_F(LineView, TheChannelsOfAHealthyAndAFaultyBlock)
{
    TForm1& f = *form;
    struct Case {
        uint8_t status;
        int row;
        int image;
        const char* description;  // nullptr: the channel's own
    };
    const Case cases[] = {
        {0, 9, lineview::kImageCalibratableOutput, nullptr},
        {0, 8, lineview::kImageChannel, nullptr},
        {kOutputsFault, 9, lineview::kImageChannelFaulty, "Канал неисправен"},
    };
    for (const Case& c : cases) {
        // Each round rebuilds the line, and selecting position 2 switches the notebook to page 1,
        // the channel grid.
        Show({{kKno5, 0}, {0, 0}, {kKan3, c.status}});
        f.TreeCard->setCurrentItem(node(2));
        ASSERT_EQ(f.Notebook->currentIndex(), 1);
        ASSERT_GT(f.ChanGrid0->Rows()->Count(), c.row);
        EXPECT_EQ(f.FChanGrid0Val[size_t(c.row)].ImageIndex, c.image) << int(c.status) << " " << c.row;
        const bool faulty = c.description != nullptr;
        if (faulty) {
            EXPECT_EQ(f.ChanGrid0->Cells(1, c.row), QString::fromUtf8(c.description));
        }
        EXPECT_EQ(Colors(f.ChanGrid0, 1, c.row).FontColor == clBtnShadow, faulty);
        // The selection tells the worker to poll the block.
        EXPECT_EQ(MbSharedMemory.Selection.Slot, 2);
        EXPECT_EQ(MbSharedMemory.Target, 48);
        // Selecting the root moves the target back, so every round starts from the same state.
        f.TreeCard->setCurrentItem(f.TreeCard->topLevelItem(0));
        EXPECT_EQ(MbSharedMemory.Target, 20);
    }
}

TEST_F(LineView, TheHiddenServiceDisplay)
{
    TForm1& f = *form;
    QWidget* tree = f.TreeCard;
    QWidget* area = f.TreeCard->viewport();
    struct Case {
        const char* name;
        bool held;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool on;  // afterwards
    };
    // The cases run in order on one window and FServiceMode carries over: the first turns it on,
    // the second off again, and each later case, lacking the mouse, Ctrl or F12, must leave it
    // off.
    const Case cases[] = {
        {"the combination", true, Qt::Key_F12, Qt::ControlModifier, true},
        {"again", true, Qt::Key_F12, Qt::ControlModifier, false},
        {"without the mouse", false, Qt::Key_F12, Qt::ControlModifier, false},
        {"without Ctrl", true, Qt::Key_F12, Qt::NoModifier, false},
        {"another key", true, Qt::Key_F11, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        // The combination counts only when F12 is released while the left button is held on the
        // tree's viewport.
        if (c.held) QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyRelease(tree, Qt::Key(c.key), c.modifiers);
        if (c.held) QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(f.FServiceMode, c.on) << c.name;
        // Events are processed before reading the panel, so a queued update has run.
        QApplication::processEvents();
        EXPECT_EQ(f.StatPanels[2]->text(), c.on ? "Отключено*" : "Отключено") << c.name;
    }
}

TEST_F(LineView, WhileAChannelOperationRunsTheSelectionStays)
{
    TForm1& f = *form;
    Show({{kKno5, 0}, {0, 0}, {kKan3, 0}});
    f.TreeCard->setCurrentItem(node(2));
    f.ChanGrid0->SetCellFocused(GridCell(0, 3));
    // While FChannelBusy is set both the tree and the grid refuse to move: the tree keeps node 2
    // and the grid keeps row 3.
    f.FChannelBusy = true;
    f.TreeCard->setCurrentItem(node(0));
    EXPECT_EQ(f.TreeCard->currentItem(), node(2));
    f.ChanGrid0->SetCellFocused(GridCell(0, 5));
    EXPECT_EQ(f.ChanGrid0->Row(), 3);
    // Once cleared, the tree follows the selection again.
    f.FChannelBusy = false;
    f.TreeCard->setCurrentItem(node(0));
    EXPECT_EQ(f.TreeCard->currentItem(), node(0));
}
