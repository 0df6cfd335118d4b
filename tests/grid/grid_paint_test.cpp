// Pixel tests: offscreen, classic look, one fixed font.
#include "tests/grid/grid_fixture.h"

#include <QImage>

namespace {

// Sets the alpha byte to opaque so a palette colour compares equal to a grabbed pixel whatever
// alpha either one carries; At does the same to the pixel side.
QRgb Rgb(TColor color) { return ToQColor(color).rgb() | 0xFF000000u; }

// The fixture has three 64-pixel columns and three rows, so column edges fall at x = 64, 128 and
// 192, and row n starts at hh + n*h.
class PaintedGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddColumns(grid, {64, 64, 64});
        grid.Rows()->SetCount(3);
        ShowGrid(grid, 300, 200);
        // The heights are read only after the grid is shown. A test that changes the style reads h
        // again, as the first test does.
        h = grid.Rows()->Height();
        hh = grid.Header()->GetHeight();
    }
    // Grabs the viewport alone, so coordinates start at its corner with the header at the top
    // (rows begin at hh). The RGB32 conversion gives every shot one pixel format.
    QImage Shot() { return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

    TGridView grid;
    int h = 0;
    int hh = 0;
};

} // namespace

TEST_F(PaintedGrid, GridLinesStopAtTheLastRowUnlessListViewLike)
{
    const QRgb line = Rgb(clBtnFace);
    const QRgb window = Rgb(clWindow);
    // For example, with h = 18 and hh = 20, inRow is 41 (inside row 1) and belowRows is 79, five
    // pixels past the third and last row.
    const int x = 64 - 1; // the vertical line after column 0
    const int inRow = hh + h + 3;
    const int belowRows = hh + 3 * h + 5;
    QImage image = Shot();
    EXPECT_EQ(At(image, x, inRow), line);
    EXPECT_EQ(At(image, x, belowRows), window);
    // hh + h - 1 is the last pixel of row 0. hh + 4*h - 1 is where the line under a fourth row
    // would be if there were one.
    EXPECT_EQ(At(image, 10, hh + h - 1), line);   // horizontal line under row 0
    EXPECT_EQ(At(image, 10, hh + 4 * h - 1), window);

    grid.SetGridStyle(TGridStyles{gsHorzLine, gsVertLine, gsListViewLike});
    // h is read again in case the new style changes the row height before the same positions are
    // probed.
    h = grid.Rows()->Height();
    image = Shot();
    EXPECT_EQ(At(image, x, belowRows), line);
    EXPECT_EQ(At(image, 10, hh + 4 * h - 1), line); // lines go on in the empty part

    // Classic fixed columns over rows of no height paint and return.
    grid.Fixed()->SetCount(1);
    // With zero-height rows no row is visible. The shot exists only to run painting through this
    // case, and the test then checks that the visible row count is 0.
    grid.Fixed()->SetFlat(false);
    grid.Rows()->SetAutoHeight(false);
    grid.Rows()->SetHeight(0);
    image = Shot();
    EXPECT_EQ(grid.VisibleRowCount(), 0);
}

TEST_F(PaintedGrid, CentredCheckBox)
{
    grid.SetCheckBoxes(true);
    TCustomGridColumn* column = grid.Columns()->Columns(1);
    column->SetCheckKind(gcCheckBox);
    column->SetCheckAlignment(taCenter);
    TCheckBoxState state = cbUnchecked;
    // The lambda captures state by reference, so setting state before the second shot changes what
    // is painted without touching the event.
    grid.OnGetCheckState = [&](TCustomGridView*, const TGridCell&, TCheckBoxState& s) { s = state; };
    EXPECT_EQ(grid.GetCheckIndent(GridCell(1, 1)).X, 23);
    const TRect cell = grid.GetCellRect(GridCell(1, 1));
    // The box: the check rectangle less one pixel, and one more at the left and top.
    const int left = cell.Left + 23 + 2;
    const int top = cell.Top + 2;
    QImage image = Shot();
    // The shadow at left and the window colour one pixel to its left place the box's left edge
    // exactly at left.
    EXPECT_EQ(At(image, left, top + 5), Rgb(clBtnShadow));
    EXPECT_EQ(At(image, left - 1, top + 5), Rgb(clWindow));
    EXPECT_EQ(At(image, left + 12, top + 5), Rgb(clBtnShadow)); // right edge of a 13-pixel box
    // Inside an unchecked box the background stays the window colour.
    EXPECT_EQ(At(image, left + 6, top + 7), Rgb(clWindow));
    state = cbChecked;
    image = Shot();
    int dark = 0;
    // Scans the 11x11 interior and counts text-coloured pixels. A count of at least 15 stands for
    // the mark without pinning down its shape.
    for (int y = top + 1; y < top + 12; ++y)
        for (int x = left + 1; x < left + 12; ++x) dark += At(image, x, y) == Rgb(clWindowText) ? 1 : 0;
    EXPECT_GE(dark, 15); // the check mark
}

TEST_F(PaintedGrid, FocusRectangleOnTheCursorCell)
{
    grid.activateWindow();
    grid.setFocus();
    QApplication::processEvents();
    // Without focus no focus rectangle is drawn, so the test is skipped rather than failed.
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.SetCellFocused(GridCell(1, 1));
    grid.SetCellSelected(true);
    const TRect cell = grid.GetCellRect(GridCell(1, 1));
    const QImage image = Shot();
    const QRgb highlight = Rgb(clHighlight);
    // The bitwise complement of the RGB part: a highlight of 0x0078D7 gives 0xFF8728, with alpha
    // forced to opaque.
    const QRgb inverted = (~highlight & 0x00FFFFFFu) | 0xFF000000u;
    EXPECT_EQ(At(image, cell.Left + 10, cell.Top + 5), highlight);
    // Along the top edge the focus rectangle alternates between the inverted colour and the
    // highlight, starting with an inverted pixel at the corner.
    EXPECT_EQ(At(image, cell.Left, cell.Top), inverted);
    EXPECT_EQ(At(image, cell.Left + 1, cell.Top), highlight);
    EXPECT_EQ(At(image, cell.Left + 2, cell.Top), inverted);
}

TEST_F(PaintedGrid, ClassicSortTriangle)
{
    grid.OnGetSortDirection = [](TCustomGridView*, TGridHeaderSection* s, TGridSortDirection& d) {
        // Every other section leaves d unchanged.
        if (s->ColumnIndex() == 1) d = gsAscending;
    };
    const TRect r = grid.Header()->Sections()->Sections(1)->GetBoundsRect();
    const int l = r.Right - 8 - 10;
    // l and t are the expected corner of the mark, measured from the section's right edge and
    // centred vertically for a 5-pixel-high mark.
    const int t = r.Top + (r.Height() - 5) / 2 - 1;
    const QImage image = Shot();
    const QRgb gray = Rgb(clGrayText);
    EXPECT_EQ(At(image, l + 4, t + 3), gray);
    EXPECT_EQ(At(image, l + 2, t + 4), gray);
    // Two pixels above the mark's top the colour is no longer grey.
    EXPECT_NE(At(image, l + 4, t - 2), gray);
    // No mark on the other sections.
    const TRect r2 = grid.Header()->Sections()->Sections(2)->GetBoundsRect();
    // r2.Right - 14 is the same offset as l + 4 is from section 1's right edge.
    EXPECT_NE(At(image, r2.Right - 14, t + 3), gray);
}

TEST_F(PaintedGrid, HeaderSectionsAtTwoLevels)
{
    grid.Header()->SetAutoSynchronize(false);
    // Both switches are turned off before the sections are rebuilt by hand, so the layout checked
    // below is the one built here.
    grid.Header()->SetSynchronized(false);
    TGridHeaderSections* top = grid.Header()->Sections();
    top->Clear();
    TGridHeaderSection* a = top->Add();
    a->SetCaption("A");
    a->GetSections()->Add();
    a->GetSections()->Add();
    // The leaves take the column widths in order: A's two subsections cover 0..127, and the third
    // section covers 128..191.
    top->Add();
    // Lets the header work out its height before it is read.
    QApplication::processEvents();
    const int sh = grid.Header()->SectionHeight();
    ASSERT_EQ(grid.Header()->GetHeight(), 2 * sh);
    const QImage image = Shot();
    const QRgb shadow = Rgb(clBtnShadow);
    const QRgb face = Rgb(clBtnFace);
    // A spans columns 0 and 1 on the upper level: no edge inside it there.
    EXPECT_EQ(At(image, 64 - 2, 3), face);
    EXPECT_EQ(At(image, 128 - 2, 3), shadow);
    // Its subsections divide the lower level.
    EXPECT_EQ(At(image, 64 - 2, sh + 3), shadow);
    EXPECT_EQ(At(image, 10, sh - 2), shadow); // bottom edge of A
    // The third section is a leaf over both levels.
    EXPECT_EQ(At(image, 150, sh - 2), face);
    EXPECT_EQ(At(image, 192 - 2, sh + 3), shadow);
}

TEST_F(PaintedGrid, GridHintInAnEmptyGrid)
{
    grid.Rows()->SetCount(0);
    grid.SetGridHintColor(RGBColor(255, 0, 0));
    grid.SetGridHint("HHHH");
    grid.SetShowGridHint(true);
    const QImage image = Shot();
    int red = 0;
    // Counts clearly red pixels in a box just under the header. The loose thresholds accept
    // antialiased text, and more than 10 such pixels means the hint was drawn.
    for (int y = hh + 4; y < hh + 20; ++y)
        for (int x = 3; x < 40; ++x) {
            const QRgb p = At(image, x, y);
            red += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100 ? 1 : 0;
        }
    EXPECT_GT(red, 10);
}

TEST_F(PaintedGrid, DragRectangleComesAndGoes)
{
    const TRect r = grid.GetEditRect(GridCell(2, 1));
    const QRgb window = Rgb(clWindow);
    EXPECT_EQ(At(Shot(), r.Left, r.Top), window);
    grid.DrawDragRect(GridCell(2, 1));
    EXPECT_NE(At(Shot(), r.Left, r.Top), window);
    // A second draw on the same cell restores the pixels, so the rectangle is toggled rather than
    // redrawn.
    grid.DrawDragRect(GridCell(2, 1));
    EXPECT_EQ(At(Shot(), r.Left, r.Top), window);
}

namespace {

// A grid that draws its own check marks, with no event of the owner.
class OwnCheckGrid : public TGridView {
public:
    using TGridView::TGridView;
    // Fills the whole image red, so any pixel inside the check rectangle shows which path drew it.
    void GetCheckImage(const TGridCell&, QPixmap& checkImage) override { checkImage.fill(Qt::red); }
};

} // namespace

TEST(GridCheckImage, ADescendantOrTheOwnersEventDrawsAUserDefinedCheck)
{
    OwnCheckGrid own;
    TGridView byEvent;
    byEvent.OnGetCheckImage = [](TCustomGridView*, const TGridCell&, QPixmap& image) { image.fill(Qt::blue); };
    // Both grids get the same setup and differ only in who fills the image: the override paints
    // red and the event paints blue.
    for (auto [grid, colour] : {std::pair<TGridView*, QRgb>{&own, qRgb(255, 0, 0)}, {&byEvent, qRgb(0, 0, 255)}}) {
        AddColumns(*grid, {64, 64});
        grid->Rows()->SetCount(2);
        grid->SetCheckBoxes(true);
        grid->Columns()->Columns(1)->SetCheckKind(gcUserDefine);
        ShowGrid(*grid, 200, 100);
        const TRect check = grid->GetCheckRect(GridCell(1, 1));
        const QImage image = grid->viewport()->grab().toImage();
        // The alpha is masked by hand here because the image is not converted the way Shot
        // converts it.
        EXPECT_EQ(image.pixel(check.Left + 8, check.Top + 8) | 0xFF000000u, colour);
    }
}
