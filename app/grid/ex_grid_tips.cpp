/*
 * A borderless top-most tip window that belongs to a grid. ActivateHint stores the text, places
 * the window and shows it without taking activation or mouse input. Each paint fills the info
 * background and draws a one-pixel black frame. It then has the grid draw its TipsText with the
 * tip cell's column alignment, line-break and wrap settings and text indent.
 */
#include "app/grid/ex_grid_tips.h"

#include "app/grid/ex_grid.h"

#include <QPainter>

TGridTipsWindow::TGridTipsWindow(TCustomGridView* grid)
    : QWidget(grid, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), grid_(grid)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TGridTipsWindow::ActivateHint(const QRect& rect, const QString& hint)
{
    caption_ = hint;
    setGeometry(rect);
    show();
    raise();
    update();
}

void TGridTipsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, ToQColor(clInfoBk));
    painter.setPen(Qt::black);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    // The frame is drawn before this check, so a tip whose grid pointer is null still shows an
    // empty framed box.
    if (!grid_) return;
    TCustomGridView::Guarded([&] {
        const TGridCell cell = grid_->TipsCell();
        if (!grid_->IsCellValid(cell)) return;
        TGridCanvas canvas{&painter, clInfoBk, grid_->Font(), clInfoText};
        grid_->GetCellColors(cell, canvas);
        // GetCellColors may set the cell's own colours; brush and font colour are put back to the
        // info colours, while any font it chose is kept.
        canvas.BrushColor = clInfoBk;
        canvas.FontColor = clInfoText;
        const TCustomGridColumn* column = grid_->Columns()->Columns(cell.Col);
        const TPoint indent = grid_->GetCellTextIndent(cell);
        grid_->PaintText(canvas, {0, 0, r.width(), r.height()}, indent.X, indent.Y, column->Alignment(),
                         column->WantReturns(), column->WordWrap(), grid_->TipsText());
    });
}
