// In-place editing: when the editor may be shown, what it edits and where the text goes.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

// Null when no cell is being edited (HideEdit sets editCell_ to (-1, -1)) or when the edited
// column index is out of range.
TCustomGridColumn* TCustomGridView::EditColumn() const
{
    if (editCell_.Col < 0 || editCell_.Col >= Columns()->Count()) return nullptr;
    return Columns()->Columns(editCell_.Col);
}

// Turning editing on needs AllowEdit and focus. Turning it off stores the text and hides the
// editor, unless the editor always stands on the cursor cell. ChangeEditing fires only when
// Editing() really changed, so a call that changes nothing notifies no one.
void TCustomGridView::SetEditing(bool value)
{
    const bool was = Editing();
    if (value && AllowEdit()) {
        if (AcquireFocus()) ShowEdit();
    } else if (!value && editorShown_ && !storingEdit_) {
        // A handler of the stored text that ends editing once more (by moving the cursor, say)
        // finds the text on its way already: it is stored once. An editor that stands on every
        // cursor cell by itself stores only a text changed in it.
        if (!AlwaysEdit() || edit_->Text() != editUntouched_) {
            // The rollback clears storingEdit_ at the end of this scope, even when UpdateEditText
            // throws, so a refused value never leaves later calls locked out.
            const QScopedValueRollback storing(storingEdit_, true);
            UpdateEditText();
        }
        if (!AlwaysEdit()) HideEdit();
    }
    if (Editing() != was) ChangeEditing();
}

// This refuses the editor while loading, when every column is fixed, or when there are no rows. A
// fixed or out-of-range column skips the column's own check.
bool TCustomGridView::EditCanShow(const TGridCell& cell)
{
    if (IsLoading()) return false;
    if (Columns()->Count() == Fixed()->Count() || Rows()->Count() == 0) return false;
    bool canShow = HandleAllocated() && AllowEdit() && (AlwaysEdit() || IsActiveControl());
    if (canShow && cell.Col >= Fixed()->Count() && cell.Col < Columns()->Count())
        canShow = Columns()->Columns(cell.Col)->AllowEdit();
    // The handler is asked only while the answer is still true, so it can veto the editor but
    // never bring back one the grid refused.
    if (canShow && OnEditCanShow) OnEditCanShow(this, cell, canShow);
    return canShow;
}

// An invalid cell is always read-only. Otherwise the grid, a fixed column or the column's own flag
// makes the cell read-only, and the handler has the last word either way.
bool TCustomGridView::IsCellReadOnly(const TGridCell& cell)
{
    if (!IsCellValid(cell)) return true;
    bool readOnly = ReadOnly() || cell.Col < Fixed()->Count() || Columns()->Columns(cell.Col)->ReadOnly();
    if (OnGetCellReadOnly) OnGetCellReadOnly(this, cell, readOnly);
    return readOnly;
}

bool TCustomGridView::EditCanModify(const TGridCell& cell)
{
    bool canModify = !IsCellReadOnly(cell);
    if (OnEditCanModify) OnEditCanModify(this, cell, canModify);
    return canModify;
}

bool TCustomGridView::EditCanUndo(const TGridCell& cell) { return EditCanModify(cell); }

// On a valid cell every key is accepted unless the handler says otherwise; on an invalid cell the
// handler may still accept it.
bool TCustomGridView::EditCanAcceptKey(const TGridCell& cell, QChar key)
{
    bool accept = IsCellValid(cell);
    if (OnEditAcceptKey) OnEditAcceptKey(this, cell, key, accept);
    return accept;
}

QString TCustomGridView::GetEditText(const TGridCell& cell)
{
    QString value = GetCellText(cell);
    if (OnGetEditText) OnGetEditText(this, cell, value);
    return value;
}

QString TCustomGridView::GetEditMask(const TGridCell& cell)
{
    QString value;
    if (cell.Col >= 0 && cell.Col < Columns()->Count()) value = Columns()->Columns(cell.Col)->EditMask();
    if (OnGetEditMask) OnGetEditMask(this, cell, value);
    return value;
}

TGridEditStyle TCustomGridView::GetEditStyle(const TGridCell& cell)
{
    TGridEditStyle style = geSimple;
    if (cell.Col >= 0 && cell.Col < Columns()->Count()) style = Columns()->Columns(cell.Col)->EditStyle();
    if (OnGetEditStyle) OnGetEditStyle(this, cell, style);
    return style;
}

void TCustomGridView::GetEditList(const TGridCell& cell, QStringList& items)
{
    // For an out-of-range column, items is left exactly as the caller passed it and no handler
    // runs.
    if (cell.Col < 0 || cell.Col >= Columns()->Count()) return;
    const TCustomGridColumn* column = Columns()->Columns(cell.Col);
    if (column->EditStyle() == gePickList && column->PickList()) items = *column->PickList();
    if (OnGetEditList) OnGetEditList(this, cell, items);
}

void TCustomGridView::GetEditListBounds(const TGridCell& cell, TRect& rect)
{
    if (OnGetEditListBounds) OnGetEditListBounds(this, cell, rect);
}

int TCustomGridView::GetEditListIndex(const TGridCell& cell, const QStringList& items, const QString& itemText)
{
    if (cell.Col < 0 || cell.Col >= Columns()->Count()) return -1;
    // An exact match gives its position, anything else -1; for example, items ("a", "b") with "b"
    // give 1.
    int index = int(items.indexOf(itemText));
    if (OnGetEditListIndex) OnGetEditListIndex(this, cell, items, itemText, index);
    return index;
}

void TCustomGridView::SetEditText(const TGridCell& cell, QString& value)
{
    // The handler may rewrite value or throw; UpdateEditText shows the rewritten value or keeps
    // the editor open on a throw.
    if (OnSetEditText) OnSetEditText(this, cell, value);
}

TGridEdit* TCustomGridView::CreateEdit() { return new TGridEdit(this); }

void TCustomGridView::UpdateEdit(bool activate)
{
    if (!EditCanShow(cellFocused_)) {
        HideEdit();
        return;
    }
    // Rebinding happens when there is no editor, when the cursor has left the edited cell, or when
    // editing is off. A shown editor is hidden first and stays shown afterwards if it was editing
    // or always edits.
    const bool bind = !edit_ || !IsCellEqual(editCell_, cellFocused_) || !Editing();
    if (edit_ && bind) {
        activate = activate || Editing() || AlwaysEdit();
        HideEdit();
    }
    if (bind) {
        if (!edit_) edit_ = CreateEdit();
        editCell_ = cellFocused_;
        // Painting stays off while contents and style are loaded, so half-set states are never
        // drawn.
        edit_->setUpdatesEnabled(false);
        edit_->UpdateContents();
        edit_->UpdateStyle();
        edit_->setUpdatesEnabled(true);
        edit_->SelectAll();
        // This baseline is taken after the text is loaded; SetEditing compares against it to tell
        // a changed text from an untouched one.
        editUntouched_ = edit_->Text();
    }
    if (activate) edit_->Show();
}

void TCustomGridView::ShowEdit() { UpdateEdit(true); }

void TCustomGridView::HideEdit()
{
    // Clearing editCell_ makes the next UpdateEdit rebind, even on the same cell.
    if (!edit_) return;
    editCell_ = GridCell(-1, -1);
    edit_->Hide();
    editorShown_ = false;
}

void TCustomGridView::ShowEditChar(QChar c)
{
    SetEditing(true);
    if (edit_ && Editing()) {
        // Typing on a cell starts editing with that character.
        const int key = c == QChar(8) ? int(Qt::Key_Backspace) : 0;
        QApplication::postEvent(edit_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
    }
}

void TCustomGridView::ApplyEdit() { SetEditing(false); }

void TCustomGridView::CancelEdit()
{
    if (!Editing()) return;
    // The cell is copied because HideEdit resets editCell_ before EditCanceled needs it.
    const TGridCell cell = editCell_;
    if (AlwaysEdit()) {
        // An always-shown editor reloads the cell's text, dropping what was typed, instead of
        // hiding.
        UpdateEditContents(false);
    } else {
        HideEdit();
        ChangeEditing();
    }
    EditCanceled(cell);
}

void TCustomGridView::UndoEdit()
{
    if (edit_ && EditCanUndo(editCell_)) edit_->undo();
}

void TCustomGridView::UpdateEditContents(bool saveText)
{
    if (!Editing()) return;
    // The text is read before HideEdit, then UpdateEdit rebinds and reloads everything. With
    // saveText, the typed text replaces the reloaded one.
    const QString text = edit_->Text();
    HideEdit();
    UpdateEdit(true);
    if (saveText && edit_) edit_->SetText(text);
}

void TCustomGridView::UpdateEditText()
{
    // A read-only grid or cell silently keeps the typed text out of the cell.
    if (ReadOnly() || !edit_ || IsCellReadOnly(editCell_)) return;
    const TGridCell cell = editCell_;
    QString text = edit_->Text();
    const bool wasEditing = Editing();
    // The owner may move the cursor on while it takes the text, and the editor with it: the
    // text then stays with the cell it was typed in, and the editor keeps its new cell's.
    const auto stillOnCell = [&] { return IsCellEqual(editCell_, cell); };
    try {
        SetEditText(cell, text);
    } catch (...) {
        // The form refused the value: the editor stays open with the text, and the
        // error goes on to the caller.
        if (stillOnCell()) edit_->SetText(text);
        // On a refusal, the focused cell is scrolled into view, and the editor gets focus back if
        // editing was on before the store.
        MakeCellVisible(cellFocused_, false);
        if (wasEditing) edit_->setFocus(Qt::OtherFocusReason);
        throw;
    }
    // When accepted, the handler's possibly rewritten value is shown and becomes the new baseline,
    // so an always-shown editor does not store it a second time.
    if (stillOnCell()) {
        edit_->SetText(text);
        editUntouched_ = edit_->Text();
    }
}

void TCustomGridView::UpdateText() { UpdateEditText(); }

void TCustomGridView::InvalidateEdit()
{
    if (Editing()) edit_->viewport()->update();
}

void TCustomGridView::EditChange(const TGridCell& cell)
{
    if (OnEditChange) OnEditChange(this, cell);
}

void TCustomGridView::EditButtonPress(const TGridCell& cell)
{
    if (OnEditButtonPress) OnEditButtonPress(this, cell);
}

void TCustomGridView::EditCanceled(const TGridCell& cell)
{
    if (OnEditCanceled) OnEditCanceled(this, cell);
}

void TCustomGridView::EditSelectNext(const TGridCell& cell, QString& value)
{
    if (OnEditSelectNext) OnEditSelectNext(this, cell, value);
}

void TCustomGridView::EditCloseUp(const TGridCell& cell, const QStringList& items, int itemIndex, QString& itemText,
                                  bool& accept)
{
    // OnEditCloseUp runs first with the chosen index; OnEditCloseUpEx then sees the items and may
    // also rewrite the item text.
    if (OnEditCloseUp) OnEditCloseUp(this, cell, itemIndex, accept);
    if (OnEditCloseUpEx) OnEditCloseUpEx(this, cell, items, itemIndex, itemText, accept);
}

void TCustomGridView::ChangeEditing()
{
    if (OnChangeEditing) OnChangeEditing(this);
}

void TCustomGridView::ChangeEditMode()
{
    if (OnChangeEditMode) OnChangeEditMode(this);
}

void TCustomGridView::GridEnter()
{
    // entered_ makes OnEnter fire once per entry, until GridExit clears it.
    if (entered_) return;
    entered_ = true;
    if (OnEnter) OnEnter(this);
}

void TCustomGridView::GridExit()
{
    entered_ = false;
    ResetClickPos();
    // With CancelOnExit set, leaving the grid ends editing through SetEditing(false), which stores
    // the text like any other end of editing.
    if (CancelOnExit()) SetEditing(false);
    if (OnExit) OnExit(this);
}

bool TCustomGridView::EditDropDown() const { return edit_ && edit_->DropListVisible(); }

void TCustomGridView::SetEditDropDown(bool value)
{
    // Opening the list starts editing first, and it drops only if editing really began. Closing it
    // passes false, so no item is taken.
    if (value) {
        SetEditing(true);
        if (edit_ && Editing()) edit_->DropDown();
    } else if (edit_) {
        edit_->CloseUp(false);
    }
}
