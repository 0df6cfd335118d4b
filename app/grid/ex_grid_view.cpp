// Construction of the grid, the handlers tying its sub-objects to it, its property
// setters and the window events it answers itself.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "common/extgraphics.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

TCustomGridView::TCustomGridView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The grid paints its whole area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Tracking delivers move events with no button held, which viewportEvent uses to update the
    // mouse cursor.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's own bars start hidden; ApplyScrollBar shows one only when the grid's matching
    // TGridScrollBar is shown.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(185, 105);

    // Each sub-object reports through a callback bound to this grid; all six exist before
    // ApplyBorder and the window-bar connections run.
    horzScrollBar_ = CreateScrollBar(sbHorizontal);
    horzScrollBar_->OnScroll = [this](TGridScrollBar*, int code, int& pos) { HorzScroll(code, pos); };
    horzScrollBar_->OnChange = [this](TGridScrollBar*) { HorzScrollChange(); };
    vertScrollBar_ = CreateScrollBar(sbVertical);
    vertScrollBar_->SetLineSize(17);
    vertScrollBar_->OnScroll = [this](TGridScrollBar*, int code, int& pos) { VertScroll(code, pos); };
    vertScrollBar_->OnChange = [this](TGridScrollBar*) { VertScrollChange(); };

    header_ = CreateHeader();
    header_->OnChange = [this](TCustomGridHeader*) { HeaderChange(); };
    columns_ = CreateColumns();
    columns_->OnChange = [this](TGridColumns*) { ColumnsChange(); };
    rows_ = CreateRows();
    rows_->OnChange = [this](TCustomGridRows*) { RowsChange(); };
    fixed_ = CreateFixed();
    fixed_->OnChange = [this](TCustomGridFixed*) { FixedChange(); };

    // The window bars are connected last; their handlers look up horzScrollBar_ and vertScrollBar_
    // each time a signal arrives.
    ApplyBorder();
    ConnectWindowBar(sbHorizontal);
    ConnectWindowBar(sbVertical);
}

TCustomGridView::~TCustomGridView()
{
    // The editor and the tip talk to the grid while they go: they go while it is whole.
    delete edit_;
    // Nulling edit_ right after delete leaves no dangling pointer for any code that checks edit_
    // during the rest of teardown.
    edit_ = nullptr;
    // data() on the guarded pointer is null once the tip window is gone, and deleting null does
    // nothing.
    delete tipsWindow_.data();
    QObject::disconnect(imagesChangeLink_);
    QObject::disconnect(imagesFreeLink_);
    // Change callbacks are cleared before the sub-objects are destroyed, so a change reported
    // while they go runs no grid handler.
    fixed_->OnChange = nullptr;
    rows_->OnChange = nullptr;
    columns_->OnChange = nullptr;
    header_->OnChange = nullptr;
    horzScrollBar_->OnChange = nullptr;
    vertScrollBar_->OnChange = nullptr;
    fixed_.reset();
    rows_.reset();
    columns_.reset();
    header_.reset();
    horzScrollBar_.reset();
    vertScrollBar_.reset();
}

// ---- factories ----

std::unique_ptr<TGridColumns> TCustomGridView::CreateColumns() { return std::make_unique<TGridColumns>(this); }

TCustomGridColumn* TCustomGridView::CreateColumn(TGridColumns* columns)
{
    // The collection takes ownership of the new column; the returned pointer stays owned by it.
    return columns->AddColumn(std::make_unique<TGridColumn>(columns));
}

std::unique_ptr<TGridHeader> TCustomGridView::CreateHeader() { return std::make_unique<TGridHeader>(this); }

TGridHeaderSection* TCustomGridView::CreateHeaderSection(TGridHeaderSections* sections)
{
    return sections->AddPlain();
}

std::unique_ptr<TGridRows> TCustomGridView::CreateRows() { return std::make_unique<TGridRows>(this); }
std::unique_ptr<TGridFixed> TCustomGridView::CreateFixed() { return std::make_unique<TGridFixed>(this); }

std::unique_ptr<TGridScrollBar> TCustomGridView::CreateScrollBar(TScrollBarKind kind)
{
    return std::make_unique<TGridScrollBar>(this, kind);
}

// ---- sub-object handlers ----

void TCustomGridView::ColumnsChange()
{
    // While loading_ is set the fixed part and header are left alone; Loaded calls UpdateFixed and
    // UpdateHeader itself afterwards.
    accessibleWatch_.ModelChanged();
    if (!loading_) {
        UpdateFixed();
        UpdateHeader();
        // This follows UpdateHeader, so a synchronized header still follows this change, but a
        // header without AutoSynchronize is then marked out of step and later UpdateHeader calls
        // only update its sections.
        if (!header_->AutoSynchronize()) header_->SetSynchronized(false);
    }
    // Refresh order shared by the handlers: scroll bars, visible origin and size, cursor, editor,
    // repaint, and the user event last, so its handler sees the grid already updated.
    UpdateScrollBars();
    UpdateVisOriginSize();
    UpdateCursor();
    UpdateEdit(Editing());
    Invalidate();
    ChangeColumns();
}

void TCustomGridView::RowsChange()
{
    accessibleWatch_.ModelChanged();
    // Unlike a column change, a row change also cancels cell tips and leaves the header and fixed
    // part untouched.
    CancelCellTips();
    UpdateScrollBars();
    UpdateVisOriginSize();
    UpdateCursor();
    UpdateEdit(Editing());
    Invalidate();
    ChangeRows();
}

void TCustomGridView::FixedChange()
{
    // The fixed part re-applies the row height before the common refresh.
    UpdateRows();
    UpdateScrollBars();
    UpdateVisOriginSize();
    UpdateCursor();
    UpdateEdit(Editing());
    Invalidate();
    ChangeFixed();
}

void TCustomGridView::HeaderChange()
{
    UpdateScrollBars();
    UpdateVisOriginSize();
    // A header change refreshes bars, visible size and editor but not the cursor, and fires no
    // user event.
    UpdateEdit(Editing());
    Invalidate();
}

void TCustomGridView::HorzScroll(int, int&)
{
    // Code and position are unused: every scroll step cancels the cell tip, and UpdateFocus runs
    // only when focusOnScroll_ is set.
    CancelCellTips();
    if (focusOnScroll_) UpdateFocus();
}

void TCustomGridView::VertScroll(int, int&)
{
    CancelCellTips();
    if (focusOnScroll_) UpdateFocus();
}

void TCustomGridView::HorzScrollChange()
{
    // Runs once a bar's position has changed, so the visible origin and the editor follow the new
    // offset.
    UpdateVisOriginSize();
    UpdateEdit(Editing());
}

void TCustomGridView::VertScrollChange()
{
    UpdateVisOriginSize();
    UpdateEdit(Editing());
}

void TCustomGridView::ImagesChange()
{
    InvalidateGrid();
    UpdateRows();
}

void TCustomGridView::ChangeColumns()
{
    // Each ChangeX call forwards to its user callback with the grid as sender, and does nothing
    // when none is set.
    if (OnChangeColumns) OnChangeColumns(this);
}

void TCustomGridView::ChangeFixed()
{
    if (OnChangeFixed) OnChangeFixed(this);
}

void TCustomGridView::ChangeRows()
{
    if (OnChangeRows) OnChangeRows(this);
}

// ---- refreshers ----

void TCustomGridView::UpdateRows() { rows_->SetHeight(rows_->Height()); }

void TCustomGridView::UpdateHeader()
{
    // A header that is auto-synchronized or still in step is rebuilt from the columns; otherwise
    // its own sections are only updated.
    if (header_->AutoSynchronize() || header_->Synchronized()) header_->SynchronizeSections();
    else header_->UpdateSections();
    header_->SetSectionHeight(header_->SectionHeight());
}

void TCustomGridView::UpdateFixed() { fixed_->SetCount(fixed_->Count()); }

void TCustomGridView::UpdateFonts()
{
    header_->GridFontChanged(font());
    fixed_->GridFontChanged(font());
}

void TCustomGridView::UpdateColors()
{
    header_->GridColorChanged(color_);
    fixed_->GridColorChanged(color_);
}

// ---- window level ----

bool TCustomGridView::HandleAllocated() const { return testAttribute(Qt::WA_WState_Created); }

// Ends loading. Everything ColumnsChange skipped is applied, fonts and colours are pushed to
// header and fixed part, the editor is updated with alwaysEdit_ as the wanted state, and the cell
// starts selected only if AlwaysSelected is on.
void TCustomGridView::Loaded()
{
    loading_ = false;
    UpdateFixed();
    UpdateHeader();
    UpdateRows();
    UpdateColors();
    UpdateFonts();
    UpdateEdit(alwaysEdit_);
    cellSelected_ = alwaysSelected_;
    UpdateCursor();
}

namespace {

// Rounds value*m/d to nearest, halves away from zero, with a 64-bit product: MulDiv(15,3,2) =
// (45+1)/2 = 23, MulDiv(-15,3,2) = (-45-1)/2 = -23.
int MulDiv(int value, int m, int d)
{
    const long long product = static_cast<long long>(value) * m;
    const long long half = d / 2;
    return int(product >= 0 ? (product + half) / d : (product - half) / d);
}

} // namespace

void TCustomGridView::ChangeScale(int m, int d)
{
    // Scales every stored size by m/d; 96 to 144 is 3/2, so a default width of 64 becomes 96.
    // Equal m and d, or d of 0, return at once, so there is no division by zero.
    if (m == d || d == 0) return;
    // Saved and restored because the column edits below reach ColumnsChange, which marks a header
    // without AutoSynchronize out of step.
    const bool synchronized = header_->Synchronized();
    {
        // All column edits happen inside one bracket scope, which ends before the synchronized
        // flag is put back.
        TGridUpdateBracket bracket(*columns_);
        for (int i = 0; i < columns_->Count(); ++i) {
            TCustomGridColumn* column = columns_->Columns(i);
            column->SetMaxWidth(MulDiv(column->MaxWidth(), m, d));
            column->SetMinWidth(MulDiv(column->MinWidth(), m, d));
            // Width is scaled from DefWidth, not the current width, after the max and min limits
            // are scaled.
            column->SetWidth(MulDiv(column->DefWidth(), m, d));
        }
    }
    header_->SetSynchronized(synchronized);
    rows_->SetHeight(MulDiv(rows_->Height(), m, d));
    header_->SetSectionHeight(MulDiv(header_->SectionHeight(), m, d));
    auto scaleFont = [&](QFont font) {
        // Pixel sizes are rounded with MulDiv; point sizes are scaled in floating point, e.g. 9pt
        // at 3/2 becomes 13.5pt.
        if (font.pixelSize() > 0) font.setPixelSize(MulDiv(font.pixelSize(), m, d));
        else font.setPointSizeF(font.pointSizeF() * m / d);
        return font;
    };
    // Header and fixed fonts are scaled only when GridFont() is false; the grid's own font is not
    // changed here.
    if (!header_->GridFont()) header_->SetFont(scaleFont(header_->Font()));
    if (!fixed_->GridFont()) fixed_->SetFont(scaleFont(fixed_->Font()));
}

void TCustomGridView::Resize()
{
    // While updates are locked the scroll bars are not recomputed, but the visible area and editor
    // still follow the new size.
    if (updateLock_ == 0) UpdateScrollBars();
    UpdateVisOriginSize();
    UpdateEdit(Editing());
    if (OnResize) OnResize(this);
}

void TCustomGridView::ApplyBorder()
{
    // bsNone has no frame; bsSingle is a plain one-pixel box when flat, else the style's sunken
    // panel.
    if (borderStyle_ == bsNone) setFrameStyle(QFrame::NoFrame);
    else if (flatBorder_) setFrameStyle(QFrame::Box | QFrame::Plain);
    else setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (flatBorder_ && borderStyle_ != bsNone) setLineWidth(1);
}

void TCustomGridView::ApplyScrollBar(const TGridScrollBar& bar)
{
    QScrollBar* windowBar = bar.Kind() == sbVertical ? verticalScrollBar() : horizontalScrollBar();
    {
        // Blocking signals keeps these settings from reaching the valueChanged handler and looping
        // back into the grid.
        const QSignalBlocker blocker(windowBar);
        if (bar.Shown()) {
            // Qt's maximum is the last first-visible position: Min 0, Max 99, page 10 gives 0..90.
            // A page of 0 counts as 1, and a page larger than the range pins the top at Min.
            windowBar->setRange(bar.Min(), std::max(bar.Min(), bar.Max() - std::max(bar.PageStep(), 1) + 1));
            windowBar->setPageStep(bar.PageStep());
            windowBar->setSingleStep(std::max(bar.LineStep(), 1));
            windowBar->setTracking(bar.Tracking());
            windowBar->setValue(bar.Position());
        } else {
            windowBar->setRange(0, 0);
        }
    }
    // Showing or hiding a bar lays the viewport out again at once, so the client area
    // is current before the next geometry call.
    const Qt::ScrollBarPolicy policy = bar.Shown() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar.Kind() == sbVertical) {
        if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    } else if (horizontalScrollBarPolicy() != policy) {
        setHorizontalScrollBarPolicy(policy);
    }
}

void TCustomGridView::ConnectWindowBar(TScrollBarKind kind)
{
    QScrollBar* windowBar = kind == sbVertical ? verticalScrollBar() : horizontalScrollBar();
    // User actions become scroll codes for the grid's bar, and releasing the thumb sends
    // SB_THUMBPOSITION with the final slider position; both run inside Guarded.
    connect(windowBar, &QAbstractSlider::actionTriggered, this,
            [this, kind](int action) { Guarded([&] { WindowBarAction(kind, action); }); });
    connect(windowBar, &QAbstractSlider::sliderReleased, this, [this, kind, windowBar] {
        TGridScrollBar* bar = kind == sbVertical ? vertScrollBar_.get() : horzScrollBar_.get();
        Guarded([&] { bar->ScrollMessage(SB_THUMBPOSITION, windowBar->sliderPosition()); });
    });
    // The grid's own bar is the one source of truth: the window's bar follows it.
    connect(windowBar, &QAbstractSlider::valueChanged, this, [this, kind, windowBar](int value) {
        TGridScrollBar* bar = kind == sbVertical ? vertScrollBar_.get() : horzScrollBar_.get();
        // Any value that differs from the grid bar's position is put back at once; blocking keeps
        // that set from re-entering this handler.
        if (bar && value != bar->Position()) {
            const QSignalBlocker blocker(windowBar);
            windowBar->setValue(bar->Position());
        }
    });
}

void TCustomGridView::WindowBarAction(TScrollBarKind kind, int action)
{
    TGridScrollBar* bar = kind == sbVertical ? vertScrollBar_.get() : horzScrollBar_.get();
    QScrollBar* windowBar = kind == sbVertical ? verticalScrollBar() : horizontalScrollBar();
    int code;
    // Slider actions map one to one onto window scroll codes; SliderNoAction and any other action
    // are ignored.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    default: return;
    }
    bar->ScrollMessage(code, windowBar->sliderPosition());
    // Whatever the bar decided is what the window's bar shows.
    const QSignalBlocker blocker(windowBar);
    windowBar->setSliderPosition(bar->Position());
}

void TCustomGridView::ScrollWindowBy(TScrollBarKind kind, int delta)
{
    // Moves already painted pixels instead of repainting. Vertical scrolling moves only the grid
    // rectangle; horizontal scrolling moves the client area right of the fixed part, which stays
    // put. Nothing happens before the window exists, for delta 0 or for an empty area.
    if (!HandleAllocated() || delta == 0) return;
    TRect area;
    if (kind == sbVertical) {
        area = GetGridRect();
    } else {
        area = GetClientRect();
        area.Left = GetFixedRect().Right;
    }
    if (IsRectEmpty(area)) return;
    const QRect r(area.Left, area.Top, area.Width(), area.Height());
    if (kind == sbVertical) viewport()->scroll(0, delta, r);
    else viewport()->scroll(delta, 0, r);
}

void TCustomGridView::scrollContentsBy(int, int)
{
    // Scrolling is done by the grid's own scroll bars (ScrollWindowBy).
}

bool TCustomGridView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        // The base handler runs first and its result is returned after Resize.
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        Resize();
        return handled;
    }
    case QEvent::ToolTip: {
        // A tool-tip request is consumed only when ShowTipsAt reports a cell tip shown; otherwise
        // it goes on to the base handling.
        bool shown = false;
        Guarded([&] { shown = ShowTipsAt(static_cast<QHelpEvent*>(event)); });
        if (shown) return true;
        break;
    }
    case QEvent::Leave:
        // Leaving the viewport hides tips and clears the hot header section, repainting just the
        // section that was hot.
        HideTips();
        if (hotSection_) {
            hotSection_ = nullptr;
            InvalidateSection(hotColumn_, hotLevel_);
        }
        break;
    case QEvent::MouseMove:
        // Only the cursor shape is updated; the move still reaches the base handler below.
        UpdateMouseCursor(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TCustomGridView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The grid's bars are updated after the base class has handled the show.
    horzScrollBar_->Update();
    vertScrollBar_->Update();
}

void TCustomGridView::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // Header and fixed fonts follow first, then the rows are re-applied.
        UpdateFonts();
        UpdateRows();
        break;
    case QEvent::EnabledChange: Invalidate(); break;
    case QEvent::StyleChange:
        // The section height depends on whether themes are on.
        UpdateHeader();
        break;
    default: break;
    }
    QAbstractScrollArea::changeEvent(event);
}

int TCustomGridView::GetFontHeight(const QFont& font) { return common::GetFontHeight(font); }

// ---- public properties ----

void TCustomGridView::SetCells(int col, int row, const QString& value)
{
    // A local copy is passed, so whatever SetEditText does with its argument leaves value
    // unchanged.
    QString text = value;
    SetEditText(GridCell(col, row), text);
}

void TCustomGridView::SetVisOrigin(const TGridCell& value)
{
    // An equal origin returns early; otherwise the scroll positions follow the new origin before
    // the visible size is recomputed.
    if (IsCellEqual(value, visOrigin_)) return;
    visOrigin_ = value;
    UpdateScrollPos();
    UpdateVisOriginSize();
    Invalidate();
}

TColor TCustomGridView::GetLightenColor(TColor color, int value) const
{
    const TColor rgb = ColorToRGB(color);
    // Adds value to each byte with clamping to 0..255: R 0x10, G 0x80, B 0xFF plus 40 gives 0x38,
    // 0xA8, 0xFF. A negative value darkens, and a system colour is resolved first.
    auto add = [&](int shift) { return std::clamp(int((rgb >> shift) & 0xFF) + value, 0, 255); };
    return RGBColor(add(0), add(8), add(16));
}

// ---- published properties ----

void TCustomGridView::SetColor(TColor value)
{
    if (color_ == value) return;
    color_ = value;
    UpdateColors();
    Invalidate();
}

void TCustomGridView::SetAllowEdit(bool value)
{
    // This early return also stops the mutual calls between this, SetRowSelect and SetAllowSelect.
    if (allowEdit_ == value) return;
    allowEdit_ = value;
    // Editing and row selection exclude each other: enabling edit turns RowSelect off, and
    // disabling it also clears AlwaysEdit and hides the editor.
    if (value) {
        SetRowSelect(false);
    } else {
        alwaysEdit_ = false;
        HideEdit();
    }
    ChangeEditMode();
}

void TCustomGridView::SetAllowSelect(bool value)
{
    if (allowSelect_ == value) return;
    allowSelect_ = value;
    // Without selection the grid falls back to row select; SetRowSelect calls back here with the
    // unchanged value, which returns at once.
    SetRowSelect(rowSelect_ || !allowSelect_);
    InvalidateFocus();
}

void TCustomGridView::SetAlwaysEdit(bool value)
{
    if (alwaysEdit_ == value) return;
    alwaysEdit_ = value;
    // Turning it on enables and starts editing; turning it off only hides the editor and leaves
    // AllowEdit as it is.
    if (value) {
        SetAllowEdit(true);
        SetEditing(true);
    } else {
        HideEdit();
    }
}

void TCustomGridView::SetAlwaysSelected(bool value)
{
    if (alwaysSelected_ == value) return;
    alwaysSelected_ = value;
    // Turning AlwaysSelected on marks the cell selected at once; turning it off keeps the current
    // selection.
    cellSelected_ = cellSelected_ || value;
    InvalidateFocus();
}

void TCustomGridView::SetBorderStyle(TBorderStyle value)
{
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    ApplyBorder();
}

void TCustomGridView::SetFlatBorder(bool value)
{
    if (flatBorder_ == value) return;
    flatBorder_ = value;
    ApplyBorder();
}

void TCustomGridView::SetCheckBoxes(bool value)
{
    if (checkBoxes_ == value) return;
    checkBoxes_ = value;
    // Like grid lines and grid style, check boxes re-apply the row height and editor before a full
    // grid repaint.
    UpdateRows();
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetCheckStyle(TGridCheckStyle value)
{
    if (checkStyle_ == value) return;
    checkStyle_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetCursorKeys(TGridCursorKeys value)
{
    // Mouse-move navigation brings gkMouse with it. There is no early return: the set is always
    // stored.
    if (value.Contains(gkMouseMove)) value.Include(gkMouse);
    cursorKeys_ = value;
}

void TCustomGridView::SetEndEllipsis(bool value)
{
    if (endEllipsis_ == value) return;
    endEllipsis_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetGrayReadOnly(bool value)
{
    if (grayReadOnly_ == value) return;
    grayReadOnly_ = value;
    Invalidate();
}

void TCustomGridView::SetGridColor(TColor value)
{
    if (gridColor_ == value) return;
    gridColor_ = value;
    Invalidate();
}

void TCustomGridView::SetGridHint(const QString& value)
{
    if (gridHint_ == value) return;
    gridHint_ = value;
    // The grid hint is drawn only while there are no rows, so only then is a repaint needed.
    if (showGridHint_ && rows_->Count() == 0) Invalidate();
}

void TCustomGridView::SetGridHintColor(TColor value)
{
    if (gridHintColor_ == value) return;
    gridHintColor_ = value;
    if (showGridHint_ && rows_->Count() == 0) Invalidate();
}

void TCustomGridView::SetGridLines(bool value)
{
    if (gridLines_ == value) return;
    gridLines_ = value;
    UpdateRows();
    UpdateEdit(Editing());
    Invalidate();
}

void TCustomGridView::SetGridLineWidth(int value)
{
    if (gridLineWidth_ == value) return;
    gridLineWidth_ = value;
    UpdateRows();
    UpdateEdit(Editing());
    Invalidate();
}

void TCustomGridView::SetGridStyle(TGridStyles value)
{
    if (gridStyle_ == value) return;
    gridStyle_ = value;
    UpdateRows();
    UpdateEdit(Editing());
    Invalidate();
}

void TCustomGridView::SetHideSelection(bool value)
{
    if (hideSelection_ == value) return;
    hideSelection_ = value;
    InvalidateFocus();
}

void TCustomGridView::SetHighlightEvenRows(bool value)
{
    if (highlightEvenRows_ == value) return;
    highlightEvenRows_ = value;
    Invalidate();
}

void TCustomGridView::SetHighlightFocusCol(bool value)
{
    if (highlightFocusCol_ == value) return;
    highlightFocusCol_ = value;
    Invalidate();
}

void TCustomGridView::SetHighlightFocusRow(bool value)
{
    if (highlightFocusRow_ == value) return;
    highlightFocusRow_ = value;
    Invalidate();
}

void TCustomGridView::SetImageIndexDef(int value)
{
    if (imageIndexDef_ == value) return;
    imageIndexDef_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetImageHighlight(bool value)
{
    if (imageHighlight_ == value) return;
    imageHighlight_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetImages(TImageList* value)
{
    if (images_ == value) return;
    // Both links to the old list are cut before images_ changes, so its signals no longer reach
    // this grid.
    QObject::disconnect(imagesChangeLink_);
    QObject::disconnect(imagesFreeLink_);
    images_ = value;
    if (images_) {
        imagesChangeLink_ = connect(images_, &TImageList::Change, this, [this] { ImagesChange(); });
        // When the list is destroyed the grid clears its own pointer and change link, then
        // refreshes rows and repaints as with no images.
        imagesFreeLink_ = connect(images_, &QObject::destroyed, this, [this] {
            QObject::disconnect(imagesChangeLink_);
            images_ = nullptr;
            UpdateRows();
            InvalidateGrid();
        });
    }
    UpdateRows();
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetReadOnly(bool value)
{
    if (readOnly_ == value) return;
    readOnly_ = value;
    // Only the editor's contents are refreshed; the grid itself is not invalidated.
    UpdateEditContents(true);
}

void TCustomGridView::SetRowSelect(bool value)
{
    if (rowSelect_ == value) return;
    rowSelect_ = value;
    // Turning RowSelect off forces AllowSelect on, so AllowSelect can be false only while
    // RowSelect is on; turning it on disables editing.
    if (value) SetAllowEdit(false);
    SetAllowSelect(allowSelect_ || !rowSelect_);
    InvalidateGrid();
}

void TCustomGridView::SetShowCellTips(bool value)
{
    // Cell tips need hints: turning tips on also turns ShowHint on, and SetShowHint turning hints
    // off turns tips off. No early return here.
    showCellTips_ = value;
    showHint_ = value || showHint_;
}

void TCustomGridView::SetShowHint(bool value)
{
    if (showHint_ == value) return;
    showHint_ = value;
    showCellTips_ = showCellTips_ && showHint_;
}

void TCustomGridView::SetShowFocusRect(bool value)
{
    if (showFocusRect_ == value) return;
    showFocusRect_ = value;
    InvalidateFocus();
}

void TCustomGridView::SetShowGridHint(bool value)
{
    if (showGridHint_ == value) return;
    showGridHint_ = value;
    Invalidate();
}

void TCustomGridView::SetShowHeader(bool value)
{
    if (showHeader_ == value) return;
    showHeader_ = value;
    // The header change refresh, plus the cursor.
    UpdateScrollBars();
    UpdateVisOriginSize();
    UpdateEdit(Editing());
    UpdateCursor();
    Invalidate();
}

void TCustomGridView::SetTextLeftIndent(int value)
{
    if (textLeftIndent_ == value) return;
    textLeftIndent_ = value;
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetTextRightIndent(int value)
{
    if (textRightIndent_ == value) return;
    textRightIndent_ = value;
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetTextTopIndent(int value)
{
    if (textTopIndent_ == value) return;
    textTopIndent_ = value;
    // Text, image and check top indents re-apply the row height and move the editor; the left
    // image and check indents only repaint.
    UpdateRows();
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetImageTopIndent(int value)
{
    if (imageTopIndent_ == value) return;
    imageTopIndent_ = value;
    UpdateRows();
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetCheckTopIndent(int value)
{
    if (checkTopIndent_ == value) return;
    checkTopIndent_ = value;
    UpdateRows();
    UpdateEdit(Editing());
    InvalidateGrid();
}

void TCustomGridView::SetImageLeftIndent(int value)
{
    if (imageLeftIndent_ == value) return;
    imageLeftIndent_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetCheckLeftIndent(int value)
{
    if (checkLeftIndent_ == value) return;
    checkLeftIndent_ = value;
    InvalidateGrid();
}

void TCustomGridView::SetSortLeftIndent(int value)
{
    if (sortLeftIndent_ == value) return;
    sortLeftIndent_ = value;
    // Sort indents belong to the header: its sections are updated and only the header is
    // repainted.
    UpdateHeader();
    InvalidateHeader();
}

void TCustomGridView::SetSortTopIndent(int value)
{
    if (sortTopIndent_ == value) return;
    sortTopIndent_ = value;
    UpdateHeader();
    InvalidateHeader();
}
