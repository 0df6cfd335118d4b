// The channel grid of a line connected over a pseudo-terminal, read as a screen reader reads
// it: through Qt's accessibility table, cell by cell, with the notice that comes when the
// simulated block changes a value.
#include "app/grid/ex_grid.h"
#include "iocard/card_tables.h"
#include "tests/grid/accessible_recorder.h"
#include "tests/mainwin/road_fixture.h"

#include <QAccessibleTableInterface>

namespace {

constexpr int kWatchedPosition = 4;
constexpr uint32_t kValFloat = 3;

class GridReading : public RoadFixture {
protected:
    // Switched on before the window is made, as a reader running at start-up would be.
    AccessibleRecorder recorder;
};

// The first input channel of a block whose shown value changes when `mask` is flipped in
// `reg` (a float's lowest bit may not show).
struct FlippableInput {
    int row = -1;
    uint16_t reg = 0;
    uint16_t mask = 0;
};

FlippableInput FirstFlippableInput(const zelksim::Line& line, int position)
{
    const TCardParams& card = cardTableByType(line.type(position))->params;
    for (int i = 0; i < card.ChanCount; ++i) {
        const TChanParams& c = card.Chans[i];
        if (c.Dir != kChanIn || c.ValType == kValFloat) continue;
        return {i, uint16_t(line.layout(position).inStart + c.RegOffset), uint16_t(c.BitMask ? c.BitMask : 1)};
    }
    return {};
}

} // namespace

TEST_P(GridReading, TheChannelGridReadsAsTheWindowShowsItAndAChangedValueIsAnnounced)
{
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect());
    const FlippableInput input = FirstFlippableInput(line, kWatchedPosition);
    ASSERT_GE(input.row, 0);
    f.TreeCard->setCurrentItem(node(kWatchedPosition));
    const _TChanGrid0Val& watched = f.FChanGrid0Val[size_t(input.row)];
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched.Value.isEmpty(); }, kLinkWaitMs));

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.ChanGrid0);
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleTableInterface* t = table->tableInterface();
    const int rows = f.ChanGrid0->Rows()->Count();
    ASSERT_GT(rows, input.row);
    EXPECT_EQ(t->rowCount(), rows);
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->columnDescription(0), MainTexts::ColChannel);
    EXPECT_EQ(t->columnDescription(1), MainTexts::ColDescription);
    EXPECT_EQ(t->columnDescription(2), MainTexts::ColValue);
    for (int r = 0; r < rows; ++r) {
        const _TChanGrid0Val& shown = f.FChanGrid0Val[size_t(r)];
        EXPECT_EQ(t->cellAt(r, 0)->text(QAccessible::Name), shown.Name) << r;
        EXPECT_EQ(t->cellAt(r, 1)->text(QAccessible::Name), shown.Description) << r;
        EXPECT_EQ(t->cellAt(r, 2)->text(QAccessible::Name), shown.Value) << r;
    }

    // The block changes the value: the window shows it and the reader is told of that cell, by
    // its new name when the cursor is on it, else by a change of the table's data over it.
    QAccessibleInterface* valueCell = t->cellAt(input.row, 2);
    ASSERT_FALSE(valueCell->state().invisible);
    const int child = table->indexOfChild(valueCell);
    const QString before = watched.Value;
    recorder.Clear();
    line.setReg(input.reg, uint16_t(line.reg(input.reg) ^ input.mask));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.Value != before; }, kLinkWaitMs));
    bool announced = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const AccessibleNotice& n :
                 recorder.Take(f.ChanGrid0, {QAccessible::NameChanged, QAccessible::TableModelChanged}))
                announced = announced || (n.type == QAccessible::NameChanged && n.child == child) ||
                            (n.modelChange == QAccessibleTableModelChangeEvent::DataChanged &&
                             n.firstRow <= input.row && input.row <= n.lastRow && n.firstColumn <= 2 && 2 <= n.lastColumn);
            return announced;
        },
        5000));
    EXPECT_EQ(valueCell->text(QAccessible::Name), watched.Value);
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
}

INSTANTIATE_TEST_SUITE_P(Rtu, GridReading, ::testing::Values(Link::Rtu), linkName);
