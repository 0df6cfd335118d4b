/*
 * Declares the grid widget on top of QAbstractScrollArea, together with the tip record and the
 * std::function signatures its events use. The grid owns its header, columns, rows, fixed area and
 * both scroll bars through unique_ptr members made by virtual factories. One set of cursor,
 * editor, column-resize, header-click, tips and drag fields is shared by methods grouped into
 * cursor, editing, painting and drag units. Paint and its helpers share painter_, paintClip_ and
 * canvas_ during a pass. Repaints can be held back by nesting LockUpdate and UnLockUpdate, and
 * form streaming is bracketed by BeginLoading and Loaded.
 */
#pragma once
// TGridView: the owner-data grid of every data window. It keeps no cell data: texts,
// colours, images and checks come from virtual operations that compute a default and then
// raise an optional event; cursor moves, clicks and edits go back through events.
#include "app/grid/ex_grid_accessible.h"
#include "app/grid/ex_grid_columns.h"
#include "app/grid/ex_grid_drag.h"
#include "app/grid/ex_grid_header.h"
#include "app/grid/ex_grid_images.h"
#include "app/grid/ex_grid_rows.h"
#include "app/grid/ex_grid_tips.h"
#include "app/grid/ex_grid_types.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QPointer>
#include <QRegion>
#include <vector>
#include <functional>
#include <exception>
#include <memory>
#include <optional>

// QMenu and TGridEdit appear below only as pointers, so forward declarations are enough here.
class QMenu;
class QAction;
class TGridEdit;

// Declared ahead because every event signature below takes the sending grid as its first parameter
// before the class body is seen.
class TCustomGridView;
class QHelpEvent;

// What a cell tip shows: the text, where it goes and where the mouse may stay.
struct TGridTipsInfo {
    // Filled in through the reference that DecideCellTips takes for a mouse position.
    QString Text;
    TRect TipsRect;
    TRect CursorRect;
};

// Event types: the sender first, then by-reference parameters a handler may change.
using TGridTextEvent = std::function<void(TCustomGridView*, const TGridCell&, QString&)>;
using TGridRectEvent = std::function<void(TCustomGridView*, const TGridCell&, TRect&)>;
using TGridCellColorsEvent = std::function<void(TCustomGridView*, const TGridCell&, TGridCanvas&)>;
using TGridCellImageEvent = std::function<void(TCustomGridView*, const TGridCell&, int&)>;
using TGridCellImageExEvent = std::function<void(TCustomGridView*, const TGridCell&, int&, int&)>;
using TGridCellClickEvent = std::function<void(TCustomGridView*, const TGridCell&, TShiftState, int, int)>;
using TGridCellAcceptCursorEvent = std::function<void(TCustomGridView*, const TGridCell&, bool&)>;
using TGridCellNotifyEvent = std::function<void(TCustomGridView*, const TGridCell&)>;
using TGridCellIndentEvent = std::function<void(TCustomGridView*, const TGridCell&, TPoint&)>;
using TGridCellTipsEvent = std::function<void(TCustomGridView*, const TGridCell&, bool&)>;
using TGridCellreadOnlyEvent = std::function<void(TCustomGridView*, const TGridCell&, bool&)>;
using TGridHeaderColorsEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, TGridCanvas&)>;
using TGridHeaderImageEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, int&)>;
using TGridDrawEvent = std::function<void(TCustomGridView*, bool&)>;
using TGridDrawCellEvent = std::function<void(TCustomGridView*, const TGridCell&, TRect&, bool&)>;
using TGridDrawHeaderEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, const TRect&, bool&)>;
using TGridColumnResizeEvent = std::function<void(TCustomGridView*, int, int&)>;
using TGridHeaderClickEvent = std::function<void(TCustomGridView*, TGridHeaderSection*)>;
using TGridHeaderClickingEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, bool&)>;
using TGridChangingEvent = std::function<void(TCustomGridView*, TGridCell&, bool&)>;
using TGridChangedEvent = std::function<void(TCustomGridView*, const TGridCell&, bool)>;
using TGridEditStyleEvent = std::function<void(TCustomGridView*, const TGridCell&, TGridEditStyle&)>;
using TGridEditListEvent = std::function<void(TCustomGridView*, const TGridCell&, QStringList&)>;
using TGridEditListIndexEvent =
    std::function<void(TCustomGridView*, const TGridCell&, const QStringList&, const QString&, int&)>;
using TGridEditCanModifyEvent = std::function<void(TCustomGridView*, const TGridCell&, bool&)>;
using TGridEditCanShowEvent = std::function<void(TCustomGridView*, const TGridCell&, bool&)>;
using TGridAcceptKeyEvent = std::function<void(TCustomGridView*, const TGridCell&, QChar, bool&)>;
using TGridEditCloseUpEvent = std::function<void(TCustomGridView*, const TGridCell&, int, bool&)>;
using TGridEditCloseUpExEvent =
    std::function<void(TCustomGridView*, const TGridCell&, const QStringList&, int, QString&, bool&)>;
using TGridCheckKindEvent = std::function<void(TCustomGridView*, const TGridCell&, TGridCheckKind&)>;
using TGridCheckStateEvent = std::function<void(TCustomGridView*, const TGridCell&, TCheckBoxState&)>;
using TGridCheckStateExEvent = std::function<void(TCustomGridView*, const TGridCell&, TCheckBoxState&, bool&)>;
using TGridCheckImageEvent = std::function<void(TCustomGridView*, const TGridCell&, QPixmap&)>;
using TGridCheckAlignmentEvent = std::function<void(TCustomGridView*, const TGridCell&, TAlignment&)>;
using TGridSortDirectionEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, TGridSortDirection&)>;
using TGridSortImageEvent = std::function<void(TCustomGridView*, TGridHeaderSection*, QPixmap&)>;
using TGridHintEvent = std::function<void(TCustomGridView*, QString&)>;
using TGridColorEvent = std::function<void(TCustomGridView*, TColor&)>;
using TGridNotifyEvent = std::function<void(TCustomGridView*)>;
using TGridKeyEvent = std::function<void(TCustomGridView*, int&, TShiftState)>;
using TGridKeyPressEvent = std::function<void(TCustomGridView*, QChar&)>;
using TGridMouseEvent = std::function<void(TCustomGridView*, TMouseButton, TShiftState, int, int)>;
using TGridMouseMoveEvent = std::function<void(TCustomGridView*, TShiftState, int, int)>;
using TGridMouseWheelUpDownEvent = std::function<void(TCustomGridView*, TShiftState, const TPoint&, bool&)>;
// The point is in client coordinates, (-1, -1) for the menu key.
using TGridContextPopupEvent = std::function<void(TCustomGridView*, const TPoint&, bool&)>;
// A handler may put its own object to drag; none drags the grid itself.
using TGridStartDragEvent = std::function<void(TCustomGridView*, QObject*&)>;
// Source is what is dragged; the point is in the receiving grid's client coordinates.
using TGridDragOverEvent = std::function<void(TCustomGridView*, QObject*, int, int, TDragState, bool&)>;
using TGridDragDropEvent = std::function<void(TCustomGridView*, QObject*, int, int)>;
// Target is the grid that took the drop, with the point in its client coordinates; none at
// (0, 0) when the drag was refused or cancelled.
using TGridEndDragEvent = std::function<void(TCustomGridView*, QObject*, int, int)>;

// Named here so the class can befriend it before its definition is seen.
class TGridDragManager;

// Joins Qt's scroll area to a cell model: Qt events arrive through the protected overrides, the
// state lives in the fields, and each cell, header, edit and check query is a virtual method a
// subclass may override or an event member a user may set. Each event member is a
// default-constructed std::function and so starts empty; calling an empty one throws
// std::bad_function_call, so it must be tested first. accessibleWatch_ is declared last, so it is
// built after every other member and destroyed before them, while holding a reference to the grid.
class TCustomGridView : public QAbstractScrollArea {
    Q_OBJECT
    friend class TCustomGridEdit;
    // Friendship opens the private members to the drag manager, among them dragCell_,
    // dragPressPos_, dragMode_, dragCursor_ and PaintDragRect.
    friend class TGridDragManager;

public:
    // With no parent the grid is a top-level window, as for any QWidget.
    explicit TCustomGridView(QWidget* parent = nullptr);
    // The owned sub-objects go with their unique_ptr members; images_ is a plain pointer and the
    // menus are held by QPointer, and neither of these deletes what it points to.
    ~TCustomGridView() override;

    // ---- sub-objects ----
    TGridScrollBar* HorzScrollBar() const { return horzScrollBar_.get(); }
    // The sub-object accessors hand out raw pointers to objects the grid owns through unique_ptr:
    // they stay valid for the grid's lifetime and must not be deleted by the caller.
    TGridScrollBar* VertScrollBar() const { return vertScrollBar_.get(); }
    TGridHeader* Header() const { return header_.get(); }
    TGridColumns* Columns() const { return columns_.get(); }
    TGridRows* Rows() const { return rows_.get(); }
    TGridFixed* Fixed() const { return fixed_.get(); }
    // images_ is not owned: it is whatever SetImages received, and it may be null when no list is
    // set.
    TImageList* Images() const { return images_; }

    // ---- factories ----
    virtual std::unique_ptr<TGridColumns> CreateColumns();
    // Virtual, so a subclass can supply its own column, header, row, fixed-area and scroll-bar
    // classes; the unique_ptr results match the grid's owning members, while CreateColumn and
    // CreateHeaderSection return plain pointers for the collection passed in.
    virtual TCustomGridColumn* CreateColumn(TGridColumns* columns);
    virtual std::unique_ptr<TGridHeader> CreateHeader();
    virtual TGridHeaderSection* CreateHeaderSection(TGridHeaderSections* sections);
    virtual std::unique_ptr<TGridRows> CreateRows();
    virtual std::unique_ptr<TGridFixed> CreateFixed();
    virtual std::unique_ptr<TGridScrollBar> CreateScrollBar(TScrollBarKind kind);

    // ---- areas ----
    virtual TRect GetClientRect() const;
    TRect GetHeaderRect() const;
    int GetHeaderHeight() const;
    TRect GetGridRect() const;
    TRect GetFixedRect() const;
    int GetFixedWidth() const;
    int GetGridHeight() const;
    TPoint GetGridOrigin() const;

    // ---- columns, rows and cells ----
    int GetColumnsWidth(int col1, int col2) const;
    TRect GetColumnLeftRight(int col) const;
    TRect GetColumnRect(int col) const;
    TRect GetColumnsRect(int col1, int col2) const;
    int GetRowsHeight(int row1, int row2) const;
    TRect GetRowTopBottom(int row) const;
    TRect GetRowRect(int row) const;
    TRect GetRowsRect(int row1, int row2) const;
    TRect GetCellRect(const TGridCell& cell) const;
    TRect GetCellsRect(const TGridCell& cell1, const TGridCell& cell2) const;
    // Unlike the const rectangle getters above, GetEditRect is virtual and non-const, so a
    // subclass may place the editor somewhere other than the cell rectangle.
    virtual TRect GetEditRect(const TGridCell& cell);
    int GetFirstImageColumn() const;
    bool IsCellValidEx(const TGridCell& cell, bool checkPosition, bool checkVisible) const;
    // IsCellValid is IsCellValidEx with both checkPosition and checkVisible set; a caller that
    // needs a looser test calls IsCellValidEx directly.
    bool IsCellValid(const TGridCell& cell) const { return IsCellValidEx(cell, true, true); }
    bool IsCellVisible(const TGridCell& cell, bool partialOK) const;
    bool IsColumnVisible(int col) const;
    bool IsRowVisible(int row) const;

    // ---- hit tests ----
    virtual int GetColumnAt(int x, int y) const;
    // The column, row and cell hit tests are virtual and const, so an override may change what a
    // point maps to but cannot change the grid's state while doing so.
    virtual int GetRowAt(int x, int y) const;
    virtual TGridCell GetCellAt(int x, int y) const;
    TGridHeaderSection* GetHeaderSection(int columnIndex, int level) const;
    TGridHeaderSection* GetSectionAt(int x, int y) const;

    // ---- visible area and scrolling ----
    virtual void UpdateVisOriginSize();
    virtual void UpdateScrollBars();
    virtual void UpdateScrollPos();
    virtual void MakeCellVisible(const TGridCell& cell, bool partialOK);

    // ---- repaint requests ----
    void InvalidateRect(const TRect& rect);
    void InvalidateCell(const TGridCell& cell);
    void InvalidateCheck(const TGridCell& cell);
    void InvalidateColumn(int col);
    void InvalidateColumns(int col1, int col2);
    void InvalidateRow(int row);
    void InvalidateRows(int row1, int row2);
    void InvalidateFixed();
    void InvalidateGrid();
    void InvalidateHeader();
    void InvalidateEdit();
    void InvalidateSection(TGridHeaderSection* section);
    void InvalidateSection(int columnIndex, int level);
    virtual void Invalidate();
    // The lock is a plain counter, so locks nest: two LockUpdate calls need two UnLockUpdate calls
    // before UpdateLock reads zero again, and an unmatched lock leaves it above zero.
    void LockUpdate() { ++updateLock_; }
    void UnLockUpdate(bool redraw);
    int UpdateLock() const { return updateLock_; }

    // ---- refreshers and notifications ----
    virtual void UpdateRows();
    virtual void UpdateHeader();
    virtual void UpdateFixed();
    virtual void UpdateFonts();
    virtual void UpdateColors();
    virtual void ChangeColumns();
    virtual void ChangeFixed();
    virtual void ChangeRows();

    // ---- window-level ----
    // Form streaming: while loading, the header and columns are not synchronised.
    void BeginLoading() { loading_ = true; }
    // Loaded is virtual, so a subclass can add its own finishing work after streaming; IsLoading
    // reports the loading_ flag that BeginLoading sets.
    virtual void Loaded();
    bool IsLoading() const { return loading_; }
    virtual void ChangeScale(int m, int d);
    // The size has changed: the view follows, then OnResize.
    virtual void Resize();
    bool HandleAllocated() const;
    // Pushes a scroll bar's range, page and position into the window's bar.
    void ApplyScrollBar(const TGridScrollBar& bar);
    // Moves the window's pixels as the scroll bars do; fixed columns stay.
    void ScrollWindowBy(TScrollBarKind kind, int delta);

    // ---- cursor (cursor unit) ----
    virtual TGridCell GetCursorCell(const TGridCell& cell, TGridCursorOffset offset);
    // The cell is taken by value, so the caller's cell stays as passed whatever SetCursor does to
    // its copy. SetCellFocused, SetCol, SetRow and SetCellSelected all route here, each with
    // visible set to true.
    virtual void SetCursor(TGridCell cell, bool selected, bool visible);
    virtual void UpdateCursor();
    // Both parameters are references: the selection step may adjust the target cell and the
    // selected flag.
    virtual void UpdateSelection(TGridCell& cell, bool& selected);
    // OnCellAcceptCursor's bool& lets a handler refuse a cell the default accepts, or accept one
    // it refuses.
    virtual bool IsCellAcceptCursor(const TGridCell& cell);
    // By reference, like OnChanging's parameters, so an override or handler can redirect the move
    // or change the selection flag; Change receives a const cell and can only report.
    virtual void Changing(TGridCell& cell, bool& selected);
    virtual void Change(const TGridCell& cell, bool selected);
    virtual void CellClick(const TGridCell& cell, TShiftState shift, int x, int y);
    virtual void CheckClick(const TGridCell& cell);
    virtual void ShowCursor();
    virtual void HideCursor();
    virtual void ShowFocus();
    virtual void HideFocus();
    virtual void InvalidateFocus();
    virtual void UpdateFocus();
    // clickPos_ starts at (-1, -1), outside any cell, which marks no remembered click.
    virtual void ResetClickPos();
    // Searches the cell texts row by row from the row after (or before) start; the cursor
    // does not move.
    virtual bool FindText(const QString& text, const TGridCell& start, TFindOptions options, TGridCell& found);
    bool IsFocusAllowed() const;
    bool IsActiveControl() const;
    bool AcquireFocus();

    // ---- editing (editing unit) ----
    virtual void ShowEdit();
    virtual void HideEdit();
    virtual void UpdateEdit(bool activate);
    virtual void UpdateEditContents(bool saveText);
    virtual void UpdateEditText();
    virtual void ChangeEditing();
    virtual void ChangeEditMode();
    virtual bool EditCanShow(const TGridCell& cell);
    // OnGetCellReadOnly gets a bool&, so a handler can make a single cell read-only or writable.
    virtual bool IsCellReadOnly(const TGridCell& cell);
    // The value is a reference, matching OnSetEditText, so the owner may rewrite the text it is
    // handed.
    virtual void SetEditText(const TGridCell& cell, QString& value);
    virtual void ApplyEdit();
    virtual void CancelEdit();
    virtual void UndoEdit();
    virtual void ShowEditChar(QChar c);
    virtual TGridEdit* CreateEdit();
    virtual bool EditCanModify(const TGridCell& cell);
    virtual bool EditCanUndo(const TGridCell& cell);
    virtual bool EditCanAcceptKey(const TGridCell& cell, QChar key);
    // OnGetEditText and OnGetEditMask get the default text by reference and may replace it;
    // OnGetEditStyle does the same with a TGridEditStyle.
    virtual QString GetEditText(const TGridCell& cell);
    virtual QString GetEditMask(const TGridCell& cell);
    virtual TGridEditStyle GetEditStyle(const TGridCell& cell);
    virtual void GetEditList(const TGridCell& cell, QStringList& items);
    virtual void GetEditListBounds(const TGridCell& cell, TRect& rect);
    // Returns the position of itemText among items; OnGetEditListIndex receives the list and the
    // text and may set its own index.
    virtual int GetEditListIndex(const TGridCell& cell, const QStringList& items, const QString& itemText);
    virtual void EditChange(const TGridCell& cell);
    virtual void EditButtonPress(const TGridCell& cell);
    virtual void EditCanceled(const TGridCell& cell);
    // OnEditSelectNext is a text event, so a handler can swap in the next value by rewriting the
    // reference.
    virtual void EditSelectNext(const TGridCell& cell, QString& value);
    // accept is a reference, so an override or an OnEditCloseUp or OnEditCloseUpEx handler may
    // refuse the pick; only the Ex form also gets the list and may rewrite itemText.
    virtual void EditCloseUp(const TGridCell& cell, const QStringList& items, int itemIndex, QString& itemText,
                             bool& accept);
    virtual void UpdateText();
    // Focus has come to the grid or its editor from another control of the window.
    void GridEnter();
    // Focus has left the grid and its editor for another control of the window.
    void GridExit();
    // edit_ is a raw pointer that stays null until an editor exists; Editing needs both a non-null
    // editor and editorShown_.
    TGridEdit* Edit() const { return edit_; }
    TCustomGridColumn* EditColumn() const;
    bool Editing() const { return editorShown_ && edit_; }
    void SetEditing(bool value);

    // ---- cell queries (painting unit) ----
    virtual void GetCellColors(const TGridCell& cell, TGridCanvas& canvas);
    // Cells reads through this method, so an override or OnGetCellText changes what Cells returns.
    virtual QString GetCellText(const TGridCell& cell);
    virtual TPoint GetCellTextIndent(const TGridCell& cell);
    // Returns the image index and passes back an overlay through overlayIndex; OnGetCellImage can
    // change only the index, while OnGetCellImageEx can change both.
    virtual int GetCellImage(const TGridCell& cell, int& overlayIndex);
    virtual TPoint GetCellImageIndent(const TGridCell& cell);
    virtual bool IsCellHasImage(const TGridCell& cell);
    virtual TGridCheckKind GetCheckKind(const TGridCell& cell);
    virtual TAlignment GetCheckAlignment(const TGridCell& cell);
    virtual TPoint GetCheckIndent(const TGridCell& cell);
    virtual TRect GetCheckRect(const TGridCell& cell);
    virtual TCheckBoxState GetCheckState(const TGridCell& cell);
    // checkEnabled is an out flag; CheckBoxEnabled seeds it with true, so a box that nothing
    // disables counts as enabled.
    virtual TCheckBoxState GetCheckStateEx(const TGridCell& cell, bool& checkEnabled);
    // Draws a user-defined check mark into a transparent image of the check box's size.
    virtual void GetCheckImage(const TGridCell& cell, QPixmap& checkImage);
    virtual bool IsCellHasCheck(const TGridCell& cell);
    virtual TSize GetSortArrowSize();
    virtual TRect GetFocusRect();
    virtual TRect GetCellImageRect(const TGridCell& cell);
    virtual bool IsEvenRow(const TGridCell& cell) const;
    bool IsCellFocused(const TGridCell& cell) const;
    bool IsCellHighlighted(const TGridCell& cell) const;
    virtual void CancelCellTips();

    // ---- painting ----
    virtual void Paint();
    virtual void PaintCells();
    virtual void PaintCell(const TGridCell& cell, TRect rect);
    virtual void DefaultDrawCell(const TGridCell& cell, TRect rect);
    virtual void PaintText(TGridCanvas& canvas, const TRect& rect, int dx, int dy, TAlignment alignment,
                           bool wantReturns, bool wordWrap, const QString& text);
    // Takes the same parameters as PaintText, so text can be measured with exactly the settings it
    // is then painted with.
    virtual TRect GetTextRect(TGridCanvas& canvas, const TRect& rect, int dx, int dy, TAlignment alignment,
                              bool wantReturns, bool wordWrap, const QString& text);
    virtual TRect GetCellTextBounds(const TGridCell& cell);
    virtual void PaintCheck(const TRect& rect, TGridCheckKind kind, TCheckBoxState state, bool enabled);
    virtual void PaintFocus();
    virtual bool IsGridHintVisible() const;
    virtual QString GetGridHint();
    virtual void PaintGridLines();
    virtual void PaintFreeField();
    virtual void PaintFixed();
    virtual void PaintFixedGrid();
    virtual void Paint3DFrame(const TRect& rect, unsigned edges);
    virtual TColor GetGridLineColor(TColor color);
    virtual TColor GetFixedGridColor();
    virtual TColor GetFixedDividerColor();
    virtual void PaintHeaders(bool drawFixed);
    virtual void PaintHeaderSections(TGridHeaderSections* sections, bool drawFixed);
    virtual void PaintHeader(TGridHeaderSection* section, const TRect& rect);
    // Fills the canvas that OnGetHeaderColors then receives by reference, so a handler starts from
    // the default colours.
    virtual void GetHeaderColors(TGridHeaderSection* section, TGridCanvas& canvas);
    virtual void DefaultDrawHeader(TGridHeaderSection* section, TRect rect);
    virtual void PaintHeaderBackground(const TRect& rect, TColor color, TGridPaintStates states);
    virtual int GetHeaderImage(TGridHeaderSection* section);
    virtual bool IsHeaderHasImage(TGridHeaderSection* section);
    virtual bool IsHeaderPressed(TGridHeaderSection* section) const;
    // OnGetSortDirection and OnGetSortImage get the direction and the image by reference, so a
    // handler can change either for one section.
    virtual TGridSortDirection GetSortDirection(TGridHeaderSection* section);
    virtual void GetSortImage(TGridHeaderSection* section, QPixmap& image);
    void PaintDotGridLines(const std::vector<TPoint>& points);

    // ---- keyboard and mouse ----
    virtual void KeyDown(int& key, TShiftState shift);
    // KeyDown and KeyUp take the key by reference and KeyPress takes the character by reference,
    // as OnKeyDown, OnKeyUp and OnKeyPress do, so a handler can replace what the grid acts on.
    virtual void KeyPress(QChar& key);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void KeyUp(int& key, TShiftState shift);
    virtual void Click();
    virtual void DblClick();
    // Returns whether the wheel was used; pos in client coordinates.
    virtual bool MouseWheel(bool down, TShiftState shift, const TPoint& pos);

    // ---- drag and drop (drag unit) ----
    // Starts a drag now, or once the mouse has moved threshold pixels from the last left
    // press (the system's start distance for -1).
    void BeginDrag(bool immediate, int threshold = -1);
    // Ends this grid's drag: dropped where the mouse is, or cancelled.
    void EndDrag(bool drop);
    bool Dragging() const;
    virtual void DoStartDrag(QObject*& dragObject);
    // Accept starts false: a grid without OnDragOver takes no drop.
    virtual void DragOver(QObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(QObject* source, int x, int y);
    virtual void DoEndDrag(QObject* target, int x, int y);

    // ---- column sizing, header clicks, header menu, cell tips ----
    TGridHeaderSection* GetResizeSectionAt(int x, int y);
    int GetColumnMaxWidth(int col);
    // ColResizing reports colResizing_ and ColResizePos reports colResizePos_, the state these
    // resize calls share.
    void StartColResize(TGridHeaderSection* section, int x, int y);
    void StepColResize(int x, int y);
    void StopColResize(bool abort);
    void StartHeaderClick(TGridHeaderSection* section, int x, int y);
    void StepHeaderClick(int x, int y);
    void StopHeaderClick(bool abort);
    void HeaderMenuClick(int tag);
    // All three width steps take width by reference, like TGridColumnResizeEvent, so an override
    // or an OnColumnResizing, OnColumnResize or OnColumnAutoSize handler can change it, for
    // example clamping 500 down to 300.
    virtual void ColumnResizing(int column, int& width);
    virtual void ColumnResize(int column, int& width);
    virtual void ColumnAutoSize(int column, int& width);
    // allowClick is a reference, so an override or OnHeaderClicking may refuse the click.
    virtual void HeaderClicking(TGridHeaderSection* section, bool& allowClick);
    virtual void HeaderClick(TGridHeaderSection* section);
    // allowTips is likewise a reference, so OnCellTips can turn a tip off for one cell.
    virtual void CellTips(const TGridCell& cell, bool& allowTips);
    virtual TRect GetTipsRect(const TGridCell& cell);
    virtual QString GetTipsText(const TGridCell& cell);
    virtual TRect GetCellHintRect(const TGridCell& cell);
    // The tip decision for the mouse at pos: false when no tip is to be shown.
    bool DecideCellTips(const TPoint& pos, TGridTipsInfo& info);
    // The dotted frame over a cell while something is dragged over it; asking for the same
    // cell again takes it away, as drawing it twice by inversion did.
    virtual void DrawDragRect(const TGridCell& cell);
    // tipsWindow_ is a QPointer, so TipsWindow returns null once the tip window object has been
    // destroyed instead of a dangling pointer.
    virtual TGridTipsWindow* CreateTipsWindow();
    TGridTipsWindow* TipsWindow() const { return tipsWindow_; }
    // Shows the header menu for a click at pos; false when the header has none there.
    virtual bool DoContextPopup(const QPoint& pos);
    QMenu* HeaderPopupMenu();
    bool ColResizing() const { return colResizing_; }
    int ColResizePos() const { return colResizePos_; }
    bool HeaderClickActive() const { return headerClickActive_; }
    TGridHeaderSection* HotSection() const { return hotSection_; }
    const TGridCell& TipsCell() const { return tipsCell_; }
    const QString& TipsText() const { return tipsText_; }

    // The application's exception display: an error of an event handler stops at Qt's event
    // boundary and is shown there.
    static void HandleDrawException(const std::exception& error);
    // Runs f and hands any std::exception it throws to HandleDrawException, so the exception does
    // not cross a Qt handler; anything not derived from std::exception still propagates. For
    // example, Guarded([&]{ OnDrawCell(this, cell, rect, done); }) shows a handler's
    // std::runtime_error and then returns normally.
    template <typename F>
    static void Guarded(F f)
    {
        try {
            f();
        } catch (const std::exception& error) {
            HandleDrawException(error);
        }
    }

    // What assistive technology has been told of the grid, and the columns a reader sees.
    const TGridAccessibleWatch& AccessibleWatch() const { return accessibleWatch_; }

    // ---- public properties ----
    QString Cells(int col, int row) { return GetCellText(GridCell(col, row)); }
    // SetCells is the writing side of Cells, which only reads through GetCellText.
    void SetCells(int col, int row, const QString& value);
    // Only cbUnchecked reads as false; every other TCheckBoxState value reads as true, while
    // CheckBoxState returns the exact value.
    bool Checked(int col, int row) { return GetCheckState(GridCell(col, row)) != cbUnchecked; }
    TCheckBoxState CheckBoxState(int col, int row) { return GetCheckState(GridCell(col, row)); }
    bool CheckBoxEnabled(int col, int row)
    {
        // Starts true, so the result stays enabled unless GetCheckStateEx or a handler clears it;
        // the returned state itself is discarded.
        bool enabled = true;
        GetCheckStateEx(GridCell(col, row), enabled);
        return enabled;
    }
    bool EditDropDown() const;
    // True opens the editor's list; false closes it without taking the selection.
    void SetEditDropDown(bool value);
    const TGridCell& CellFocused() const { return cellFocused_; }
    // Passes the current cellSelected_ and true for visible. SetCol and SetRow below keep the
    // other coordinate: with the cursor at (2, 0), SetRow(5) asks for (2, 5).
    void SetCellFocused(const TGridCell& cell) { SetCursor(cell, cellSelected_, true); }
    int Col() const { return cellFocused_.Col; }
    int Row() const { return cellFocused_.Row; }
    void SetCol(int value) { SetCellFocused(GridCell(value, cellFocused_.Row)); }
    void SetRow(int value) { SetCellFocused(GridCell(cellFocused_.Col, value)); }
    bool CellSelected() const { return cellSelected_; }
    // Keeps the focused cell and changes only the selection flag, again through SetCursor.
    void SetCellSelected(bool value) { SetCursor(cellFocused_, value, true); }
    const TGridCell& VisOrigin() const { return visOrigin_; }
    void SetVisOrigin(const TGridCell& value);
    int LeftCol() const { return visOrigin_.Col; }
    int TopRow() const { return visOrigin_.Row; }
    // SetLeftCol and SetTopRow replace one coordinate of visOrigin_ and pass the other through, so
    // both go through SetVisOrigin.
    void SetLeftCol(int value) { SetVisOrigin(GridCell(value, visOrigin_.Row)); }
    void SetTopRow(int value) { SetVisOrigin(GridCell(visOrigin_.Col, value)); }
    // visSize_ holds the column count in Col and the row count in Row, not a cell position.
    int VisibleColCount() const { return visSize_.Col; }
    int VisibleRowCount() const { return visSize_.Row; }
    const TGridCell& VisSize() const { return visSize_; }
    const TGridCell& EditCell() const { return editCell_; }
    TColor GetLightenColor(TColor color, int value) const;
    // The font's text-metric height in pixels.
    static int GetFontHeight(const QFont& font);

    // ---- published properties ----
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    // Font and SetFont forward to QWidget::font and setFont, so the grid keeps no font copy of its
    // own.
    const QFont& Font() const { return font(); }
    void SetFont(const QFont& value) { setFont(value); }
    bool AllowEdit() const { return allowEdit_; }
    void SetAllowEdit(bool value);
    bool AllowSelect() const { return allowSelect_; }
    void SetAllowSelect(bool value);
    bool AlwaysEdit() const { return alwaysEdit_; }
    void SetAlwaysEdit(bool value);
    bool AlwaysSelected() const { return alwaysSelected_; }
    void SetAlwaysSelected(bool value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    bool CancelOnExit() const { return cancelOnExit_; }
    // This inline setter and the others like it only store the flag; nothing repaints or updates
    // as a result.
    void SetCancelOnExit(bool value) { cancelOnExit_ = value; }
    bool CheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool value);
    TGridCheckStyle CheckStyle() const { return checkStyle_; }
    void SetCheckStyle(TGridCheckStyle value);
    bool ColumnClick() const { return columnClick_; }
    void SetColumnClick(bool value) { columnClick_ = value; }
    // Assign copies into the owned collection instead of replacing it, so pointers taken earlier
    // from Columns still point at the live object; SetFixed, SetHeader and SetRows work the same
    // way.
    void SetColumns(const TGridColumns& value) { columns_->Assign(value); }
    bool ColumnsFullDrag() const { return columnsFullDrag_; }
    void SetColumnsFullDrag(bool value) { columnsFullDrag_ = value; }
    TGridCursorKeys CursorKeys() const { return cursorKeys_; }
    void SetCursorKeys(TGridCursorKeys value);
    bool DefaultEditMenu() const { return defaultEditMenu_; }
    void SetDefaultEditMenu(bool value) { defaultEditMenu_ = value; }
    bool DefaultHeaderMenu() const { return defaultHeaderMenu_; }
    void SetDefaultHeaderMenu(bool value) { defaultHeaderMenu_ = value; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }
    bool EndEllipsis() const { return endEllipsis_; }
    void SetEndEllipsis(bool value);
    void SetFixed(const TGridFixed& value) { fixed_->Assign(value); }
    bool FlatBorder() const { return flatBorder_; }
    void SetFlatBorder(bool value);
    bool FlatScrollBars() const { return flatScrollBars_; }
    void SetFlatScrollBars(bool value) { flatScrollBars_ = value; }
    bool FocusOnScroll() const { return focusOnScroll_; }
    void SetFocusOnScroll(bool value) { focusOnScroll_ = value; }
    bool GrayReadOnly() const { return grayReadOnly_; }
    void SetGrayReadOnly(bool value);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor value);
    const QString& GridHint() const { return gridHint_; }
    void SetGridHint(const QString& value);
    TColor GridHintColor() const { return gridHintColor_; }
    void SetGridHintColor(TColor value);
    bool GridLines() const { return gridLines_; }
    void SetGridLines(bool value);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int value);
    TGridStyles GridStyle() const { return gridStyle_; }
    void SetGridStyle(TGridStyles value);
    void SetHeader(const TGridHeader& value) { header_->Assign(value); }
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    bool HighlightEvenRows() const { return highlightEvenRows_; }
    void SetHighlightEvenRows(bool value);
    bool HighlightFocusCol() const { return highlightFocusCol_; }
    void SetHighlightFocusCol(bool value);
    bool HighlightFocusRow() const { return highlightFocusRow_; }
    void SetHighlightFocusRow(bool value);
    int ImageIndexDef() const { return imageIndexDef_; }
    void SetImageIndexDef(int value);
    bool ImageHighlight() const { return imageHighlight_; }
    void SetImageHighlight(bool value);
    // The list is not taken over; imagesChangeLink_ and imagesFreeLink_ hold the connections made
    // to it.
    void SetImages(TImageList* value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool RightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool value) { rightClickSelect_ = value; }
    void SetRows(const TGridRows& value) { rows_->Assign(value); }
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    bool ShowCellTips() const { return showCellTips_; }
    void SetShowCellTips(bool value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    bool ShowFocusRect() const { return showFocusRect_; }
    void SetShowFocusRect(bool value);
    bool ShowGridHint() const { return showGridHint_; }
    void SetShowGridHint(bool value);
    bool ShowHeader() const { return showHeader_; }
    void SetShowHeader(bool value);
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode value) { dragMode_ = value; }
    // Shown while the grid's drag is over a grid that takes it.
    Qt::CursorShape DragCursor() const { return dragCursor_; }
    void SetDragCursor(Qt::CursorShape value) { dragCursor_ = value; }
    bool AllowColumnResize() const { return allowColumnResize_; }
    // Shown on a right click that neither the header menu nor OnContextPopup handled.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* value);
    void SetAllowColumnResize(bool value) { allowColumnResize_ = value; }

    // The indents default to 6 left, 6 right and 2 top for text; 2 and 1 for images; 0 and 0 for
    // checks; and 4 and 0 for the sort mark.
    int TextLeftIndent() const { return textLeftIndent_; }
    void SetTextLeftIndent(int value);
    int TextRightIndent() const { return textRightIndent_; }
    void SetTextRightIndent(int value);
    int TextTopIndent() const { return textTopIndent_; }
    void SetTextTopIndent(int value);
    int ImageLeftIndent() const { return imageLeftIndent_; }
    void SetImageLeftIndent(int value);
    int ImageTopIndent() const { return imageTopIndent_; }
    void SetImageTopIndent(int value);
    int CheckLeftIndent() const { return checkLeftIndent_; }
    void SetCheckLeftIndent(int value);
    int CheckTopIndent() const { return checkTopIndent_; }
    void SetCheckTopIndent(int value);
    // The check box size has getters only; checkWidth_ and checkHeight_ start at 16 by 16.
    int CheckWidth() const { return checkWidth_; }
    int CheckHeight() const { return checkHeight_; }
    int SortLeftIndent() const { return sortLeftIndent_; }
    void SetSortLeftIndent(int value);
    int SortTopIndent() const { return sortTopIndent_; }
    void SetSortTopIndent(int value);

    // ---- events ----
    TGridTextEvent OnGetCellText;
    TGridCellIndentEvent OnGetCellTextIndent;
    TGridCellColorsEvent OnGetCellColors;
    TGridCellImageEvent OnGetCellImage;
    TGridCellImageExEvent OnGetCellImageEx;
    TGridCellIndentEvent OnGetCellImageIndent;
    TGridCellreadOnlyEvent OnGetCellReadOnly;
    TGridHeaderColorsEvent OnGetHeaderColors;
    TGridHeaderImageEvent OnGetHeaderImage;
    // OnDraw, OnDrawCell and OnDrawHeader end with a bool& that the handler may set.
    TGridDrawEvent OnDraw;
    TGridDrawCellEvent OnDrawCell;
    TGridDrawHeaderEvent OnDrawHeader;
    TGridColumnResizeEvent OnColumnAutoSize;
    TGridColumnResizeEvent OnColumnResizing;
    TGridColumnResizeEvent OnColumnResize;
    TGridHeaderClickEvent OnHeaderClick;
    TGridHeaderClickingEvent OnHeaderClicking;
    TGridNotifyEvent OnChangeColumns;
    TGridNotifyEvent OnChangeRows;
    TGridNotifyEvent OnChangeFixed;
    TGridCellAcceptCursorEvent OnCellAcceptCursor;
    // OnChanging gets the target cell by non-const reference and may move it; OnChange sees only
    // the final cell and the selection flag.
    TGridChangingEvent OnChanging;
    TGridChangedEvent OnChange;
    TGridCellClickEvent OnCellClick;
    TGridEditStyleEvent OnGetEditStyle;
    TGridTextEvent OnGetEditMask;
    TGridTextEvent OnGetEditText;
    TGridTextEvent OnSetEditText;
    TGridEditListEvent OnGetEditList;
    TGridEditListIndexEvent OnGetEditListIndex;
    TGridRectEvent OnGetEditListBounds;
    TGridEditCanModifyEvent OnEditCanModify;
    TGridEditCanShowEvent OnEditCanShow;
    TGridAcceptKeyEvent OnEditAcceptKey;
    TGridCellNotifyEvent OnEditButtonPress;
    TGridTextEvent OnEditSelectNext;
    TGridEditCloseUpEvent OnEditCloseUp;
    TGridEditCloseUpExEvent OnEditCloseUpEx;
    TGridCellNotifyEvent OnEditChange;
    TGridCellNotifyEvent OnEditCanceled;
    TGridCheckKindEvent OnGetCheckKind;
    TGridCheckStateEvent OnGetCheckState;
    TGridCheckStateExEvent OnGetCheckStateEx;
    TGridCheckImageEvent OnGetCheckImage;
    TGridCheckAlignmentEvent OnGetCheckAlignment;
    TGridCellIndentEvent OnGetCheckIndent;
    TGridCellNotifyEvent OnCheckClick;
    TGridSortDirectionEvent OnGetSortDirection;
    TGridSortImageEvent OnGetSortImage;
    TGridNotifyEvent OnChangeEditing;
    TGridNotifyEvent OnChangeEditMode;
    TGridRectEvent OnGetCellHintRect;
    TGridCellTipsEvent OnCellTips;
    TGridRectEvent OnGetTipsRect;
    TGridTextEvent OnGetTipsText;
    TGridHintEvent OnGetGridHint;
    TGridNotifyEvent OnHeaderDetailsClick;
    TGridColorEvent OnGetGridColor;
    TGridKeyEvent OnKeyDown;
    TGridKeyPressEvent OnKeyPress;
    TGridKeyEvent OnKeyUp;
    TGridNotifyEvent OnClick;
    TGridNotifyEvent OnDblClick;
    TGridMouseEvent OnMouseDown;
    TGridMouseMoveEvent OnMouseMove;
    TGridMouseEvent OnMouseUp;
    // Wheel handlers are split by direction and share one signature, ending in a bool& that a
    // handler may set.
    TGridMouseWheelUpDownEvent OnMouseWheelDown;
    TGridMouseWheelUpDownEvent OnMouseWheelUp;
    TGridNotifyEvent OnEnter;
    TGridNotifyEvent OnExit;
    TGridNotifyEvent OnResize;
    TGridContextPopupEvent OnContextPopup;
    TGridStartDragEvent OnStartDrag;
    TGridDragOverEvent OnDragOver;
    TGridDragDropEvent OnDragDrop;
    TGridEndDragEvent OnEndDrag;

protected:
    // The one place repaint requests reach the window.
    virtual void InvalidateWindowRect(const TRect& rect);

    // In QAbstractScrollArea, events for the viewport pass through viewportEvent first; by default
    // it hands paint, mouse, wheel and context-menu events on to the matching handlers below.
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // QAbstractScrollArea calls this when its scroll bars move, with the distances dx and dy in
    // pixels.
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // These are Qt's per-widget focus changes; GridEnter and GridExit track focus across the grid
    // and its editor taken together.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Paint-time helpers: the pass's painter, what is left of the clip, the cell canvas.
    bool RectVisible(const TRect& rect) const;
    void ExcludeClipRect(const TRect& rect);
    void FillRect(const TRect& rect, TColor color);
    void DrawLines(const std::vector<TPoint>& points, TColor color, int width);
    // Static, so it draws with whichever painter is handed in rather than with painter_.
    static void DrawFocusRect(QPainter& painter, const TRect& rect);
    // Starts null; the paint helpers need it to point at the current pass's painter.
    QPainter* painter_ = nullptr;
    QRegion paintClip_;
    TGridCanvas canvas_;

    // Handlers of the owned sub-objects.
    void ColumnsChange();
    void RowsChange();
    void FixedChange();
    void HeaderChange();
    void HorzScroll(int scrollCode, int& scrollPos);
    void VertScroll(int scrollCode, int& scrollPos);
    void HorzScrollChange();
    void VertScrollChange();
    void ImagesChange();

    // Cursor state shared by the cursor, editing and sizing units.
    TGridCell cellFocused_{0, 0};
    // cellSelected_ is the flag that CellSelected reports and that SetCellFocused passes back into
    // SetCursor.
    bool cellSelected_ = false;
    TGridCell clickPos_{-1, -1};
    // Wheel turn not yet worth a whole step (a step is one notch of 120).
    int wheelRest_ = 0;
    // Starts at (-1, -1), outside the grid, before any editing.
    TGridCell editCell_{-1, -1};
    bool editorShown_ = false;
    TGridEdit* edit_ = nullptr;
    // The editor's text as its cell gave it or as last stored: an editor that always stands
    // on the cursor cell and still holds it has no edit to store.
    QString editUntouched_;
    // A move of the cursor asked for while it was leaving its cell, made after that move.
    struct TCursorRequest {
        // Cell, Selected and Visible are the same three arguments SetCursor takes, kept so the
        // move can be replayed.
        TGridCell Cell;
        bool Selected;
        bool Visible;
    };
    bool cursorLeaving_ = false;
    // std::optional holds at most one waiting request, so assigning a new one replaces the older
    // request.
    std::optional<TCursorRequest> cursorRequest_;
    // The editor's text is being handed to the owner.
    bool storingEdit_ = false;

private:
    // Announces the move to cell and, when the cell changes, ends editing; moves asked for
    // meanwhile wait for this one.
    void LeaveCursorCell(TGridCell& cell, bool& selected);
    bool DialogTakesKey(int key) const;
    void HeaderMouseDown(TShiftState shift, int x, int y);
    TRect ResizeLineRect() const;
    void InvalidateResizeLine();
    void PaintResizeLineIfShown();
    bool ShowTipsAt(QHelpEvent* event);
    void HideTips();
    void UpdateMouseCursor(const QPoint& pos);

    // colResizing_ backs ColResizing and colResizePos_ backs ColResizePos.
    bool colResizing_ = false;
    TGridHeaderSection* colResizeSection_ = nullptr;
    int colResizeIndex_ = 0;
    int colResizeLevel_ = 0;
    int colResizeOffset_ = 0;
    TRect colResizeRect_;
    int colResizePos_ = 0;
    int colResizeMinWidth_ = 0;
    int colResizeMaxWidth_ = 0;
    int colResizeCount_ = 0;
    TGridHeaderSection* headerClickSection_ = nullptr;
    TRect headerClickRect_;
    bool headerClickPressed_ = false;
    // headerClickActive_ backs HeaderClickActive, and hotSection_ backs HotSection.
    bool headerClickActive_ = false;
    TGridHeaderSection* hotSection_ = nullptr;
    int hotColumn_ = 0;
    int hotLevel_ = 0;
    // tipsCell_ starts at (-1, -1), outside the grid, so TipsCell names no cell until a tip has
    // been decided.
    TGridCell tipsCell_{-1, -1};
    QString tipsText_;
    // Both menus are held by QPointer, so a menu deleted elsewhere reads as null here instead of
    // dangling.
    QPointer<QMenu> headerPopupMenu_;
    QPointer<QMenu> popupMenu_;
    // A left press in the client area waits for its release to count as a click.
    bool clicked_ = false;
    // The focus is with the grid or its editor, as far as the window's controls go.
    bool entered_ = false;
    QPointer<TGridTipsWindow> tipsWindow_;
    TRect tipsCursorRect_;
    // dragCell_ starts at (-1, -1), so no cell carries the drag frame at first.
    TGridCell dragCell_{-1, -1};
    TDragMode dragMode_ = dmManual;
    Qt::CursorShape dragCursor_ = Qt::DragMoveCursor;
    // Where the last left press on the grid was, on the screen: a drag's start point.
    QPoint dragPressPos_;
    void PaintDragRect();

    // What a pop-up menu ends: a column resize or a header click in progress.
    void CancelMouseModes();
    void ApplyBorder();
    void ConnectWindowBar(TScrollBarKind kind);
    void WindowBarAction(TScrollBarKind kind, int action);
    void FrameChanged();

    // Declared before header_, columns_, rows_ and fixed_, so the scroll bars are built first and
    // destroyed last among the owned sub-objects.
    std::unique_ptr<TGridScrollBar> horzScrollBar_;
    std::unique_ptr<TGridScrollBar> vertScrollBar_;
    bool flatScrollBars_ = false;
    std::unique_ptr<TGridHeader> header_;
    std::unique_ptr<TGridColumns> columns_;
    std::unique_ptr<TGridRows> rows_;
    std::unique_ptr<TGridFixed> fixed_;
    TImageList* images_ = nullptr;
    QMetaObject::Connection imagesChangeLink_;
    QMetaObject::Connection imagesFreeLink_;
    int imageLeftIndent_ = 2;
    int imageTopIndent_ = 1;
    bool imageHighlight_ = true;
    int imageIndexDef_ = 0;
    // visOrigin_ and visSize_ both start at (0, 0); LeftCol and TopRow read the origin.
    TGridCell visOrigin_{0, 0};
    TGridCell visSize_{0, 0};
    TBorderStyle borderStyle_ = bsSingle;
    bool flatBorder_ = false;
    bool hideSelection_ = false;
    bool showHeader_ = true;
    bool gridLines_ = true;
    int gridLineWidth_ = 1;
    // Horizontal and vertical lines are both drawn by default; gridColor_ starts as clBtnFace and
    // gridLineWidth_ as 1.
    TGridStyles gridStyle_{gsHorzLine, gsVertLine};
    TColor gridColor_ = clBtnFace;
    bool endEllipsis_ = true;
    bool showFocusRect_ = true;
    bool alwaysSelected_ = false;
    bool rowSelect_ = false;
    bool rightClickSelect_ = true;
    bool allowSelect_ = true;
    bool focusOnScroll_ = false;
    // Three cursor key kinds are on by default: gkArrows, gkMouse and gkMouseWheel.
    TGridCursorKeys cursorKeys_{gkArrows, gkMouse, gkMouseWheel};
    int textLeftIndent_ = 6;
    int textRightIndent_ = 6;
    int textTopIndent_ = 2;
    bool allowColumnResize_ = true;
    bool columnsFullDrag_ = false;
    bool columnClick_ = true;
    int updateLock_ = 0;
    bool allowEdit_ = false;
    bool alwaysEdit_ = false;
    bool readOnly_ = false;
    bool showCellTips_ = false;
    bool showHint_ = false;
    bool checkBoxes_ = false;
    TGridCheckStyle checkStyle_ = csWin95;
    int checkWidth_ = 16;
    int checkHeight_ = 16;
    int checkLeftIndent_ = 0;
    int checkTopIndent_ = 0;
    int sortLeftIndent_ = 4;
    int sortTopIndent_ = 0;
    bool doubleBuffered_ = false;
    bool cancelOnExit_ = true;
    bool defaultEditMenu_ = false;
    bool highlightEvenRows_ = false;
    bool highlightFocusCol_ = false;
    bool highlightFocusRow_ = false;
    QString gridHint_;
    TColor gridHintColor_ = clBtnShadow;
    bool showGridHint_ = false;
    bool grayReadOnly_ = false;
    bool defaultHeaderMenu_ = false;
    TColor color_ = clWindow;
    bool loading_ = false;
    // Tells assistive technology of cursor moves, shown values and row or column changes.
    TGridAccessibleWatch accessibleWatch_{*this};
};

// Inherits every constructor with a using-declaration and adds no members, so it behaves as
// TCustomGridView while carrying its own meta-object type.
class TGridView : public TCustomGridView {
    Q_OBJECT
public:
    using TCustomGridView::TCustomGridView;
};
