// The grid's in-place editor to assistive technology: an editable text read from the editor,
// whose changes (a screen reader's editing) go through the editor as the user's own, checked as
// typed keys are. Qt's own interface for a text control writes straight into the text.
#include "app/grid/ex_grid_accessible.h"
#include "app/grid/ex_grid_edit.h"

#include <QAccessibleWidget>
#include <QTextCursor>
#include <algorithm>

namespace {

// Every offset below is a position in the editor's plain text, and all edits pass through the
// editor's ReplaceText.
class TGridEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit TGridEditAccessible(TCustomGridEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // editable is always the opposite of readOnly; the text is reported as multi-line and
    // selectable in each state.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Edit()->isReadOnly();
        s.editable = !s.readOnly;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        // The Value is the editor's plain text; other kinds, such as the Name, come from the
        // widget defaults.
        return t == QAccessible::Value ? Edit()->toPlainText() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        // Setting the Value replaces the whole text through ReplaceText, so it is checked like
        // typing.
        if (t == QAccessible::Value) Edit()->ReplaceText(0, characterCount(), text);
        else QAccessibleWidget::setText(t, text);
    }

    // ---- reading ----
    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor cursor = Edit()->textCursor();
        // The editor has a single selection, so only index 0 can return one; with none the range
        // is 0, 0.
        const bool any = index == 0 && cursor.hasSelection();
        *start = any ? cursor.selectionStart() : 0;
        *end = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0) return;
        // Clearing keeps the caret where the selection ended.
        QTextCursor cursor = Edit()->textCursor();
        cursor.clearSelection();
        Edit()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0) Select(start, end);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override { Select(position, position); }
    QString text(int start, int end) const override
    {
        // Example: on a 10-character text, (-2, 3) reads 0..3, and (5, 3) clamps the end to 5 and
        // returns an empty string.
        const QString all = Edit()->toPlainText();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(Edit()->toPlainText().size()); }
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        // The caret rectangle gives the position and height; the width is the advance of the
        // character at the offset, and 0 past the end.
        QRect r = Edit()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        r.setWidth(character.isEmpty() ? 0 : Edit()->fontMetrics().horizontalAdvance(character));
        return QRect(Edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // A point outside the viewport gives -1 instead of the nearest position.
        const QPoint local = Edit()->viewport()->mapFromGlobal(point);
        return Edit()->viewport()->rect().contains(local) ? Edit()->cursorForPosition(local).position() : -1;
    }
    // The editor scrolls with its caret, as a line edit does for a reader.
    void scrollToSubstring(int start, int end) override
    {
        // Moving to the end first and then to the start scrolls both ends toward view, and the
        // caret rests at the start.
        Select(end, end);
        Select(start, start);
    }
    // One font and colour for all of the text: no attributes of its own.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        // The attribute run is empty and sits at the offset.
        return {};
    }

    // ---- editing ----
    void deleteText(int start, int end) override { Edit()->ReplaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { Edit()->ReplaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { Edit()->ReplaceText(start, end, text); }

private:
    TCustomGridEdit* Edit() const { return static_cast<TCustomGridEdit*>(widget()); }
    // Both ends are clamped to the text; the anchor is set first, then the position with
    // KeepAnchor, so anchor equal to position leaves a bare caret.
    void Select(int anchor, int position)
    {
        const int count = characterCount();
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(std::clamp(anchor, 0, count));
        cursor.setPosition(std::clamp(position, 0, count), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }
};

} // namespace

QAccessibleInterface* GridAccessible::EditInterface(TCustomGridEdit* edit) { return new TGridEditAccessible(edit); }
