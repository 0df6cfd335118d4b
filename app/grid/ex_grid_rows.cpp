/*
 * Holds the row count and height, the fixed columns' settings and each scroll bar's state, and
 * reports changes back to the grid. Most setters normalise their input, return early when nothing
 * changes, and otherwise notify through a std::function hook. Row height can be worked out from
 * the grid's fonts, check boxes, images and grid lines, so the code reads settings through the
 * grid pointer; likewise the fixed part's colour and font can follow the grid's own. The scroll
 * bar also pushes its state into the grid window through ApplyScrollBar. Assign copies another
 * object mostly through the public setters, so each clamp and notification still applies.
 */
#include "app/grid/ex_grid_rows.h"

#include "app/grid/ex_grid.h"

#include <algorithm>

// ---- TCustomGridRows ----

TCustomGridRows::TCustomGridRows(TCustomGridView* grid) : grid_(grid) {}

TCustomGridRows::~TCustomGridRows()
{
    OnChange = nullptr;
    count_ = 0;
}

int TCustomGridRows::GetMaxCount() const
{
    // The cap keeps Count() * Height() at or below kLimit minus two rows. Example: height 17 gives
    // 2147483645 / 17 - 2 = 126322565 rows; a zero or negative height leaves kLimit itself.
    constexpr int kLimit = 2147483645;
    return height_ <= 0 ? kLimit : kLimit / height_ - 2;
}

void TCustomGridRows::SetCount(int value)
{
    // Negative counts become 0 and the result is capped by GetMaxCount, so a later height increase
    // may also shrink the count (see SetHeight).
    if (value < 0) value = 0;
    value = std::min(value, GetMaxCount());
    if (value == count_) return;
    count_ = value;
    Change();
}

void TCustomGridRows::SetAutoHeight(bool value)
{
    if (autoHeight_ == value) return;
    autoHeight_ = value;
    // Turning auto height on recomputes at once, since SetHeight ignores the passed height_ in
    // that mode; turning it off keeps the last value.
    if (value) SetHeight(height_);
}

void TCustomGridRows::SetHeight(int value)
{
    // In auto mode the argument is replaced by the tallest thing a row must hold: body text,
    // fixed-column text, the check box, the image and twice the line width, each with its indents.
    if (autoHeight_ && grid_) {
        TCustomGridView& g = *grid_;
        const bool horzLines = g.GridLines() && g.GridStyle().Contains(gsHorzLine);
        int allowance;
        // allowance is extra room for check boxes and images: 3 when fixed columns exist and are
        // not flat; otherwise 1 when a horizontal line is drawn and the fixed part does not follow
        // the grid colour (or there are no fixed columns), else 0.
        if (g.Fixed()->Count() > 0)
            allowance = !g.Fixed()->Flat() ? 3 : (!g.Fixed()->GridColor() && horzLines ? 1 : 0);
        else
            allowance = horzLines ? 1 : 0;
        // Example: a font whose GetFontHeight is 13 with TextTopIndent 2 gives 13 + 4 + 1 = 18; a
        // 16-high image with ImageTopIndent 1 and allowance 1 also gives 18, so the height is 18
        // unless another term is larger.
        const int text = TCustomGridView::GetFontHeight(g.Font()) + 2 * g.TextTopIndent() + 1;
        const int fixedText = TCustomGridView::GetFontHeight(g.Fixed()->Font()) + 2 * g.TextTopIndent() + 1;
        const int check = g.CheckBoxes() ? g.CheckHeight() + g.CheckTopIndent() + allowance : 0;
        const int image = g.Images() ? g.Images()->Height() + g.ImageTopIndent() + allowance : 0;
        const int line = horzLines ? 2 * g.GridLineWidth() : 0;
        value = std::max({0, text, fixedText, check, image, line});
    }
    if (value < 0) value = 0;
    if (value == height_) return;
    height_ = value;
    // A taller row lowers GetMaxCount; re-running SetCount clamps the count and fires Change
    // itself, so either branch notifies exactly once.
    if (count_ > GetMaxCount()) SetCount(count_);
    else Change();
}

void TCustomGridRows::Change()
{
    if (OnChange) OnChange(this);
}

void TCustomGridRows::Assign(const TCustomGridRows& source)
{
    if (&source == this) return;
    // Count is copied before height, so it is first clamped against this object's current height,
    // and SetHeight clamps again if needed. Under auto height the copied height is replaced by the
    // computed one.
    SetCount(source.count_);
    SetHeight(source.height_);
}

// ---- TCustomGridFixed ----

TCustomGridFixed::TCustomGridFixed(TCustomGridView* grid) : grid_(grid)
{
    // Starts with the grid's font, matching gridFont_'s default of true.
    if (grid_) font_ = grid_->Font();
}

TCustomGridFixed::~TCustomGridFixed() { OnChange = nullptr; }

void TCustomGridFixed::SetCount(int value)
{
    // At most Columns()->Count() - 1 columns can be fixed, so at least one stays outside the fixed
    // part; example: 5 columns and a request for 7 give 4. With no columns the cap is -1 and the
    // next line lifts it to 0.
    if (grid_ && value > grid_->Columns()->Count() - 1) value = grid_->Columns()->Count() - 1;
    if (value < 0) value = 0;
    if (value == count_) return;
    count_ = value;
    Change();
}

void TCustomGridFixed::SetColor(TColor value)
{
    if (color_ == value) return;
    color_ = value;
    // An explicit colour stops following the grid's colour.
    gridColor_ = false;
    Change();
}

void TCustomGridFixed::SetGridColor(bool value)
{
    if (gridColor_ == value) return;
    gridColor_ = value;
    // Turning following on copies the grid's colour now; GridColorChanged does nothing when
    // following is off.
    if (grid_) GridColorChanged(grid_->Color());
    Change();
}

void TCustomGridFixed::GridColorChanged(TColor color)
{
    if (!gridColor_) return;
    // SetColor clears gridColor_ as for any explicit colour, so the flag is restored after the
    // copy.
    SetColor(color);
    gridColor_ = true;
}

void TCustomGridFixed::SetFont(const QFont& value)
{
    font_ = value;
    FontChange();
}

void TCustomGridFixed::FontChange()
{
    gridFont_ = false;
    Change();
}

void TCustomGridFixed::SetGridFont(bool value)
{
    if (gridFont_ == value) return;
    gridFont_ = value;
    // With a grid, turning following on fires Change twice: once through SetFont and once below.
    if (grid_) GridFontChanged(grid_->Font());
    Change();
}

void TCustomGridFixed::GridFontChanged(const QFont& font)
{
    if (!gridFont_) return;
    // SetFont clears gridFont_ through FontChange, so the flag is set back afterwards.
    SetFont(font);
    gridFont_ = true;
}

void TCustomGridFixed::SetFlat(bool value)
{
    if (flat_ == value) return;
    flat_ = value;
    // Making the fixed part raised also makes the grid's header non-flat; making it flat leaves
    // the header alone.
    if (!value && grid_) grid_->Header()->SetFlat(false);
    Change();
}

void TCustomGridFixed::SetShowDivider(bool value)
{
    if (showDivider_ == value) return;
    showDivider_ = value;
    Change();
}

void TCustomGridFixed::Change()
{
    if (OnChange) OnChange(this);
}

void TCustomGridFixed::Assign(const TCustomGridFixed& source)
{
    if (&source == this) return;
    // Setters run in order, so SetColor clears gridColor_ before SetGridColor reapplies the
    // source's flag, and likewise for the font; with a grid, a following source ends up with the
    // grid's colour and font, not the source's stored ones.
    SetCount(source.count_);
    SetColor(source.color_);
    SetGridColor(source.gridColor_);
    SetFont(source.font_);
    SetGridFont(source.gridFont_);
}

// ---- TGridScrollBar ----

TGridScrollBar::TGridScrollBar(TCustomGridView* grid, TScrollBarKind kind)
    : grid_(grid), kind_(kind), barCode_(kind == sbHorizontal ? 0 : 1) {}

int TGridScrollBar::Clamp(int value) const
{
    // A page of 0 still leaves the last position at Max, never past it.
    const long long last = static_cast<long long>(max_) - std::max(pageStep_, 1) + 1;
    // Example: Min 0, Max 99, PageStep 10 gives last = 90, so positions run 0..90. 64-bit
    // arithmetic avoids overflow near the int limits, and a page equal to the whole range pins the
    // position to Min.
    long long v = value;
    if (v > last) v = last;
    if (v < min_) v = min_;
    return int(v);
}

void TGridScrollBar::SetParams(int min, int max, int lineStep, int pageStep)
{
    // An inverted range collapses to one value; the page is then capped at the range's size, e.g.
    // 0..49 with page 100 gives page 50, and negative steps become 0.
    if (max < min) max = min;
    const long long span = static_cast<long long>(max) - min + 1;
    if (pageStep > span) pageStep = int(span);
    if (pageStep < 0) pageStep = 0;
    if (lineStep < 0) lineStep = 0;
    if (min == min_ && max == max_ && lineStep == lineStep_ && pageStep == pageStep_) return;
    min_ = min;
    max_ = max;
    lineStep_ = lineStep;
    pageStep_ = pageStep;
    // The position is re-clamped into the new range directly, without OnScroll or Change; only
    // OnChangeParams fires.
    position_ = Clamp(position_);
    Update();
    ChangeParams();
}

void TGridScrollBar::SetPositionEx(int value, int scrollCode)
{
    value = Clamp(value);
    if (value != position_) {
        // OnScroll may move the target through its reference parameter, so the result is clamped
        // again.
        Scroll(scrollCode, value);
        value = Clamp(value);
    }
    if (value == position_) return;
    if (grid_) grid_->HideFocus();
    // The window scrolls by the position difference times lineSize_, e.g. moving from 5 to 8 with
    // lineSize 17 scrolls by (5 - 8) * 17 = -51; focus is hidden around the move.
    if (grid_) grid_->ScrollWindowBy(kind_, (position_ - value) * lineSize_);
    position_ = value;
    if (grid_) grid_->ShowFocus();
    Update();
    Change();
}

void TGridScrollBar::ScrollMessage(int scrollCode, int trackPos)
{
    // Update is held off while the position changes and runs once when the guard's destructor
    // unlocks, even if a handler throws.
    LockUpdate();
    struct Unlock {
        TGridScrollBar* bar;
        ~Unlock() { bar->UnLockUpdate(); }
    } unlock{this};
    switch (scrollCode) {
    case SB_LINEUP: SetPositionEx(position_ - lineStep_, scrollCode); break;
    case SB_LINEDOWN: SetPositionEx(position_ + lineStep_, scrollCode); break;
    case SB_PAGEUP: SetPositionEx(position_ - pageStep_, scrollCode); break;
    case SB_PAGEDOWN: SetPositionEx(position_ + pageStep_, scrollCode); break;
    case SB_THUMBPOSITION: SetPositionEx(trackPos, scrollCode); break;
    case SB_THUMBTRACK:
        // Thumb dragging moves the view live only with tracking on; otherwise SB_THUMBPOSITION
        // applies it on release.
        if (tracking_) SetPositionEx(trackPos, scrollCode);
        break;
    case SB_ENDSCROLL: SetPositionEx(position_, scrollCode); break;
    default: break;
    }
}

void TGridScrollBar::Update()
{
    // Skipped with no grid, no window handle, or while locked; UnLockUpdate replays it when the
    // lock count returns to zero.
    if (!grid_ || !grid_->HandleAllocated() || updateLock_ > 0) return;
    grid_->ApplyScrollBar(*this);
}

void TGridScrollBar::SetVisible(bool value)
{
    if (visible_ == value) return;
    visible_ = value;
    Update();
}

void TGridScrollBar::UnLockUpdate()
{
    // Calls without a matching LockUpdate are ignored, so the count never goes negative.
    if (updateLock_ > 0 && --updateLock_ == 0) Update();
}

void TGridScrollBar::Change()
{
    if (OnChange) OnChange(this);
}

void TGridScrollBar::ChangeParams()
{
    if (OnChangeParams) OnChangeParams(this);
}

void TGridScrollBar::Scroll(int scrollCode, int& scrollPos)
{
    if (OnScroll) OnScroll(this, scrollCode, scrollPos);
}

void TGridScrollBar::Assign(const TGridScrollBar& source)
{
    if (&source == this) return;
    // Each setter goes through SetParams and is clamped against the range current at that call;
    // the window update waits for the guard's unlock.
    LockUpdate();
    struct Unlock {
        TGridScrollBar* bar;
        ~Unlock() { bar->UnLockUpdate(); }
    } unlock{this};
    SetPageStep(source.pageStep_);
    SetLineStep(source.lineStep_);
    SetMin(source.min_);
    SetMax(source.max_);
    SetPosition(source.position_);
    tracking_ = source.tracking_;
    SetVisible(source.visible_);
}
