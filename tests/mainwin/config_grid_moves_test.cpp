// The configuration editor's grids, the blocks of the line and the channels of a block, under
// what a user does with the mouse and the keys on a cell: both are only read (a block is put in
// through its menu), so what would open an editor opens none, and each move a user makes after
// it leaves the configuration as it was and the editor with its commands.
#include "window_fixture.h"

#include "app/grid/ex_grid.h"
#include "platform/file_dialog.h"
#include "tests/edit_moves.h"

#include <QTest>
#include <QToolBar>

namespace {

class ConfigGridMoves : public WindowFixture, public testing::WithParamInterface<EditMove> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::setFileDialogHook([](const platform::FileDialogOptions&) { return QString(); });
        CopyPlugins(DeliveredPlugins());
    }
    void TearDown() override
    {
        platform::setFileDialogHook({});
        WindowFixture::TearDown();
    }
};

QPoint CellPoint(TGridView* grid, int col, int row)
{
    const TRect r = grid->GetCellRect(GridCell(col, row));
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

TEST_P(ConfigGridMoves, TakesNoEditAndKeepsTheConfiguration)
{
    const EditMove move = GetParam();
    TForm1& f = Start();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.ActionList1Update();
    f.Action(TMainAction::FileNewConfig)->trigger();
    PutBlock(3, QStringLiteral("KHT-7"));
    PutBlock(4, QStringLiteral("KDV-31"));
    const struct {
        QTreeWidgetItem* node;  // the tree's choice that shows the grid
        TGridView* grid;
    } grids[] = {
        {f.FRootNode, f.CardGrid0},
        {f.FRootNode->child(4), f.ChanGrid1},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.grid->objectName().toStdString());
        f.TreeCard->setCurrentItem(g.node);
        TGridView* grid = g.grid;
        ASSERT_TRUE(grid->isVisible());
        const QString first = grid->Cells(0, 0);
        const QString fourth = grid->Cells(0, 3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, 0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, 0, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, QStringLiteral("5"));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, 0, 0));
        EXPECT_FALSE(grid->Editing());
        switch (move) {
        case EditMove::OtherRow: QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, 0, 2)); break;
        case EditMove::OtherColumn: QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, 1, 0)); break;
        case EditMove::Button:  // the save dialog cancelled
            QTest::mouseClick(f.ToolBar1->widgetForAction(f.Action(TMainAction::FileSaveConfig)), Qt::LeftButton);
            break;
        case EditMove::OtherWindow: VisitOtherWindow(&f); break;
        case EditMove::Escape: QTest::keyClick(grid, Qt::Key_Escape); break;
        case EditMove::Tab: QTest::keyClick(grid, Qt::Key_Tab); break;
        }
        DeliverQueuedEvents();
        EXPECT_FALSE(grid->Editing());
        EXPECT_EQ(grid->Cells(0, 0), first);
        EXPECT_EQ(grid->Cells(0, 3), fourth);
        EXPECT_EQ(grid->Row(), move == EditMove::OtherRow ? 2 : 0);
        EXPECT_TRUE(boxes.empty());
        // Still the same configuration, with its commands to go on with.
        EXPECT_EQ(f.FMode, 1);
        EXPECT_EQ(f.FRootNode->child(3)->text(0), QStringLiteral("3: KHT-7"));
        EXPECT_EQ(f.FRootNode->child(4)->text(0), QStringLiteral("4: KDV-31"));
        f.ActionList1Update();
        EXPECT_TRUE(f.Action(TMainAction::FileSaveConfig)->isEnabled());
        EXPECT_TRUE(f.Action(TMainAction::FileCloseConfig)->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, ConfigGridMoves, EveryEditMove(),
                         [](const auto& info) { return EditMoveName(info.param); });

} // namespace
