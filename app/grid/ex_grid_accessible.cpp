// The accessibility interfaces of the grid: the grid answers as a table whose children are
// its column headers and its cells, each cell reading the text the grid shows in it.
#include "app/grid/ex_grid_accessible.h"
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Each shown column has one header child only while the grid shows its header; otherwise this is
// 0, and the first data cell is child 0.
int HeaderCellCount(const TCustomGridView& grid, int shownCount) { return grid.ShowHeader() ? shownCount : 0; }

} // namespace

namespace GridAccessible {

// The list is the grid's watch's own vector, so it is as of the last change of the columns and is
// not rebuilt here.
const std::vector<int>& ShownColumns(const TCustomGridView& grid) { return grid.AccessibleWatch().ShownColumns(); }

int ShownIndex(const std::vector<int>& shown, int col)
{
    // This is a linear search; the position among the shown columns is also the table's column
    // number for a reader.
    const auto it = std::find(shown.begin(), shown.end(), col);
    return it == shown.end() ? -1 : int(it - shown.begin());
}

// Example: with the header shown, shown columns [0, 2, 5] and the cell at row 1, grid column 5,
// the shown index is 2, so the child index is 3 + 1*3 + 2 = 8; with the header hidden it is 0 + 3
// + 2 = 5.
int ChildIndex(const TCustomGridView& grid, const TGridCell& cell)
{
    const std::vector<int>& shown = ShownColumns(grid);
    const int index = ShownIndex(shown, cell.Col);
    // A hidden column, a header position (row -1) and a row past the end all give -1, so callers
    // can use this as the test for a reader-visible data cell.
    if (index < 0 || cell.Row < 0 || cell.Row >= grid.Rows()->Count()) return -1;
    return HeaderCellCount(grid, int(shown.size())) + cell.Row * int(shown.size()) + index;
}

} // namespace GridAccessible

namespace {

using GridAccessible::ShownColumns;
using GridAccessible::ShownIndex;

// Only the cursor cell is selected, and only while the grid reports a selection; in row-select
// mode every cell of the cursor's row counts.
bool IsCellSelected(const TCustomGridView& grid, const TGridCell& cell)
{
    if (!grid.CellSelected()) return false;
    const TGridCell& cursor = grid.CellFocused();
    return cursor.Row == cell.Row && (grid.RowSelect() || cursor.Col == cell.Col);
}

// A rectangle of the grid's client area on the screen.
QRect ScreenRect(const TCustomGridView& grid, const TRect& r)
{
    // Grid rectangles are in viewport coordinates; Qt wants screen ones, so only the top-left
    // corner is mapped and the size is kept.
    const QRect local = ToQRect(r);
    return QRect(grid.viewport()->mapToGlobal(local.topLeft()), local.size());
}

// The header sections that group columns (those with sections under them), the outer before
// the inner, left to right: a reader finds their captions after the cells.
std::vector<const TGridHeaderSection*> GroupSections(const TCustomGridView& grid)
{
    std::vector<const TGridHeaderSection*> groups;
    if (!grid.ShowHeader()) return groups;
    // The generic lambda gets itself as a parameter so that it can recurse. A group is pushed
    // before its sub-sections, which gives outer before inner. A hidden group is skipped together
    // with everything under it, because the recursion comes after the continue.
    const auto collect = [&groups](const TGridHeaderSections* sections, const auto& self) -> void {
        for (int i = 0; i < sections->Count(); ++i) {
            const TGridHeaderSection* section = sections->Sections(i);
            if (!section->HasSubSections() || !section->GetVisible()) continue;
            groups.push_back(section);
            self(section->SubSections(), self);
        }
    };
    collect(grid.Header()->Sections(), collect);
    return groups;
}

// One cell of the grid; with row -1 the header of a column or, with a level, the header
// section at that level grouping the columns up to this one. It keeps the position only: the
// text and the state are read from the grid each time they are asked for.
class TGridAccessibleCell : public QAccessibleInterface,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface {
public:
    // grid_ is a QPointer, so it becomes null when the grid is destroyed; isValid then fails and
    // every reading returns empty.
    TGridAccessibleCell(TCustomGridView* grid, int row, int col, int level)
        : grid_(grid), row_(row), col_(col), level_(level)
    {
    }

    bool IsHeader() const { return row_ < 0; }
    bool IsGroup() const { return level_ >= 0; }
    // GridCell takes the column first, then the row.
    TGridCell Cell() const { return GridCell(col_, row_); }
    const TGridHeaderSection* Group() const
    {
        // The section found at (column, level) counts as this cell's group only if it still ends
        // at col_ and still has sub-sections; after the header changes, a stale group cell stops
        // being valid instead of reading another section.
        const TGridHeaderSection* section = grid_ ? grid_->GetHeaderSection(col_, level_) : nullptr;
        return section && section->ColumnIndex() == col_ && section->HasSubSections() ? section : nullptr;
    }

    // Validity is checked again on each call because the cell keeps only its position: the column
    // may have been hidden, the header turned off or rows removed since it was made.
    bool isValid() const override
    {
        if (IsGroup()) return grid_ && grid_->ShowHeader() && Group() && Group()->GetVisible();
        if (!grid_ || col_ >= grid_->Columns()->Count() || !grid_->Columns()->Columns(col_)->Visible()) return false;
        return IsHeader() ? grid_->ShowHeader() : row_ < grid_->Rows()->Count();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Qt keeps one interface per object, so this returns the table that made the cell;
    // indexOfChild compares against it.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        // Only the Name is answered: a group's caption, a column header's caption, or a data
        // cell's text as the grid shows it.
        if (t != QAccessible::Name || !isValid()) return {};
        if (IsGroup()) return Group()->Caption();
        if (IsHeader()) return grid_->Columns()->Columns(col_)->GetCaption2();
        return grid_->GetCellText(Cell());
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid()) return {};
        // A header's rectangle is its section's bounds: the group's own section, or the column's
        // title section; with no section it is empty.
        if (!IsHeader()) return ScreenRect(*grid_, grid_->GetCellRect(Cell()));
        const TGridHeaderSection* title = IsGroup() ? Group() : grid_->Columns()->Columns(col_)->GetTitle();
        return title ? ScreenRect(*grid_, title->GetBoundsRect()) : QRect();
    }
    QAccessible::Role role() const override { return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        // A header is on screen if any grid column under it is on screen; for a plain column
        // header the span is that column alone.
        if (IsHeader()) {
            const auto [first, last] = ColumnSpan();
            bool onScreen = false;
            for (int col = first; col <= last && !onScreen; ++col) onScreen = grid_->IsColumnVisible(col);
            st.invisible = !grid_->isVisible() || !onScreen;
            return st;
        }
        const TGridCell cell = Cell();
        // The second argument of IsCellVisible is passed as true for each data cell.
        st.invisible = !grid_->isVisible() || !grid_->IsCellVisible(cell, true);
        st.selectable = grid_->AllowSelect();
        st.focusable = grid_->AllowSelect();
        st.selected = IsCellSelected(*grid_, cell);
        st.focused = IsCellEqual(cell, grid_->CellFocused());
        // Only cells that have a check box report checkable; cbChecked maps to checked and
        // cbGrayed to mixed.
        if (grid_->IsCellHasCheck(cell)) {
            st.checkable = true;
            const TCheckBoxState check = grid_->GetCheckState(cell);
            st.checked = check == cbChecked;
            st.checkStateMixed = check == cbGrayed;
        }
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        // Headers get no action interface, so a reader can move the cursor only onto data cells.
        if (t == QAccessible::ActionInterface && !IsHeader()) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && !IsHeader() && IsCellSelected(*grid_, Cell()); }
    // This is defined after TGridAccessible because it needs the table's CellInterface.
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // A group's first shown column, or -1 when none is shown.
    int columnIndex() const override
    {
        if (!grid_) return -1;
        // The shown list is searched as ascending grid indices. Example: shown [0, 2, 5] and a
        // span of 1..3 find 2 at position 1, which is within the span, so the result is 1; a span
        // of 3..4 finds 5, which lies past 4, so the result is -1.
        const auto [first, last] = ColumnSpan();
        const std::vector<int>& shown = ShownColumns(*grid_);
        const auto it = std::lower_bound(shown.begin(), shown.end(), first);
        return it != shown.end() && *it <= last ? int(it - shown.begin()) : -1;
    }
    // For header and group cells this is -1, matching their row.
    int rowIndex() const override { return row_; }
    int columnExtent() const override
    {
        if (!grid_) return 0;
        const auto [first, last] = ColumnSpan();
        const std::vector<int>& shown = ShownColumns(*grid_);
        // This counts the shown columns inside the span. Example: shown [0, 2, 5] and a span of
        // 1..3 give 2 − 1 = 1; a plain column that is hidden gives 0.
        return int(std::upper_bound(shown.begin(), shown.end(), last) - std::lower_bound(shown.begin(), shown.end(), first));
    }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface: a reader may put the cursor on the cell.
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& actionName) override
    {
        // The grid takes the focus first; the cursor is then put on the cell through Guarded, as
        // MoveCursor also does.
        if (actionName != setFocusAction() || !isValid() || !grid_->AllowSelect()) return;
        grid_->setFocus(Qt::OtherFocusReason);
        TCustomGridView::Guarded([&] { grid_->SetCursor(Cell(), true, true); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The grid columns under the cell: the group's, or the cell's own.
    std::pair<int, int> ColumnSpan() const
    {
        // A group spans from its first column to col_, which is the column index of its section.
        const TGridHeaderSection* group = IsGroup() ? Group() : nullptr;
        return group ? std::make_pair(group->GetFirstColumnIndex(), col_) : std::make_pair(col_, col_);
    }

    QPointer<TCustomGridView> grid_;
    int row_;
    int col_;
    // level_ is -1 for anything but a group section.
    int level_;
};

// The grid as a table. Cell interfaces are made when first asked for and kept, registered
// with Qt's accessibility cache, until the rows or columns change or the grid goes.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // The table interface is never registered by this class: Qt's factory path creates it and
    // caches it per grid.
    explicit TGridAccessible(TCustomGridView* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cells registered with Qt are deleted with the table, so Qt's cache keeps none of them
    // after the grid's interface goes.
    ~TGridAccessible() override { DropCells(); }

    TCustomGridView* Grid() const { return static_cast<TCustomGridView*>(widget()); }

    // The interface of a cell (row -1: a column header, or with a level a group's section),
    // made on first request.
    QAccessibleInterface* CellInterface(int row, int col, int level = -1) const
    {
        // The key is (row, column, level), with level -1 for plain headers and data cells, so one
        // position always gets the same interface and the same Qt id.
        const auto key = std::make_tuple(row, col, level);
        const auto it = cells_.find(key);
        if (it != cells_.end()) return QAccessible::accessibleInterface(it->second);
        auto* cell = new TGridAccessibleCell(Grid(), row, col, level);
        // registerAccessibleInterface hands the new cell to Qt's cache; only the id is kept, and
        // later lookups go through Qt by that id.
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // ---- children: the header cells, the cells row by row, then the groups' sections ----
    int childCount() const override { return CellsEnd() + int(GroupSections(*Grid()).size()); }
    // Example with the header shown, shown [0, 2, 5] and 4 rows: CellsEnd is 3 + 12 = 15. Index 2
    // is the header of column 5; index 7 becomes 4, which is row 1 at shown[1] = column 2; index
    // 16 is group 1.
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<int>& shown = ShownColumns(*Grid());
        // With no shown column there are no children at all, not even group sections.
        if (index < 0 || shown.empty()) return nullptr;
        if (index >= CellsEnd()) return GroupInterface(index - CellsEnd());
        const int headers = HeaderCount(int(shown.size()));
        if (index < headers) return CellInterface(-1, shown[index]);
        index -= headers;
        return CellInterface(index / int(shown.size()), shown[index % int(shown.size())]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Anything that is not one of these cells, is stale, or belongs to another grid's table
        // gives -1.
        const auto* cell = dynamic_cast<const TGridAccessibleCell*>(child);
        if (!cell || !cell->isValid() || cell->parent() != this) return -1;
        if (cell->IsGroup()) {
            // A group is found by its section pointer in a freshly built list, so its index
            // follows the current header.
            const std::vector<const TGridHeaderSection*> groups = GroupSections(*Grid());
            const auto it = std::find(groups.begin(), groups.end(), cell->Group());
            return it == groups.end() ? -1 : CellsEnd() + int(it - groups.begin());
        }
        if (!cell->IsHeader()) return GridAccessible::ChildIndex(*Grid(), cell->Cell());
        // Header cells are valid only while the header is shown, and then they fill the first
        // children in shown order, so their child index equals their column index.
        return cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        // Header sections are tested before cells; a section with sub-sections answers as its
        // group, any other as its column's header.
        if (const TGridHeaderSection* section = Grid()->GetSectionAt(p.x(), p.y())) {
            if (!Grid()->ShowHeader()) return nullptr;
            return CellInterface(-1, section->ColumnIndex(), section->HasSubSections() ? section->GetLevel() : -1);
        }
        const TGridCell cell = Grid()->GetCellAt(p.x(), p.y());
        return GridAccessible::ChildIndex(*Grid(), cell) < 0 ? nullptr : CellInterface(cell.Row, cell.Col);
    }
    QAccessibleInterface* focusChild() const override
    {
        const TGridCell& cursor = Grid()->CellFocused();
        // The cursor cell answers even when it is not selected; it gives null on a hidden column
        // or out of the row range.
        return GridAccessible::ChildIndex(*Grid(), cursor) < 0 ? nullptr : CellInterface(cursor.Row, cursor.Col);
    }

    // ---- QAccessibleTableInterface ----
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // The column number here is a position among the shown columns, and it is turned into a grid
    // column.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const std::vector<int>& shown = ShownColumns(*Grid());
        if (row < 0 || row >= Grid()->Rows()->Count() || column < 0 || column >= int(shown.size())) return nullptr;
        return CellInterface(row, shown[column]);
    }
    int selectedCellCount() const override { return int(SelectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const TGridCell& cell : SelectedCells()) cells.append(CellInterface(cell.Row, cell.Col));
        return cells;
    }
    // A column's description is its header caption, even when the header is hidden.
    QString columnDescription(int column) const override
    {
        const std::vector<int>& shown = ShownColumns(*Grid());
        if (column < 0 || column >= int(shown.size())) return {};
        return Grid()->Columns()->Columns(shown[column])->GetCaption2();
    }
    QString rowDescription(int) const override { return {}; }
    // No column is ever selected: the grid selects one cell or one row.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return int(ShownColumns(*Grid()).size()); }
    int rowCount() const override { return Grid()->Rows()->Count(); }
    QList<int> selectedColumns() const override { return {}; }
    // A row counts as selected only in row-select mode, and then only the cursor's row, so the
    // list has at most one entry.
    QList<int> selectedRows() const override
    {
        const TCustomGridView& grid = *Grid();
        if (!grid.RowSelect() || !grid.CellSelected() || grid.Rows()->Count() == 0) return {};
        return {grid.CellFocused().Row};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // Selecting moves the cursor, as a click would; the grid has one selection only.
    bool selectRow(int row) override
    {
        // The cursor keeps its column; the result says whether it really landed on the cell.
        return MoveCursor(GridCell(Grid()->CellFocused().Col, row));
    }
    bool selectColumn(int column) override
    {
        const std::vector<int>& shown = ShownColumns(*Grid());
        // In row-select mode a whole row is selected at once, so selecting a column is refused.
        if (Grid()->RowSelect() || column < 0 || column >= int(shown.size())) return false;
        return MoveCursor(GridCell(shown[column], Grid()->CellFocused().Row));
    }
    // Nothing can be unselected on its own, so false tells the caller the request is refused.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // A data change keeps every position, so the cells stay; any other change of rows or
        // columns drops every cell interface so that none keeps a position that has moved.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) DropCells();
    }

private:
    int HeaderCount(int shownCount) const { return HeaderCellCount(*Grid(), shownCount); }
    // Where the groups' sections start among the children.
    int CellsEnd() const
    {
        const int shown = int(ShownColumns(*Grid()).size());
        return HeaderCount(shown) + Grid()->Rows()->Count() * shown;
    }
    QAccessibleInterface* GroupInterface(int index) const
    {
        const std::vector<const TGridHeaderSection*> groups = GroupSections(*Grid());
        // An index past the groups gives null; a negative index cannot reach here because child()
        // stops it first.
        if (index >= int(groups.size())) return nullptr;
        return CellInterface(-1, groups[size_t(index)]->ColumnIndex(), groups[size_t(index)]->GetLevel());
    }

    // This gives the same cells that IsCellSelected accepts, listed in shown order.
    std::vector<TGridCell> SelectedCells() const
    {
        const TCustomGridView& grid = *Grid();
        if (!grid.CellSelected() || grid.Rows()->Count() == 0) return {};
        if (!grid.RowSelect()) return {grid.CellFocused()};
        std::vector<TGridCell> cells;
        for (int col : ShownColumns(grid)) cells.push_back(GridCell(col, grid.CellFocused().Row));
        return cells;
    }

    bool MoveCursor(const TGridCell& cell)
    {
        TCustomGridView& grid = *Grid();
        // Only the row is checked here; the result compares the cursor with the cell afterwards,
        // so a move the grid refuses or redirects reports false.
        if (!grid.AllowSelect() || cell.Row < 0 || cell.Row >= grid.Rows()->Count()) return false;
        TCustomGridView::Guarded([&] { grid.SetCursor(cell, true, true); });
        return IsCellEqual(grid.CellFocused(), cell);
    }

    void DropCells()
    {
        // Qt deletes each registered cell by its id; the map is emptied so that the next request
        // makes new cells.
        for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // The map is mutable because cells are made lazily from const lookups.
    mutable std::map<std::tuple<int, int, int>, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> TGridAccessibleCell::columnHeaderCells() const
{
    // Group sections and headers report no header of their own; a data cell reports its column's
    // header.
    if (!isValid() || IsGroup() || !grid_->ShowHeader()) return {};
    // The cast fails if the grid's interface is not this table type, and then the list is empty.
    auto* table = dynamic_cast<TGridAccessible*>(parent());
    if (!table) return {};
    return {table->CellInterface(-1, col_)};
}

QAccessibleInterface* GridFactory(const QString& className, QObject* object)
{
    // A plug-in's own copy of the grid has its own meta-objects: the casts fail there, and
    // that copy's factory answers instead.
    if (className == QLatin1String(TCustomGridEdit::staticMetaObject.className())) {
        // The class name may match while the cast fails (another copy's class); null then lets
        // another factory answer.
        auto* edit = qobject_cast<TCustomGridEdit*>(object);
        return edit ? GridAccessible::EditInterface(edit) : nullptr;
    }
    if (className != QLatin1String(TCustomGridView::staticMetaObject.className())) return nullptr;
    auto* grid = qobject_cast<TCustomGridView*>(object);
    return grid ? new TGridAccessible(grid) : nullptr;
}

// Taken back when this copy of the grid unloads, so that Qt never calls into unloaded code.
struct FactoryRegistration {
    FactoryRegistration() { QAccessible::installFactory(GridFactory); }
    ~FactoryRegistration() { QAccessible::removeFactory(GridFactory); }
    FactoryRegistration(const FactoryRegistration&) = delete;
    FactoryRegistration& operator=(const FactoryRegistration&) = delete;
};

} // namespace

// A function-local static is constructed on the first call only, so later calls do nothing; its
// destructor runs when this code unloads.
void GridAccessible::InstallFactory() { static FactoryRegistration registration; }
