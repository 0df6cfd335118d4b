// The grid as a screen reader sees it through Qt's accessibility: a table with the shown
// columns, their header texts and the cell texts, the cursor as the current and selected
// cell, and the notices of cursor moves, focus, changed values and changed rows.
#include "tests/grid/accessible_recorder.h"
#include "tests/grid/grid_fixture.h"

#include <QAccessibleTableCellInterface>
#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <map>

namespace {

using Notices = std::vector<AccessibleNotice>;

class GridAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four columns, the second hidden: the reader sees C0, C2, C3.
        AddColumns(grid, {60, 70, 80, 60});
        grid.Columns()->Columns(1)->SetVisible(false);
        grid.OnGetCellText = [this](TCustomGridView*, const TGridCell& c, QString& v) {
            auto it = values.find({c.Col, c.Row});
            v = it != values.end() ? it->second : QStringLiteral("r%1c%2").arg(c.Row).arg(c.Col);
        };
        grid.Rows()->SetCount(30);
        layout->addWidget(&other);
        layout->addWidget(&grid);
        grid.SetBorderStyle(bsNone);
        grid.UpdateRows();
        grid.setFixedSize(260, 120);
        window.show();
        window.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
        table = QAccessible::queryAccessibleInterface(&grid);
        ASSERT_TRUE(table && table->tableInterface());
        recorder.Clear();
    }

    QAccessibleInterface* Cell(int row, int column) { return table->tableInterface()->cellAt(row, column); }
    // Paints the whole grid now and lets the notices of what it painted go out.
    void Repaint()
    {
        grid.viewport()->repaint();
        QApplication::processEvents();
    }

    AccessibleRecorder recorder;
    std::map<std::pair<int, int>, QString> values;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit other;
    TGridView grid;
    QAccessibleInterface* table = nullptr;
};

TEST_F(GridAccessible, IsATableOfTheShownColumnsWithHeadersAndCellTexts)
{
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(t->rowCount(), 30);
    ASSERT_EQ(t->columnCount(), 3);
    // Header cells come first among the children, then the cells row by row.
    EXPECT_EQ(table->childCount(), 3 + 30 * 3);
    const QStringList headers{"C0", "C2", "C3"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t->columnDescription(c), headers[c]);
        QAccessibleInterface* header = table->child(c);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), headers[c]);
        EXPECT_EQ(Cell(0, c)->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface*>{header});
    }

    struct Case {
        int row, column, gridCol;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 2}, Case{4, 2, 3}, Case{29, 1, 2}}) {
        SCOPED_TRACE(c.row * 10 + c.column);
        QAccessibleInterface* cell = Cell(c.row, c.column);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), grid.Cells(c.gridCol, c.row));
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
        EXPECT_EQ(cell->parent(), table);
        const int index = table->indexOfChild(cell);
        EXPECT_EQ(index, 3 + c.row * 3 + c.column);
        EXPECT_EQ(table->child(index), cell);
    }
    EXPECT_EQ(t->cellAt(30, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 3), nullptr);

    // A cell on screen is where the grid paints it and is found there; one scrolled out of
    // view is marked invisible.
    QAccessibleInterface* shown = Cell(2, 1);
    const TRect r = grid.GetCellRect(GridCell(2, 2));
    EXPECT_EQ(shown->rect(), QRect(grid.viewport()->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height())));
    EXPECT_EQ(table->childAt(shown->rect().center().x(), shown->rect().center().y()), shown);
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_TRUE(Cell(29, 1)->state().invisible);
}

TEST_F(GridAccessible, CursorIsTheCurrentAndSelectedCell)
{
    QAccessibleTableInterface* t = table->tableInterface();
    grid.SetCursor(GridCell(2, 3), true, true);
    QAccessibleInterface* cursor = Cell(3, 1);
    EXPECT_EQ(table->focusChild(), cursor);
    EXPECT_TRUE(cursor->state().focused);
    EXPECT_TRUE(cursor->state().selected);
    EXPECT_FALSE(Cell(3, 0)->state().selected);
    EXPECT_EQ(t->selectedCells(), QList<QAccessibleInterface*>{cursor});
    EXPECT_TRUE(t->selectedRows().isEmpty());

    // With whole rows selected, the cursor's row is selected.
    grid.SetRowSelect(true);
    EXPECT_EQ(t->selectedRows(), QList<int>{3});
    EXPECT_EQ(t->selectedCellCount(), 3);
    EXPECT_TRUE(Cell(3, 0)->state().selected);

    // A reader selecting a row moves the cursor there.
    EXPECT_TRUE(t->selectRow(7));
    EXPECT_EQ(grid.Row(), 7);
    EXPECT_FALSE(t->selectRow(30));
}

TEST_F(GridAccessible, CursorMovesAndFocusAreAnnounced)
{
    ASSERT_TRUE(grid.hasFocus());
    grid.SetCursor(GridCell(2, 3), true, true);
    recorder.Clear();
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(grid.Row(), 4);
    const int before = 3 + 3 * 3 + 1;
    const int now = 3 + 4 * 3 + 1;
    Notices n = recorder.Take(&grid, {QAccessible::SelectionRemove, QAccessible::Selection, QAccessible::Focus});
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].type, QAccessible::SelectionRemove);
    EXPECT_EQ(n[0].child, before);
    EXPECT_EQ(n[1].type, QAccessible::Selection);
    EXPECT_EQ(n[1].child, now);
    EXPECT_EQ(n[2].type, QAccessible::Focus);
    EXPECT_EQ(n[2].child, now);

    // Focus coming back to the grid: the grid, then its current cell.
    other.setFocus();
    QApplication::processEvents();
    recorder.Clear();
    grid.setFocus();
    QApplication::processEvents();
    n = recorder.Take(&grid, {QAccessible::Focus});
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back().child, now);
    EXPECT_EQ(n.front().child, -1);
}

TEST_F(GridAccessible, ChangedValuesOnScreenAreAnnouncedOncePerRepaint)
{
    // A repaint first notes what the cells show.
    grid.SetCursor(GridCell(2, 1), true, true);
    Repaint();
    recorder.Clear();

    // The cursor cell's new text is its new name; the other changed cells on screen are one
    // change of the table's data. A change off screen is not told.
    values[{2, 1}] = "12.5";
    values[{3, 2}] = "on";
    values[{0, 4}] = "off";
    values[{0, 28}] = "off screen";
    Repaint();
    Notices n = recorder.Take(&grid, {QAccessible::NameChanged, QAccessible::TableModelChanged});
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].type, QAccessible::NameChanged);
    EXPECT_EQ(n[0].child, 3 + 1 * 3 + 1);
    EXPECT_EQ(n[1].modelChange, QAccessibleTableModelChangeEvent::DataChanged);
    EXPECT_EQ(std::vector<int>({n[1].firstRow, n[1].lastRow, n[1].firstColumn, n[1].lastColumn}),
              std::vector<int>({2, 4, 0, 2}));
    EXPECT_EQ(Cell(1, 1)->text(QAccessible::Name), "12.5");

    // Every value on screen changing still makes two notices, however many cells there are.
    grid.OnGetCellText = [](TCustomGridView*, const TGridCell& c, QString& v) { v = QStringLiteral("new %1").arg(c.Row); };
    Repaint();
    n = recorder.Take(&grid, {QAccessible::NameChanged, QAccessible::TableModelChanged});
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].type, QAccessible::NameChanged);
    EXPECT_EQ(n[0].child, 3 + 1 * 3 + 1);
    EXPECT_EQ(n[1].modelChange, QAccessibleTableModelChangeEvent::DataChanged);
    EXPECT_EQ(std::vector<int>({n[1].firstRow, n[1].firstColumn, n[1].lastColumn}), std::vector<int>({0, 0, 2}));
    EXPECT_EQ(n[1].lastRow, grid.TopRow() + grid.VisSize().Row - 1);

    // Repainting unchanged values says nothing; nor does scrolling new rows into view.
    Repaint();
    EXPECT_TRUE(recorder.Take(&grid, {QAccessible::NameChanged, QAccessible::TableModelChanged}).empty());
    grid.VertScrollBar()->SetPosition(5);
    Repaint();
    EXPECT_TRUE(recorder.Take(&grid, {QAccessible::NameChanged, QAccessible::TableModelChanged}).empty());
}

TEST_F(GridAccessible, GroupSectionsReadTheirCaptions)
{
    // A group over the first three columns (the hidden one among them), the last column alone.
    grid.Header()->SetAutoSynchronize(false);
    grid.Header()->SetSynchronized(false);
    TGridHeaderSections* top = grid.Header()->Sections();
    top->Clear();
    TGridHeaderSection* group = top->Add();
    group->SetCaption("Мин. значение");
    for (const char* caption : {"Текущее", "Скрытое", "Новое"}) group->GetSections()->Add()->SetCaption(caption);
    top->Add()->SetCaption("ФВ");
    QApplication::processEvents();
    const auto pointAt = [this](const TGridHeaderSection* section) {
        const QPoint p = grid.viewport()->mapToGlobal(ToQRect(section->GetBoundsRect()).center());
        return table->childAt(p.x(), p.y());
    };

    QAccessibleInterface* caption = pointAt(group);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(caption->text(QAccessible::Name), "Мин. значение");
    EXPECT_EQ(caption->rect(), QRect(grid.viewport()->mapToGlobal(ToQRect(group->GetBoundsRect()).topLeft()),
                                     ToQRect(group->GetBoundsRect()).size()));
    EXPECT_EQ(caption->tableCellInterface()->columnIndex(), 0);
    EXPECT_EQ(caption->tableCellInterface()->columnExtent(), 2);
    // It is the last of the table's children, after the cells, whose places stay.
    EXPECT_EQ(table->childCount(), 3 + 30 * 3 + 1);
    EXPECT_EQ(table->indexOfChild(caption), 3 + 30 * 3);
    EXPECT_EQ(table->child(3 + 30 * 3), caption);
    EXPECT_EQ(table->indexOfChild(Cell(4, 2)), 3 + 4 * 3 + 2);

    // A column's own section, its header cell and its cells read the column's caption after
    // the group's.
    QAccessibleInterface* header = pointAt(group->GetSections()->Sections(2));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(QAccessible::Name), "Мин. значение - Новое");
    EXPECT_EQ(header->tableCellInterface()->columnExtent(), 1);
    EXPECT_EQ(Cell(0, 1)->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface*>{header});
    EXPECT_EQ(table->tableInterface()->columnDescription(1), "Мин. значение - Новое");
    EXPECT_EQ(pointAt(top->Sections(1))->text(QAccessible::Name), "ФВ");
}

TEST_F(GridAccessible, ChangedRowsResetTheTable)
{
    QAccessibleInterface* old = Cell(20, 0);
    const QAccessible::Id oldId = QAccessible::uniqueId(old);
    grid.Rows()->SetCount(10);
    const Notices n = recorder.Take(&grid, {QAccessible::TableModelChanged});
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].modelChange, QAccessibleTableModelChangeEvent::ModelReset);
    EXPECT_EQ(QAccessible::accessibleInterface(oldId), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 10);
    EXPECT_EQ(table->childCount(), 3 + 10 * 3);

    // A row height change is no change of the table.
    grid.Rows()->SetHeight(grid.Rows()->Height() + 2);
    EXPECT_TRUE(recorder.Take(&grid, {QAccessible::TableModelChanged}).empty());
}

} // namespace
