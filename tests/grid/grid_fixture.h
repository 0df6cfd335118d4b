#pragma once
// A grid shown offscreen at a known size, with columns of given widths and captions.
#include "app/grid/ex_grid.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

// Counts the repaint requests that reach the window.
class CountingGrid : public TGridView {
public:
    using TGridView::TGridView;
    std::vector<TRect> requests;

protected:
    void InvalidateWindowRect(const TRect& rect) override
    {
        requests.push_back(rect);
        TGridView::InvalidateWindowRect(rect);
    }
};

// Inside one update bracket, as a form sets up its columns: one change at the end.
inline void AddColumns(TCustomGridView& grid, std::initializer_list<int> widths)
{
    TGridUpdateBracket bracket(*grid.Columns());
    int i = grid.Columns()->Count();
    for (int w : widths) {
        TCustomGridColumn* column = grid.Columns()->Add();
        column->SetWidth(w);
        column->SetCaption(QStringLiteral("C%1").arg(i++));
    }
}

// A borderless grid so that the client area is the widget less its scroll bars.
inline void ShowGrid(TCustomGridView& grid, int width, int height)
{
    grid.SetBorderStyle(bsNone);
    grid.UpdateRows();
    grid.resize(width, height);
    grid.show();
    QApplication::processEvents();
}
