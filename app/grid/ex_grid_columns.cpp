/*
 * Implements the column item and the column collection. Each column setter stores a value and
 * reports a change to the owning collection only when the value differs, and the collection passes
 * those reports on as OnChange. Widths stay between a minimum of at least 0 and a maximum of at
 * most 10000, and every limit change reclamps the stored width. The layout text holds each
 * column's width, negated when hidden; reading it back sets widths and visibility in column order
 * inside one update bracket.
 */
#include "app/grid/ex_grid_columns.h"

#include "app/grid/ex_grid.h"

#include <algorithm>
#include <limits>

TCustomGridColumn::TCustomGridColumn(TGridColumns* columns)
    : TGridCollectionItem(columns), columns_(columns) {}

TCustomGridColumn::~TCustomGridColumn() = default;

TCustomGridView* TCustomGridColumn::GetGrid() const { return columns_ ? columns_->Grid() : nullptr; }

void TCustomGridColumn::SetWidth(int value)
{
    // Clamps into [minWidth_, maxWidth_]: with limits 20 and 100, a value of 150 stores 100 and 5
    // stores 20.
    value = std::min(std::max(value, minWidth_), maxWidth_);
    Store(defWidth_, value);
}

void TCustomGridColumn::SetMinWidth(int value)
{
    if (value < 0) value = 0;
    if (value > maxWidth_) value = maxWidth_;
    // The new minimum is kept between 0 and the maximum, and the width is then reclamped to it.
    minWidth_ = value;
    SetWidth(defWidth_);
}

void TCustomGridColumn::SetMaxWidth(int value)
{
    if (value < minWidth_) value = minWidth_;
    if (value > 10000) value = 10000;
    maxWidth_ = value;
    SetWidth(defWidth_);
}

void TCustomGridColumn::SetVisible(bool value) { Store(visible_, value); }
void TCustomGridColumn::SetCaption(const QString& value) { Store(caption_, value); }
void TCustomGridColumn::SetAlignment(TAlignment value) { Store(alignment_, value); }
void TCustomGridColumn::SetEditMask(const QString& value) { Store(editMask_, value); }
void TCustomGridColumn::SetEditStyle(TGridEditStyle value) { Store(editStyle_, value); }
void TCustomGridColumn::SetMaxLength(int value) { Store(maxLength_, value); }
void TCustomGridColumn::SetReadOnly(bool value) { Store(readOnly_, value); }
void TCustomGridColumn::SetAlignEdit(bool value) { Store(alignEdit_, value); }
void TCustomGridColumn::SetAllowEdit(bool value) { Store(allowEdit_, value); }
void TCustomGridColumn::SetCheckAlignment(TAlignment value) { Store(checkAlignment_, value); }
void TCustomGridColumn::SetCheckKind(TGridCheckKind value) { Store(checkKind_, value); }
void TCustomGridColumn::SetEditWordWrap(TGridEditWordWrap value) { Store(editWordWrap_, value); }
void TCustomGridColumn::SetTabStop(bool value) { Store(tabStop_, value); }
void TCustomGridColumn::SetWantReturns(bool value) { Store(wantReturns_, value); }
void TCustomGridColumn::SetWordWrap(bool value) { Store(wordWrap_, value); }

QStringList& TCustomGridColumn::GetPickList()
{
    if (!pickList_) pickList_ = std::make_unique<QStringList>();
    return *pickList_;
}

void TCustomGridColumn::SetPickList(const QStringList* value)
{
    if (!value) {
        pickList_.reset();
        return;
    }
    GetPickList() = *value;
}

TGridHeaderSection* TCustomGridColumn::GetTitle() const
{
    TCustomGridView* grid = GetGrid();
    // Asks the grid for the header section at this column's index; a column with no grid has no
    // title.
    return grid ? grid->GetHeaderSection(Index(), -1) : nullptr;
}

QString TCustomGridColumn::GetCaption2() const
{
    QString result = caption_;
    TGridHeaderSection* title = GetTitle();
    if (!title) return result;
    // A non-empty title caption replaces the column caption, and each parent section's caption is
    // put in front: parent "Sales" over title "Q1" gives "Sales - Q1".
    if (!title->Caption().isEmpty()) result = title->Caption();
    for (TGridHeaderSection* parent = title->GetParent(); parent; parent = parent->GetParent())
        result = parent->Caption() + QStringLiteral(" - ") + result;
    return result;
}

QString TCustomGridColumn::GetDisplayName() const
{
    // An unnamed column is named by its index, for example "TGridColumn2" for the third column.
    return caption_.isEmpty() ? QStringLiteral("TGridColumn%1").arg(Index()) : caption_;
}

void TCustomGridColumn::Assign(const TCustomGridColumn& source)
{
    if (&source == this) return;
    SetCaption(source.caption_);
    // Each setter reports only a differing value, so assigning an equal column reports nothing.
    // The width is clamped by this column's current limits first, then reclamped as each new limit
    // is set.
    SetWidth(source.defWidth_);
    SetMinWidth(source.minWidth_);
    SetMaxWidth(source.maxWidth_);
    SetFixedSize(source.fixedSize_);
    SetMaxLength(source.maxLength_);
    SetAlignment(source.alignment_);
    SetReadOnly(source.readOnly_);
    SetEditStyle(source.editStyle_);
    SetEditMask(source.editMask_);
    SetCheckKind(source.checkKind_);
    SetCheckAlignment(source.checkAlignment_);
    SetWantReturns(source.wantReturns_);
    SetWordWrap(source.wordWrap_);
    SetTabStop(source.tabStop_);
    SetVisible(source.visible_);
    SetPickList(source.pickList_.get());
    SetTag(source.tag_);
    SetAllowClick(source.allowClick_);
    SetAllowEdit(source.allowEdit_);
}

// ---- TGridColumns ----

TGridColumns::TGridColumns(TCustomGridView* grid) : grid_(grid) {}

TCustomGridColumn* TGridColumns::Add()
{
    // With a grid, the grid's CreateColumn makes the column; without one, a plain TGridColumn is
    // inserted.
    if (grid_) return grid_->CreateColumn(this);
    return AddColumn(std::make_unique<TGridColumn>(this));
}

TCustomGridColumn* TGridColumns::AddColumn(std::unique_ptr<TCustomGridColumn> column)
{
    return static_cast<TCustomGridColumn*>(Insert(std::move(column)));
}

void TGridColumns::Assign(const TGridColumns& source)
{
    if (&source == this) return;
    // The bracket holds back the reports from the clear and from each copied column, so OnChange
    // runs once when it closes, provided no outer bracket is open.
    TGridUpdateBracket bracket(*this);
    Clear();
    for (int i = 0; i < source.Count(); ++i) Add()->Assign(*source.Columns(i));
}

void TGridColumns::Update(TGridCollectionItem*)
{
    if (OnChange) OnChange(this);
}

QString TGridColumns::GetLayout() const
{
    QStringList items;
    for (int i = 0; i < Count(); ++i) {
        const TCustomGridColumn* column = Columns(i);
        // A hidden column writes its stored width negated: a visible 64 and a hidden 80 give
        // "64,-80".
        items << QString::number(column->Visible() ? column->DefWidth() : -column->DefWidth());
    }
    return items.join(QLatin1Char(','));
}

namespace {

// Comma text: items separated by commas or blanks, optionally in double quotes ("" inside
// quotes is one quote); a comma at the very end gives a last empty item.
QStringList SplitCommaText(const QString& text)
{
    // The text a, "b ""c""", splits into a, b "c" and an empty last item. Two commas in a row give
    // an empty item between them, and a quote with no closing quote takes the rest of the text.
    QStringList items;
    // A NUL ends the text, as it ends a string read from the settings store.
    const qsizetype end = text.indexOf(QChar(0));
    const int n = int(end < 0 ? text.size() : end);
    auto blank = [&](int p) { return p < n && text[p] <= QLatin1Char(' '); };
    int p = 0;
    while (blank(p)) ++p;
    while (p < n) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const int start = p;
            while (p < n && text[p] > QLatin1Char(' ') && text[p] != QLatin1Char(',')) ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        while (blank(p)) ++p;
        if (p < n && text[p] == QLatin1Char(',')) {
            if (p + 1 >= n) items << QString();
            do {
                ++p;
            } while (blank(p));
        }
    }
    return items;
}

} // namespace

void TGridColumns::SetLayout(const QString& text)
{
    TGridUpdateBracket bracket(*this);
    const QStringList items = SplitCommaText(text);
    // Items past the last column are ignored, and columns past the last item keep their width and
    // visibility.
    for (int i = 0; i < int(items.size()) && i < Count(); ++i) {
        TCustomGridColumn* column = Columns(i);
        // The text comes from the settings store: anything that is not a 32-bit decimal
        // number keeps the column's width, and the magnitude is taken without overflow.
        bool ok = false;
        const qlonglong parsed = items[i].trimmed().toLongLong(&ok, 10);
        qlonglong v = column->DefWidth();
        if (ok && parsed >= std::numeric_limits<int>::min() && parsed <= std::numeric_limits<int>::max())
            v = parsed;
        // -2147483648 negated still fits a qlonglong, and the min with INT_MAX keeps the cast in
        // range.
        const qlonglong magnitude = v < 0 ? -v : v;
        column->SetWidth(int(std::min<qlonglong>(magnitude, std::numeric_limits<int>::max())));
        // Zero or negative hides the column, and the magnitude becomes its width, clamped by
        // SetWidth. An unreadable item such as "abc" takes the current width, so a column whose
        // width is above 0 becomes visible.
        column->SetVisible(v > 0);
    }
}
