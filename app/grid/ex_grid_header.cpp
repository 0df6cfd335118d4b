/*
 * Builds and lays out the tree of header sections above the grid: a section may own subsections,
 * leaves are tied to grid columns by index and parents span their children. A leaf's width,
 * visibility and click permission come from its column when that index exists, otherwise from
 * stored values; a parent derives them from its children. The header owns the top collection,
 * numbers the leaves in order and sets every bounds rectangle in UpdateSections, and
 * SynchronizeSections adds, frees or resizes leaves to match the columns. Header setters end in
 * Change, which lays out again and then fires OnChange.
 */
#include "app/grid/ex_grid_header.h"

#include "app/grid/ex_grid.h"
#include "platform/theme_services.h"

#include <QMenu>
#include <algorithm>

// ---- TGridHeaderSection ----

TGridHeaderSection::TGridHeaderSection(TGridHeaderSections* collection)
    : TGridCollectionItem(collection) {}

TGridHeaderSection::~TGridHeaderSection() = default;

void TGridHeaderSection::Assign(const TGridHeaderSection& source)
{
    if (&source == this) return;
    // Subsections are copied first; the column index and bounds are not copied, since numbering
    // and layout set them.
    if (source.sections_) SetSections(*source.sections_);
    else if (sections_) sections_->Clear();
    SetCaption(source.caption_);
    SetWidth(source.GetWidth());
    SetAlignment(source.alignment_);
    SetWordWrap(source.wordWrap_);
}

TGridHeaderSections* TGridHeaderSection::GetSections()
{
    // Created on first use, so this never returns null; GetMaxLevel relies on that.
    if (!sections_) sections_ = std::make_unique<TGridHeaderSections>(GetHeader(), this);
    return sections_.get();
}

bool TGridHeaderSection::HasSubSections() const { return sections_ && sections_->Count() > 0; }

TGridHeaderSections* TGridHeaderSection::GetParentSections() const
{
    return static_cast<TGridHeaderSections*>(Collection());
}

TGridHeaderSection* TGridHeaderSection::GetParent() const
{
    auto* parent = GetParentSections();
    return parent ? parent->OwnerSection() : nullptr;
}

TCustomGridHeader* TGridHeaderSection::GetHeader() const
{
    auto* parent = GetParentSections();
    return parent ? parent->Header() : nullptr;
}

int TGridHeaderSection::GetLevel() const
{
    const TGridHeaderSection* parent = GetParent();
    // Top-level sections are level 0, and each parent adds one.
    return parent ? parent->GetLevel() + 1 : 0;
}

TCustomGridColumn* TGridHeaderSection::LeafColumn() const
{
    TCustomGridHeader* header = GetHeader();
    if (!header || !header->Grid()) return nullptr;
    TGridColumns* columns = header->Grid()->Columns();
    // Null without a grid or when the index is outside the columns.
    if (!columns || columnIndex_ < 0 || columnIndex_ >= columns->Count()) return nullptr;
    return columns->Columns(columnIndex_);
}

int TGridHeaderSection::GetWidth() const
{
    // A parent is as wide as its children; a leaf with a column is as wide as that column.
    if (HasSubSections()) {
        int sum = 0;
        for (int i = 0; i < sections_->Count(); ++i) sum += sections_->Sections(i)->GetWidth();
        return sum;
    }
    if (TCustomGridColumn* column = LeafColumn()) return column->Width();
    return width_;
}

void TGridHeaderSection::SetWidth(int value)
{
    // Negative and unchanged widths are ignored.
    if (value < 0 || value == GetWidth()) return;
    TCustomGridHeader* header = GetHeader();
    if (header && header->Grid() && columnIndex_ >= header->Grid()->Columns()->Count() &&
        HasSubSections()) {
        TGridHeaderSection* last = sections_->Sections(sections_->Count() - 1);
        // The difference goes onto the last child; e.g. width 150, last child 50, value 200: the
        // child is set to 100.
        last->SetWidth(value + last->GetWidth() - GetWidth());
        return;
    }
    // A leaf with a column keeps reporting the column's width, whatever is stored here.
    width_ = value;
    Changed(false);
}

bool TGridHeaderSection::GetVisible() const
{
    // A parent is visible when any child is; a leaf without a column is always visible.
    if (HasSubSections()) {
        for (int i = 0; i < sections_->Count(); ++i)
            if (sections_->Sections(i)->GetVisible()) return true;
        return false;
    }
    if (TCustomGridColumn* column = LeafColumn()) return column->Visible();
    return true;
}

bool TGridHeaderSection::GetAllowClick() const
{
    if (TCustomGridColumn* column = LeafColumn()) return column->AllowClick();
    return false;
}

bool TGridHeaderSection::GetFixedColumn() const
{
    // A parent follows its first child; a leaf is fixed when its index is below the fixed count.
    if (HasSubSections()) return sections_->Sections(0)->GetFixedColumn();
    TCustomGridHeader* header = GetHeader();
    if (!header || !header->Grid()) return false;
    return columnIndex_ < header->Grid()->Fixed()->Count();
}

int TGridHeaderSection::GetFirstColumnIndex() const
{
    if (HasSubSections()) return sections_->Sections(0)->GetFirstColumnIndex();
    return columnIndex_;
}

int TGridHeaderSection::GetResizeColumnIndex() const
{
    if (sections_) {
        // The last visible child's resize column, found recursively; with none visible the
        // section's own index.
        for (int i = sections_->Count() - 1; i >= 0; --i)
            if (sections_->Sections(i)->GetVisible())
                return sections_->Sections(i)->GetResizeColumnIndex();
    }
    return columnIndex_;
}

TRect TGridHeaderSection::GetBoundsRect() const
{
    TCustomGridHeader* header = GetHeader();
    if (!header || !header->Grid()) return {};
    // Fixed sections stay put; the others move with the horizontal scroll, like their columns.
    if (GetFixedColumn()) return boundsRect_;
    return OffsetRect(boundsRect_, header->Grid()->GetGridOrigin().X, 0);
}

void TGridHeaderSection::SetCaption(const QString& value)
{
    if (caption_ == value) return;
    caption_ = value;
    Changed(false);
}

void TGridHeaderSection::SetAlignment(TAlignment value)
{
    if (alignment_ == value) return;
    alignment_ = value;
    Changed(false);
}

void TGridHeaderSection::SetWordWrap(bool value)
{
    if (wordWrap_ == value) return;
    wordWrap_ = value;
    Changed(false);
}

void TGridHeaderSection::SetSections(const TGridHeaderSections& value) { GetSections()->Assign(value); }

// ---- TGridHeaderSections ----

TGridHeaderSections::TGridHeaderSections(TCustomGridHeader* header, TGridHeaderSection* ownerSection)
    : header_(header), owner_(ownerSection) {}

TGridHeaderSection* TGridHeaderSections::Add()
{
    // With a grid, the grid creates the section, so it may be a derived type.
    if (header_ && header_->Grid()) return header_->Grid()->CreateHeaderSection(this);
    return AddPlain();
}

TGridHeaderSection* TGridHeaderSections::AddPlain()
{
    return static_cast<TGridHeaderSection*>(Insert(std::make_unique<TGridHeaderSection>(this)));
}

void TGridHeaderSections::Assign(const TGridHeaderSections& source)
{
    if (&source == this) return;
    TGridUpdateBracket bracket(*this);
    Clear();
    // Each copy recurses through the section's Assign into its subsections.
    for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.Sections(i));
}

int TGridHeaderSections::GetMaxColumn() const
{
    // After numbering, the last top-level section holds the highest leaf index; 0 when empty.
    return Count() == 0 ? 0 : Sections(Count() - 1)->ColumnIndex();
}

int TGridHeaderSections::GetMaxLevel() const
{
    int result = 0;
    for (int i = 0; i < Count(); ++i) {
        TGridHeaderSection* section = Sections(i);
        result = std::max(result, section->GetLevel());
        // The deepest level anywhere in the tree; 0 for an empty or flat header.
        result = std::max(result, section->GetSections()->GetMaxLevel());
    }
    return result;
}

void TGridHeaderSections::Update(TGridCollectionItem*)
{
    if (!header_) return;
    // A change deep in the tree while the top level is being rebuilt is reported once,
    // when the top level's bracket closes.
    if (this != header_->Sections() && header_->Sections()->UpdateCount() > 0) return;
    header_->Change();
}

// ---- TCustomGridHeader ----

TCustomGridHeader::TCustomGridHeader(TCustomGridView* grid)
    : grid_(grid), sections_(std::make_unique<TGridHeaderSections>(this, nullptr))
{
    // The header starts with the grid's font.
    if (grid_) font_ = grid_->Font();
}

TCustomGridHeader::~TCustomGridHeader()
{
    // Callbacks and image links are cut before the sections are freed.
    OnChange = nullptr;
    QObject::disconnect(imagesChangeLink_);
    QObject::disconnect(imagesFreeLink_);
    sections_.reset();
}

QMenu* TCustomGridHeader::PopupMenu() const { return popupMenu_.data(); }

bool TCustomGridHeader::CanLayOut() const { return grid_ && !grid_->IsLoading() && grid_->Columns(); }

// One row per level; e.g. two levels with sections 20 high give 40.
int TCustomGridHeader::GetHeight() const { return (GetMaxLevel() + 1) * sectionHeight_; }
int TCustomGridHeader::GetMaxColumn() const { return sections_->GetMaxColumn(); }
int TCustomGridHeader::GetMaxLevel() const { return sections_->GetMaxLevel(); }

int TCustomGridHeader::GetWidth() const
{
    int sum = 0;
    for (int i = 0; i < sections_->Count(); ++i) sum += sections_->Sections(i)->GetWidth();
    return sum;
}

void TCustomGridHeader::Change()
{
    // Layout comes before the notification, so handlers see current bounds.
    UpdateSections();
    if (OnChange) OnChange(this);
}

void TCustomGridHeader::ImagesChange() { Change(); }

void TCustomGridHeader::FontChange()
{
    // A font of its own means the header no longer follows the grid's font.
    gridFont_ = false;
    SetSectionHeight(sectionHeight_);
    Change();
}

void TCustomGridHeader::GridColorChanged(TColor color)
{
    if (!gridColor_) return;
    SetColor(color);
    // SetColor clears the flag, so it is set back to keep following the grid.
    gridColor_ = true;
}

void TCustomGridHeader::GridFontChanged(const QFont& font)
{
    if (!gridFont_) return;
    SetFont(font);
    gridFont_ = true;
}

void TCustomGridHeader::SetColor(TColor value)
{
    if (color_ == value) return;
    color_ = value;
    gridColor_ = false;
    Change();
}

void TCustomGridHeader::SetGridColor(bool value)
{
    if (gridColor_ == value) return;
    gridColor_ = value;
    // Turning the flag on takes the grid's color at once.
    if (grid_) GridColorChanged(grid_->Color());
    // gridColor_ enters the auto-height image part, so the height is recomputed.
    SetSectionHeight(sectionHeight_);
    Change();
}

void TCustomGridHeader::SetFont(const QFont& value)
{
    // Assigning a font always fires its change event, as the class library's font does.
    font_ = value;
    FontChange();
}

void TCustomGridHeader::SetGridFont(bool value)
{
    if (gridFont_ == value) return;
    gridFont_ = value;
    if (grid_) GridFontChanged(grid_->Font());
    Change();
}

void TCustomGridHeader::SetImages(TImageList* value)
{
    if (images_ == value) return;
    QObject::disconnect(imagesChangeLink_);
    QObject::disconnect(imagesFreeLink_);
    images_ = value;
    if (images_) {
        // A change in the image list lays the sections out again; on its destruction the pointer
        // is cleared and no longer used.
        imagesChangeLink_ = QObject::connect(images_, &TImageList::Change, [this] { ImagesChange(); });
        imagesFreeLink_ = QObject::connect(images_, &QObject::destroyed, [this] {
            QObject::disconnect(imagesChangeLink_);
            images_ = nullptr;
        });
    }
    SetSectionHeight(sectionHeight_);
    Change();
}

void TCustomGridHeader::SetPopupMenu(QMenu* value) { popupMenu_ = value; }

void TCustomGridHeader::SetFlat(bool value)
{
    if (flat_ == value) return;
    flat_ = value;
    // Turning flat off leaves the fixed area's flat setting as it is.
    if (flat_ && grid_) grid_->Fixed()->SetFlat(true);
    SetSectionHeight(sectionHeight_);
    Change();
}

void TCustomGridHeader::SetAutoHeight(bool value)
{
    if (autoHeight_ == value) return;
    autoHeight_ = value;
    // Turning auto height off keeps the current height.
    if (autoHeight_) SetSectionHeight(sectionHeight_);
}

void TCustomGridHeader::SetSections(const TGridHeaderSections& value)
{
    sections_->Assign(value);
    // With auto-synchronize on, this still resynchronizes at once.
    SetSynchronized(false);
}

void TCustomGridHeader::SetAutoSynchronize(bool value)
{
    if (autoSynchronize_ == value) return;
    autoSynchronize_ = value;
    if (value) SetSynchronized(true);
}

void TCustomGridHeader::SetFullSynchronizing(bool value)
{
    if (fullSynchronizing_ == value) return;
    fullSynchronizing_ = value;
    if (value) SetSynchronized(false);
}

void TCustomGridHeader::SetSynchronized(bool value)
{
    if (synchronized_ != value) synchronized_ = value;
    // false stays only while auto-synchronize is off; otherwise the flag is forced true and the
    // sections are synchronized.
    if ((value || autoSynchronize_) && grid_) {
        synchronized_ = true;
        SynchronizeSections();
    }
}

void TCustomGridHeader::SetSectionHeight(int value)
{
    if (autoHeight_) {
        // In auto mode the given value is ignored; e.g. a font 13 high with no images gives 17,
        // plus the sort arrow height when themes are on.
        const int textPart = TCustomGridView::GetFontHeight(font_) + 4;
        int imagePart = 0;
        if (images_) imagePart = images_->Height() + 2 + (gridColor_ ? 0 : 1) + (flat_ ? 0 : 1);
        value = std::max({0, textPart, imagePart});
        if (grid_ && platform::themesEnabled()) value += grid_->GetSortArrowSize().cy;
    }
    // Negative heights become 0.
    if (value < 0) value = 0;
    if (value == sectionHeight_) return;
    sectionHeight_ = value;
    Change();
}

void TCustomGridHeader::Assign(const TCustomGridHeader& source)
{
    if (&source == this) return;
    // Sections come first, so the later setters lay out the copied tree.
    SetSections(*source.sections_);
    SetSectionHeight(source.sectionHeight_);
    SetSynchronized(source.synchronized_);
    SetAutoSynchronize(source.autoSynchronize_);
    SetColor(source.color_);
    SetGridColor(source.gridColor_);
    SetFont(source.font_);
    SetGridFont(source.gridFont_);
}

void TCustomGridHeader::NumberSections(TGridHeaderSections* sections, int& counter)
{
    for (int i = 0; i < sections->Count(); ++i) {
        TGridHeaderSection* section = sections->Sections(i);
        if (section->HasSubSections()) {
            TGridHeaderSections* subs = section->SubSections();
            NumberSections(subs, counter);
            // A parent takes its last leaf's index; e.g. A, [B, C], D numbers A 0, B 1, C 2, the
            // parent 2 and D 3.
            section->columnIndex_ = subs->Sections(subs->Count() - 1)->ColumnIndex();
        } else {
            section->columnIndex_ = counter++;
        }
    }
}

void TCustomGridHeader::UpdateSections()
{
    if (!CanLayOut()) return;
    int counter = 0;
    NumberSections(sections_.get(), counter);

    const TRect client = grid_->GetClientRect();
    // Leaves stretch to the header bottom at any depth; a parent is one section high.
    const int headerBottom = client.Top + GetHeight();
    // Lays one collection out from (left, top); a leaf reaches the header's bottom.
    std::function<void(TGridHeaderSections*, int, int)> place = [&](TGridHeaderSections* sections,
                                                                    int left, int top) {
        for (int i = 0; i < sections->Count(); ++i) {
            TGridHeaderSection* section = sections->Sections(i);
            const int width = section->GetWidth();
            if (section->HasSubSections()) {
                section->boundsRect_ = {left, top, left + width, top + sectionHeight_};
                // Children start one row lower, at the parent's left edge.
                place(section->SubSections(), left, top + sectionHeight_);
            } else {
                section->boundsRect_ = {left, top, left + width, headerBottom};
            }
            left += width;
        }
    };
    place(sections_.get(), client.Left, client.Top);
}

namespace {

// Frees the leaves beyond the last column, last first, and parents left without subsections.
void FreeBeyond(TGridHeaderSections* sections, int lastColumn)
{
    // Going backwards keeps deletions from shifting the entries still to visit.
    for (int i = sections->Count() - 1; i >= 0; --i) {
        TGridHeaderSection* section = sections->Sections(i);
        if (section->SubSections()) FreeBeyond(section->SubSections(), lastColumn);
        if (!section->HasSubSections() && section->ColumnIndex() > lastColumn) sections->Delete(i);
    }
}

void SyncLeaves(TGridHeaderSections* sections, TGridColumns* columns, bool full)
{
    for (int i = sections->Count() - 1; i >= 0; --i) {
        TGridHeaderSection* section = sections->Sections(i);
        if (section->HasSubSections()) {
            SyncLeaves(section->SubSections(), columns, full);
            continue;
        }
        const int index = section->ColumnIndex();
        // Leaves with no matching column are left as they are.
        if (index < 0 || index >= columns->Count()) continue;
        TCustomGridColumn* column = columns->Columns(index);
        section->SetWidth(column->Width());
        if (full) {
            section->SetCaption(column->Caption());
            section->SetAlignment(column->Alignment());
        }
    }
}

} // namespace

void TCustomGridHeader::SynchronizeSections()
{
    // Renumbers first, so the column indexes read below match leaf order.
    UpdateSections();
    if (!CanLayOut()) return;
    TGridColumns* columns = grid_->Columns();
    TGridUpdateBracket bracket(*sections_);

    const TRect client = grid_->GetClientRect();
    auto addSections = [&](int from, bool copyCaption) {
        // New sections continue from the last top-level section's right edge, or from column 0's
        // left when there are none.
        int left = from == 0 ? grid_->GetColumnLeftRight(0).Left
                             : sections_->Sections(sections_->Count() - 1)->boundsRect_.Right;
        for (int c = from; c < columns->Count(); ++c) {
            TCustomGridColumn* column = columns->Columns(c);
            TGridHeaderSection* section = sections_->Add();
            section->columnIndex_ = c;
            section->boundsRect_ = {left, client.Top, left + column->Width(), client.Top + GetHeight()};
            left = section->boundsRect_.Right;
            section->SetWidth(column->Width());
            if (copyCaption) {
                section->SetCaption(column->Caption());
                section->SetAlignment(column->Alignment());
            }
        }
    };

    if (sections_->Count() == 0) {
        // An empty header gets one leaf per column, captions included.
        addSections(0, true);
        return;
    }
    const int last = sections_->Sections(sections_->Count() - 1)->ColumnIndex();
    // Fewer leaves than columns are extended without captions; more are cut back.
    if (last < columns->Count() - 1) addSections(last + 1, false);
    else if (last > columns->Count() - 1) FreeBeyond(sections_.get(), columns->Count() - 1);
    // Every leaf then takes its column's width, and its caption and alignment when fully
    // synchronizing.
    SyncLeaves(sections_.get(), columns, fullSynchronizing_);
}
