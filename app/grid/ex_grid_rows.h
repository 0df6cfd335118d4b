/*
 * Declares three grid parts that each keep a pointer to their TCustomGridView which may be null,
 * and every use checks it. State changes are reported through std::function hooks. Copying is
 * disabled, so Assign, routed through the setters, is how settings move between objects. TGridRows
 * and TGridFixed only inherit constructors, while the virtual Change, SetCount and Assign leave
 * room for other subclasses. The scroll bar defers window updates through a lock counter and lets
 * OnScroll adjust a target position before it is applied.
 */
#pragma once
// The grid's row model, its fixed left columns and its two scroll bars.
#include "app/grid/ex_grid_types.h"

#include <QFont>
#include <functional>

class TCustomGridView;

// Row count and uniform height; the count's cap from GetMaxCount depends on the height.
class TCustomGridRows {
public:
    explicit TCustomGridRows(TCustomGridView* grid);
    virtual ~TCustomGridRows();
    TCustomGridRows(const TCustomGridRows&) = delete;
    TCustomGridRows& operator=(const TCustomGridRows&) = delete;

    virtual void Assign(const TCustomGridRows& source);
    virtual void Change();
    virtual void SetCount(int value);

    TCustomGridView* Grid() const { return grid_; }
    int Count() const { return count_; }
    int Height() const { return height_; }
    bool AutoHeight() const { return autoHeight_; }
    int GetMaxCount() const;

    void SetHeight(int value);
    void SetAutoHeight(bool value);

    // Fires after the count or height actually changes, with this object as sender.
    std::function<void(TCustomGridRows*)> OnChange;

private:
    // May be null; auto height then keeps the value passed to SetHeight.
    TCustomGridView* grid_;
    int count_ = 0;
    // Used until SetHeight is called; with auto height on, that call computes a new value from the
    // grid.
    int height_ = 17;
    // While true and a grid is attached, SetHeight ignores its argument.
    bool autoHeight_ = true;
};

class TGridRows : public TCustomGridRows {
public:
    using TCustomGridRows::TCustomGridRows;
};

// Fixed columns' count and look; colour and font can follow the grid's.
class TCustomGridFixed {
public:
    explicit TCustomGridFixed(TCustomGridView* grid);
    virtual ~TCustomGridFixed();
    TCustomGridFixed(const TCustomGridFixed&) = delete;
    TCustomGridFixed& operator=(const TCustomGridFixed&) = delete;

    virtual void Assign(const TCustomGridFixed& source);
    virtual void Change();
    virtual void GridColorChanged(TColor color);
    virtual void GridFontChanged(const QFont& font);
    virtual void SetCount(int value);

    TCustomGridView* Grid() const { return grid_; }
    int Count() const { return count_; }
    TColor Color() const { return color_; }
    bool GridColor() const { return gridColor_; }
    const QFont& Font() const { return font_; }
    bool GridFont() const { return gridFont_; }
    bool Flat() const { return flat_; }
    bool ShowDivider() const { return showDivider_; }

    void SetColor(TColor value);
    void SetGridColor(bool value);
    void SetFont(const QFont& value);
    void SetGridFont(bool value);
    void SetFlat(bool value);
    void SetShowDivider(bool value);

    std::function<void(TCustomGridFixed*)> OnChange;

private:
    void FontChange();

    TCustomGridView* grid_;
    int count_ = 0;
    TColor color_ = clBtnFace;
    // True while the colour tracks the grid's; any explicit SetColor clears it.
    bool gridColor_ = false;
    QFont font_;
    // True by default, matching the constructor copying the grid's font.
    bool gridFont_ = true;
    // Flat by default; turning it off also makes the header non-flat and raises the row-height
    // allowance to 3.
    bool flat_ = true;
    bool showDivider_ = true;
};

class TGridFixed : public TCustomGridFixed {
public:
    using TCustomGridFixed::TCustomGridFixed;
};

using TGridScrollEvent = std::function<void(class TGridScrollBar* sender, int scrollCode, int& scrollPos)>;

// One direction's range, steps and position, pushed into the window through the grid.
class TGridScrollBar {
public:
    TGridScrollBar(TCustomGridView* grid, TScrollBarKind kind);
    virtual ~TGridScrollBar() = default;
    TGridScrollBar(const TGridScrollBar&) = delete;
    TGridScrollBar& operator=(const TGridScrollBar&) = delete;

    virtual void Assign(const TGridScrollBar& source);
    virtual void Change();
    virtual void ChangeParams();
    // Called before a position change with the clamped target, which the handler may rewrite.
    virtual void Scroll(int scrollCode, int& scrollPos);
    // A scroll request from the bar itself: code and the thumb's track position.
    virtual void ScrollMessage(int scrollCode, int trackPos);
    // Normalises and applies range and steps together and re-clamps the position; the single-value
    // setters below all route through it.
    virtual void SetParams(int min, int max, int lineStep, int pageStep);
    // Moves to value clamped to Min..Max - max(PageStep, 1) + 1, scrolling the window by the
    // difference times LineSize.
    virtual void SetPositionEx(int value, int scrollCode);
    // Pushes range, page and position into the window's bar.
    virtual void Update();

    TCustomGridView* Grid() const { return grid_; }
    TScrollBarKind Kind() const { return kind_; }
    int Position() const { return position_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int PageStep() const { return pageStep_; }
    int LineStep() const { return lineStep_; }
    // Multiplier from position units to the window scroll amount.
    int LineSize() const { return lineSize_; }
    bool Tracking() const { return tracking_; }
    bool Visible() const { return visible_; }
    // 0 for a horizontal bar, 1 otherwise.
    int BarCode() const { return barCode_; }
    // Whether the window shows the bar: as the system does, a range that fits in one
    // page needs no bar.
    bool Shown() const { return visible_ && max_ > min_ && pageStep_ <= max_ - min_; }

    // Passes SB_ENDSCROLL as the code OnScroll receives.
    void SetPosition(int value) { SetPositionEx(value, SB_ENDSCROLL); }
    void SetMin(int value) { SetParams(value, max_, lineStep_, pageStep_); }
    void SetMax(int value) { SetParams(min_, value, lineStep_, pageStep_); }
    void SetLineStep(int value) { SetParams(min_, max_, value, pageStep_); }
    void SetPageStep(int value) { SetParams(min_, max_, lineStep_, value); }
    // Zero or negative sizes become 1.
    void SetLineSize(int value) { lineSize_ = value > 0 ? value : 1; }
    void SetTracking(bool value) { tracking_ = value; }
    void SetVisible(bool value);
    // Nestable; each call needs a matching UnLockUpdate before Update runs again.
    void LockUpdate() { ++updateLock_; }
    void UnLockUpdate();

    TGridScrollEvent OnScroll;
    std::function<void(TGridScrollBar*)> OnChange;
    // Fires when range or steps change; position changes fire OnChange instead.
    std::function<void(TGridScrollBar*)> OnChangeParams;

private:
    int Clamp(int value) const;

    TCustomGridView* grid_;
    TScrollBarKind kind_;
    int position_ = 0;
    int min_ = 0;
    int max_ = 0;
    int pageStep_ = 100;
    int lineStep_ = 8;
    int lineSize_ = 1;
    bool tracking_ = true;
    bool visible_ = true;
    // Lock nesting depth; Update is skipped while it is positive.
    int updateLock_ = 0;
    int barCode_;
};
