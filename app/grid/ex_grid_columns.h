/*
 * Declares the column item and its collection. Each column owns its caption, width limits and its
 * edit, check and pick-list settings. Its virtual setters report changes through the collection,
 * whose Update raises OnChange.
 */
#pragma once
// The grid's columns and the column layout text kept in the settings store.
#include "app/grid/ex_grid_collection.h"
#include "app/grid/ex_grid_types.h"

#include <QStringList>
#include <functional>
#include <memory>

class TCustomGridView;
class TGridColumns;
class TGridHeaderSection;

class TCustomGridColumn : public TGridCollectionItem {
public:
    explicit TCustomGridColumn(TGridColumns* columns);
    ~TCustomGridColumn() override;

    virtual void Assign(const TCustomGridColumn& source);
    virtual QString GetDisplayName() const;
    virtual void SetAlignment(TAlignment value);
    virtual void SetCaption(const QString& value);
    virtual void SetEditMask(const QString& value);
    virtual void SetEditStyle(TGridEditStyle value);
    virtual void SetMaxLength(int value);
    virtual void SetReadOnly(bool value);
    virtual void SetVisible(bool value);
    virtual void SetWidth(int value);

    TGridColumns* Columns() const { return columns_; }
    TCustomGridView* GetGrid() const;
    TGridHeaderSection* GetTitle() const;
    QString GetCaption2() const;

    const QString& Caption() const { return caption_; }
    // A hidden column measures 0, while DefWidth() keeps the stored width for when it is shown
    // again.
    int Width() const { return visible_ ? defWidth_ : 0; }
    int DefWidth() const { return defWidth_; }
    int MinWidth() const { return minWidth_; }
    int MaxWidth() const { return maxWidth_; }
    bool FixedSize() const { return fixedSize_; }
    int MaxLength() const { return maxLength_; }
    TAlignment Alignment() const { return alignment_; }
    bool ReadOnly() const { return readOnly_; }
    bool WantReturns() const { return wantReturns_; }
    bool WordWrap() const { return wordWrap_; }
    TGridEditStyle EditStyle() const { return editStyle_; }
    const QString& EditMask() const { return editMask_; }
    TGridEditWordWrap EditWordWrap() const { return editWordWrap_; }
    TGridCheckKind CheckKind() const { return checkKind_; }
    TAlignment CheckAlignment() const { return checkAlignment_; }
    bool TabStop() const { return tabStop_; }
    bool Visible() const { return visible_; }
    bool AllowClick() const { return allowClick_; }
    int Tag() const { return tag_; }
    bool AlignEdit() const { return alignEdit_; }
    bool AllowEdit() const { return allowEdit_; }
    bool DefaultPopup() const { return defaultPopup_; }
    // The editor follows the column's alignment only with AlignEdit(); otherwise it is
    // left-justified.
    TAlignment GetEditAlignment() const { return alignEdit_ ? alignment_ : taLeftJustify; }

    QStringList& GetPickList();
    // The list when one was made.
    const QStringList* PickList() const { return pickList_.get(); }
    void SetPickList(const QStringList* value);
    // 0 both when there is no list and when the list is empty.
    int GetPickListCount() const { return pickList_ ? int(pickList_->size()) : 0; }

    void SetMinWidth(int value);
    void SetMaxWidth(int value);
    void SetAlignEdit(bool value);
    void SetAllowEdit(bool value);
    void SetCheckAlignment(TAlignment value);
    void SetCheckKind(TGridCheckKind value);
    void SetEditWordWrap(TGridEditWordWrap value);
    void SetTabStop(bool value);
    void SetWantReturns(bool value);
    void SetWordWrap(bool value);
    // These four setters write the field directly and report no change, unlike the setters that go
    // through Store.
    void SetFixedSize(bool value) { fixedSize_ = value; }
    void SetAllowClick(bool value) { allowClick_ = value; }
    void SetDefaultPopup(bool value) { defaultPopup_ = value; }
    void SetTag(int value) { tag_ = value; }
    // The legacy "Multiline" property read from old forms.
    void SetMultiline(bool value) { SetWantReturns(value); }

private:
    template <typename T>
    void Store(T& field, const T& value)
    {
        // Equal values are dropped, so setting a property to its current value raises no OnChange.
        if (field == value) return;
        field = value;
        // Reports this column only; the collection passes the report to Update unless a bracket is
        // open.
        Changed(false);
    }

    TGridColumns* columns_;
    QString caption_;
    // A new column starts 64 wide with limits 0 and 10000, the same cap that SetMaxWidth enforces.
    int defWidth_ = 64;
    int minWidth_ = 0;
    int maxWidth_ = 10000;
    bool fixedSize_ = false;
    int maxLength_ = 0;
    TAlignment alignment_ = taLeftJustify;
    bool readOnly_ = false;
    bool wantReturns_ = false;
    bool wordWrap_ = false;
    TGridEditStyle editStyle_ = geSimple;
    QString editMask_;
    TGridEditWordWrap editWordWrap_ = ewAuto;
    TGridCheckKind checkKind_ = gcNone;
    TAlignment checkAlignment_ = taLeftJustify;
    bool tabStop_ = true;
    bool visible_ = true;
    // Made on the first GetPickList(); null means there is no list.
    std::unique_ptr<QStringList> pickList_;
    bool allowClick_ = true;
    int tag_ = 0;
    bool alignEdit_ = false;
    bool allowEdit_ = true;
    bool defaultPopup_ = true;
};

class TGridColumn : public TCustomGridColumn {
public:
    using TCustomGridColumn::TCustomGridColumn;
};

class TGridColumns : public TGridCollection {
public:
    explicit TGridColumns(TCustomGridView* grid);

    TCustomGridView* Grid() const { return grid_; }
    // The cast relies on each item being a TCustomGridColumn, which AddColumn guarantees; ItemAt
    // does not check the index.
    TCustomGridColumn* Columns(int index) const { return static_cast<TCustomGridColumn*>(ItemAt(index)); }
    TCustomGridColumn* operator[](int index) const { return Columns(index); }
    // Copies value's settings into the column already at index; the column object stays the same.
    void SetColumn(int index, const TCustomGridColumn& value) { Columns(index)->Assign(value); }

    TCustomGridColumn* Add();
    // Adds a column made elsewhere (the grid's factory).
    TCustomGridColumn* AddColumn(std::unique_ptr<TCustomGridColumn> column);
    void Assign(const TGridColumns& source);

    QString GetLayout() const;
    void SetLayout(const QString& text);

    // Called from Update: once for each change reported while no bracket is open, and once when
    // the outermost bracket closes.
    std::function<void(TGridColumns*)> OnChange;

protected:
    void Update(TGridCollectionItem* item) override;

private:
    TCustomGridView* grid_;
};
