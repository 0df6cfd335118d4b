// Grid lines (solid or dotted), the free field, the fixed columns and their divider.
#include "app/grid/ex_grid.h"
#include "common/classicdraw.h"
#include "common/extgraphics.h"
#include "platform/theme_services.h"

#include <QPainter>
#include <QPixmap>
#include <vector>

// With themes the result comes from Color() through GetLightenColor with -16, whatever colour is
// passed. Without themes it is GridColor, moved by -64 when it would match the colour it is drawn
// on. OnGetGridColor may override the result in both cases.
TColor TCustomGridView::GetGridLineColor(TColor color)
{
    TColor result;
    if (platform::themesEnabled()) {
        result = GetLightenColor(Color(), -16);
    } else {
        result = GridColor();
        if (ColorToRGB(GridColor()) == ColorToRGB(color)) result = GetLightenColor(GridColor(), -64);
    }
    if (OnGetGridColor) OnGetGridColor(this, result);
    return result;
}

TColor TCustomGridView::GetFixedGridColor()
{
    // Fixed grid lines follow the main grid line colour when Fixed()->GridColor is set; otherwise
    // they use a system colour that depends on themes.
    if (Fixed()->GridColor()) return GetGridLineColor(Color());
    return platform::themesEnabled() ? cl3DLight : clActiveBorder;
}

TColor TCustomGridView::GetFixedDividerColor() { return GetFixedGridColor(); }

// Each line is a pair of points; a line covers its start and stops before its end.
void TCustomGridView::DrawLines(const std::vector<TPoint>& points, TColor color, int width)
{
    const QColor c = ToQColor(color);
    // Only horizontal or vertical pairs are drawn; diagonal and zero-length pairs are skipped, and
    // an odd last point is ignored. A thick line is centred on its coordinate: width 3 covers one
    // pixel each side, and width 2 covers the coordinate and the next pixel.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const TPoint a = points[i];
        const TPoint b = points[i + 1];
        if (a.X == b.X && a.Y != b.Y) painter_->fillRect(a.X - (width - 1) / 2, a.Y, width, b.Y - a.Y, c);
        else if (a.Y == b.Y && a.X != b.X) painter_->fillRect(a.X, a.Y - (width - 1) / 2, b.X - a.X, width, c);
    }
}

void TCustomGridView::PaintDotGridLines(const std::vector<TPoint>& points)
{
    // The 2 x 2 pattern follows the horizontal position so the dots keep their places.
    const QColor line = ToQColor(GetGridLineColor(Color()));
    const QColor back = ToQColor(Color());
    QPixmap pattern(2, 2);
    QPainter pp(&pattern);
    const bool even = HorzScrollBar()->Position() % 2 == 0;
    pp.fillRect(0, 0, 1, 1, even ? back : line);
    pp.fillRect(1, 1, 1, 1, even ? back : line);
    pp.fillRect(1, 0, 1, 1, even ? line : back);
    pp.fillRect(0, 1, 1, 1, even ? line : back);
    pp.end();
    const QBrush brush(pattern);
    // Dotted lines are always one pixel wide. A pair counts as vertical when its X values match
    // and as horizontal otherwise.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const TPoint a = points[i];
        const TPoint b = points[i + 1];
        if (a.X == b.X) painter_->fillRect(QRect(a.X, a.Y, 1, b.Y - a.Y), brush);
        else painter_->fillRect(QRect(a.X, a.Y, b.X - a.X, 1), brush);
    }
}

void TCustomGridView::PaintGridLines()
{
    // Collects the vertical pairs, then the horizontal ones, and draws them in one call. In list
    // view mode the horizontal lines fill the grid height at each row height, also below the last
    // row; otherwise there is one per visible row. Example: a grid height of 100 and a row height
    // of 18 give 5 lines.
    const TGridStyles style = GridStyle();
    const TRect grid = GetGridRect();
    const int height = Rows()->Height();
    const bool listView = style.Contains(gsListViewLike);
    int horzCount = 0;
    if (style.Contains(gsHorzLine)) horzCount = listView && height > 0 ? grid.Height() / height : VisSize().Row;
    const int vertCount = style.Contains(gsVertLine) ? VisSize().Col : 0;
    if (horzCount + vertCount <= 0) return;
    std::vector<TPoint> points;
    points.reserve(size_t(2 * (horzCount + vertCount)));
    if (style.Contains(gsVertLine)) {
        int bottom = grid.Bottom;
        // Vertical lines stop at the last visible row unless full vertical lines or list view mode
        // is on.
        if (!style.Contains(gsFullVertLine) && !listView) bottom = GetRowTopBottom(TopRow() + VisSize().Row).Top;
        int x = GetColumnLeftRight(LeftCol()).Left;
        for (int col = LeftCol(); col < LeftCol() + VisSize().Col; ++col) {
            x += Columns()->Columns(col)->Width();
            // Each line lies on a column's last pixel, the pixels that DefaultDrawCell leaves
            // unpainted.
            points.push_back({x - 1, grid.Top});
            points.push_back({x - 1, bottom});
        }
    }
    if (style.Contains(gsHorzLine)) {
        // Horizontal lines start after the fixed columns, and end at the last visible column
        // unless full lines or list view is on.
        const int left = grid.Left + GetFixedWidth();
        int right = grid.Right;
        if (!style.Contains(gsFullHorzLine) && !listView) right = GetColumnLeftRight(LeftCol() + VisSize().Col).Left;
        int y = GetRowTopBottom(TopRow()).Top;
        for (int i = 0; i < horzCount; ++i) {
            y += height;
            points.push_back({left, y - 1});
            points.push_back({right, y - 1});
        }
    }
    if (style.Contains(gsDotLines)) PaintDotGridLines(points);
    else DrawLines(points, GetGridLineColor(Color()), GridLineWidth());
}

void TCustomGridView::PaintFreeField()
{
    // Fills the area right of the last visible column, and the area below the last visible row.
    // The part of that lower area under the fixed columns takes the fixed colour and reaches 2
    // pixels past the grid bottom.
    const TRect grid = GetGridRect();
    const int x = GetColumnLeftRight(LeftCol() + VisSize().Col).Left;
    if (x < grid.Right) FillRect({x, grid.Top, grid.Right, grid.Bottom}, Color());
    const int y = GetRowTopBottom(TopRow() + VisSize().Row).Top;
    if (y < grid.Bottom) {
        const TRect fixed = GetFixedRect();
        FillRect({fixed.Right, y, grid.Right, grid.Bottom}, Color());
        FillRect({fixed.Left, y, fixed.Right, grid.Bottom + 2}, Fixed()->Color());
    }
}

void TCustomGridView::PaintFixed()
{
    // Fixed cells go through PaintCell like other cells, laid out from the grid's left edge
    // whatever the horizontal scroll.
    const int height = Rows()->Height();
    const TRect grid = GetGridRect();
    int y = GetRowTopBottom(TopRow()).Top;
    for (int row = TopRow(); row < TopRow() + VisSize().Row; ++row, y += height) {
        int x = grid.Left;
        for (int col = 0; col < Fixed()->Count(); ++col) {
            const int w = Columns()->Columns(col)->Width();
            if (w == 0) continue;
            const TRect r{x, y, x + w, y + height};
            if (RectVisible(r)) PaintCell(GridCell(col, row), r);
            x += w;
        }
    }
    const bool themes = platform::themesEnabled();
    // In flat or themed mode, a divider at the fixed area's right edge is added when ShowDivider
    // or full vertical lines asks for it.
    if ((Fixed()->Flat() || themes) && (Fixed()->ShowDivider() || GridStyle().Contains(gsFullVertLine))) {
        const TRect f = GetFixedRect();
        if (Fixed()->GridColor() || themes) {
            const std::vector<TPoint> line{{f.Right - 1, f.Top}, {f.Right - 1, f.Bottom}};
            if (GridStyle().Contains(gsDotLines)) PaintDotGridLines(line);
            else DrawLines(line, GetFixedDividerColor(), GridLineWidth());
        } else {
            // Without the grid colour option, a shadow column followed by a highlight column forms
            // a groove.
            DrawLines({{f.Right - 2, f.Top}, {f.Right - 2, f.Bottom}}, clBtnShadow, 1);
            DrawLines({{f.Right - 1, f.Top}, {f.Right - 1, f.Bottom}}, clBtnHighlight, 1);
        }
    }
}

void TCustomGridView::Paint3DFrame(const TRect& rect, unsigned edges)
{
    common::PaintScrollBtnFrameEx(*painter_, ToQRect(rect), false, edges);
}

void TCustomGridView::PaintFixedGrid()
{
    // In flat or themed mode, lines are collected 2 pixels inside each cell edge and drawn shifted
    // by one, so they fall on the last pixel column or row. With the classic colours the unshifted
    // shadow pass and the shifted highlight pass make a two-tone line. Otherwise 3D frames are
    // drawn.
    const TGridStyles style = GridStyle();
    const bool listView = style.Contains(gsListViewLike);
    const bool themes = platform::themesEnabled();
    const TRect f = GetFixedRect();
    const int height = Rows()->Height();
    const int rowsBottom = GetRowTopBottom(TopRow() + VisSize().Row).Top;
    if (Fixed()->Flat() || themes) {
        std::vector<TPoint> points;
        if (style.Contains(gsVertLine)) {
            const int bottom = style.Contains(gsFullVertLine) || listView ? f.Bottom : rowsBottom;
            int x = f.Left;
            for (int col = 0; col < Fixed()->Count(); ++col) {
                x += Columns()->Columns(col)->Width();
                // The slot after the last fixed column stays an empty line: the divider is there.
                const bool last = col == Fixed()->Count() - 1;
                points.push_back({x - 2, f.Top});
                // The last fixed column gets a zero-length pair, which DrawLines skips.
                points.push_back({x - 2, last ? f.Top : bottom});
            }
        }
        if (style.Contains(gsHorzLine)) {
            const int count = listView && height > 0 ? f.Height() / height : VisSize().Row;
            int y = GetRowTopBottom(TopRow()).Top;
            for (int i = 0; i < count; ++i) {
                y += height;
                points.push_back({f.Left, y - 2});
                points.push_back({f.Right, y - 2});
            }
        }
        // shifted returns a copy with vertical pairs moved right and horizontal pairs moved down
        // by the given amount.
        auto shifted = [&points](int by) {
            std::vector<TPoint> moved = points;
            for (size_t i = 0; i + 1 < moved.size(); i += 2) {
                if (moved[i].X == moved[i + 1].X) moved[i].X += by, moved[i + 1].X += by;
                else moved[i].Y += by, moved[i + 1].Y += by;
            }
            return moved;
        };
        if (Fixed()->GridColor() || themes) {
            if (style.Contains(gsDotLines)) PaintDotGridLines(shifted(1));
            else DrawLines(shifted(1), GetFixedGridColor(), GridLineWidth());
        } else {
            DrawLines(points, clBtnShadow, 1);
            DrawLines(shifted(1), clBtnHighlight, 1);
        }
        return;
    }
    // The classic look: three-dimensional frames.
    constexpr unsigned kAll = 15;
    constexpr unsigned kLeftTopRight = 7;
    TRect r = f;
    // Classic frames stop at the last visible row unless list view mode is on.
    if (!listView) r.Bottom = std::min(r.Bottom, rowsBottom);
    auto frame = [&](const TRect& rect, unsigned edges) {
        if (RectVisible(rect)) Paint3DFrame(rect, edges);
    };
    // A fixed column's left edge is the fixed left plus the widths of all columns before it.
    auto columnLeft = [&](int col) { return f.Left + GetColumnsWidth(0, col - 1); };
    const bool horz = style.Contains(gsHorzLine);
    const bool vert = style.Contains(gsVertLine);
    if (horz && vert) {
        int y = GetRowTopBottom(TopRow()).Top;
        // Rows of no height have no frames (and would never reach the bottom).
        for (; height > 0 && y < r.Bottom; y += height)
            for (int col = 0; col < Fixed()->Count(); ++col) {
                const int w = Columns()->Columns(col)->Width();
                if (w > 0) frame({columnLeft(col), y, columnLeft(col) + w, y + height}, kAll);
            }
        // In list view mode the row frames already fill the height. Otherwise the space under the
        // last row gets, without a bottom edge, one frame per column or one frame across the whole
        // fixed area.
        if (listView) return;
        if (style.Contains(gsFullVertLine)) {
            for (int col = 0; col < Fixed()->Count(); ++col)
                frame({columnLeft(col), r.Bottom, columnLeft(col + 1), f.Bottom}, kLeftTopRight);
        } else {
            frame({f.Left, r.Bottom, f.Right, f.Bottom}, kLeftTopRight);
        }
    } else if (horz) {
        int y = GetRowTopBottom(TopRow()).Top;
        // At least one row frame is drawn even when no rows are visible, and the remaining height
        // below gets an open-bottomed frame.
        const int rows = std::max(VisSize().Row, 1);
        for (int i = 0; i < rows; ++i, y += height) frame({f.Left, y, f.Right, y + height}, kAll);
        if (!listView) frame({f.Left, y, f.Right, f.Bottom}, kLeftTopRight);
    } else if (vert) {
        for (int col = 0; col < Fixed()->Count(); ++col)
            frame({columnLeft(col), f.Top, columnLeft(col + 1), f.Bottom}, kLeftTopRight);
    } else {
        frame(f, kLeftTopRight);
    }
}
