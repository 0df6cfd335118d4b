// The calibration dialogs' grids under what a user does with the mouse and the keys while a
// cell is being edited: a click on another row, on another column, on a button, on another
// window; Escape and Tab. Each move commits the typed value, refuses it with a message or (Escape)
// drops it, and leaves the dialog with a way on: the editor open, or an action to go on with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLocale>
#include <QTest>
#include <algorithm>

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "tests/edit_moves.h"
#include "tests/service/clbr_dialog_fixture.h"
#include "tests/service/clbr_fake_fit.h"
#include "tests/service/standin_block.h"

namespace {

using namespace service;

enum class Dialog { KHT7, KWT7, KAM3, KAN3 };
using Move = EditMove;

constexpr int kIn = 100;  // the channel's first input register in the stand-in record

const char* NameOf(Dialog d)
{
    static const char* const names[] = {"KHT7", "KWT7", "KAM3", "KAN3"};
    return names[int(d)];
}

// What a case needs of the dialog it runs in.
struct Subject {
    QDialog* form = nullptr;
    TGridView* grid = nullptr;
    std::function<void()> startEdit;  // opens the editor on row 0 with real events
    QString typed;                    // a value the cell takes
    std::function<bool()> committed;  // the dialog holds the typed value
    std::vector<QAction*> goOn;       // the actions a dialog without an open editor goes on with
    std::function<bool()> scanning;   // a scan is on
    std::function<bool()> firstPointDone;  // the first point a scan took is finished
};

QPoint CellPoint(TGridView* grid, int col, int row)
{
    const TRect r = grid->GetCellRect(GridCell(col, row));
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

void ClickCell(TGridView* grid, int col, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellPoint(grid, col, row));
}

// A push button of the dialog that neither confirms nor cancels it, an enabled one when there is.
QAbstractButton* SideButton(QDialog* form)
{
    QAbstractButton* found = nullptr;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        const QString text = button->text().remove(QLatin1Char('&'));
        if (!button->isVisible() || text == QStringLiteral("OK") || text == QStringLiteral("Отмена"))
            continue;
        if (button->isEnabled())
            return button;
        found = found ? found : button;
    }
    return found;
}

// Counts how deep the dialog's handler of typed cells is entered; an edit stored while the
// last one is still being stored is a move that does not end.
class StoreDepth {
public:
    explicit StoreDepth(TGridView* grid) : grid_(grid)
    {
        inner_ = grid->OnSetEditText;
        grid->OnSetEditText = [this](TCustomGridView* view, const TGridCell& cell, QString& value) {
            if (depth_ > 0) {
                ++nested;
                return;
            }
            ++depth_;
            inner_(view, cell, value);
            --depth_;
        };
    }
    ~StoreDepth() { grid_->OnSetEditText = inner_; }
    StoreDepth(const StoreDepth&) = delete;
    StoreDepth& operator=(const StoreDepth&) = delete;

    int nested = 0;

private:
    TGridView* grid_;
    TGridTextEvent inner_;
    int depth_ = 0;
};

class ClbrGridMoves : public ClbrDialogFixture, public testing::WithParamInterface<std::tuple<Dialog, Move>> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        exchange.Memory = &memory;
        exchange.Semaphore = platform::createSemaphore("clbr-grid-moves-test", 1, 1);
        exchange.Wait = [](int) {};
    }

    // Builds the dialog, runs body once it is up and closes it.
    void Run(Dialog dialog, const std::function<void(Subject&)>& body)
    {
        Subject s;
        auto script = [&](QDialog& form) {
            Script(form, [&] {
                form.show();
                form.activateWindow();
                ASSERT_TRUE(QTest::qWaitFor([&] { return form.isActiveWindow(); }));
                body(s);
            });
        };
        switch (dialog) {
        case Dialog::KHT7: {
            memory.State = kEntryRead;
            memory.Target = kReadEntryA;
            StandInWorker worker(exchange, Block::Answers);
            TKHT7ChanRecord record;
            TFormKHT7Clbr form(nullptr, Env(Scans(TKHT7Params::Defaults())), worker.Exchange());
            s = {&form, form.ValGrid, [&] { ClickCell(form.ValGrid, kColRef, 0); }, QStringLiteral("157.5"),
                 [&] { return form.ValGrid->Cells(kColRef, 0) == QStringLiteral("157.5"); },
                 {form.EditVal, form.ScanStart, form.ScanStop}, [&] { return form.Rules().Scanning(); },
                 [&] { return form.Rules().Entry(0).Scanned; }};
            script(form);
            form.Execute(Prm<_TKHT7prm>(record));
            break;
        }
        case Dialog::KWT7: {
            TKWT7ChanRecord record;
            TFormCalibrKWT7 form(nullptr, Env(Scans(TKWT7Params{})), exchange, {});
            s = {&form, form.ValGrid, [&] { ClickCell(form.ValGrid, kKwtColRef, 0); }, QStringLiteral("100.5"),
                 [&] { return form.Rules().Params().Sample == 100500; },
                 {form.EditVal, form.ScanStart, form.ScanStop}, [&] { return form.Rules().Scanning(); },
                 [&] { return form.Rules().Row(0).State == kRowFinished; }};
            script(form);
            form.Execute(Prm<_TKWT7prm>(record));
            break;
        }
        case Dialog::KAM3: {
            TKAM3_Clbr form(nullptr, Env(Scans(TKAM3Params{})), exchange, fit.Function());
            TClbrLogRecord record;
            s = {&form, form.ValGr, [&] { ClickCell(form.ValGr, 1, 0); }, QStringLiteral("7.5"),
                 [&] { return form.ValGr->Cells(1, 0) == QStringLiteral("7.5"); },
                 {form.Actions.EditVal, form.Actions.ScanStart, form.Actions.ScanStop},
                 [&] { return form.Rules().Scanning(); }, [&] { return form.Rules().Point(0).Scanned; }};
            script(form);
            form.Execute(QStringLiteral("Блок 8, Вход 1"), 100, &record, 8);
            break;
        }
        case Dialog::KAN3: {
            TKAN3ChanRecord record;
            TCalibrateKAN3 form(nullptr, Env(Scans(TKAN3Params{})), exchange, fit.Function());
            // The scan waits for the measured value of row 0, its editor open.
            s = {&form, form.ValGr,
                 [&] { QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("ScanStartButton")), Qt::LeftButton); },
                 QStringLiteral("4.01"), [&] { return form.Rules().Flags(0) != 0 || (form.Rules().ScanState() & 7) != 0; },
                 {form.Actions.ScanStart, form.Actions.ScanStop}, [&] { return form.Rules().ScanState() != 0; },
                 [&] { return (form.Rules().Flags(0) & kSetCur) != 0; }};
            script(form);
            form.Execute(Prm<_TKAN3prm>(record));
            break;
        }
        }
    }

    template <typename TPrm, typename TRecord> TPrm Prm(TRecord& record)
    {
        return ChannelPrm<TPrm>(record, QStringLiteral("Блок 3, Вход 1"), 3, kIn, 200);
    }
    // The dialog's parameters, with the time a point is scanned for when the case sets one.
    template <typename TParams> TParams Scans(TParams params) const
    {
        if (scanTime > 0)
            params.MaxScanTime = scanTime;
        return params;
    }

    static void TypeIntoEditor(TGridView* grid, const QString& text)
    {
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->Editing(); }));
        grid->Edit()->selectAll();
        QTest::keyClick(grid->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(grid->Edit(), text);
    }

    // The dialog can go on: the editor is open with the focus, or an action is there to take.
    static bool WayOn(const Subject& s)
    {
        if (s.grid->Editing())
            return s.grid->Edit()->isVisible();
        return std::any_of(s.goOn.begin(), s.goOn.end(), [](QAction* a) { return a->isEnabled(); });
    }

    FakeFit fit;
    int scanTime = 0;  // ms; 0 keeps each dialog's own
};

// Plays the move; the button it clicked, if any.
QAbstractButton* Play(Move move, const Subject& s)
{
    TGridView* grid = s.grid;
    const int col = grid->EditCell().Col;
    QAbstractButton* button = nullptr;
    switch (move) {
    case Move::OtherRow: ClickCell(grid, col, 2); break;
    case Move::OtherColumn: ClickCell(grid, col == 1 ? 2 : 1, 0); break;
    case Move::Button:
        button = SideButton(s.form);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Move::OtherWindow: VisitOtherWindow(s.form); break;
    case Move::Escape: QTest::keyClick(grid->Edit(), Qt::Key_Escape); break;
    case Move::Tab: QTest::keyClick(grid->Edit(), Qt::Key_Tab); break;
    }
    return button;
}

TEST_P(ClbrGridMoves, TypedValueIsCommittedOrRefusedAndTheDialogGoesOn)
{
    const auto [dialog, move] = GetParam();
    MessageRecorder boxes;
    Run(dialog, [&, dialog = dialog, move = move](Subject& s) {
        StoreDepth depth(s.grid);
        s.startEdit();
        ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(s.grid, s.typed));
        const QAbstractButton* clicked = Play(move, s);
        DeliverQueuedEvents();
        EXPECT_EQ(depth.nested, 0) << "an edit stored while the last one was being stored";
        const bool stillTyped = s.grid->Editing() && s.grid->Edit()->toPlainText() == s.typed;
        if (move == Move::Escape)
            EXPECT_FALSE(s.committed());
        else if (clicked && clicked->objectName() == QStringLiteral("ScanStopButton"))
            // The stop of a scan that waits for its measured value ends it, the value with it.
            EXPECT_FALSE(s.scanning() || s.committed());
        else if (move == Move::OtherWindow || move == Move::Button)
            // Another window takes no focus from the dialog's controls, nor does a disabled button.
            EXPECT_TRUE(s.committed() || stillTyped);
        else
            EXPECT_TRUE(s.committed()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        // The cursor goes to the row clicked, unless a running scan keeps its row.
        if (move == Move::OtherRow) {
            EXPECT_EQ(s.grid->Row(), dialog == Dialog::KAN3 ? 0 : 2);
        }
        EXPECT_TRUE(WayOn(s));
    });
}

INSTANTIATE_TEST_SUITE_P(EveryDialogEveryMove, ClbrGridMoves,
                         testing::Combine(testing::Values(Dialog::KHT7, Dialog::KWT7, Dialog::KAM3, Dialog::KAN3),
                                          EveryEditMove()),
                         [](const auto& info) {
                             return NameOf(std::get<0>(info.param)) + ("_" + EditMoveName(std::get<1>(info.param)));
                         });

// A click on another row while the editor is empty: the refusal names the typed text (none);
// the KAM-3 cursor goes to the row clicked, the KAN-3 scan keeps its row and opens its editor
// again for the measured value.
class EmptyEditorClick : public ClbrGridMoves {};

TEST_P(EmptyEditorClick, IsRefusedWithTheTypedText)
{
    MessageRecorder boxes;
    Run(std::get<0>(GetParam()), [&](Subject& s) {
        s.startEdit();
        ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(s.grid, QString()));
        Play(Move::OtherRow, s);
        DeliverQueuedEvents();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(" - неверное вещественное значение.")});
        EXPECT_FALSE(s.committed());
        const bool scan = std::get<0>(GetParam()) == Dialog::KAN3;
        EXPECT_EQ(s.grid->Row(), scan ? 0 : 2);
        if (scan) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.grid->Editing(); }));
        }
        EXPECT_TRUE(WayOn(s));
    });
}

INSTANTIATE_TEST_SUITE_P(AnalogDialogs, EmptyEditorClick,
                         testing::Combine(testing::Values(Dialog::KAM3, Dialog::KAN3), testing::Values(Move::OtherRow)),
                         [](const auto& info) { return std::string(NameOf(std::get<0>(info.param))); });

} // namespace

namespace {

// A click on another row while a scan runs (KAN-3: once the measured value is typed), and the
// user's next click only once the scan's first point has ended by its time, as on a loaded
// machine, whose user's clicks come late while the scan keeps its own time. A scan that is on
// can then be stopped with "Стоп", and one that has ended lets the next one start.
class ClickDuringAScan : public ClbrGridMoves {};

TEST_P(ClickDuringAScan, TheScanKeepsItsStopAndTheNextItsStart)
{
    const Dialog dialog = std::get<0>(GetParam());
    scanTime = 500;
    // A reading the thermocouple dialog can take a slope from.
    memory.Regs[kIn + 1] = HostToWire(uint16_t(50000));
    MessageRecorder boxes;
    Run(dialog, [&](Subject& s) {
        auto* start = s.form->findChild<QAbstractButton*>(QStringLiteral("ScanStartButton"));
        auto* stop = s.form->findChild<QAbstractButton*>(QStringLiteral("ScanStopButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, kDialogWaitMs));
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(s.scanning());
        if (dialog == Dialog::KAN3) {
            ASSERT_NO_FATAL_FAILURE(TypeIntoEditor(s.grid, s.typed));
        }
        ClickCell(s.grid, 1, 2);
        DeliverQueuedEvents();
        EXPECT_TRUE(s.scanning()) << "the click ended the scan";
        EXPECT_TRUE(stop->isEnabled());

        ASSERT_TRUE(QTest::qWaitFor([&] { return s.firstPointDone(); }, kDialogWaitMs));
        if (s.scanning()) {
            EXPECT_TRUE(stop->isEnabled()) << "a scan on and no way to stop it";
            QTest::mouseClick(stop, Qt::LeftButton);
            DeliverQueuedEvents();
            EXPECT_FALSE(s.scanning());
        }
        EXPECT_TRUE(s.firstPointDone()) << "the first point went with the scan";
        EXPECT_TRUE(start->isEnabled()) << "the next scan cannot start";
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_TRUE(s.scanning());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, ClickDuringAScan,
                         testing::Combine(testing::Values(Dialog::KHT7, Dialog::KWT7, Dialog::KAM3, Dialog::KAN3),
                                          testing::Values(Move::OtherRow)),
                         [](const auto& info) { return std::string(NameOf(std::get<0>(info.param))); });

} // namespace
