// Column sizing with the mouse, header clicks, the header pop-up menu and cell tips.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_tips.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <functional>

// ---- edges ----

TGridHeaderSection* TCustomGridView::GetResizeSectionAt(int x, int y)
{
    const TPoint p{x, y};
    // Searches each level right to left, and depth first into sub-sections, for the first visible
    // section whose resize zone holds the point.
    std::function<TGridHeaderSection*(TGridHeaderSections*, bool&)> search =
        [&](TGridHeaderSections* sections, bool& stop) -> TGridHeaderSection* {
        for (int i = sections->Count() - 1; i >= 0; --i) {
            TGridHeaderSection* s = sections->Sections(i);
            if (!s->GetVisible()) continue;
            TRect zone = s->GetBoundsRect();
            const int w = zone.Width();
            // The zone starts inside the right edge: 1 pixel for sections under 10 wide, 3 under
            // 20, otherwise 7.
            if (w > 0) zone.Left = zone.Right - (w < 10 ? 1 : w < 20 ? 3 : 7);
            const int next = s->GetResizeColumnIndex() + 1;
            // It also reaches past the edge by 5, or by 1 or 3 when the next column's default
            // width is under 10 or under 20. Example: a section spanning 0..100 beside a 30-wide
            // column gets a zone of 93..105.
            int outside = 5;
            if (next < Columns()->Count()) {
                const int nextWidth = Columns()->Columns(next)->DefWidth();
                outside = nextWidth < 10 ? 1 : nextWidth < 20 ? 3 : 5;
            }
            zone.Right += outside;
            if (PtInRect(zone, p)) {
                const int index = s->GetResizeColumnIndex();
                const bool fixedSize = index >= 0 && index < Columns()->Count() && Columns()->Columns(index)->FixedSize();
                // A fixed-size column, or resizing turned off, ends this level's search with no
                // result, so no other edge at that level is picked instead.
                if (fixedSize || !AllowColumnResize()) {
                    stop = true;
                    return nullptr;
                }
                return s;
            }
            // Sub-sections are searched only when the point missed this section's own zone.
            if (s->HasSubSections()) {
                bool innerStop = false;
                if (TGridHeaderSection* found = search(s->SubSections(), innerStop)) return found;
            }
        }
        return nullptr;
    };
    bool stop = false;
    return search(Header()->Sections(), stop);
}

int TCustomGridView::GetColumnMaxWidth(int col)
{
    // Out-of-range columns measure 0; with no visible rows the column's default width is used.
    if (col < 0 || col >= Columns()->Count()) return 0;
    if (VisSize().Row == 0) return Columns()->Columns(col)->DefWidth();
    int result = 0;
    // Measures only rows on screen, adding check box, image and vertical line widths to each text
    // width.
    for (int row = TopRow(); row < TopRow() + VisSize().Row; ++row) {
        const TGridCell cell = GridCell(col, row);
        int w = GetCellTextBounds(cell).Width();
        if (IsCellHasCheck(cell)) w += GetCheckIndent(cell).X + CheckWidth();
        if (IsCellHasImage(cell)) w += GetCellImageIndent(cell).X + Images()->Width();
        if (GridLines() && GridStyle().Contains(gsVertLine)) w += GridLineWidth();
        result = std::max(result, w);
    }
    return result;
}

void TCustomGridView::ColumnResizing(int column, int& width)
{
    if (OnColumnResizing) OnColumnResizing(this, column, width);
}

void TCustomGridView::ColumnResize(int column, int& width)
{
    if (OnColumnResize) OnColumnResize(this, column, width);
}

void TCustomGridView::ColumnAutoSize(int column, int& width)
{
    if (OnColumnAutoSize) OnColumnAutoSize(this, column, width);
}

void TCustomGridView::HeaderMouseDown(TShiftState shift, int x, int y)
{
    if (TGridHeaderSection* edge = GetResizeSectionAt(x, y)) {
        if (shift & ssDouble) {
            const int col = edge->GetResizeColumnIndex();
            if (col >= 0 && col < Columns()->Count()) {
                TCustomGridColumn* column = Columns()->Columns(col);
                // A double click on an edge auto-sizes: the widest visible content, capped at
                // MaxWidth, is offered to both handlers, which may change it.
                int w = std::min(column->MaxWidth(), GetColumnMaxWidth(col));
                ColumnAutoSize(col, w);
                ColumnResize(col, w);
                // colResizing_ is set only around SetWidth, so code testing it during the width
                // change sees a resize in progress.
                colResizing_ = true;
                column->SetWidth(w);
                colResizing_ = false;
            }
        } else {
            // A single press starts a drag that StepColResize and StopColResize continue.
            StartColResize(edge, x, y);
        }
        return;
    }
    TGridHeaderSection* section = GetSectionAt(x, y);
    // Section clicks need a single press and a non-flat header; HeaderClicking has the final say.
    if (!section || (shift & ssDouble) || Header()->Flat()) return;
    bool allow = true;
    HeaderClicking(section, allow);
    if (allow) StartHeaderClick(section, x, y);
}

void TCustomGridView::StartColResize(TGridHeaderSection* section, int x, int)
{
    colResizeSection_ = section;
    colResizeIndex_ = section->GetResizeColumnIndex();
    colResizeLevel_ = section->GetLevel();
    // Limits come from the column; a section without one uses its own bounds and 0..10000.
    if (colResizeIndex_ >= 0 && colResizeIndex_ < Columns()->Count()) {
        TCustomGridColumn* column = Columns()->Columns(colResizeIndex_);
        colResizeRect_ = GetColumnRect(colResizeIndex_);
        colResizeMinWidth_ = column->MinWidth();
        colResizeMaxWidth_ = column->MaxWidth();
    } else {
        colResizeRect_ = section->GetBoundsRect();
        colResizeMinWidth_ = 0;
        colResizeMaxWidth_ = 10000;
    }
    // The line runs from the top of the section's header level to the bottom of the viewport.
    colResizeRect_.Top = colResizeLevel_ * Header()->SectionHeight();
    colResizeRect_.Bottom = viewport()->height();
    colResizePos_ = colResizeRect_.Right;
    // Keeps the gap between pointer and edge: an edge at 200 grabbed at x 197 gives offset 3, so
    // moving to 250 puts the edge at 253.
    colResizeOffset_ = colResizePos_ - x;
    colResizeCount_ = 0;
    colResizing_ = true;
    // Grabbing the mouse keeps move and release events coming while the pointer is outside the
    // viewport.
    viewport()->grabMouse();
}

TRect TCustomGridView::ResizeLineRect() const
{
    return {colResizePos_, colResizeRect_.Top, colResizePos_ + 1, colResizeRect_.Bottom};
}

void TCustomGridView::InvalidateResizeLine()
{
    if (HandleAllocated()) viewport()->update(ToQRect(ResizeLineRect()));
}

void TCustomGridView::StepColResize(int x, int)
{
    if (!colResizing_) return;
    // The upper bound is at least the lower one, so inverted limits give MinWidth and std::clamp's
    // precondition holds.
    auto clampWidth = [this](int w) { return std::clamp(w, colResizeMinWidth_, std::max(colResizeMinWidth_, colResizeMaxWidth_)); };
    int w = clampWidth(x + colResizeOffset_ - colResizeRect_.Left);
    // OnColumnResizing may adjust the width, which is clamped again.
    ColumnResizing(colResizeIndex_, w);
    w = clampWidth(w);
    const int pos = colResizeRect_.Left + w;
    const bool hasColumn = colResizeIndex_ >= 0 && colResizeIndex_ < Columns()->Count();
    // An unmoved edge only draws the line on the very first step, in outline mode.
    if (pos == colResizePos_) {
        if (colResizeCount_ == 0 && !ColumnsFullDrag()) InvalidateResizeLine();
        ++colResizeCount_;
        return;
    }
    // The old line area is invalidated before the move and the new one below; in full-drag mode
    // the width is applied live instead, with updates locked and one viewport repaint.
    if (colResizeCount_ > 0 && !ColumnsFullDrag()) InvalidateResizeLine();
    ++colResizeCount_;
    colResizePos_ = pos;
    if (ColumnsFullDrag() && hasColumn) {
        TCustomGridColumn* column = Columns()->Columns(colResizeIndex_);
        LockUpdate();
        column->SetWidth(w);
        UnLockUpdate(false);
        viewport()->update();
    } else {
        InvalidateResizeLine();
    }
}

void TCustomGridView::StopColResize(bool abort)
{
    if (!colResizing_) return;
    viewport()->releaseMouse();
    // With no steps nothing was dragged and the width is left alone; an abort only erases the
    // line.
    if (colResizeCount_ > 0) {
        if (!ColumnsFullDrag()) InvalidateResizeLine();
        if (!abort) {
            auto clampWidth = [this](int w) { return std::clamp(w, colResizeMinWidth_, std::max(colResizeMinWidth_, colResizeMaxWidth_)); };
            // The final width comes from the last tracked position, passes through OnColumnResize,
            // is clamped again and goes to both column and section.
            int w = clampWidth(colResizePos_ - colResizeRect_.Left);
            ColumnResize(colResizeIndex_, w);
            w = clampWidth(w);
            if (colResizeIndex_ >= 0 && colResizeIndex_ < Columns()->Count()) Columns()->Columns(colResizeIndex_)->SetWidth(w);
            colResizeSection_->SetWidth(w);
        }
    }
    colResizing_ = false;
}

void TCustomGridView::PaintResizeLineIfShown()
{
    // Drawn only in outline mode, after at least one step, while a painter is active.
    if (!colResizing_ || ColumnsFullDrag() || colResizeCount_ == 0 || !painter_) return;
    painter_->save();
    painter_->setClipping(false);
    // The XOR raster op inverts whatever lies under the line, with clipping off so it crosses both
    // header and cells.
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->fillRect(ToQRect(ResizeLineRect()), Qt::white);
    painter_->restore();
}

// ---- header clicks ----

void TCustomGridView::HeaderClicking(TGridHeaderSection* section, bool& allowClick)
{
    // By default clicks need ColumnClick, the section's own permission and no sub-sections; the
    // handler may override.
    allowClick = ColumnClick() && section->GetAllowClick() && !section->HasSubSections();
    if (OnHeaderClicking) OnHeaderClicking(this, section, allowClick);
}

void TCustomGridView::HeaderClick(TGridHeaderSection* section)
{
    if (OnHeaderClick) OnHeaderClick(this, section);
}

void TCustomGridView::StartHeaderClick(TGridHeaderSection* section, int x, int y)
{
    headerClickSection_ = section;
    headerClickRect_ = section->GetBoundsRect();
    headerClickPressed_ = false;
    headerClickActive_ = true;
    viewport()->grabMouse();
    // Evaluates the press point at once, so the pressed look appears without waiting for a move.
    StepHeaderClick(x, y);
}

void TCustomGridView::StepHeaderClick(int x, int y)
{
    if (!headerClickActive_) return;
    const bool pressed = PtInRect(headerClickRect_, {x, y});
    // Repaints only when the pointer crosses the section's border.
    if (pressed == headerClickPressed_) return;
    headerClickPressed_ = pressed;
    InvalidateRect(headerClickRect_);
}

void TCustomGridView::StopHeaderClick(bool abort)
{
    if (!headerClickActive_) return;
    // Read before stepping to (-1, -1), which can reset it, so a release inside the section still
    // counts as a click.
    const bool pressed = headerClickPressed_;
    StepHeaderClick(-1, -1);
    headerClickActive_ = false;
    viewport()->releaseMouse();
    if (pressed && !abort) HeaderClick(headerClickSection_);
}

// ---- header menu ----

QMenu* TCustomGridView::HeaderPopupMenu()
{
    if (!headerPopupMenu_) headerPopupMenu_ = new QMenu(this);
    return headerPopupMenu_;
}

bool TCustomGridView::DoContextPopup(const QPoint& pos)
{
    // Only requests inside a shown header are handled here; otherwise the caller falls back.
    if (!ShowHeader() || !PtInRect(GetHeaderRect(), {pos.x(), pos.y()})) return false;
    if (!DefaultHeaderMenu() && !Header()->PopupMenu()) return false;
    QMenu* menu = Header()->PopupMenu();
    if (DefaultHeaderMenu()) {
        if (menu) {
            // Items a previous pop-up added are ours to replace.
            for (QAction* action : menu->actions())
                if (action->property("zelkGridHeaderItem").toBool()) {
                    menu->removeAction(action);
                    action->deleteLater();
                }
            // The separator between the owner's items and the column items is marked too, so the
            // next pop-up removes it.
            if (!menu->actions().isEmpty()) menu->addSeparator()->setProperty("zelkGridHeaderItem", true);
        } else {
            // Without an owner menu, the grid's lazily created menu is cleared and refilled each
            // time.
            menu = HeaderPopupMenu();
            menu->clear();
        }
        for (int i = 0; i < Columns()->Count(); ++i) {
            TCustomGridColumn* column = Columns()->Columns(i);
            if (!column->DefaultPopup()) continue;
            QAction* action = menu->addAction(column->GetCaption2());
            action->setCheckable(true);
            action->setChecked(column->Visible());
            action->setProperty("zelkGridHeaderItem", true);
            // Each item toggles its column's visibility by index i; -1 is reserved for the details
            // item.
            connect(action, &QAction::triggered, this, [this, i] { Guarded([&] { HeaderMenuClick(i); }); });
        }
        if (OnHeaderDetailsClick) {
            if (!menu->actions().isEmpty()) menu->addSeparator()->setProperty("zelkGridHeaderItem", true);
            QAction* details = menu->addAction(QStringLiteral("&Подробнее..."));
            details->setEnabled(Columns()->Count() > 0);
            details->setProperty("zelkGridHeaderItem", true);
            connect(details, &QAction::triggered, this, [this] { Guarded([&] { HeaderMenuClick(-1); }); });
        }
    }
    // An empty menu is not shown, leaving the general pop-up menu to the caller.
    if (menu->actions().isEmpty()) return false;
    // Any drag or header press is cancelled before the menu takes the mouse.
    CancelMouseModes();
    menu->popup(viewport()->mapToGlobal(pos));
    return true;
}

QMenu* TCustomGridView::PopupMenu() const { return popupMenu_.data(); }

void TCustomGridView::SetPopupMenu(QMenu* value) { popupMenu_ = value; }

void TCustomGridView::CancelMouseModes()
{
    StopColResize(true);
    StopHeaderClick(true);
}

void TCustomGridView::HeaderMenuClick(int tag)
{
    if (tag >= 0 && tag < Columns()->Count()) {
        TCustomGridColumn* column = Columns()->Columns(tag);
        column->SetVisible(!column->Visible());
    } else if (OnHeaderDetailsClick) {
        OnHeaderDetailsClick(this);
    }
}

void TCustomGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    // Keyboard invocation passes (-1, -1) to OnContextPopup and skips the header menu.
    const TPoint pos = keyboard ? TPoint{-1, -1} : TPoint{event->pos().x(), event->pos().y()};
    bool handled = false;
    Guarded([&] {
        handled = !keyboard && DoContextPopup(event->pos());
        if (OnContextPopup) OnContextPopup(this, pos, handled);
    });
    // Unhandled requests fall back to the general menu, placed at the viewport corner for
    // keyboard, and then to the base class.
    if (!handled && popupMenu_) {
        CancelMouseModes();
        popupMenu_->popup(viewport()->mapToGlobal(keyboard ? QPoint(0, 0) : event->pos()));
        handled = true;
    }
    if (handled) event->accept();
    else QAbstractScrollArea::contextMenuEvent(event);
}

// ---- cell tips ----

void TCustomGridView::CellTips(const TGridCell& cell, bool& allowTips)
{
    allowTips = true;
    if (OnCellTips) OnCellTips(this, cell, allowTips);
}

QString TCustomGridView::GetTipsText(const TGridCell& cell)
{
    QString text = GetCellText(cell);
    if (OnGetTipsText) OnGetTipsText(this, cell, text);
    return text;
}

TRect TCustomGridView::GetCellHintRect(const TGridCell& cell)
{
    TRect r = GetEditRect(cell);
    if (OnGetCellHintRect) OnGetCellHintRect(this, cell, r);
    return r;
}

TRect TCustomGridView::GetTipsRect(const TGridCell& cell)
{
    if (!IsCellValid(cell)) return {};
    // The canvas takes the cell's colours and font, so the text is measured as it will be drawn.
    TGridCanvas canvas{nullptr, Color(), Font(), clWindowText};
    GetCellColors(cell, canvas);
    const TCustomGridColumn* column = Columns()->Columns(cell.Col);
    const TPoint indent = GetCellTextIndent(cell);
    TRect r = GetTextRect(canvas, GetEditRect(cell), indent.X, indent.Y, column->Alignment(),
                          column->WantReturns(), column->WordWrap(), GetTipsText(cell));
    // Text taller than one row gets twice the text indent added below, and the rectangle then
    // grows by 1 on each side.
    if (r.Height() > Rows()->Height()) r.Bottom += 2 * TextTopIndent();
    r = InflateRect(r, 1, 1);
    if (OnGetTipsRect) OnGetTipsRect(this, cell, r);
    return r;
}

bool TCustomGridView::DecideCellTips(const TPoint& pos, TGridTipsInfo& info)
{
    // No tip off the cell area, on empty cells, on the cell being edited, or when OnCellTips
    // refuses.
    if (!PtInRect(GetGridRect(), pos)) return false;
    tipsCell_ = GetCellAt(pos.X, pos.Y);
    if (IsCellEmpty(tipsCell_)) return false;
    if (Editing() && IsCellEqual(tipsCell_, editCell_)) return false;
    bool allow = true;
    CellTips(tipsCell_, allow);
    if (!allow) return false;
    TRect r = GetCellHintRect(tipsCell_);
    TRect t = GetCellTextBounds(tipsCell_);
    // Aligns the text inside the hint rectangle, then cuts that rectangle to what is on screen:
    // the client area without the header and, for non-fixed columns, without the fixed part.
    AlignSpan(t, r, t.Width(), Columns()->Columns(tipsCell_.Col)->Alignment());
    IntersectRect(r, r, GetClientRect());
    if (ShowHeader()) r = SubtractRect(r, GetHeaderRect());
    if (tipsCell_.Col >= Fixed()->Count()) r = SubtractRect(r, GetFixedRect());
    // A tip is needed only when the text sticks out of that visible part sideways or is taller
    // than it.
    if (t.Left >= r.Left && t.Right <= r.Right && t.Height() <= r.Height()) return false;
    tipsText_ = GetTipsText(tipsCell_);
    info.Text = tipsText_;
    info.TipsRect = GetTipsRect(tipsCell_);
    TRect cursor = GetCellRect(tipsCell_);
    const TRect fixed = GetFixedRect();
    // The cursor rectangle is the cell's visible part: fixed cells are clipped to the fixed area,
    // others to between it and the client's right edge; UpdateMouseCursor hides the tip once the
    // pointer leaves it.
    if (tipsCell_.Col < Fixed()->Count()) {
        cursor.Left = std::max(cursor.Left, fixed.Left);
        cursor.Right = std::min(cursor.Right, fixed.Right);
    } else {
        cursor.Left = std::max(cursor.Left, fixed.Right);
        cursor.Right = std::min(cursor.Right, GetClientRect().Right);
    }
    info.CursorRect = InflateRect(cursor, 1, 1);
    return true;
}

TGridTipsWindow* TCustomGridView::CreateTipsWindow() { return new TGridTipsWindow(this); }

void TCustomGridView::HideTips()
{
    if (tipsWindow_) tipsWindow_->hide();
}

void TCustomGridView::CancelCellTips()
{
    if (ShowCellTips()) HideTips();
}

bool TCustomGridView::ShowTipsAt(QHelpEvent* event)
{
    if (!ShowCellTips()) return false;
    TGridTipsInfo info;
    if (!DecideCellTips({event->pos().x(), event->pos().y()}, info)) {
        HideTips();
        // Returning true consumes the help event even when no tip is shown; false means tips are
        // off.
        return true;
    }
    if (!tipsWindow_) tipsWindow_ = CreateTipsWindow();
    tipsCursorRect_ = info.CursorRect;
    // TipsRect is in viewport coordinates, so its corner is mapped to the screen.
    const QPoint at = viewport()->mapToGlobal(QPoint(info.TipsRect.Left, info.TipsRect.Top));
    tipsWindow_->ActivateHint(QRect(at, QSize(info.TipsRect.Width(), info.TipsRect.Height())), info.Text);
    return true;
}

void TCustomGridView::UpdateMouseCursor(const QPoint& pos)
{
    // The tip goes when the mouse leaves the cell it was shown for.
    if (tipsWindow_ && tipsWindow_->isVisible() && !PtInRect(tipsCursorRect_, {pos.x(), pos.y()})) HideTips();
    // The split cursor shows during a drag and over any resizable header edge.
    const bool split = colResizing_ || (ShowHeader() && PtInRect(GetHeaderRect(), {pos.x(), pos.y()}) &&
                                        GetResizeSectionAt(pos.x(), pos.y()));
    if (split) viewport()->setCursor(Qt::SplitHCursor);
    else viewport()->unsetCursor();
}

void TCustomGridView::DrawDragRect(const TGridCell& cell)
{
    const TGridCell old = dragCell_;
    // Passing the current drag cell again clears it; either way the old and new cells repaint.
    dragCell_ = IsCellEqual(cell, dragCell_) ? GridCell(-1, -1) : cell;
    if (!IsCellEmpty(old)) InvalidateCell(old);
    if (!IsCellEmpty(dragCell_)) InvalidateCell(dragCell_);
}

void TCustomGridView::PaintDragRect()
{
    if (IsCellEmpty(dragCell_) || !IsCellVisible(dragCell_, true) || !painter_) return;
    TRect area = GetGridRect();
    // Clipped to the grid area right of the fixed columns, so the outline never covers them.
    area.Left = GetFixedRect().Right;
    painter_->save();
    painter_->setClipRect(ToQRect(area));
    DrawFocusRect(*painter_, GetEditRect(dragCell_));
    painter_->restore();
}
