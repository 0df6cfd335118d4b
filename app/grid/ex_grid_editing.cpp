// In-place editing: when the editor may be shown, what it edits and where the text goes.
#include "app/grid/ex_grid.h"

TCustomGridColumn* TCustomGridView::EditColumn() const
{
    if (editCell_.Col < 0 || editCell_.Col >= Columns()->Count()) return nullptr;
    return Columns()->Columns(editCell_.Col);
}

void TCustomGridView::SetEditing(bool value)
{
    const bool was = Editing();
    if (value && AllowEdit()) {
        if (AcquireFocus()) ShowEdit();
    } else if (!value && editorShown_) {
        UpdateEditText();
        if (!AlwaysEdit()) HideEdit();
    }
    if (Editing() != was) ChangeEditing();
}

bool TCustomGridView::EditCanShow(const TGridCell& cell)
{
    bool canShow = AllowEdit() && IsCellValid(cell) && cell.Col >= Fixed()->Count() &&
                   Columns()->Columns(cell.Col)->AllowEdit();
    if (OnEditCanShow) OnEditCanShow(this, cell, canShow);
    return canShow;
}

bool TCustomGridView::IsCellReadOnly(const TGridCell& cell)
{
    bool readOnly = ReadOnly() || (cell.Col >= 0 && cell.Col < Columns()->Count() &&
                                   Columns()->Columns(cell.Col)->ReadOnly());
    if (OnGetCellReadOnly) OnGetCellReadOnly(this, cell, readOnly);
    return readOnly;
}

void TCustomGridView::SetEditText(const TGridCell& cell, QString& value)
{
    if (OnSetEditText) OnSetEditText(this, cell, value);
}

void TCustomGridView::ShowEdit() {}
void TCustomGridView::InvalidateEdit() {}
void TCustomGridView::HideEdit() { editorShown_ = false; }
void TCustomGridView::UpdateEdit(bool) {}
void TCustomGridView::UpdateEditContents(bool) {}
void TCustomGridView::UpdateEditText() {}
void TCustomGridView::ApplyEdit() {}
void TCustomGridView::CancelEdit() {}
void TCustomGridView::UndoEdit() {}
void TCustomGridView::ShowEditChar(QChar) {}

void TCustomGridView::ChangeEditing()
{
    if (OnChangeEditing) OnChangeEditing(this);
}

void TCustomGridView::ChangeEditMode()
{
    if (OnChangeEditMode) OnChangeEditMode(this);
}

