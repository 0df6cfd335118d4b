// The paint pass.
#include "app/grid/ex_grid.h"

#include <QPainter>

void TCustomGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ToQColor(Color()));
}
