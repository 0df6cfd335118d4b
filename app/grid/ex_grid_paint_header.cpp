// The header: sections over the fixed and the scrolling columns, backgrounds in the flat,
// classic and themed looks, images, sort marks and captions.
#include "app/grid/ex_grid.h"
#include "common/classicdraw.h"
#include "platform/theme_services.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <exception>

// Paints one group of header sections, fixed or scrolling as drawFixed selects. Then it paints the
// area right of the last section as a plain background. In flat mode without themes it adds a
// bottom line under that group's part of the header.
void TCustomGridView::PaintHeaders(bool drawFixed)
{
    PaintHeaderSections(Header()->Sections(), drawFixed);
    const TRect header = GetHeaderRect();
    const TRect client = GetClientRect();
    // free starts where the header sections end, moved by the grid origin's X, and reaches 2
    // pixels past the header's right edge.
    const TRect free{client.Left + Header()->GetWidth() + GetGridOrigin().X, header.Top, header.Right + 2, header.Bottom};
    TGridPaintStates states{psDontCare};
    if (Header()->Flat()) states.Include(psFlat);
    if (!IsRectEmpty(free)) PaintHeaderBackground(free, Header()->Color(), states);
    if (Header()->Flat() && !platform::themesEnabled()) {
        const TRect fixed = GetFixedRect();
        const int left = drawFixed ? client.Left : fixed.Right;
        const int right = drawFixed ? fixed.Right : client.Right;
        // With the grid colour option the bottom line is a grid line. Otherwise a shadow line
        // above a highlight line gives a sunken edge.
        if (Header()->GridColor()) {
            DrawLines({{left, header.Bottom - 1}, {right, header.Bottom - 1}}, GetGridLineColor(Color()), GridLineWidth());
        } else {
            DrawLines({{left, header.Bottom - 2}, {right, header.Bottom - 2}}, clBtnShadow, 1);
            DrawLines({{left, header.Bottom - 1}, {right, header.Bottom - 1}}, clBtnHighlight, 1);
        }
    }
}

// Recurses through subsections, painting each section only in the pass that matches its fixed
// flag. A section with subsections is tested for visibility down to the header bottom, where its
// children lie, but is painted in its own bounds.
void TCustomGridView::PaintHeaderSections(TGridHeaderSections* sections, bool drawFixed)
{
    const int headerBottom = GetHeaderRect().Bottom;
    for (int i = 0; i < sections->Count(); ++i) {
        TGridHeaderSection* section = sections->Sections(i);
        const TRect bounds = section->GetBoundsRect();
        if (section->GetFixedColumn() == drawFixed && !IsRectEmpty(bounds)) {
            TRect reach = bounds;
            if (section->HasSubSections()) reach.Bottom = headerBottom;
            if (RectVisible(reach)) PaintHeader(section, bounds);
        }
        // Children are visited whether or not the parent was painted, so a clipped parent does not
        // hide visible children.
        if (section->HasSubSections()) PaintHeaderSections(section->SubSections(), drawFixed);
    }
}

void TCustomGridView::GetHeaderColors(TGridHeaderSection* section, TGridCanvas& canvas)
{
    // The canvas is reset to the header colour, the header font and button text before
    // OnGetHeaderColors may change it.
    canvas.BrushColor = Header()->Color();
    canvas.Font = Header()->Font();
    canvas.FontColor = clBtnText;
    if (OnGetHeaderColors) OnGetHeaderColors(this, section, canvas);
}

void TCustomGridView::PaintHeader(TGridHeaderSection* section, const TRect& rect)
{
    // Follows the same order as cells: colours first, then an optional handler that can turn off
    // default drawing.
    GetHeaderColors(section, canvas_);
    bool defaultDrawing = true;
    if (OnDrawHeader) {
        try {
            OnDrawHeader(this, section, rect, defaultDrawing);
        } catch (const std::exception& error) {
            HandleDrawException(error);
        }
    }
    if (defaultDrawing) DefaultDrawHeader(section, rect);
}

bool TCustomGridView::IsHeaderPressed(TGridHeaderSection* section) const
{
    // A section looks pressed only while a header click is active, the button is still down, and
    // it is the clicked section.
    return headerClickActive_ && headerClickPressed_ && section == headerClickSection_;
}

TGridSortDirection TCustomGridView::GetSortDirection(TGridHeaderSection* section)
{
    TGridSortDirection direction = gsNone;
    if (OnGetSortDirection) OnGetSortDirection(this, section, direction);
    return direction;
}

void TCustomGridView::GetSortImage(TGridHeaderSection* section, QPixmap& image)
{
    if (OnGetSortImage) OnGetSortImage(this, section, image);
}

int TCustomGridView::GetHeaderImage(TGridHeaderSection* section)
{
    // Without a header image list the result is -1. Otherwise the section's column index is the
    // default, and a handler may change or clear it.
    if (!Header()->Images()) return -1;
    int index = section->ColumnIndex();
    if (OnGetHeaderImage) OnGetHeaderImage(this, section, index);
    return index;
}

bool TCustomGridView::IsHeaderHasImage(TGridHeaderSection* section)
{
    return Header()->Images() && GetHeaderImage(section) != -1;
}

void TCustomGridView::DefaultDrawHeader(TGridHeaderSection* section, TRect rect)
{
    // Draws the background, then the image at the left, then the sort mark, then the caption in
    // what is left. A pressed section moves its content one pixel down and right. Sections with
    // subsections get no sort mark.
    const bool pressed = IsHeaderPressed(section);
    const TGridSortDirection sort = section->HasSubSections() ? gsNone : GetSortDirection(section);
    TGridPaintStates states;
    if (pressed) states.Include(psPressed);
    // Hot tracking is ignored while a click is in progress. The section of the focused column is
    // also drawn hot when HighlightFocusCol is set.
    if (!headerClickActive_ && section == hotSection_) states.Include(psHot);
    if (sort != gsNone) states.Include(psSorted);
    if (Header()->Flat()) states.Include(psFlat);
    if (HighlightFocusCol() && IsCellValidEx(cellFocused_, true, false) && !section->HasSubSections() &&
        section->ColumnIndex() == cellFocused_.Col)
        states.Include(psHot);
    PaintHeaderBackground(rect, canvas_.BrushColor, states);
    if (pressed) rect = OffsetRect(rect, 1, 1);

    bool imageDrawn = false;
    const int imageIndex = GetHeaderImage(section);
    if (imageIndex != -1 && Header()->Images()) {
        TImageList* images = Header()->Images();
        // The image takes its width plus 2 from the left, clamped at the section's right edge, and
        // its drawn size is cut in the same way.
        const int right = std::min(rect.Left + images->Width() + 2, rect.Right);
        if (rect.Left < rect.Right) {
            const int x = rect.Left + 2;
            const int y = rect.Top + 1 + (Header()->Flat() ? 0 : 1);
            images->Draw(*painter_, imageIndex, x, y, std::min(images->Width(), right - x),
                         std::min(images->Height(), rect.Bottom - y));
            imageDrawn = true;
        }
        rect.Left = right;
    }
    if (IsRectEmpty(rect)) return;

    if (sort != gsNone) {
        const TSize s = GetSortArrowSize();
        if (platform::themesEnabled()) {
            // A themed arrow is centred across the top of the section and moved back by the
            // pressed offset, so it does not shift.
            TRect box{rect.Left + (rect.Width() - s.cx) / 2, rect.Top, 0, 0};
            if (pressed) box = OffsetRect(box, -1, -1);
            box.Right = box.Left + s.cx;
            box.Bottom = box.Top + s.cy;
            QStyleOptionHeader option;
            option.rect = ToQRect(box);
            option.sortIndicator = sort == gsAscending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, painter_, this);
        } else {
            // A classic arrow sits 10 pixels left of the right edge, centred top to bottom plus
            // SortTopIndent, one pixel higher for ascending and lower for descending. The caption
            // then ends SortLeftIndent before it. Example: right edge 200 and arrow width 8 give x
            // = 182.
            int x = rect.Right - s.cx - 10;
            int y = rect.Top + (rect.Height() - s.cy) / 2 + SortTopIndent();
            if (pressed) --x, --y;
            y += sort == gsAscending ? -1 : 1;
            const int l = x, t = y, r = x + s.cx, b = y + s.cy;
            QPolygon triangle;
            // An ascending arrow points up and a descending one down.
            if (sort == gsAscending) triangle << QPoint(l, b) << QPoint(l + s.cx / 2, t) << QPoint(r, b);
            else triangle << QPoint(l + 1, t) << QPoint(r, t) << QPoint(l + s.cx / 2, b - 1);
            painter_->save();
            painter_->setPen(Qt::NoPen);
            painter_->setBrush(ToQColor(clGrayText));
            painter_->drawPolygon(triangle);
            painter_->restore();
            rect.Right = x - SortLeftIndent();
        }
    }

    if (section->Caption().isEmpty() || IsRectEmpty(rect)) return;
    painter_->save();
    painter_->setFont(canvas_.Font);
    painter_->setPen(ToQColor(canvas_.FontColor));
    painter_->setClipRect(ToQRect(rect), Qt::IntersectClip);
    // The caption is inset 2 pixels after an image, 6 otherwise, and 6 from the right.
    const int leftMargin = imageDrawn ? 2 : 6;
    const QRect box(rect.Left + leftMargin, rect.Top, rect.Width() - leftMargin - 6, rect.Height());
    int flags = Qt::TextHideMnemonic | Qt::AlignTop;
    flags |= ToQtAlignment(section->Alignment());
    QString text = section->Caption();
    // A caption that does not wrap is cut with an ellipsis.
    if (section->WordWrap()) flags |= Qt::TextWordWrap;
    else text = painter_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(box.width(), 0));
    const QRect block = painter_->fontMetrics().boundingRect(QRect(0, 0, std::max(box.width(), 1), 100000), flags, text);
    // Without an image the text block is centred top to bottom using its measured height. With
    // one, it starts 2 pixels below the top when flat and 4 otherwise.
    int top = imageDrawn ? rect.Top + (Header()->Flat() ? 2 : 4) : rect.Top + (rect.Height() - block.height()) / 2;
    painter_->drawText(QRect(box.left(), top, box.width(), rect.Bottom - top), flags, text);
    painter_->restore();
}

void TCustomGridView::PaintHeaderBackground(const TRect& rect, TColor color, TGridPaintStates states)
{
    // With themes, the element is normal, pressed or hot, and pressed wins over hot; the flat and
    // sorted states play no part here.
    if (platform::themesEnabled()) {
        platform::ThemedElement element = platform::ThemedElement::HeaderItemNormal;
        if (states.Contains(psPressed)) element = platform::ThemedElement::HeaderItemPressed;
        else if (states.Contains(psHot)) element = platform::ThemedElement::HeaderItemHot;
        platform::drawThemedElement(*painter_, element, ToQRect(rect), this);
        return;
    }
    FillRect(rect, color);
    if (states.Contains(psFlat)) {
        // When the fill matches the grid background, a flat section gets grid-coloured lines at
        // its right and bottom. Other colours get paired shadow and highlight lines.
        if (color == Color()) {
            const TColor line = GetGridLineColor(color);
            DrawLines({{rect.Left, rect.Bottom - 1}, {rect.Right - 1, rect.Bottom - 1}}, line, GridLineWidth());
            DrawLines({{rect.Right - 1, rect.Top}, {rect.Right - 1, rect.Bottom}}, line, GridLineWidth());
        } else {
            DrawLines({{rect.Left, rect.Bottom - 2}, {rect.Right - 1, rect.Bottom - 2}}, clBtnShadow, 1);
            DrawLines({{rect.Left, rect.Bottom - 1}, {rect.Right, rect.Bottom - 1}}, clBtnHighlight, 1);
            DrawLines({{rect.Right - 2, rect.Top}, {rect.Right - 2, rect.Bottom - 1}}, clBtnShadow, 1);
            DrawLines({{rect.Right - 1, rect.Top}, {rect.Right - 1, rect.Bottom}}, clBtnHighlight, 1);
        }
    } else if (states.Contains(psPressed)) {
        QRect r = ToQRect(rect);
        common::DrawEdge(*painter_, r, common::BDR_SUNKENOUTER, common::BF_RECT | common::BF_FLAT);
    } else {
        // 15 is the same edge set that PaintFixedGrid names kAll.
        Paint3DFrame(rect, 15);
    }
}
