// Cells, header sections, columns and the layout text, rows, fixed columns, scroll bars.
#include "tests/grid/grid_fixture.h"

#include <climits>
#include <string>

TEST(GridCell, EmptyAndOffset)
{
    // A cell is empty when either coordinate is negative. OffsetCell adds the deltas, so (2,3)
    // moved by (-1,4) becomes (1,7).
    EXPECT_TRUE(IsCellEmpty(GridCell(-1, 5)));
    EXPECT_TRUE(IsCellEmpty(GridCell(0, -1)));
    EXPECT_FALSE(IsCellEmpty(GridCell(0, 0)));
    const TGridCell c = OffsetCell(GridCell(2, 3), -1, 4);
    EXPECT_TRUE(IsCellEqual(c, GridCell(1, 7)));
}

namespace {

// Counts the header's change reports while passing them on to the grid.
struct HeaderChanges {
    // Keeps the header's existing OnChange handler and puts a wrapper in its place. The wrapper
    // counts each report, then calls the kept handler, so the grid still reacts to the change. The
    // lambda captures this, so the object must outlive any later header change.
    explicit HeaderChanges(TCustomGridView& grid) : header(grid.Header())
    {
        auto inner = header->OnChange;
        header->OnChange = [this, inner](TCustomGridHeader* h) {
            ++count;
            inner(h);
        };
    }
    TCustomGridHeader* header;
    int count = 0;
};

// Returns the captions of one level of sections, in index order.
QStringList Captions(TGridHeaderSections* sections)
{
    QStringList out;
    for (int i = 0; i < sections->Count(); ++i) out << sections->Sections(i)->Caption();
    return out;
}

} // namespace

TEST(GridHeader, SynchronisationFollowsColumns)
{
    TGridView grid;
    {
        // The bracket groups the column edits. Once it closes, the header has one section per
        // column, with the captions, alignment and widths copied from the columns.
        TGridUpdateBracket bracket(*grid.Columns());
        AddColumns(grid, {30, 40, 50});
        grid.Columns()->Columns(1)->SetAlignment(taRightJustify);
    }
    TGridHeaderSections* top = grid.Header()->Sections();
    ASSERT_EQ(top->Count(), 3);
    EXPECT_EQ(Captions(top), (QStringList{"C0", "C1", "C2"}));
    EXPECT_EQ(top->Sections(1)->Alignment(), taRightJustify);
    EXPECT_EQ(top->Sections(2)->GetWidth(), 50);

    // A later column gets a section without caption; captions follow only when full.
    grid.Columns()->Add();
    ASSERT_EQ(top->Count(), 4);
    EXPECT_EQ(top->Sections(3)->Caption(), QString());
    // The new caption does not reach the header until full synchronizing is turned on; that step
    // copies every caption at once.
    grid.Columns()->Columns(0)->SetCaption("First");
    EXPECT_EQ(top->Sections(0)->Caption(), "C0");
    grid.Header()->SetFullSynchronizing(true);
    EXPECT_EQ(top->Sections(0)->Caption(), "First");
    EXPECT_EQ(top->Sections(3)->Caption(), grid.Columns()->Columns(3)->Caption());
    EXPECT_TRUE(grid.Header()->Synchronized());
}

TEST(GridHeader, TwoLevelTreeAddRemoveShrink)
{
    TGridView grid;
    // Automatic syncing is turned off so the hand-built tree below is not rebuilt from the
    // columns.
    grid.Header()->SetAutoSynchronize(false);
    grid.Header()->SetSynchronized(false);
    AddColumns(grid, {30, 40, 50});
    // A{a0, a1}, B{b2}
    TGridHeaderSections* top = grid.Header()->Sections();
    top->Clear();
    TGridHeaderSection* a = top->Add();
    a->SetCaption("A");
    a->GetSections()->Add()->SetCaption("a0");
    a->GetSections()->Add()->SetCaption("a1");
    TGridHeaderSection* b = top->Add();
    b->SetCaption("B");
    b->GetSections()->Add()->SetCaption("b2");
    // One level of children gives a maximum level of 1 and a header two sections tall. A parent's
    // ColumnIndex is that of its last leaf: A ends at a1 on column 1, B at b2 on column 2. A is as
    // wide as its leaves, 30 + 40 = 70, and column 1's second caption joins parent and leaf as "A
    // - a1".
    EXPECT_EQ(grid.Header()->GetMaxLevel(), 1);
    EXPECT_EQ(grid.Header()->GetHeight(), 2 * grid.Header()->SectionHeight());
    EXPECT_EQ(a->ColumnIndex(), 1);
    EXPECT_EQ(b->ColumnIndex(), 2);
    EXPECT_EQ(a->GetWidth(), 70);
    EXPECT_EQ(grid.Columns()->Columns(1)->GetCaption2(), "A - a1");

    HeaderChanges changes(grid);
    // Grow: a fourth column gets a new top-level leaf.
    grid.Columns()->Add();
    grid.Header()->SynchronizeSections();
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(top->Count(), 3);
    EXPECT_EQ(top->Sections(2)->ColumnIndex(), 3);

    // Shrink to two columns: the extra leaf, b2 and its emptied parent B go, in one report.
    grid.Columns()->Delete(3);
    grid.Columns()->Delete(2);
    changes.count = 0;
    grid.Header()->SynchronizeSections();
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(top->Count(), 1);
    EXPECT_EQ(Captions(top->Sections(0)->GetSections()), (QStringList{"a0", "a1"}));
}

TEST(GridHeader, EmptyHeaderHeightAndStoredWidth)
{
    TGridView grid;
    // A header with no sections is still one section height tall.
    EXPECT_EQ(grid.Header()->GetHeight(), grid.Header()->SectionHeight());
    grid.Header()->SetAutoSynchronize(false);
    grid.Header()->SetSynchronized(false);
    AddColumns(grid, {30});
    TGridHeaderSections* top = grid.Header()->Sections();
    top->Add();
    top->Add(); // beyond the last column
    ASSERT_EQ(top->Count(), 2);
    EXPECT_EQ(top->Sections(0)->GetWidth(), 30);
    TGridHeaderSection* extra = top->Sections(1);
    // A section past the last column has no column to take its width from, so it keeps a stored
    // width of 64. SetWidth(-1) is ignored, while 80 is kept.
    EXPECT_EQ(extra->GetWidth(), 64);
    extra->SetWidth(-1);
    EXPECT_EQ(extra->GetWidth(), 64);
    extra->SetWidth(80);
    EXPECT_EQ(extra->GetWidth(), 80);
}

TEST(GridHeader, AutoHeightFromFontAndImages)
{
    TGridView grid;
    const int fontHeight = TCustomGridView::GetFontHeight(grid.Header()->Font());
    // A height of 0 with auto height on is derived from the font: font height + 4.
    grid.Header()->SetSectionHeight(0);
    EXPECT_EQ(grid.Header()->SectionHeight(), fontHeight + 4);
    TImageList images(32, 32);
    grid.Header()->SetImages(&images);
    // With 32-pixel images the height comes from the images instead, as 32 + 2 + 1. Making the
    // header non-flat adds one more pixel.
    EXPECT_EQ(grid.Header()->SectionHeight(), 32 + 2 + 1); // GridColor off, Flat on
    grid.Header()->SetFlat(false);
    EXPECT_EQ(grid.Header()->SectionHeight(), 32 + 2 + 1 + 1);
    grid.Header()->SetAutoHeight(false);
    // With auto height off, a negative height is clamped to 0.
    grid.Header()->SetSectionHeight(-3);
    EXPECT_EQ(grid.Header()->SectionHeight(), 0);
}

// ---- columns and the layout text ----

struct LayoutCase {
    std::string text;
    std::vector<int> defWidths;
    std::vector<bool> visible;
};

class GridLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridLayout, SetLayout)
{
    const LayoutCase& c = GetParam();
    TGridView grid;
    AddColumns(grid, {10, 20, 30});
    int reports = 0;
    grid.OnChangeColumns = [&](TCustomGridView*) { ++reports; };
    // The string is built from explicit bytes so that embedded NULs survive. Every text, even the
    // empty one, must give exactly one OnChangeColumns report.
    grid.Columns()->SetLayout(QString::fromUtf8(c.text.data(), qsizetype(c.text.size())));
    EXPECT_EQ(reports, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid.Columns()->Columns(i)->DefWidth(), c.defWidths[size_t(i)]) << c.text << " column " << i;
        EXPECT_EQ(grid.Columns()->Columns(i)->Visible(), c.visible[size_t(i)]) << c.text << " column " << i;
    }
}

// The cases show how layout entries are read. A negative entry hides the column and keeps its
// magnitude as the width, and 0 also hides. An empty, missing or unparsable entry leaves the
// column as it was, and entries past the third column are ignored. Widths are capped at 10000, so
// INT_MIN gives a hidden column of width 10000. Values beyond 32 bits count as unparsable, quotes
// and spaces around numbers are skipped, and a NUL ends the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, GridLayout,
    ::testing::Values(LayoutCase{"30,-100,83", {30, 100, 83}, {true, false, true}},
                      LayoutCase{"", {10, 20, 30}, {true, true, true}},
                      LayoutCase{"50", {50, 20, 30}, {true, true, true}},
                      LayoutCase{"0,5,5,7,9", {0, 5, 5}, {false, true, true}},
                      LayoutCase{"abc,-x,40", {10, 20, 40}, {true, true, true}},
                      LayoutCase{"20000,-20000,1", {10000, 10000, 1}, {true, false, true}},
                      // Outside input must not overflow: INT_MIN and beyond-32-bit values.
                      LayoutCase{"-2147483648,99999999999,-99999999999", {10000, 20, 30}, {false, true, true}},
                      LayoutCase{" \"31\" 32 , 33", {31, 32, 33}, {true, true, true}},
                      LayoutCase{"1,,3", {1, 20, 3}, {true, true, true}},
                      LayoutCase{"7,", {7, 20, 30}, {true, true, true}},
                      // A NUL ends the text; what follows it is not read.
                      LayoutCase{std::string("40\0,50", 6), {40, 20, 30}, {true, true, true}},
                      LayoutCase{std::string("\0", 1), {10, 20, 30}, {true, true, true}},
                      LayoutCase{std::string("1, \0 2", 7), {1, 20, 30}, {true, true, true}}));

TEST(GridColumns, LayoutRoundTripAndLimits)
{
    TGridView grid;
    AddColumns(grid, {30, 100, 83});
    grid.Columns()->Columns(1)->SetVisible(false);
    // A hidden column is written as its negative DefWidth. Its Width reads 0 while its DefWidth
    // stays 100.
    EXPECT_EQ(grid.Columns()->GetLayout(), "30,-100,83");
    EXPECT_EQ(grid.Columns()->Columns(1)->Width(), 0);
    EXPECT_EQ(grid.Columns()->Columns(1)->DefWidth(), 100);

    TGridView other;
    AddColumns(other, {1, 1, 1});
    other.Columns()->SetLayout(grid.Columns()->GetLayout());
    EXPECT_EQ(other.Columns()->GetLayout(), "30,-100,83");

    // A visible column of width 0 is written as 0 and comes back hidden.
    other.Columns()->Columns(0)->SetWidth(0);
    EXPECT_EQ(other.Columns()->GetLayout(), "0,-100,83");
    other.Columns()->SetLayout(other.Columns()->GetLayout());
    EXPECT_FALSE(other.Columns()->Columns(0)->Visible());

    TCustomGridColumn* column = grid.Columns()->Columns(0);
    // The minimum width is clamped at 0. Raising it to 50 lifts DefWidth from 30 to 50, and the
    // maximum can go no lower than the minimum (20 becomes 50). The maximum is capped at 10000.
    column->SetMinWidth(-5);
    EXPECT_EQ(column->MinWidth(), 0);
    column->SetMinWidth(50);
    EXPECT_EQ(column->DefWidth(), 50);
    column->SetMaxWidth(20);
    EXPECT_EQ(column->MaxWidth(), 50);
    column->SetMaxWidth(20000);
    EXPECT_EQ(column->MaxWidth(), 10000);
}

// ---- rows and fixed columns ----

TEST(GridRows, HeightRules)
{
    TGridView grid;
    AddColumns(grid, {30, 30, 30});
    // Expected automatic height from text: font height + 2 * 2 + 1.
    const int text = TCustomGridView::GetFontHeight(grid.Font()) + 2 * 2 + 1;
    // A new grid keeps 17 until the height is first recomputed.
    EXPECT_EQ(grid.Rows()->Height(), 17);
    grid.UpdateRows();
    EXPECT_EQ(grid.Rows()->Height(), text);
    // While auto height is on, a manual height is replaced by the computed one.
    grid.Rows()->SetHeight(5);
    EXPECT_EQ(grid.Rows()->Height(), text);

    // Check boxes need 16 + top indent 0 + 1, which is 17. An indent of 10 makes it 27, and a
    // non-flat fixed part raises it to 29. Each time the larger of this and the text height wins.
    grid.SetCheckBoxes(true); // 16 + 0 + 1 (horizontal lines)
    EXPECT_EQ(grid.Rows()->Height(), std::max(text, 17));
    grid.SetCheckTopIndent(10);
    EXPECT_EQ(grid.Rows()->Height(), std::max(text, 27));
    grid.Fixed()->SetCount(1);
    grid.Fixed()->SetFlat(false); // allowance 3
    EXPECT_EQ(grid.Rows()->Height(), std::max(text, 29));
    grid.SetCheckBoxes(false);

    TImageList images(20, 20);
    // Images need 20 + 1 + 3 = 24, again compared against the text height.
    grid.SetImages(&images); // 20 + 1 + 3
    EXPECT_EQ(grid.Rows()->Height(), std::max(text, 24));
    grid.SetImages(nullptr);

    // With auto height off, the manual height is used as given, and a negative height is clamped
    // to 0.
    grid.Rows()->SetAutoHeight(false);
    grid.Rows()->SetHeight(5);
    EXPECT_EQ(grid.Rows()->Height(), 5);
    grid.Rows()->SetHeight(-1);
    EXPECT_EQ(grid.Rows()->Height(), 0);
}

TEST(GridRows, CountLimits)
{
    TGridView grid;
    grid.Rows()->SetAutoHeight(false);
    grid.Rows()->SetHeight(17);
    // The maximum count is 2147483645 / height - 2. For height 17 that is 126322567 - 2 =
    // 126322565.
    EXPECT_EQ(grid.Rows()->GetMaxCount(), 126322565);
    // A negative count becomes 0, and INT_MAX is cut to the maximum.
    grid.Rows()->SetCount(-1);
    EXPECT_EQ(grid.Rows()->Count(), 0);
    grid.Rows()->SetCount(INT_MAX);
    EXPECT_EQ(grid.Rows()->Count(), 126322565);
    // A taller row lowers the count to the new limit.
    grid.Rows()->SetHeight(1000);
    // With height 1000 the limit is 2147483 - 2, and the existing count is lowered to it.
    EXPECT_EQ(grid.Rows()->Count(), 2147483645 / 1000 - 2);
}

TEST(GridFixed, CountIsClampedToColumns)
{
    TGridView grid;
    // With no columns, every fixed count clamps to 0. With three columns it clamps to 2, which
    // leaves one column that is not fixed.
    grid.Fixed()->SetCount(5);
    EXPECT_EQ(grid.Fixed()->Count(), 0);
    AddColumns(grid, {10, 10, 10});
    grid.Fixed()->SetCount(5);
    EXPECT_EQ(grid.Fixed()->Count(), 2);
    // Fixed and header flatness follow each other.
    grid.Fixed()->SetFlat(false);
    EXPECT_FALSE(grid.Header()->Flat());
    grid.Header()->SetFlat(true);
    EXPECT_TRUE(grid.Fixed()->Flat());
}

// ---- scroll bars ----

TEST(GridScrollBar, ParamsClampPosition)
{
    TGridScrollBar bar(nullptr, sbVertical);
    // The arguments are min, max, line step and page step.
    bar.SetParams(0, 20, 1, 5);
    bar.SetPosition(4);
    // A page of 20 on the range 0 to 9 is cut to the range size, 10. The page then covers
    // everything, so the position drops from 4 to 0.
    bar.SetParams(0, 9, 1, 20);
    EXPECT_EQ(bar.PageStep(), 10);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetParams(0, 99, 1, 10);
    // The highest position is max - page + 1: 99 - 10 + 1 = 90.
    bar.SetPosition(1000);
    EXPECT_EQ(bar.Position(), 90);
    EXPECT_TRUE(bar.Shown());
    // A range of a single value hides the bar.
    bar.SetParams(3, 3, 0, 0);
    EXPECT_FALSE(bar.Shown());
}

TEST(GridScrollBar, ZeroPageNeverPassesTheEnd)
{
    TGridScrollBar bar(nullptr, sbVertical);
    // With a page of 0, the position can go no further than max itself (9), and a line down from
    // there stays at 9.
    bar.SetParams(0, 9, 1, 0);
    bar.SetPosition(100);
    EXPECT_EQ(bar.Position(), 9);
    bar.ScrollMessage(SB_LINEDOWN, 0);
    EXPECT_EQ(bar.Position(), 9);
}

TEST(GridScrollBar, ScrollCodes)
{
    struct Case {
        int code;
        int track;
        bool tracking;
        int expected;
    };
    // Every case starts at 50 on the range 0 to 109, with a line of 3 and a page of 10. Line and
    // page codes move by 3 and 10. A thumb code moves the bar to the track value, except a track
    // code while tracking is off. The remaining codes listed keep 50.
    const Case cases[] = {
        {SB_LINEUP, 0, true, 47},       {SB_LINEDOWN, 0, true, 53},     {SB_PAGEUP, 0, true, 40},
        {SB_PAGEDOWN, 0, true, 60},     {SB_THUMBPOSITION, 7, false, 7}, {SB_THUMBTRACK, 7, true, 7},
        {SB_THUMBTRACK, 7, false, 50},  {SB_TOP, 0, true, 50},           {SB_BOTTOM, 0, true, 50},
        {SB_ENDSCROLL, 0, true, 50},
    };
    for (const Case& c : cases) {
        TGridScrollBar bar(nullptr, sbHorizontal);
        bar.SetParams(0, 109, 3, 10);
        bar.SetPosition(50);
        bar.SetTracking(c.tracking);
        int changes = 0;
        bar.OnChange = [&](TGridScrollBar*) { ++changes; };
        bar.ScrollMessage(c.code, c.track);
        EXPECT_EQ(bar.Position(), c.expected) << "code " << c.code;
        // OnChange fires once when the position moved and not at all when it stayed at 50.
        EXPECT_EQ(changes, c.expected != 50 ? 1 : 0) << "code " << c.code;
    }
}

TEST(GridScrollBar, ScrollHandlerWinsWithinRange)
{
    TGridScrollBar bar(nullptr, sbVertical);
    bar.SetParams(0, 99, 1, 10);
    int seenCode = -1;
    // SetPosition passes through OnScroll with code SB_ENDSCROLL. The handler may rewrite the
    // target, and the grid then clamps it to the range, so 1000 ends as 90.
    bar.OnScroll = [&](TGridScrollBar*, int code, int& pos) {
        seenCode = code;
        pos = 1000;
    };
    bar.SetPosition(20);
    EXPECT_EQ(seenCode, SB_ENDSCROLL);
    EXPECT_EQ(bar.Position(), 90);
}
