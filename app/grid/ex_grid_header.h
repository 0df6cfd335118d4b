/*
 * Declarations for the header's section tree. TCustomGridHeader owns the top-level
 * TGridHeaderSections. Each TGridHeaderSection can own a nested TGridHeaderSections through a
 * unique_ptr. Every collection keeps pointers to its header and to the section it was created for.
 * Accessors such as GetParent, GetHeader and GetLevel answer where a section sits in the tree,
 * while the header holds the look all sections share: height, color, font, images, flatness and
 * popup menu, plus an OnChange callback that receives the header itself.
 */
#pragma once
// The grid's multi-level header: a tree of sections kept in step with the columns.
#include "app/grid/ex_grid_collection.h"
#include "app/grid/ex_grid_types.h"

#include <QFont>
#include <QMetaObject>
#include <QPointer>
#include <functional>

class QMenu;
class TImageList;
class TCustomGridView;
class TCustomGridHeader;
class TGridHeaderSections;

// One node of the tree. It has its own caption, alignment, word wrap and stored width, an optional
// subsection collection, and layout results (bounds and column index) that have no public setter,
// so only this class and its two friends can write them.
class TGridHeaderSection : public TGridCollectionItem {
public:
    explicit TGridHeaderSection(TGridHeaderSections* collection);
    ~TGridHeaderSection() override;

    virtual void Assign(const TGridHeaderSection& source);

    TGridHeaderSections* GetSections();
    // The subsection collection when one was made, without making it.
    TGridHeaderSections* SubSections() const { return sections_.get(); }
    bool HasSubSections() const;
    TGridHeaderSections* GetParentSections() const;
    TGridHeaderSection* GetParent() const;
    TCustomGridHeader* GetHeader() const;
    int GetLevel() const;
    int GetFirstColumnIndex() const;
    int GetResizeColumnIndex() const;
    bool GetFixedColumn() const;
    bool GetVisible() const;
    bool GetAllowClick() const;
    int GetWidth() const;
    TRect GetBoundsRect() const;

    const QString& Caption() const { return caption_; }
    TAlignment Alignment() const { return alignment_; }
    bool WordWrap() const { return wordWrap_; }
    int ColumnIndex() const { return columnIndex_; }
    // The layout's rectangle before horizontal scrolling.
    const TRect& BoundsRectRaw() const { return boundsRect_; }
    int StoredWidth() const { return width_; }

    void SetCaption(const QString& value);
    void SetAlignment(TAlignment value);
    void SetWordWrap(bool value);
    void SetWidth(int value);
    void SetSections(const TGridHeaderSections& value);

private:
    friend class TCustomGridHeader;
    friend class TGridHeaderSections;
    class TCustomGridColumn* LeafColumn() const;

    // Null until a subsection collection is created, so SubSections returns null for a section
    // that never had one.
    std::unique_ptr<TGridHeaderSections> sections_;
    QString caption_;
    // Width as set, 64 for a new section; StoredWidth returns this field unchanged.
    int width_ = 64;
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    TRect boundsRect_;
    // The view saves this value together with the section's level to find a hot header section
    // again when it repaints it.
    int columnIndex_ = 0;
};

// A list of sections tied to one header and to the section it was made for. Sections and
// operator[] use an unchecked static_cast, so only TGridHeaderSection items may be put in it.
class TGridHeaderSections : public TGridCollection {
public:
    TGridHeaderSections(TCustomGridHeader* header, TGridHeaderSection* ownerSection);

    TCustomGridHeader* Header() const { return header_; }
    TGridHeaderSection* OwnerSection() const { return owner_; }
    TGridHeaderSection* Sections(int index) const {
        return static_cast<TGridHeaderSection*>(ItemAt(index));
    }
    TGridHeaderSection* operator[](int index) const { return Sections(index); }
    // Copies value into the item already at index through Assign, so the object at that index
    // stays the same one.
    void SetSection(int index, const TGridHeaderSection& value) { Sections(index)->Assign(value); }

    TGridHeaderSection* Add();
    // Plain add, without the grid's factory.
    TGridHeaderSection* AddPlain();
    void Assign(const TGridHeaderSections& source);
    int GetMaxColumn() const;
    int GetMaxLevel() const;

protected:
    void Update(TGridCollectionItem* item) override;

private:
    TCustomGridHeader* header_;
    TGridHeaderSection* owner_;
};

class TCustomGridHeader {
public:
    explicit TCustomGridHeader(TCustomGridView* grid);
    virtual ~TCustomGridHeader();
    // The header owns its section tree through a unique_ptr and is not copyable; Assign is the way
    // to take over another header's settings.
    TCustomGridHeader(const TCustomGridHeader&) = delete;
    TCustomGridHeader& operator=(const TCustomGridHeader&) = delete;

    virtual void Assign(const TCustomGridHeader& source);
    virtual void Change();
    virtual void GridColorChanged(TColor color);
    virtual void GridFontChanged(const QFont& font);
    virtual void UpdateSections();

    void SynchronizeSections();

    TCustomGridView* Grid() const { return grid_; }
    TGridHeaderSections* Sections() const { return sections_.get(); }
    int SectionHeight() const { return sectionHeight_; }
    bool AutoHeight() const { return autoHeight_; }
    bool Synchronized() const { return synchronized_; }
    bool AutoSynchronize() const { return autoSynchronize_; }
    bool FullSynchronizing() const { return fullSynchronizing_; }
    TColor Color() const { return color_; }
    bool GridColor() const { return gridColor_; }
    const QFont& Font() const { return font_; }
    bool GridFont() const { return gridFont_; }
    TImageList* Images() const { return images_; }
    bool Flat() const { return flat_; }
    QMenu* PopupMenu() const;

    int GetHeight() const;
    int GetMaxColumn() const;
    int GetMaxLevel() const;
    int GetWidth() const;

    void SetSectionHeight(int value);
    void SetAutoHeight(bool value);
    void SetSynchronized(bool value);
    void SetAutoSynchronize(bool value);
    void SetFullSynchronizing(bool value);
    void SetColor(TColor value);
    void SetGridColor(bool value);
    void SetFont(const QFont& value);
    void SetGridFont(bool value);
    void SetImages(TImageList* value);
    void SetFlat(bool value);
    void SetPopupMenu(QMenu* value);
    void SetSections(const TGridHeaderSections& value);

    // Callback that receives the header itself; empty by default.
    std::function<void(TCustomGridHeader*)> OnChange;

private:
    void FontChange();
    void ImagesChange();
    bool CanLayOut() const;
    // The counter is passed by reference so one running count can carry on across several
    // collections.
    static void NumberSections(TGridHeaderSections* sections, int& counter);

    TCustomGridView* grid_;
    std::unique_ptr<TGridHeaderSections> sections_;
    // Height of one section level, 17 by default, with autoHeight_ on.
    int sectionHeight_ = 17;
    bool autoHeight_ = true;
    bool synchronized_ = true;
    bool autoSynchronize_ = true;
    bool fullSynchronizing_ = false;
    TColor color_ = clBtnFace;
    bool gridColor_ = false;
    QFont font_;
    bool gridFont_ = true;
    TImageList* images_ = nullptr;
    // Two handles into the current image list, one per followed signal; holding each Connection
    // lets either link be disconnected on its own.
    QMetaObject::Connection imagesChangeLink_;
    QMetaObject::Connection imagesFreeLink_;
    bool flat_ = true;
    // QPointer turns null when the menu is destroyed, so a deleted menu is never reached through
    // it.
    QPointer<QMenu> popupMenu_;
};

// The concrete header type; it adds nothing but the inherited constructor.
class TGridHeader : public TCustomGridHeader {
public:
    using TCustomGridHeader::TCustomGridHeader;
};
