#pragma once
// The grid's in-place editor and its drop-down list.
#include "app/grid/ex_grid_editmask.h"
#include "app/grid/ex_grid_types.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

class QMenu;
class TCustomGridView;
class TCustomGridEdit;

class TGridListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TGridListBox(TCustomGridEdit* edit);

    TCustomGridView* Grid() const { return grid_; }
    void SetGrid(TCustomGridView* grid) { grid_ = grid; }
    const QString& SearchText() const { return searchText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TCustomGridEdit* edit_;
    TCustomGridView* grid_ = nullptr;
    QString searchText_;
    qint64 searchTime_ = 0;
};

class TCustomGridEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TCustomGridEdit(TCustomGridView* grid);
    ~TCustomGridEdit() override;

    TCustomGridView* Grid() const { return grid_; }
    TGridEditStyle EditStyle() const { return editStyle_; }
    void SetEditStyle(TGridEditStyle value);
    bool WantReturns() const { return wantReturns_; }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    int ButtonWidth() const { return buttonWidth_; }
    bool DropListVisible() const { return dropListVisible_; }
    void SetDropListVisible(bool value);
    // 0: no limit; -1: read-only. Never handed to Qt as a length.
    int MaxLength() const { return maxLength_; }
    const QString& EditMask() const { return editMask_; }
    bool Defocusing() const { return defocusing_; }

    // The text as stored: with an edit mask, without its blanks (and literals when the
    // mask does not save them).
    QString Text() const;
    void SetEditMask(const QString& mask);
    void SetText(const QString& text);
    void SelectAll() { selectAll(); }

    virtual TGridListBox* GetDropList();
    virtual void UpdateBounds(bool scrollCaret);
    virtual void UpdateColors();
    virtual void UpdateContents();
    virtual void UpdateList();
    virtual void UpdateListBounds();
    virtual void UpdateListItems();
    virtual void UpdateListValue(bool accept);
    virtual void UpdateStyle();
    virtual void CloseUp(bool accept);

    void Show();
    void Hide();
    void Press();
    void SelectNext();
    void Deselect();
    void DropDown();
    TRect GetButtonRect() const;
    int GetLineCount() const { return blockCount(); }
    bool GetVisible() const { return isVisible(); }
    TGridListBox* ActiveList() const { return activeList_; }
    bool ButtonPressed() const { return buttonPressed_; }
    bool EditCanModify() const;
    // Time of the last left press on the grid: the next press in the editor soon after it
    // is a double click.
    void SetClickTime(quint64 time) { clickTime_ = time; }
    // The mouse is over the editor while themes are on: the button is drawn hot.
    bool ButtonHot() const { return buttonHot_; }
    // Puts text in place of the characters from start to end as the user's own change (an
    // assistive technology's editing): only as far as typed keys would get.
    void ReplaceText(int start, int end, const QString& text);

public slots:
    // The text control's own changes, each only when the grid allows it: whoever calls them
    // (the grid, a key, the editor's menu, the owner) gets the grid's answer.
    void cut();
    void paste();
    void undo();
    void redo();
    void clear();
    // Removes the selected text.
    void ClearSelection();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Cutting, pasting and clearing; undoing and redoing.
    bool CanChange() const { return EditCanModify() && !isReadOnly(); }
    bool CanUndo() const;
    // The text control's menu with every change going through the slots above.
    void GuardEditMenu(QMenu* menu);
    // A key of the text control for a change the grid does not allow now.
    bool RefusedKey(const QKeyEvent* event, bool canModify) const;
    void SetButtonHot(bool value);
    void PaintButton(QPainter& painter);
    void ButtonMouseDown(const QPoint& pos);
    void ButtonMouseMove(const QPoint& pos);
    void ButtonMouseUp(const QPoint& pos);
    bool OnButton(const QPoint& pos) const;
    bool RoomFor(int count) const;
    // How many characters may still come in when `removed` of them go: the maximum length less
    // what is left (no limit for a masked text, which keeps its own length).
    int Room(int removed) const;
    // Cuts text down to what typed keys would put in place of `removed` characters: the
    // characters before the first one the grid does not accept (a line break only where returns
    // are wanted) or that finds no room. False when nothing may change: the grid refuses
    // changes, or none of a text is taken.
    bool TakeTyped(QString& text, int removed) const;
    void Beep() const;
    void KeyPressed(QKeyEvent* event);
    // Typing, erasing and pasting in a masked text; false when the key is not one of those.
    bool MaskedKey(QKeyEvent* event);
    void MaskedType(const QString& text);
    // Puts a text in the mask's layout in place of the editor's as one undo step (joined to
    // the step before it when it mends that step) and the caret at caret.
    void PutMasked(const QString& shown, int caret, bool joinPrevious);
    // After any change of a masked text: mends a text out of the mask's layout; true when it did.
    bool KeepMaskLayout();

    TCustomGridView* grid_;
    TGridEditStyle editStyle_ = geSimple;
    bool wantReturns_ = false;
    bool wordWrap_ = false;
    bool dropListVisible_ = false;
    QPointer<TGridListBox> dropList_;
    TGridListBox* activeList_ = nullptr;
    int buttonWidth_;
    bool buttonTracking_ = false;
    bool buttonPressed_ = false;
    bool buttonHot_ = false;
    bool defocusing_ = false;
    TAlignment alignment_ = taLeftJustify;
    int maxLength_ = 0;
    QString editMask_;
    TEditMask mask_;
    QString maskedText_;    // the text as last in the mask's layout
    bool masking_ = false;  // the editor itself is putting a masked text in place
    bool loading_ = false;
    // The selection a composition shown in the editor started over: its commit goes in its place.
    QTextCursor composedOver_;
    quint64 clickTime_ = 0;

    friend class TButtonArea;
};

class TGridEdit : public TCustomGridEdit {
    Q_OBJECT
public:
    using TCustomGridEdit::TCustomGridEdit;
};
