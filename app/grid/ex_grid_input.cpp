// Keys, mouse buttons, mouse movement and the wheel drive the cell cursor.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "platform/message_box.h"
#include "platform/theme_services.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <cstdlib>
#include <exception>

// The OnKeyDown handler runs first and can set key to 0 to consume it. With gkArrows, page, home,
// end and arrow keys move the cell cursor, and Ctrl turns page and home/end into whole-grid moves.
// With gkTabs, Tab moves to the next cell and Shift+Tab to the previous one. Space toggles a check
// box only where no editor can be shown.
void TCustomGridView::KeyDown(int& key, TShiftState shift)
{
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    const bool ctrl = shift & ssCtrl;
    auto move = [&](const TGridCell& from, TGridCursorOffset offset) {
        SetCursor(GetCursorCell(from, offset), true, true);
    };
    if (CursorKeys().Contains(gkArrows)) {
        switch (key) {
        case Qt::Key_PageUp: move(cellFocused_, ctrl ? goGridTop : goPageUp); return;
        case Qt::Key_PageDown: move(cellFocused_, ctrl ? goGridBottom : goPageDown); return;
        case Qt::Key_Home: move(cellFocused_, ctrl ? goGridHome : goHome); return;
        case Qt::Key_End: move(cellFocused_, ctrl ? goGridEnd : goEnd); return;
        case Qt::Key_Left:
            move(cellFocused_, goLeft);
            // With row selection the view also scrolls one line step, so left and right still pan
            // across the row.
            if (RowSelect()) HorzScrollBar()->SetPosition(HorzScrollBar()->Position() - HorzScrollBar()->LineStep());
            return;
        case Qt::Key_Right:
            move(cellFocused_, goRight);
            if (RowSelect()) HorzScrollBar()->SetPosition(HorzScrollBar()->Position() + HorzScrollBar()->LineStep());
            return;
        case Qt::Key_Up:
            // When selection is not allowed, the move starts from the top-left visible cell, so Up
            // scrolls from what is on screen instead of from the focused cell.
            move(AllowSelect() ? cellFocused_ : GridCell(LeftCol(), TopRow()), goUp);
            return;
        case Qt::Key_Down: {
            TGridCell from = cellFocused_;
            if (!AllowSelect()) {
                // Starts from the last visible row. If that row is hidden or runs below the grid
                // rect, the row above is used. For example, with TopRow 10 and VisSize().Row 5 the
                // start is row 14; if row 14 is cut off, the start is 13 and goDown targets 14,
                // bringing the partial row fully into view.
                from = GridCell(LeftCol(), TopRow() + VisSize().Row - 1);
                if (!IsRowVisible(from.Row) || GetRowTopBottom(from.Row).Bottom > GetGridRect().Bottom) --from.Row;
            }
            move(from, goDown);
            return;
        }
        default: break;
        }
    }
    if (CursorKeys().Contains(gkTabs) && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        // Qt reports Shift+Tab as Key_Backtab, so either form means previous.
        move(cellFocused_, (shift & ssShift) || key == Qt::Key_Backtab ? goPrev : goNext);
        return;
    }
    // Requiring that no editor can show keeps a typed space for editable cells.
    if (key == Qt::Key_Space && !EditCanShow(cellFocused_) && CheckBoxes() &&
        GetCheckKind(cellFocused_) != gcNone)
        CheckClick(cellFocused_);
}

void TCustomGridView::KeyPress(QChar& key)
{
    if (OnKeyPress) OnKeyPress(this, key);
    // Enter is ignored when no cell is selected. Otherwise it is cleared so nothing else sees it:
    // while editing it applies the edit and, with gkReturn, moves to the next cell; outside
    // editing it opens the editor unless AlwaysEdit is set.
    if (key == QLatin1Char('\r')) {
        if (!cellSelected_) return;
        key = QChar();
        if (Editing()) {
            ApplyEdit();
            if (CursorKeys().Contains(gkReturn)) SetCursor(GetCursorCell(cellFocused_, goNext), true, true);
        } else if (!AlwaysEdit()) {
            SetCursor(cellFocused_, true, true);
            SetEditing(true);
        }
    } else if (key == QChar(27)) {
        key = QChar();
        if (Editing()) {
            if (AlwaysEdit()) UndoEdit();
            else CancelEdit();
        }
    }
}

// True only when not editing and the window is a QDialog. Escape always qualifies then, while
// Enter needs a default button that is visible and enabled.
bool TCustomGridView::DialogTakesKey(int key) const
{
    if (Editing()) return false;
    auto* dialog = qobject_cast<QDialog*>(window());
    if (!dialog) return false;
    if (key == Qt::Key_Escape) return true;
    const auto buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->isDefault() && button->isVisible() && button->isEnabled()) return true;
    return false;
}

void TCustomGridView::keyPressEvent(QKeyEvent* event)
{
    const int qtKey = event->key();
    const bool enterOrEscape = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Escape;
    // Enter and Escape belong to the dialog's default and cancel buttons unless editing.
    if (enterOrEscape && DialogTakesKey(qtKey)) {
        // Ignoring the event lets Qt pass it on to the dialog.
        event->ignore();
        return;
    }
    event->accept();
    Guarded([&] {
        if (qtKey != 0) {
            int key = qtKey;
            KeyDown(key, ShiftOf(event->modifiers()));
            // A key consumed in KeyDown produces no character.
            if (key == 0) return;
        }
        QString text = event->text();
        // Return and keypad Enter both become a carriage return, so KeyPress sees one value for
        // both.
        if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) text = QStringLiteral("\r");
        if (text.isEmpty()) return;
        QChar c = text.at(0);
        // Backspace and every printable character (any script) start editing with it.
        if (AllowEdit() && (c == QChar(8) || (c.unicode() >= 32 && c.isPrint()))) {
            ShowEditChar(c);
            return;
        }
        // Everything else reaches KeyPress: Enter, Escape, other control characters, and any
        // character when editing is not allowed.
        KeyPress(c);
    });
}

bool TCustomGridView::event(QEvent* event)
{
    // Tab moves the cell cursor when the grid wants it, instead of the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled here because the base event handler would otherwise use Tab to move focus before
        // keyPressEvent runs; in row-select mode Tab still changes focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && CursorKeys().Contains(gkTabs) &&
            !RowSelect()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The order matters. A right press first cancels a column resize or header click in progress. A
// left press on the header goes to header handling. A press in the grid rect moves the cursor,
// fires CellClick, then either toggles a check box or opens the editor. The editor opens on a
// second plain left click on the already focused cell, but not on a double click, because ssDouble
// is excluded.
void TCustomGridView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!AcquireFocus()) return;
    const TPoint p{x, y};
    if (button == mbRight && colResizing_) {
        StopColResize(true);
        return;
    }
    if (button == mbRight && headerClickActive_) {
        StopHeaderClick(true);
        return;
    }
    if (button == mbLeft && ShowHeader() && PtInRect(GetHeaderRect(), p)) {
        HeaderMouseDown(shift, x, y);
        return;
    }
    if ((button == mbLeft || (button == mbRight && RightClickSelect())) && CursorKeys().Contains(gkMouse) &&
        PtInRect(GetGridRect(), p)) {
        const TGridCell cell = GetCellAt(x, y);
        const TGridCell previous = clickPos_;
        // The previous click is copied before the reset, so a press elsewhere forgets it while
        // this press can still be compared to it.
        ResetClickPos();
        // A point with no cell, such as below the last row, ends editing and leaves the focused
        // cell where it is.
        if (IsCellEmpty(cell)) {
            SetEditing(false);
            SetCursor(cellFocused_, false, false);
        } else {
            SetCursor(cell, true, true);
            CellClick(cell, shift, x, y);
            if (PtInRect(GetCheckRect(cell), p)) {
                CheckClick(cell);
            } else if (button == mbLeft && IsCellEqual(cell, cellFocused_) && AllowEdit() && !(shift & ssDouble) &&
                       IsCellEqual(cell, previous)) {
                SetEditing(true);
                if (Editing()) {
                    // Once the editor has opened, the press returns without calling OnMouseDown.
                    clickPos_ = cell;
                    return;
                }
            }
        }
        clickPos_ = cell;
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomGridView::MouseMove(TShiftState shift, int x, int y)
{
    const TPoint p{x, y};
    // Hot tracking runs only with themes and a non-flat header. The candidate is the section being
    // resized, otherwise a resize edge under the pointer, otherwise the section under it.
    // HeaderClicking can veto it. The old hot section is repainted by its saved column and level.
    if (platform::themesEnabled() && ShowHeader() && !Header()->Flat()) {
        TGridHeaderSection* candidate = nullptr;
        if (colResizing_) {
            candidate = colResizeSection_;
        } else if (PtInRect(GetHeaderRect(), p)) {
            candidate = GetResizeSectionAt(x, y);
            if (!candidate) candidate = GetSectionAt(x, y);
        }
        if (candidate) {
            bool allow = true;
            HeaderClicking(candidate, allow);
            if (!allow) candidate = nullptr;
        }
        if (candidate != hotSection_) {
            if (hotSection_) InvalidateSection(hotColumn_, hotLevel_);
            hotSection_ = candidate;
            if (candidate) {
                hotColumn_ = candidate->ColumnIndex();
                hotLevel_ = candidate->GetLevel();
                InvalidateSection(candidate);
            }
        }
    }
    if (colResizing_) {
        StepColResize(x, y);
        return;
    }
    if (headerClickActive_) {
        StepHeaderClick(x, y);
        return;
    }
    // Left-drag, or right-drag when RightClickSelect is on, moves the cursor with the pointer.
    const bool held = (shift & ssLeft) || ((shift & ssRight) && RightClickSelect());
    if (held && CursorKeys().Contains(gkMouseMove)) {
        const TGridCell cell = GetCellAt(x, y);
        if (!IsCellEmpty(cell) && !IsCellEqual(cell, cellFocused_)) {
            SetCursor(cell, true, true);
            // The check after SetCursor covers a move that did not land on the cell; while
            // editing, OnMouseMove is skipped.
            if (IsCellEqual(cell, cellFocused_) && AlwaysEdit()) SetEditing(true);
            if (Editing()) return;
        }
    }
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomGridView::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A release finishes an active column resize or header click, passing false where a right
    // press passes true; OnMouseUp fires only when neither is active.
    if (colResizing_) StopColResize(false);
    else if (headerClickActive_) StopHeaderClick(false);
    else if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TCustomGridView::KeyUp(int& key, TShiftState shift)
{
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TCustomGridView::Click()
{
    if (OnClick) OnClick(this);
}

void TCustomGridView::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

bool TCustomGridView::MouseWheel(bool down, TShiftState shift, const TPoint& pos)
{
    bool handled = false;
    // The handler can set handled to take over the step. Otherwise, with gkMouseWheel, Shift turns
    // the wheel into left and right moves.
    const TGridMouseWheelUpDownEvent& handler = down ? OnMouseWheelDown : OnMouseWheelUp;
    if (handler) handler(this, shift, pos, handled);
    if (handled) return true;
    if (!CursorKeys().Contains(gkMouseWheel)) return false;
    const bool sideways = shift & ssShift;
    const TGridCursorOffset offset = down ? (sideways ? goRight : goDown) : (sideways ? goLeft : goUp);
    SetCursor(GetCursorCell(cellFocused_, offset), true, true);
    return true;
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton b)
{
    // Any button other than right or middle maps to mbLeft.
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

} // namespace

void TCustomGridView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // Auto-repeat releases are skipped, so KeyUp fires once per physical release.
    if (event->isAutoRepeat()) return;
    int key = event->key();
    Guarded([&] { KeyUp(key, ShiftOf(event->modifiers())); });
}

void TCustomGridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Set on a left press and checked at release to decide whether a Click happened.
        clicked_ = true;
        dragPressPos_ = event->globalPosition().toPoint();
    }
    if (edit_ && event->button() == Qt::LeftButton) edit_->SetClickTime(event->timestamp());
    Guarded([&] { MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
    // The press goes to the cells as ever; moving on with it drags.
    if (event->button() == Qt::LeftButton && DragMode() == dmAutomatic && PtInRect(GetGridRect(), {p.x(), p.y()}))
        BeginDrag(false);
}

void TCustomGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The release after a double click is no click of its own.
    clicked_ = false;
    Guarded([&] {
        // Only a cell is double-clicked: elsewhere (the header, below the last row, beside the
        // last column) the second press does what a single one does there.
        const bool onCell = PtInRect(GetGridRect(), {p.x(), p.y()}) && !IsCellEmpty(GetCellAt(p.x(), p.y()));
        if (event->button() == Qt::LeftButton && onCell) DblClick();
        // MouseDown still runs with ssDouble added. That flag keeps the second press from opening
        // the editor.
        MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
    });
}

void TCustomGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Guarded([&] { MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y()); });
}

void TCustomGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A click is a left press and release, released inside the client area.
    const bool click = clicked_ && event->button() == Qt::LeftButton && viewport()->rect().contains(p);
    // Only a left release clears the flag, so a right release between left press and release does
    // not cancel the click.
    if (event->button() == Qt::LeftButton) clicked_ = false;
    Guarded([&] {
        if (click) Click();
        MouseUp(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
    });
}

void TCustomGridView::wheelEvent(QWheelEvent* event)
{
    // The vertical delta is preferred; the horizontal delta is used only when the vertical one is
    // 0.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0) return;
    // One step per notch, as the class library counts the wheel: fine-grained wheels and
    // touch pads add up to a notch, a fast turn of two notches steps twice.
    if ((wheelRest_ < 0) != (delta < 0)) wheelRest_ = 0;
    wheelRest_ += delta;
    // When MouseWheel returns false, the loop stops and the event is ignored, so a parent can
    // scroll instead.
    bool handled = CursorKeys().Contains(gkMouseWheel) || OnMouseWheelDown || OnMouseWheelUp;
    const QPoint p = event->position().toPoint();
    while (handled && std::abs(wheelRest_) >= 120) {
        const bool down = wheelRest_ < 0;
        wheelRest_ += down ? 120 : -120;
        Guarded([&] { handled = MouseWheel(down, ShiftOf(event->modifiers()), {p.x(), p.y()}); });
    }
    if (handled) event->accept();
    else event->ignore();
}

void TCustomGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    accessibleWatch_.FocusEntered();
    Guarded([&] { GridEnter(); });
    // The focus repaint and cursor are skipped while the editor is defocusing.
    if (Rows()->Count() > 0 && !(edit_ && edit_->Defocusing())) {
        InvalidateFocus();
        Guarded([&] { ShowCursor(); });
    }
}

void TCustomGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Focus handed to the grid's own editor is not leaving the grid.
    const QWidget* to = QApplication::focusWidget();
    const bool toEditor = to && isAncestorOf(to);
    // Leaving for another control of the window stores the edit first, as the form's exit
    // notice comes before the focus goes; another window taking the focus is no exit.
    if (to && !toEditor && to->window() == window()) Guarded([&] { GridExit(); });
    if (Rows()->Count() > 0) {
        InvalidateFocus();
        // The cursor is hidden only when there is an editor and focus is not going to it.
        if (edit_ && !toEditor) Guarded([&] { HideCursor(); });
    }
}
