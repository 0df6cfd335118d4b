/*
 * Implements the grid's in-cell editor, a plain text control laid over the cell that EditCell()
 * names, together with its drop-down list. The editor takes its settings, text, mask and colours
 * from the grid and reports every change back through EditChange. Keys it does not use go to the
 * grid's KeyDown and KeyPress first. Typing, input-method commits, drops, cut, paste and undo are
 * each checked against the grid's permissions and the maximum length. With a mask set, keys go
 * through TEditMask and the text is rewritten in one undo step, so the layout stays fixed. The
 * list is a pop-up created on first use; its value goes back through EditCloseUp and, when
 * accepted, becomes the edit text.
 */
#include "app/grid/ex_grid_edit.h"

#include "app/grid/ex_grid.h"
#include "common/extgraphics.h"
#include "platform/theme_services.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextOption>
#include <algorithm>
#include <climits>

namespace {

// Only these two styles open the drop-down list; DropDown and the list keys in KeyPressed apply to
// them alone.
bool IsListStyle(TGridEditStyle style) { return style == gePickList || style == geDataList; }

} // namespace

// ---- drop-down list ----

TGridListBox::TGridListBox(TCustomGridEdit* edit)
    : QListWidget(nullptr), edit_(edit)
{
    // A pop-up over everything, as a combo box's list: it takes the keys while open and
    // closes when the mouse is pressed elsewhere.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setUniformItemSizes(true);
}

void TGridListBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (edit_ && edit_->DropListVisible()) {
        // While the list is open, Enter accepts and Escape closes it without accepting. Alt+Up or
        // Alt+Down accepts as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !alt) {
            edit_->CloseUp(key != Qt::Key_Escape);
            return;
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
            edit_->CloseUp(true);
            return;
        }
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
        searchText_.clear();
    } else if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).isPrint()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A pause of more than 2 seconds starts a new search. For example, "b" then "r" within 2 s
        // selects the first item starting with "br", while a "c" 3 s later looks for "c".
        if (std::llabs(now - searchTime_) > 2000) searchText_.clear();
        searchTime_ = now;
        // Past 32 characters further keys are not added, but the search still runs on what is
        // there.
        if (searchText_.size() < 32) searchText_ += text.at(0);
        for (int i = 0; i < count(); ++i)
            if (item(i)->text().startsWith(searchText_, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        // Printable keys are consumed here whether or not an item matched.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TGridListBox::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    // A press outside the pop-up closes it without accepting.
    if (edit_ && edit_->DropListVisible()) edit_->CloseUp(false);
}

void TGridListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // A left release closes the list and accepts only when it happens inside the list.
    if (grid_ && edit_ && event->button() == Qt::LeftButton)
        TCustomGridView::Guarded([&] { edit_->CloseUp(rect().contains(event->position().toPoint())); });
}

// ---- editor ----

TCustomGridEdit::TCustomGridEdit(TCustomGridView* grid)
    : QPlainTextEdit(grid ? grid->viewport() : nullptr), grid_(grid)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    // No tab stop of its own: Tab from the grid never lands in its editor.
    setFocusPolicy(Qt::ClickFocus);
    document()->setDocumentMargin(0);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The button is as wide as the current style's scroll bar.
    buttonWidth_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setAttribute(Qt::WA_NoMousePropagation);
    // The editor starts hidden; Show places it and makes it visible.
    QPlainTextEdit::hide();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // A change that breaks the mask layout is rewritten by KeepMaskLayout. The rewrite fires
        // this handler again with masking_ set, and that pass reports EditChange, while the outer
        // pass returns, so the grid hears one change. Text loaded by SetText reports nothing.
        if (!loading_ && !mask_.IsEmpty() && !masking_ && KeepMaskLayout()) return;
        if (grid_ && !loading_) TCustomGridView::Guarded([this] { grid_->EditChange(grid_->EditCell()); });
    });
}

bool TCustomGridEdit::KeepMaskLayout()
{
    const QString shown = toPlainText();
    // A fitting text becomes the new good layout that later changes are measured against.
    if (mask_.Fits(shown)) {
        maskedText_ = shown;
        return false;
    }
    // Cut, the context menu, a drag moving text out or an input method changed the text
    // behind the mask's back: the change is taken into the layout as one step with it.
    int caret = 0;
    const QString fixed = mask_.Conform(maskedText_, shown, caret);
    PutMasked(fixed, caret, true);
    return true;
}

void TCustomGridEdit::PutMasked(const QString& shown, int caret, bool joinPrevious)
{
    QTextCursor cursor(document());
    // masking_ keeps textChanged from handing this rewrite back to KeepMaskLayout.
    masking_ = true;
    // joinPrevious folds the rewrite into the edit block of the change that broke the layout, so
    // one undo takes back both.
    if (joinPrevious) cursor.joinPreviousEditBlock();
    else cursor.beginEditBlock();
    // One step of the undo history, so that undo brings back the text as it was.
    cursor.select(QTextCursor::Document);
    cursor.insertText(shown);
    cursor.endEditBlock();
    masking_ = false;
    maskedText_ = shown;
    cursor = textCursor();
    // The caret is clamped into the new text.
    cursor.setPosition(std::clamp(caret, 0, int(shown.size())));
    setTextCursor(cursor);
}

// The list is created without a parent, so the editor deletes it itself.
TCustomGridEdit::~TCustomGridEdit() { delete dropList_.data(); }

void TCustomGridEdit::SetText(const QString& text)
{
    // loading_ stops textChanged from treating a loaded value as an edit or masking it again.
    loading_ = true;
    setPlainText(mask_.IsEmpty() ? text : mask_.Format(text));
    // maskedText_ becomes the baseline for typing and for Conform.
    maskedText_ = toPlainText();
    loading_ = false;
}

QString TCustomGridEdit::Text() const
{
    // Unformat strips the mask layout, so the grid always receives the bare value.
    return mask_.IsEmpty() ? toPlainText() : mask_.Unformat(toPlainText());
}

void TCustomGridEdit::SetEditMask(const QString& mask)
{
    // The value is read under the old mask and set again under the new one, so it survives the
    // change of mask.
    const QString text = Text();
    editMask_ = mask;
    mask_ = TEditMask(mask);
    SetText(text);
}

void TCustomGridEdit::MaskedType(const QString& text)
{
    QString shown = maskedText_;
    int pos = textCursor().selectionStart();
    // Typing works on a copy of the last good layout, starting at the selection start. Fewer
    // characters taken than given beeps, and none taken leaves the text alone. For example, a
    // paste of three characters of which two fit puts those two and beeps.
    const int typed = mask_.Type(shown, pos, text);
    if (typed < int(text.size())) Beep();
    if (typed == 0) return;
    const int next = mask_.InputAt(pos);
    // The caret goes where InputAt places it for pos, or to the end when it reports a negative
    // value.
    PutMasked(shown, next < 0 ? int(shown.size()) : next, false);
}

bool TCustomGridEdit::MaskedKey(QKeyEvent* event)
{
    QString shown = maskedText_;
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    int pos;
    if (event->key() == Qt::Key_Backspace) {
        // A selection is blanked as a whole. Without one, the input position InputAt reports
        // before the caret is blanked. If there is none, the key is still swallowed.
        if (end > start) {
            mask_.BlankOut(shown, start, end);
            pos = start;
        } else {
            pos = mask_.InputAt(start - 1, true);
            if (pos < 0) return true;
            mask_.BlankOut(shown, pos, pos + 1);
        }
    } else if (event->key() == Qt::Key_Delete) {
        // Without a selection end equals start, so one character after the caret is blanked.
        mask_.BlankOut(shown, start, std::max(end, start + 1));
        pos = start;
    } else {
        // Cut, paste, undo and the like are the text control's own; the layout is kept after them.
        for (const auto shortcut : {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Undo,
                                    QKeySequence::Redo, QKeySequence::SelectAll})
            if (event->matches(shortcut)) return false;
        const QString text = event->text();
        // Control characters fall through to the text control as well.
        if (text.isEmpty() || text.at(0).unicode() < 32) return false;
        MaskedType(text);
        return true;
    }
    PutMasked(shown, pos, false);
    return true;
}

void TCustomGridEdit::SetEditStyle(TGridEditStyle value)
{
    if (editStyle_ == value) return;
    editStyle_ = value;
    // The repaint shows or removes the button.
    update();
}

void TCustomGridEdit::SetWordWrap(bool value)
{
    wordWrap_ = value;
    setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomGridEdit::SetAlignment(TAlignment value)
{
    alignment_ = value;
    QTextOption option = document()->defaultTextOption();
    // Set as the document's default, the alignment holds for every line.
    option.setAlignment(ToQtAlignment(value));
    document()->setDefaultTextOption(option);
}

void TCustomGridEdit::SetDropListVisible(bool value)
{
    if (value) DropDown();
    else CloseUp(false);
}

// Without a grid nothing may be modified.
bool TCustomGridEdit::EditCanModify() const { return grid_ && grid_->EditCanModify(grid_->EditCell()); }

TRect TCustomGridEdit::GetButtonRect() const { return {width() - buttonWidth_, 0, width(), height()}; }

bool TCustomGridEdit::OnButton(const QPoint& pos) const
{
    // geSimple has no button, so no point lies on one.
    return editStyle_ != geSimple && PtInRect(GetButtonRect(), {pos.x(), pos.y()});
}

void TCustomGridEdit::Beep() const { QApplication::beep(); }

// ---- what the editor shows ----

void TCustomGridEdit::UpdateColors()
{
    if (!grid_) return;
    // The canvas starts from the grid's colour and font and window-text colour. GetCellColors then
    // adjusts it for the edit cell, so the editor looks as the cell is painted.
    TGridCanvas canvas{nullptr, grid_->Color(), grid_->Font(), clWindowText};
    grid_->GetCellColors(grid_->EditCell(), canvas);
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(canvas.BrushColor));
    p.setColor(QPalette::Window, ToQColor(canvas.BrushColor));
    p.setColor(QPalette::Text, ToQColor(canvas.FontColor));
    setPalette(p);
    setFont(canvas.Font);
}

void TCustomGridEdit::UpdateContents()
{
    if (!grid_ || !grid_->IsCellValid(grid_->EditCell())) return;
    const TGridCell cell = grid_->EditCell();
    TCustomGridColumn* column = grid_->Columns()->Columns(cell.Col);
    maxLength_ = column->MaxLength();
    // A column MaxLength of -1 makes the editor read-only.
    setReadOnly(grid_->IsCellReadOnly(cell) || maxLength_ == -1);
    wantReturns_ = column->WantReturns();
    // ewAuto follows the column's WordWrap; otherwise only ewEnabled turns wrapping on.
    SetWordWrap(column->EditWordWrap() == ewAuto ? column->WordWrap() : column->EditWordWrap() == ewEnabled);
    SetAlignment(column->GetEditAlignment());
    // The mask is cleared before loading, so the new text is not read through the previous cell's
    // mask. SetEditMask then reads it back and formats it under this cell's mask.
    mask_ = TEditMask();
    SetText(grid_->GetEditText(cell));
    SetEditMask(grid_->GetEditMask(cell));
}

void TCustomGridEdit::UpdateStyle()
{
    // A read-only grid, or no grid, gets no button.
    SetEditStyle(!grid_ || grid_->ReadOnly() ? geSimple : grid_->GetEditStyle(grid_->EditCell()));
}

void TCustomGridEdit::UpdateBounds(bool scrollCaret)
{
    if (!grid_) return;
    const TGridCell cell = grid_->EditCell();
    const TRect r0 = grid_->GetEditRect(cell);
    TRect r = r0;
    const int fixedRight = grid_->GetFixedRect().Right;
    const int headerBottom = grid_->GetHeaderRect().Bottom;
    // The editor never covers the fixed columns or the header. A cell partly under them has its
    // left or top moved to their edge.
    r.Left = std::max(r.Left, fixedRight);
    r.Right = std::max(r.Right, fixedRight);
    r.Top = std::max(r.Top, headerBottom);
    r.Bottom = std::max(r.Bottom, headerBottom);
    setGeometry(ToQRect(r));
    const TPoint indent = grid_->GetCellTextIndent(cell);
    const int reserve = editStyle_ != geSimple ? buttonWidth_ + 4 : grid_->TextRightIndent();
    // The margins push the text back by the clipped amount. For example, a cell at Left 50 with
    // fixedRight 80 gives a left margin of indent.X - 30, so the text sits 30 pixels left of the
    // editor's edge, where the cell paints it.
    const int left = r0.Left - r.Left + indent.X;
    const int top = r0.Top - r.Top + indent.Y;
    // reserve is the button plus 4 pixels, or the grid's right text indent when there is no
    // button. Right-justified text gets one pixel more.
    const int textWidth = r0.Width() - reserve - indent.X + (alignment_ == taRightJustify ? 1 : 0);
    // The text starts exactly where the cell paints it.
    setViewportMargins(left, top, std::max(r.Width() - left - textWidth, 0), 0);
    if (scrollCaret) ensureCursorVisible();
}

// ---- showing and hiding ----

void TCustomGridEdit::Show()
{
    if (!grid_) return;
    // The caret is scrolled into view only when the editor appears, not when a shown editor is
    // refreshed.
    const bool wasHidden = !grid_->editorShown_;
    grid_->editorShown_ = true;
    grid_->cellSelected_ = true;
    UpdateColors();
    UpdateBounds(wasHidden);
    // Shown under a resting mouse: no enter notice comes for it.
    buttonHot_ = rect().contains(mapFromGlobal(QCursor::pos()));
    QPlainTextEdit::show();
    raise();
    // The focus moves into the editor only when the grid has it, so showing it takes focus from no
    // other control.
    if (grid_->hasFocus()) setFocus(Qt::OtherFocusReason);
}

void TCustomGridEdit::Hide()
{
    if (!grid_ || !isVisible()) return;
    grid_->editorShown_ = false;
    // The covered area is repainted so the cell's own painting comes back.
    grid_->InvalidateRect({x(), y(), x() + width(), y() + height()});
    const bool hadFocus = hasFocus();
    CloseUp(false);
    QPlainTextEdit::hide();
    // The focus returns to the grid only if the editor had it; defocusing_ is set around that
    // move.
    if (hadFocus) {
        defocusing_ = true;
        grid_->setFocus(Qt::OtherFocusReason);
        defocusing_ = false;
    }
}

void TCustomGridEdit::Deselect()
{
    QTextCursor c = textCursor();
    // Moving the caret to the end drops any selection.
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
}

void TCustomGridEdit::Press()
{
    if (grid_) grid_->EditButtonPress(grid_->EditCell());
}

void TCustomGridEdit::SelectNext()
{
    if (!grid_) return;
    QString value = Text();
    const QString before = value;
    grid_->EditSelectNext(grid_->EditCell(), value);
    // If the grid leaves the value unchanged, nothing happens.
    if (value != before) {
        SetText(value);
        // A new text is a change of the edit, as typed or taken from the list.
        grid_->EditChange(grid_->EditCell());
        selectAll();
    }
}

// ---- drop-down list ----

TGridListBox* TCustomGridEdit::GetDropList()
{
    // The list is created once and reused by later drop-downs.
    if (!dropList_) {
        dropList_ = new TGridListBox(this);
        dropList_->SetGrid(grid_);
    }
    return dropList_;
}

void TCustomGridEdit::UpdateList()
{
    // Hidden while dropListVisible_ is false, so the list's hideEvent does not call CloseUp.
    activeList_->hide();
    activeList_->setFont(font());
}

void TCustomGridEdit::UpdateListItems()
{
    if (!grid_) return;
    QStringList items;
    // The items are asked from the grid afresh for each drop-down, and GetEditListIndex picks the
    // current row from the edit text.
    grid_->GetEditList(grid_->EditCell(), items);
    activeList_->clear();
    activeList_->addItems(items);
    activeList_->setCurrentRow(grid_->GetEditListIndex(grid_->EditCell(), items, Text()));
}

void TCustomGridEdit::UpdateListBounds()
{
    if (!grid_ || !activeList_) return;
    const QFontMetrics fm(activeList_->font());
    // Each row is at least as tall as the font.
    const int itemHeight = std::max(activeList_->sizeHintForRow(0), fm.height());
    const int count = activeList_->count();
    // An empty list is 100 pixels wide; otherwise it is the widest item plus 6.
    int width = 100;
    if (count > 0) {
        width = 0;
        for (int i = 0; i < count; ++i) width = std::max(width, fm.horizontalAdvance(activeList_->item(i)->text()));
        width += 6;
    }
    const QRect monitor = QGuiApplication::primaryScreen()->geometry();
    int rows = 1;
    // At most a third of the primary screen's height in rows, and at least one. For example, 1080
    // pixels and 20-pixel items allow 18 rows, while 5 items show 5.
    if (count > 0) rows = std::min(count, std::max(monitor.height() / 3 / std::max(itemHeight, 1), 1));
    const int frame = 2 * activeList_->frameWidth();
    // The list is never narrower than the edit cell.
    width = std::max(width + frame, grid_->GetCellRect(grid_->EditCell()).Width());
    const int height = rows * itemHeight + frame;
    const QPoint bottomRight = mapToGlobal(QPoint(this->width(), this->height()));
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    TRect r{bottomRight.x() - width, bottomRight.y(), bottomRight.x(), bottomRight.y() + height};
    // The list hangs under the editor, right-aligned with it. If it would pass the primary
    // screen's bottom it opens above instead; the grid may still change the rectangle.
    if (r.Bottom > monitor.bottom() + 1) r = {r.Left, topLeft.y() - height, r.Right, topLeft.y()};
    grid_->GetEditListBounds(grid_->EditCell(), r);
    activeList_->setGeometry(ToQRect(r));
}

void TCustomGridEdit::DropDown()
{
    if (dropListVisible_ || !grid_ || !IsListStyle(editStyle_)) return;
    activeList_ = GetDropList();
    if (!activeList_) return;
    UpdateList();
    UpdateListItems();
    // If editing has ended by the time the items are in, the list is not shown.
    if (!grid_->Editing()) return;
    UpdateListBounds();
    dropListVisible_ = true;
    activeList_->show();
    update();
}

void TCustomGridEdit::CloseUp(bool accept)
{
    if (!dropListVisible_) return;
    // The flag is cleared before hiding, so the call from the list's hideEvent returns at once.
    dropListVisible_ = false;
    if (activeList_) activeList_->hide();
    update();
    UpdateListValue(accept);
}

void TCustomGridEdit::UpdateListValue(bool accept)
{
    if (!grid_ || !activeList_) return;
    const int index = activeList_->currentRow();
    // The text after EditCloseUp is what gets applied. An accepted choice with an item selected
    // becomes the edit text and counts as a change; index -1 or a cancel leaves the text alone.
    QString text = index >= 0 ? activeList_->item(index)->text() : QString();
    QStringList items;
    for (int i = 0; i < activeList_->count(); ++i) items << activeList_->item(i)->text();
    grid_->EditCloseUp(grid_->EditCell(), items, index, text, accept);
    if (accept && index != -1) {
        SetText(text);
        if (grid_) grid_->EditChange(grid_->EditCell());
        selectAll();
    }
}

// ---- keys ----

void TCustomGridEdit::keyPressEvent(QKeyEvent* event)
{
    TCustomGridView::Guarded([&] { KeyPressed(event); });
}

void TCustomGridEdit::KeyPressed(QKeyEvent* event)
{
    // Without a grid the editor behaves as a plain text control.
    if (!grid_) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const TShiftState shift = ShiftOf(event->modifiers());
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Accepting at once stops unused keys from also travelling up to the grid's viewport as Qt
    // passes on ignored key events.
    event->accept();
    if (IsListStyle(editStyle_)) {
        if ((enter || key == Qt::Key_Escape) && !(shift & ssAlt) && dropListVisible_) {
            CloseUp(enter);
            return;
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && (shift & ssAlt)) {
            if (dropListVisible_) CloseUp(true);
            else DropDown();
            return;
        }
        if (dropListVisible_ && activeList_) {
            // While the list is open, every other key goes to it as a copy, and the editor's text
            // is untouched.
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
            QApplication::sendEvent(activeList_, &copy);
            return;
        }
    }
    // Without returns wanted, Ctrl+Enter presses the ellipsis button or steps to the next list
    // value.
    if (!wantReturns_ && enter && shift == ssCtrl) {
        if (editStyle_ == geEllipsis) Press();
        else if (IsListStyle(editStyle_) && !dropListVisible_) SelectNext();
        return;
    }

    // Navigation keys the editor does not use go to the grid. A read-only editor (also a
    // maximum length of -1) refuses changes like a cell the grid will not store, masked or not.
    const bool canModify = EditCanModify() && !isReadOnly();
    bool toGrid = false;
    // Ctrl+arrows always go to the grid, while plain Up and Down go only in a single-line editor
    // without wrapping. Insert stays in the editor only with modifiers and the right to modify, as
    // with Shift+Insert. Delete goes to the grid when the editor may not modify.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: toGrid = !(shift & ssAlt); break;
    case Qt::Key_Escape: toGrid = true; break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: toGrid = shift == ssCtrl; break;
    case Qt::Key_Up:
    case Qt::Key_Down: toGrid = shift == ssCtrl || (shift == 0 && !wantReturns_ && !wordWrap_); break;
    case Qt::Key_Insert: toGrid = !canModify || shift == 0; break;
    case Qt::Key_Delete: toGrid = !canModify; break;
    default: break;
    }
    // Grid handlers may delete the editor, so self is checked after each call.
    QPointer<TCustomGridEdit> self(this);
    if (toGrid) {
        int k = key;
        // KeyDown may move the cursor and hide or free the editor; the key then ends here.
        grid_->KeyDown(k, shift);
        if (!self || !isVisible()) return;
    } else if (grid_->OnKeyDown) {
        int k = key;
        grid_->OnKeyDown(grid_, k, shift);
        if (k == 0) return;
    }

    QString text = event->text();
    // Enter and Escape become the characters "\r" and 27, so KeyPress sees them as on the grid
    // itself.
    if (enter) text = QStringLiteral("\r");
    if (key == Qt::Key_Escape) text = QString(QChar(27));
    if (!text.isEmpty()) {
        QChar c = text.at(0);
        // With returns wanted, Enter is a line break in the text, not the end of the edit.
        if (!(wantReturns_ && c == QLatin1Char('\r'))) {
            grid_->KeyPress(c);
            // KeyPress may null the character to swallow it.
            if (!self || c.isNull() || !isVisible()) return;
        }
        if (c.unicode() > 31 && !grid_->EditCanAcceptKey(grid_->EditCell(), c)) {
            Beep();
            return;
        }
        // Backspace (8) and every printable character count as changes.
        const bool editing = c == QChar(8) || c.unicode() >= 32;
        if (editing && !canModify) {
            Beep();
            return;
        }
        // Tab and Escape characters never enter the text.
        if (c == QLatin1Char('\t') || c == QChar(27)) return;
        // A line break counts towards the maximum length like any character.
        const bool lineBreak = wantReturns_ && c == QLatin1Char('\r');
        if ((c.unicode() >= 32 || lineBreak) && !RoomFor(int(text.size()))) {
            Beep();
            return;
        }
    }
    // Keys given to the grid never reach the text control.
    if (toGrid) return;
    if (key == Qt::Key_Delete && !canModify) return;
    if (RefusedKey(event, canModify)) {
        Beep();
        return;
    }
    // MaskedKey returns false for shortcuts and control characters, which go on to the text
    // control.
    if (!mask_.IsEmpty() && MaskedKey(event)) return;
    QPlainTextEdit::keyPressEvent(event);
}

bool TCustomGridEdit::RefusedKey(const QKeyEvent* event, bool canModify) const
{
    // Undo and redo are refused when the grid forbids them. Cut, paste and the word or line
    // deletions are refused when the editor may not modify.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) return !CanUndo();
    for (const auto change : {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::DeleteStartOfWord,
                              QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
                              QKeySequence::DeleteCompleteLine})
        if (event->matches(change)) return !canModify;
    return false;
}

// The selected text will be replaced, so it counts as room. For example, with maximum 10, a
// 10-character text and 3 selected, 3 characters fit.
bool TCustomGridEdit::RoomFor(int count) const { return count <= Room(int(textCursor().selectedText().size())); }

int TCustomGridEdit::Room(int removed) const
{
    // There is no limit when the maximum is 0 or less, or when a mask is set.
    if (maxLength_ <= 0 || !mask_.IsEmpty()) return INT_MAX;
    return maxLength_ - (int(toPlainText().size()) - removed);
}

bool TCustomGridEdit::TakeTyped(QString& text, int removed) const
{
    if (!CanChange()) return false;
    const bool inserting = !text.isEmpty();
    const int room = Room(removed);
    // The text is cut to its longest prefix in which every character is accepted and fits. The
    // first refused character ends it, even if later ones would pass; for example, room 2 turns
    // "abc" into "ab".
    int taken = 0;
    while (taken < text.size()) {
        // A character outside the basic plane is one key of two code units, never split.
        const QChar c = text.at(taken);
        const int units = c.isHighSurrogate() && taken + 1 < text.size() && text.at(taken + 1).isLowSurrogate() ? 2 : 1;
        const bool lineBreak = c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
                               c == QChar::LineSeparator;
        const bool accepted =
            lineBreak ? wantReturns_ : c.unicode() > 31 && grid_->EditCanAcceptKey(grid_->EditCell(), c);
        if (!accepted || taken + units > room) break;
        taken += units;
    }
    text.truncate(taken);
    // An insertion needs at least one character taken, and a pure deletion needs something
    // removed.
    return inserting ? taken > 0 : removed > 0;
}

void TCustomGridEdit::ReplaceText(int start, int end, const QString& text)
{
    const int length = int(toPlainText().size());
    // The range is clamped and put in order. An empty range with empty text has nothing to do.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end < start) std::swap(start, end);
    if (start == end && text.isEmpty()) return;
    QString taken = text;
    if (!TakeTyped(taken, end - start)) {
        Beep();
        return;
    }
    // A partial take still inserts what fits, but beeps.
    if (taken.size() < text.size()) Beep();
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(taken);
}

void TCustomGridEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // The composition itself is only shown, never part of the text; the text control would take
    // the selection out as soon as one starts, so the selection is kept aside while it is shown.
    // Only a commit changes the text: in place of that selection and of the replaced range, as
    // far as its keys typed would get. Refused or abandoned, it leaves the text and the selection
    // as they were.
    const QString shown = textCursor().block().layout()->preeditAreaText();
    // Input here is any commit, any replacement, or a change of the shown composition; anything
    // else goes straight to the text control.
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                       event->preeditString() != shown;
    if (!input) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // A selection put aside when the composition started comes back so that the commit replaces
    // it.
    if (!shown.isEmpty() && composedOver_.hasSelection()) setTextCursor(composedOver_);
    composedOver_ = QTextCursor();
    const QTextCursor kept = textCursor();
    const int selected = kept.selectionEnd() - kept.selectionStart();
    // The selection is excluded from the length because the commit replaces it. The replaced
    // range, measured from the selection start, is clamped within what remains.
    const int length = int(toPlainText().size()) - selected;
    const int from = std::clamp(kept.selectionStart() + event->replacementStart(), 0, length);
    const int replaced = std::clamp(event->replacementLength(), 0, length - from);
    QString commit = event->commitString();
    const bool changing = !commit.isEmpty() || replaced > 0;
    // A plain composition update with no selection needs no check.
    if (!changing && selected == 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const bool taken = changing && TakeTyped(commit, selected + replaced);
    if (changing && (!taken || commit.size() < event->commitString().size())) Beep();
    QInputMethodEvent allowed(event->preeditString(), event->attributes());
    if (taken) allowed.setCommitString(commit, event->replacementStart(), event->replacementLength());
    // A refused commit must not remove the selection. The caret is collapsed for the text
    // control's turn, then the selection is restored, or kept in composedOver_ while a composition
    // shows.
    const bool keepSelection = !taken && kept.hasSelection();
    if (keepSelection) {
        QTextCursor caret = kept;
        caret.clearSelection();
        setTextCursor(caret);
    }
    QPlainTextEdit::inputMethodEvent(&allowed);
    if (keepSelection) {
        if (allowed.preeditString().isEmpty())
            setTextCursor(kept);
        else
            composedOver_ = kept;
    }
    event->setAccepted(allowed.isAccepted());
}

bool TCustomGridEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Asked before a drop, also before the text control takes text dragged within the editor
    // out of its place.
    return CanChange() && QPlainTextEdit::canInsertFromMimeData(source);
}

void TCustomGridEdit::insertFromMimeData(const QMimeData* source)
{
    // A drop that does not fit whole is refused outright, not cut. Masked text is typed through
    // the mask.
    if (!EditCanModify() || isReadOnly() || !source->hasText() || !RoomFor(int(source->text().size()))) {
        Beep();
        return;
    }
    if (!mask_.IsEmpty()) {
        MaskedType(source->text());
        return;
    }
    // Not the text control's own insertion: dropped into a line scrolled out of this short
    // editor, it brings that line into view before laying it out and fails.
    textCursor().insertText(source->text());
}

void TCustomGridEdit::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // Auto-repeat releases do not reach the grid.
    if (grid_ && !event->isAutoRepeat()) {
        int key = event->key();
        TCustomGridView::Guarded([&] { grid_->KeyUp(key, ShiftOf(event->modifiers())); });
    }
}

void TCustomGridEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The grid's pop-up menu serves its editor too, unless the grid asks for the edit menu.
    if (!grid_ || !grid_->PopupMenu() || grid_->DefaultEditMenu()) {
        QMenu* menu = createStandardContextMenu(event->pos());
        GuardEditMenu(menu);
        // The menu deletes itself once closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return;
    }
    QContextMenuEvent forwarded(event->reason(), grid_->viewport()->mapFromGlobal(event->globalPos()),
                                event->globalPos(), event->modifiers());
    QApplication::sendEvent(grid_->viewport(), &forwarded);
}

void TCustomGridEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (grid_) TCustomGridView::Guarded([this] { grid_->GridEnter(); });
}

void TCustomGridEdit::wheelEvent(QWheelEvent* event)
{
    // The editor has no scroll bars; the wheel scrolls the grid.
    if (grid_) QApplication::sendEvent(grid_->viewport(), event);
}

void TCustomGridEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Focus going to the open drop-down list keeps it open.
    if (event->reason() == Qt::PopupFocusReason && dropListVisible_) return;
    CloseUp(false);
    // Focus leaving for another control of the grid's window leaves the grid as well; another
    // window taking the focus (an error box about the refused value) does not.
    const QWidget* to = QApplication::focusWidget();
    if (grid_ && to && to != grid_ && !grid_->isAncestorOf(to) && to->window() == grid_->window())
        TCustomGridView::Guarded([this] { grid_->GridExit(); });
}

// ---- changes the grid may refuse ----

bool TCustomGridEdit::CanUndo() const
{
    // Without a grid, undo is refused only when the editor is read-only.
    return !isReadOnly() && (!grid_ || grid_->EditCanUndo(grid_->EditCell()));
}

void TCustomGridEdit::cut()
{
    if (CanChange()) QPlainTextEdit::cut();
}

void TCustomGridEdit::paste()
{
    if (CanChange()) QPlainTextEdit::paste();
}

void TCustomGridEdit::undo()
{
    if (CanUndo()) QPlainTextEdit::undo();
}

void TCustomGridEdit::redo()
{
    if (CanUndo()) QPlainTextEdit::redo();
}

void TCustomGridEdit::clear()
{
    if (CanChange()) QPlainTextEdit::clear();
}

void TCustomGridEdit::ClearSelection()
{
    if (CanChange()) textCursor().removeSelectedText();
}

void TCustomGridEdit::GuardEditMenu(QMenu* menu)
{
    // The text control's actions change the text on their own; they are turned to the slots
    // that ask the grid, and offered only when the grid allows them now.
    const bool canChange = CanChange();
    const bool canUndo = CanUndo();
    const struct {
        const char* name;
        void (TCustomGridEdit::*slot)();
        bool allowed;
    } changes[] = {
        {"edit-undo", &TCustomGridEdit::undo, canUndo},
        {"edit-redo", &TCustomGridEdit::redo, canUndo},
        {"edit-cut", &TCustomGridEdit::cut, canChange},
        {"edit-paste", &TCustomGridEdit::paste, canChange},
        {"edit-delete", &TCustomGridEdit::ClearSelection, canChange},
    };
    for (QAction* action : menu->actions()) {
        for (const auto& change : changes) {
            if (action->objectName() != QLatin1String(change.name)) continue;
            // An action the text control disabled stays disabled.
            action->setEnabled(action->isEnabled() && change.allowed);
            // Every earlier connection is removed, so the text control's own handler does not also
            // run.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, change.slot);
        }
    }
}

// ---- button ----

void TCustomGridEdit::ButtonMouseDown(const QPoint& pos)
{
    // A press while the list is open only closes it, without accepting.
    if (dropListVisible_) {
        CloseUp(false);
        return;
    }
    buttonTracking_ = true;
    // The mouse is grabbed so the release reaches the editor even outside it.
    grabMouse();
    ButtonMouseMove(pos);
    // List styles open on the press; the ellipsis button acts on the release.
    if (editStyle_ != geEllipsis) DropDown();
}

void TCustomGridEdit::ButtonMouseMove(const QPoint& pos)
{
    if (!buttonTracking_) return;
    const bool pressed = OnButton(pos);
    if (pressed != buttonPressed_) {
        buttonPressed_ = pressed;
        update();
    }
}

void TCustomGridEdit::ButtonMouseUp(const QPoint& pos)
{
    const bool wasPressed = buttonPressed_;
    if (buttonTracking_) {
        // (-1, -1) lies off the button, so the pressed look is cleared and repainted.
        ButtonMouseMove(QPoint(-1, -1));
        buttonTracking_ = false;
        releaseMouse();
    }
    // The ellipsis fires only when the button was still shown pressed and the release lands on it.
    if (wasPressed && editStyle_ == geEllipsis && OnButton(pos)) Press();
}

void TCustomGridEdit::mousePressEvent(QMouseEvent* event)
{
    CloseUp(false);
    // Double clicks are recognised here by hand: a left press within the double-click interval of
    // clickTime_. A clickTime_ of 0 means there is no earlier click. It is cleared after each
    // check, so a third press does not pair again.
    const quint64 since = event->timestamp() - clickTime_;
    const bool doubleClick = clickTime_ != 0 && event->button() == Qt::LeftButton &&
                             since < quint64(QApplication::doubleClickInterval());
    clickTime_ = 0;
    if (doubleClick) {
        mouseDoubleClickEvent(event);
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TCustomGridEdit::mouseMoveEvent(QMouseEvent* event)
{
    // A drag of the selected text starts here. The text control moves the text (takes it out of
    // this text) while the editor is editable: when the grid refuses changes it is copied.
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    // When the grid refuses changes, TextEditable is dropped for the drag, so dragged text is
    // copied rather than taken out.
    if (!(event->buttons() & Qt::LeftButton) || !(flags & Qt::TextEditable) || EditCanModify()) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    const Qt::TextInteractionFlags copying = flags & ~Qt::TextEditable;
    setTextInteractionFlags(copying);
    QPointer<TCustomGridEdit> self(this);
    QPlainTextEdit::mouseMoveEvent(event);
    // Unless the editor was set up anew meanwhile (another cell read-only or not).
    if (self && textInteractionFlags() == copying) setTextInteractionFlags(flags);
}

void TCustomGridEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (grid_) {
        QPointer<TCustomGridEdit> self(this);
        // The grid hears the double click first. If the editor is still shown, the ellipsis is
        // pressed or the next list value is taken.
        TCustomGridView::Guarded([this] { grid_->DblClick(); });
        if (!self || !isVisible()) return;
        if (editStyle_ == geEllipsis) Press();
        else if (IsListStyle(editStyle_) && !dropListVisible_) SelectNext();
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

bool TCustomGridEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        // The button is painted over the text after the control's own paint.
        const bool result = QPlainTextEdit::event(event);
        QPainter painter(this);
        PaintButton(painter);
        return result;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left press on the button never reaches the text control.
        if (mouse->button() == Qt::LeftButton && OnButton(mouse->position().toPoint())) {
            ButtonMouseDown(mouse->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (buttonTracking_) {
            ButtonMouseMove(mouse->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (buttonTracking_) {
            ButtonMouseUp(mouse->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Tab belongs to the grid while the editor is open when the grid moves its cursor
        // with it; otherwise it moves the focus on from the grid, as on the grid itself.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (grid_ && !grid_->CursorKeys().Contains(gkTabs) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                defocusing_ = true;
                grid_->setFocus(Qt::TabFocusReason);
                defocusing_ = false;
                TCustomGridView::Guarded([&] { grid_->focusNextPrevChild(next); });
                // Nowhere else to go: the edit goes on.
                if (grid_->hasFocus() && grid_->Editing()) setFocus(Qt::TabFocusReason);
                return true;
            }
            // Tab with gkTabs, or with Ctrl or Alt held, goes through KeyPressed and on to the
            // grid.
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        // The hot state is tracked only with themes on.
        if (platform::themesEnabled()) SetButtonHot(event->type() == QEvent::Enter);
        break;
    default: break;
    }
    return QPlainTextEdit::event(event);
}

void TCustomGridEdit::SetButtonHot(bool value)
{
    if (buttonHot_ == value) return;
    buttonHot_ = value;
    update(ToQRect(GetButtonRect()));
}

void TCustomGridEdit::PaintButton(QPainter& painter)
{
    // geUserDefine gets no button painted here.
    if (editStyle_ == geSimple || editStyle_ == geUserDefine) return;
    const QRect r = ToQRect(GetButtonRect());
    if (editStyle_ == geEllipsis) common::PaintEllipsisBtn3(painter, r, buttonPressed_, buttonHot_);
    else common::PaintComboBoxBtn3(painter, r, buttonPressed_, buttonHot_);
}
