// The paint pass and the painting of one cell: background, check box, image, text, focus.
#include "app/grid/ex_grid.h"
#include "common/classicdraw.h"
#include "platform/message_box.h"
#include "platform/theme_services.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <exception>

// Reports an exception thrown while drawing as an error message box titled with the application
// name. Callers catch the exception and pass it here, so the rest of the paint pass still runs.
void TCustomGridView::HandleDrawException(const std::exception& error)
{
    // The application's exception display; painting goes on.
    platform::postMessageBox(QApplication::applicationName(), QString::fromUtf8(error.what()),
                             platform::MsgIcon::Error);
}

// A rect counts as visible only if it is non-empty and meets paintClip_, the region still left to
// paint. The header, the fixed area and the edit cell are cut out of that region as Paint
// proceeds, so later checks skip what has already been drawn.
bool TCustomGridView::RectVisible(const TRect& rect) const
{
    return !IsRectEmpty(rect) && paintClip_.intersects(ToQRect(rect));
}

// Cuts rect out of paintClip_ and reapplies the region to the painter, so nothing drawn afterwards
// can overwrite the area just painted. An empty rect leaves the clip as it is.
void TCustomGridView::ExcludeClipRect(const TRect& rect)
{
    if (IsRectEmpty(rect)) return;
    paintClip_ -= ToQRect(rect);
    painter_->setClipRegion(paintClip_);
}

void TCustomGridView::FillRect(const TRect& rect, TColor color)
{
    if (!IsRectEmpty(rect)) painter_->fillRect(ToQRect(rect), ToQColor(color));
}

// Sets up painter_, paintClip_ and canvas_ for the duration of Paint. Every helper in these files
// draws through painter_, so it is valid only inside this call. Both pointers go back to null
// afterwards, also when an exception was caught.
void TCustomGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter_ = &painter;
    // The region Qt asks to repaint becomes the starting clip that RectVisible and ExcludeClipRect
    // work on.
    paintClip_ = event->region();
    painter.setClipRegion(paintClip_);
    canvas_ = TGridCanvas{&painter, Color(), Font(), clWindowText};
    try {
        Paint();
    } catch (const std::exception& error) {
        HandleDrawException(error);
    }
    painter_ = nullptr;
    canvas_.Painter = nullptr;
}

// The order of steps matters. The header comes first, then the free field, the fixed columns and
// the cells, and after them the hint, the lines, the drag rect and the resize line. Each painted
// block is excluded from the clip so later steps cannot overdraw it. An OnDraw handler that clears
// defaultDrawing takes over all painting.
void TCustomGridView::Paint()
{
    bool defaultDrawing = true;
    if (OnDraw) {
        try {
            OnDraw(this, defaultDrawing);
        } catch (const std::exception& error) {
            HandleDrawException(error);
        }
    }
    if (!defaultDrawing) return;
    // Painting is limited to the client rect before any part is drawn.
    paintClip_ &= ToQRect(GetClientRect());
    painter_->setClipRegion(paintClip_);

    const TRect headerRect = GetHeaderRect();
    if (ShowHeader() && RectVisible(headerRect)) {
        // The fixed header sections are painted first. The header strip above the fixed columns is
        // then excluded, so the scrolling sections painted next cannot cover the fixed ones when
        // they scroll left under them.
        PaintHeaders(true);
        const TRect fixedRect = GetFixedRect();
        ExcludeClipRect({fixedRect.Left, headerRect.Top, fixedRect.Right, headerRect.Bottom});
        PaintHeaders(false);
        // After both passes the whole header is removed from the clip.
        ExcludeClipRect(headerRect);
    }
    // The free field is filled before the fixed area is excluded, so its part below the fixed
    // columns can still be reached.
    PaintFreeField();
    if (Fixed()->Count() > 0 && RectVisible(GetFixedRect())) {
        PaintFixed();
        if (GridLines()) PaintFixedGrid();
        ExcludeClipRect(GetFixedRect());
    }
    if (VisSize().Col > 0 && VisSize().Row > 0) {
        // The in-place editor covers its cell, so that rect is left out and the editor is not
        // painted over.
        if (Editing()) ExcludeClipRect(GetEditRect(editCell_));
        PaintCells();
        if (IsFocusAllowed()) PaintFocus();
    }
    // The hint is drawn when there are no rows. It starts 3 pixels right of the first scrolling
    // column and 4 pixels below the grid top, with the baseline one ascent below that point.
    if (IsGridHintVisible()) {
        painter_->setFont(Font());
        painter_->setPen(ToQColor(GridHintColor()));
        const int x = GetColumnLeftRight(Fixed()->Count()).Left + 3;
        const int y = GetGridRect().Top + 4;
        painter_->drawText(x, y + painter_->fontMetrics().ascent(), GetGridHint());
    }
    // Grid lines, the drag rect and the resize line come last, so they lie on top of the cell
    // content.
    if (GridLines()) PaintGridLines();
    PaintDragRect();
    PaintResizeLineIfShown();
}

// Walks the visible rows and columns from TopRow and LeftCol. y grows by the shared row height and
// x by each column's width. A zero-width column is skipped without moving x. Example: x starts at
// 40 and the widths are 50, 0 and 30; the cells then cover 40..90 and 90..120.
void TCustomGridView::PaintCells()
{
    const int height = Rows()->Height();
    int y = GetRowTopBottom(TopRow()).Top;
    for (int row = TopRow(); row < TopRow() + VisSize().Row; ++row, y += height) {
        int x = GetColumnLeftRight(LeftCol()).Left;
        for (int col = LeftCol(); col < LeftCol() + VisSize().Col; ++col) {
            const int w = Columns()->Columns(col)->Width();
            if (w == 0) continue;
            const TRect r{x, y, x + w, y + height};
            // Cells wholly outside the remaining clip are not painted, which keeps partial
            // repaints cheap.
            if (RectVisible(r)) PaintCell(GridCell(col, row), r);
            x += w;
        }
    }
}

// canvas_ is reset to the grid defaults for every cell before GetCellColors and any OnDrawCell
// handler adjust it, so one cell's colours never carry into the next. DefaultDrawCell then reads
// the brush, font and text colour from canvas_.
void TCustomGridView::PaintCell(const TGridCell& cell, TRect rect)
{
    canvas_.BrushColor = Color();
    canvas_.Font = Font();
    canvas_.FontColor = clWindowText;
    GetCellColors(cell, canvas_);
    bool defaultDrawing = true;
    if (OnDrawCell) {
        try {
            OnDrawCell(this, cell, rect, defaultDrawing);
        } catch (const std::exception& error) {
            HandleDrawException(error);
        }
    }
    if (defaultDrawing) DefaultDrawCell(cell, rect);
}

// Lays the cell out left to right: check box, then image, then text. Each part takes its indent
// plus its width from the left of what remains, clamped at the cell's right edge. full keeps the
// original rect for the room tests.
void TCustomGridView::DefaultDrawCell(const TGridCell& cell, TRect rect)
{
    const TRect full = rect;
    // In scrolling columns the grid lines occupy the cell's last pixel column and row, so the
    // painted area stops short of them. Fixed columns keep their full rect.
    if (cell.Col >= Fixed()->Count() && GridLines()) {
        if (GridStyle().Contains(gsVertLine)) rect.Right -= GridLineWidth();
        if (GridStyle().Contains(gsHorzLine)) rect.Bottom -= GridLineWidth();
    }
    const TGridCheckKind kind = GetCheckKind(cell);
    int overlay = -1;
    const int imageIndex = GetCellImage(cell, overlay);
    // With row selection, the focus counts as lying on the first scrolling column of the focused
    // row.
    const bool focusedHere = RowSelect() ? (cell.Col == Fixed()->Count() && cell.Row == cellFocused_.Row)
                                         : IsCellEqual(cell, cellFocused_);
    // A highlight or button-face brush marks a selected cell. In a focused selected cell with
    // ImageHighlight off, only the text part is highlighted, and the check and image keep the
    // plain background.
    const bool selColour = canvas_.BrushColor == clHighlight || canvas_.BrushColor == clBtnFace;
    const bool iconsApart = !ImageHighlight() && focusedHere && selColour;

    TRect r = rect;
    // In that case the highlight fill starts after the check and image areas, which are filled
    // with Color() below.
    if (iconsApart) {
        if (kind != gcNone) r.Left += GetCheckIndent(cell).X + CheckWidth();
        if (imageIndex != -1 && Images()) r.Left += GetCellImageIndent(cell).X + Images()->Width();
    }
    FillRect(r, canvas_.BrushColor);

    if (kind != gcNone) {
        const TPoint indent = GetCheckIndent(cell);
        r.Left = rect.Left;
        // The check area ends at indent plus CheckWidth, but never past the cell's right edge.
        // Example: rect 100..115, indent.X 2, CheckWidth 16 gives r.Right = min(118, 115) = 115.
        r.Right = std::min(rect.Left + indent.X + CheckWidth(), rect.Right);
        if (iconsApart) FillRect(r, Color());
        if (r.Left < full.Right) {
            const int x = rect.Left + indent.X;
            const int y = rect.Top + indent.Y;
            // Width and height are cut to what is left of the cell, so a narrow column shows only
            // part of the box.
            const int w = std::min(CheckWidth(), r.Right - x);
            const int h = std::min(CheckHeight(), rect.Bottom - y);
            if (kind == gcUserDefine) {
                // A user-defined check is a transparent pixmap of the check size that
                // GetCheckImage fills; only its visible w by h part is copied.
                QPixmap image(CheckWidth(), CheckHeight());
                image.fill(Qt::transparent);
                GetCheckImage(cell, image);
                if (!image.isNull() && w > 0 && h > 0) painter_->drawPixmap(x, y, image, 0, 0, w, h);
            } else {
                bool enabled = true;
                const TCheckBoxState state = GetCheckStateEx(cell, enabled);
                PaintCheck({x, y, x + w, y + h}, kind, state, enabled);
            }
        }
        // What remains of the rect, after the check area, is for the image and the text.
        rect.Left = r.Right;
    }
    if (imageIndex != -1 && Images()) {
        const TPoint indent = GetCellImageIndent(cell);
        r.Left = rect.Left;
        r.Right = std::min(rect.Left + indent.X + Images()->Width(), rect.Right);
        if (iconsApart) FillRect(r, Color());
        if (r.Left < full.Right) {
            const int x = rect.Left + indent.X;
            const int y = rect.Top + indent.Y;
            const int w = std::min(Images()->Width(), r.Right - x);
            const int h = std::min(Images()->Height(), rect.Bottom - y);
            // The image is drawn blended only when the cell is highlighted, the grid has focus,
            // the icons are kept apart and no overlay is set.
            const bool blend = IsCellHighlighted(cell) && hasFocus() && iconsApart && overlay == -1;
            Images()->Draw(*painter_, imageIndex, x, y, w, h, blend, overlay);
        }
        rect.Left = r.Right;
    }
    // While the editor is open on this cell and focus is not allowed, no text is painted; the
    // editor shows it.
    if (Editing() && IsCellEqual(cell, editCell_) && !IsFocusAllowed()) return;
    if (rect.Left < full.Right) {
        const TCustomGridColumn* column = Columns()->Columns(cell.Col);
        const TPoint indent = GetCellTextIndent(cell);
        const QString text = GetCellText(cell);
        PaintText(canvas_, rect, indent.X, indent.Y, column->Alignment(), column->WantReturns(),
                  column->WordWrap(), text);
        // accessibleWatch_ is told the text actually painted for this cell.
        accessibleWatch_.CellPainted(cell, text);
    }
}

namespace {

// The system's text drawing with margins: single line, wrapped or with line breaks,
// an end ellipsis on left-justified single lines.
int TextFlags(TAlignment alignment, bool singleLine, bool wordWrap)
{
    // Mnemonics are hidden, so an ampersand shows as itself. Text always starts at the top of the
    // box, and the horizontal alignment comes from the caller.
    int flags = Qt::TextHideMnemonic | Qt::AlignTop;
    flags |= ToQtAlignment(alignment);
    if (singleLine) flags |= Qt::TextSingleLine;
    if (wordWrap) flags |= Qt::TextWordWrap;
    return flags;
}

} // namespace

// Uses one of two paths. Wrapped text, text with line breaks or text that may take an ellipsis
// goes through a layout box with Qt flags. Other text is drawn as one line at the baseline, with
// newlines turned into spaces. A null painter or empty text draws nothing. Painter state is saved
// and restored, so font, pen and clip changes stay local.
void TCustomGridView::PaintText(TGridCanvas& canvas, const TRect& rect, int dx, int dy, TAlignment alignment,
                                bool wantReturns, bool wordWrap, const QString& text)
{
    QPainter* p = canvas.Painter;
    if (!p || text.isEmpty()) return;
    p->save();
    p->setFont(canvas.Font);
    p->setPen(ToQColor(canvas.FontColor));
    // The clip is intersected with the cell rect so long text never spills into neighbouring
    // cells.
    p->setClipRect(ToQRect(rect), Qt::IntersectClip);
    if (wantReturns || wordWrap || EndEllipsis()) {
        const bool singleLine = !wantReturns && !wordWrap;
        // The box is inset by dx and dy at the top-left and by TextRightIndent at the right.
        const QRect box(rect.Left + dx, rect.Top + dy, rect.Width() - dx - TextRightIndent(), rect.Height() - dy);
        QString shown = text;
        // Only left-justified single lines get an end ellipsis. A negative box width is clamped to
        // zero.
        if (singleLine && alignment == taLeftJustify)
            shown = p->fontMetrics().elidedText(text, Qt::ElideRight, std::max(box.width(), 0));
        p->drawText(box, TextFlags(alignment, singleLine, wordWrap), shown);
    } else {
        const QFontMetrics fm = p->fontMetrics();
        const int y = rect.Top + dy + fm.ascent();
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        int x = rect.Left + dx;
        // Right-justified text ends TextRightIndent before the right edge. Centred text is centred
        // on the cell middle and shifted by dx. Example: rect 0..100, dx 2 and a text width of 40
        // give x = 0 + 2 + 50 - 20 = 32.
        if (alignment == taRightJustify) x = rect.Right - TextRightIndent() - fm.horizontalAdvance(line);
        else if (alignment == taCenter) x = rect.Left + dx + rect.Width() / 2 - fm.horizontalAdvance(line) / 2;
        p->drawText(x, y, line);
    }
    p->restore();
}

// Measures the rect the text needs, using the same two paths as PaintText, but never returns less
// than rect. The result keeps rect's top and is placed across by AlignSpan according to alignment.
// It needs no painter, only the canvas font.
TRect TCustomGridView::GetTextRect(TGridCanvas& canvas, const TRect& rect, int dx, int dy, TAlignment alignment,
                                   bool wantReturns, bool wordWrap, const QString& text)
{
    const QFontMetrics fm(canvas.Font);
    int width, height;
    if (wantReturns || wordWrap || EndEllipsis()) {
        const bool singleLine = !wantReturns && !wordWrap;
        // Only wrapping text is held to the cell width, with a minimum of 1. Otherwise the box is
        // so wide that lines never break.
        const int boxWidth = wordWrap ? std::max(rect.Width() - dx - TextRightIndent(), 1) : 100000;
        const QRect measured = fm.boundingRect(QRect(0, 0, boxWidth, 100000),
                                               TextFlags(alignment, singleLine, wordWrap), text);
        width = measured.width() + dx + TextRightIndent();
        height = measured.height() + dy;
    } else {
        width = fm.horizontalAdvance(text) + dx + TextRightIndent();
        // A single plain line is one font line high; dy is not added here.
        height = fm.height();
    }
    width = std::max(rect.Width(), width);
    height = std::max(rect.Height(), height);
    TRect r;
    r.Top = rect.Top;
    r.Bottom = rect.Top + height;
    AlignSpan(r, rect, width, alignment);
    return r;
}

// Gives the size of a cell's text, without a painter, as a rect moved to the origin. A column out
// of range gives an empty rect. A row out of range is measured with empty text and zero indent.
// For wrapping columns the edit rect width sets the wrap width; otherwise the base is empty and
// the measured size alone counts.
TRect TCustomGridView::GetCellTextBounds(const TGridCell& cell)
{
    if (cell.Col < 0 || cell.Col >= Columns()->Count()) return {};
    const TCustomGridColumn* column = Columns()->Columns(cell.Col);
    TGridCanvas canvas{nullptr, Color(), Font(), clWindowText};
    TPoint indent{0, 0};
    QString text;
    if (cell.Row >= 0 && cell.Row < Rows()->Count()) {
        GetCellColors(cell, canvas);
        indent = GetCellTextIndent(cell);
        text = GetCellText(cell);
    }
    TRect base;
    if (column->WordWrap()) {
        const TRect edit = GetEditRect(cell);
        base = {0, 0, edit.Width(), 0};
    }
    const TRect r = GetTextRect(canvas, base, indent.X, indent.Y, column->Alignment(), column->WantReturns(),
                                column->WordWrap(), text);
    return OffsetRect(r, -r.Left, -r.Top);
}

namespace {

// The classic check mark: seven columns, bottom-left to top-right.
void DrawCheckMark(QPainter& p, int x, int y, const QColor& color)
{
    static const int rows[7][2] = {{6, 1}, {5, 2}, {0, 1}, {0, 2}, {0, 5}, {1, 3}, {2, 1}};
    // Row 2 and 3 also carry the right-hand stroke.
    static const int extra[7][2] = {{0, 0}, {0, 0}, {4, 3}, {3, 3}, {0, 0}, {0, 0}, {0, 0}};
    // Each of the seven rows draws a one-pixel-high span at the x offset and length taken from
    // rows, plus a second span from extra when its length is non-zero.
    for (int r = 0; r < 7; ++r) {
        p.fillRect(x + rows[r][0], y + r, rows[r][1], 1, color);
        if (extra[r][1]) p.fillRect(x + extra[r][0], y + r, extra[r][1], 1, color);
    }
}

} // namespace

void TCustomGridView::PaintCheck(const TRect& rect, TGridCheckKind kind, TCheckBoxState state, bool enabled)
{
    // The box is inset 2 pixels at the top-left and 1 at the bottom-right; if nothing is left,
    // nothing is drawn.
    TRect box{rect.Left + 2, rect.Top + 2, rect.Right - 1, rect.Bottom - 1};
    if (IsRectEmpty(box)) return;
    QPainter& p = *painter_;
    // With themes on, the style draws a check box or radio indicator. A radio counts any state
    // other than unchecked as on, while a check box maps grayed to the no-change state.
    if (platform::themesEnabled()) {
        QStyleOptionButton option;
        option.rect = ToQRect(box);
        option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        if (kind == gcCheckBox)
            option.state |= state == cbChecked ? QStyle::State_On : state == cbGrayed ? QStyle::State_NoChange : QStyle::State_Off;
        else
            option.state |= state != cbUnchecked ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(kind == gcCheckBox ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton,
                               &option, &p, this);
        return;
    }
    const bool flat = CheckStyle() != cs3D;
    const bool checked = state != cbUnchecked;
    // Without themes, a disabled or grayed box gets the button face and a gray mark.
    const QColor face = ToQColor(enabled && state != cbGrayed ? clWindow : clBtnFace);
    const QColor mark = ToQColor(enabled && state != cbGrayed ? clWindowText : clGrayText);
    if (kind == gcCheckBox) {
        QRect q = ToQRect(box);
        // A flat box gets a one-pixel shadow frame. A 3D box gets a sunken edge, and BF_ADJUST
        // shrinks q inside that edge.
        if (flat) {
            p.fillRect(q, ToQColor(clBtnShadow));
            q.adjust(1, 1, -1, -1);
        } else {
            common::DrawEdge(p, q, common::EDGE_SUNKEN, common::BF_RECT | common::BF_ADJUST);
        }
        p.fillRect(q, face);
        // The 7 by 7 mark is centred in the remaining face.
        if (checked) DrawCheckMark(p, q.left() + (q.width() - 7) / 2, q.top() + (q.height() - 7) / 2, mark);
    } else {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        // A radio is an ellipse one pixel smaller at the right and bottom, drawn with antialiasing
        // off. When checked it gets a dot of radius 2 at its centre.
        const QRect q = ToQRect(box).adjusted(0, 0, -1, -1);
        p.setPen(ToQColor(flat ? clBtnShadow : cl3DDkShadow));
        p.setBrush(face);
        p.drawEllipse(q);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            p.drawEllipse(q.center(), 2, 2);
        }
        p.restore();
    }
}

// The classic dotted focus frame is drawn only if it is to be shown, the grid has focus, rows are
// visible, no editor is open and themes are off. The frame loses the grid line pixels as the cells
// do. It is clipped to the area right of the fixed columns, so it never crosses them.
void TCustomGridView::PaintFocus()
{
    if (!ShowFocusRect() || !hasFocus() || VisSize().Row == 0 || Editing()) return;
    if (platform::themesEnabled()) return;
    TRect r = GetFocusRect();
    if (GridLines()) {
        if (GridStyle().Contains(gsVertLine)) r.Right -= GridLineWidth();
        if (GridStyle().Contains(gsHorzLine)) r.Bottom -= GridLineWidth();
    }
    TRect area = GetGridRect();
    area.Left = GetFixedRect().Right;
    painter_->save();
    painter_->setClipRect(ToQRect(area), Qt::IntersectClip);
    DrawFocusRect(*painter_, r);
    painter_->restore();
}

// Draws with XOR, so painting the same pixels twice restores them. The top and bottom rows get
// every other pixel from r.Left, and the bottom row shifts by one when the height parity requires
// it, so all dots stay on one checkerboard. The sides start at Top + 2 and stop before the bottom
// row, so no corner pixel is inverted twice.
void TCustomGridView::DrawFocusRect(QPainter& p, const TRect& r)
{
    if (IsRectEmpty(r)) return;
    // Every other pixel of the border inverted, as the system's focus rectangle.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(Qt::white);
    for (int x = r.Left; x < r.Right; x += 2) {
        p.fillRect(x, r.Top, 1, 1, white);
        if ((r.Bottom - 1 - r.Top) % 2 == 0) p.fillRect(x, r.Bottom - 1, 1, 1, white);
        else if (x + 1 < r.Right) p.fillRect(x + 1, r.Bottom - 1, 1, 1, white);
    }
    for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
        p.fillRect(r.Left, y, 1, 1, white);
        if ((r.Right - 1 - r.Left) % 2 == 0) p.fillRect(r.Right - 1, y, 1, 1, white);
        else if (y + 1 < r.Bottom - 1) p.fillRect(r.Right - 1, y + 1, 1, 1, white);
    }
    p.restore();
}

bool TCustomGridView::IsGridHintVisible() const { return ShowGridHint() && Rows()->Count() == 0; }

// OnGetGridHint may replace the GridHint text before it is drawn.
QString TCustomGridView::GetGridHint()
{
    QString value = GridHint();
    if (OnGetGridHint) OnGetGridHint(this, value);
    return value;
}
