// In-place editing: keys, list, read-only cells, cancelling and typing any script.
#include "app/grid/ex_grid_edit.h"
#include "tests/grid/drop_text.h"
#include "tests/grid/grid_fixture.h"

#include "platform/message_box.h"
#include "platform/theme_services.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// Typed characters of any script, as a keyboard layout delivers them: a key event with text.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class EditGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddColumns(grid, {60, 80, 80, 80});
        grid.Fixed()->SetCount(1);
        grid.Rows()->SetCount(10);
        grid.SetAllowEdit(true);
        grid.SetCursorKeys(TGridCursorKeys{gkArrows, gkTabs, gkMouse});
        TCustomGridColumn* pick = grid.Columns()->Columns(2);
        pick->SetEditStyle(gePickList);
        pick->GetPickList() = QStringList{"alpha", "beta", "gamma"};
        grid.Columns()->Columns(3)->SetEditStyle(geEllipsis);
        grid.OnGetCellText = [this](TCustomGridView*, const TGridCell& c, QString& v) {
            auto it = cells.find({c.Col, c.Row});
            v = it == cells.end() ? QString() : it->second;
        };
        grid.OnSetEditText = [this](TCustomGridView*, const TGridCell& c, QString& v) {
            cells[{c.Col, c.Row}] = v;
            ++stored;
        };
        grid.OnEditCanceled = [this](TCustomGridView*, const TGridCell&) { ++canceled; };
        grid.OnChangeEditing = [this](TCustomGridView*) { ++editingChanges; };
        grid.OnEditButtonPress = [this](TCustomGridView*, const TGridCell&) { ++buttonPresses; };
        ShowGrid(grid, 400, 250);
        grid.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
    }
    // Opens the editor on a cell and types text into it.
    void StartEditing(int col, int row, const QString& typed = {})
    {
        grid.SetCellFocused(GridCell(col, row));
        grid.SetEditing(true);
        ASSERT_TRUE(grid.Editing());
        if (!typed.isEmpty()) {
            grid.Edit()->selectAll();
            QTest::keyClicks(grid.Edit(), typed);
        }
    }
    // Selects the editor's text from one position to another (the caret at the second).
    static void Select(TGridEdit* edit, int from, int to)
    {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    TGridView grid;
    std::map<std::pair<int, int>, QString> cells;
    int stored = 0;
    int canceled = 0;
    int editingChanges = 0;
    int buttonPresses = 0;
};

} // namespace

TEST_F(EditGrid, KeyTable)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    struct Case {
        const char* name;
        int col;
        QString typed;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool editing;           // still editing afterwards
        QString text;           // the editor's text, or the stored text when editing ended
        bool listOpen;
        int stored, canceled, buttonPresses;
        TGridCell cursor;
    };
    const Case cases[] = {
        {"enter stores", 1, "abc", Qt::Key_Return, Qt::NoModifier, false, "abc", false, 1, 0, 0, {1, 2}},
        {"escape cancels", 1, "abc", Qt::Key_Escape, Qt::NoModifier, false, "", false, 0, 1, 0, {1, 2}},
        {"tab stores and moves on", 1, "xy", Qt::Key_Tab, Qt::NoModifier, false, "xy", false, 1, 0, 0, {2, 2}},
        {"alt-down opens the list", 2, "", Qt::Key_Down, Qt::AltModifier, true, "", true, 0, 0, 0, {2, 2}},
        {"down moves the cursor", 1, "q", Qt::Key_Down, Qt::NoModifier, false, "q", false, 1, 0, 0, {1, 3}},
        {"ctrl-enter presses the button", 3, "", Qt::Key_Return, Qt::ControlModifier, true, "", false, 0, 0, 1, {3, 2}},
    };
    for (const Case& c : cases) {
        cells.clear();
        stored = canceled = buttonPresses = 0;
        StartEditing(c.col, 2, c.typed);
        QTest::keyClick(grid.Edit(), Qt::Key(c.key), c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(grid.Editing(), c.editing) << c.name;
        if (c.editing) EXPECT_EQ(grid.Edit()->Text(), c.text) << c.name;
        else EXPECT_EQ(cells[std::make_pair(c.col, 2)], c.text) << c.name;
        EXPECT_EQ(grid.Edit()->DropListVisible(), c.listOpen) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(canceled, c.canceled) << c.name;
        EXPECT_EQ(buttonPresses, c.buttonPresses) << c.name;
        EXPECT_TRUE(IsCellEqual(grid.CellFocused(), c.cursor)) << c.name << ": " << grid.Col() << "," << grid.Row();
        grid.Edit()->CloseUp(false);
        grid.CancelEdit();
        grid.SetCellFocused(GridCell(1, 0));
    }
}

TEST_F(EditGrid, PickListAcceptsWithAltUpAndEnterAndEscapeLeavesText)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    StartEditing(2, 1);
    TGridEdit* edit = grid.Edit();
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->DropListVisible());
    EXPECT_EQ(edit->ActiveList()->count(), 3);
    QTest::keyClick(edit, 'g'); // incremental search in the list
    EXPECT_EQ(edit->ActiveList()->currentRow(), 2);
    QTest::keyClick(edit, Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(edit->DropListVisible());
    EXPECT_EQ(edit->Text(), "gamma");
    EXPECT_TRUE(grid.Editing());
    // Enter with the list open accepts into the editor and does not reach the grid.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    edit->ActiveList()->setCurrentRow(1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Text(), "beta");
    EXPECT_TRUE(grid.Editing());
    EXPECT_EQ(stored, 0);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    edit->ActiveList()->setCurrentRow(0);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "beta");
    EXPECT_TRUE(grid.Editing());
    // Ctrl+Enter with the list closed takes the next value, a change like any other.
    int changes = 0;
    grid.OnEditChange = [&](TCustomGridView*, const TGridCell&) { ++changes; };
    grid.OnEditSelectNext = [](TCustomGridView*, const TGridCell&, QString& v) { v = v == "beta" ? "gamma" : v; };
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "gamma");
    EXPECT_EQ(edit->textCursor().selectedText(), "gamma");
    EXPECT_EQ(changes, 1);
}

TEST_F(EditGrid, ReadOnlyColumnShowsTheEditorButNeverStores)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    cells[std::make_pair(1, 4)] = "keep";
    grid.Columns()->Columns(1)->SetReadOnly(true);
    StartEditing(1, 4);
    QTest::keyClicks(grid.Edit(), "zz");
    EXPECT_EQ(grid.Edit()->Text(), "keep");
    grid.SetEditing(false);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(cells[std::make_pair(1, 4)], "keep");

    // A maximum length of -1 is read-only; a positive one limits typing; 0 is no limit.
    grid.Columns()->Columns(1)->SetReadOnly(false);
    grid.Columns()->Columns(1)->SetMaxLength(-1);
    StartEditing(1, 5);
    QTest::keyClicks(grid.Edit(), "abc");
    EXPECT_EQ(grid.Edit()->Text(), "");
    grid.CancelEdit();
    // Also with an edit mask: no typing, erasing or pasting reaches the text.
    cells[std::make_pair(1, 5)] = "12:34";
    grid.Columns()->Columns(1)->SetEditMask("99:99;1;_");
    StartEditing(1, 5);
    grid.Edit()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(grid.Edit(), "56");
    QTest::keyClick(grid.Edit(), Qt::Key_Delete);
    grid.Edit()->moveCursor(QTextCursor::End);
    QTest::keyClick(grid.Edit(), Qt::Key_Backspace);
    QApplication::clipboard()->setText("99");
    grid.Edit()->moveCursor(QTextCursor::Start);
    grid.Edit()->paste();
    EXPECT_EQ(grid.Edit()->toPlainText(), "12:34");
    grid.CancelEdit();
    grid.Columns()->Columns(1)->SetEditMask("");
    grid.Columns()->Columns(1)->SetMaxLength(3);
    StartEditing(1, 6);
    QTest::keyClicks(grid.Edit(), "abcdef");
    EXPECT_EQ(grid.Edit()->Text(), "abc");
    grid.CancelEdit();
    grid.Columns()->Columns(1)->SetWantReturns(true);
    StartEditing(1, 6);
    QTest::keyClicks(grid.Edit(), "a");
    for (int i = 0; i < 4; ++i) QTest::keyClick(grid.Edit(), Qt::Key_Return);
    EXPECT_EQ(grid.Edit()->Text(), "a\n\n");
    grid.CancelEdit();
    grid.Columns()->Columns(1)->SetWantReturns(false);
    grid.Columns()->Columns(1)->SetMaxLength(0);
    StartEditing(1, 7);
    QTest::keyClicks(grid.Edit(), QString(300, QLatin1Char('x')));
    EXPECT_EQ(grid.Edit()->Text().size(), 300);
}

TEST_F(EditGrid, CancelRaisesItsEventsAndStoresNothing)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    std::vector<TGridCell> canceledCells;
    grid.OnEditCanceled = [&](TCustomGridView*, const TGridCell& c) { canceledCells.push_back(c); };
    StartEditing(3, 3, "typed");
    editingChanges = 0;
    grid.CancelEdit();
    EXPECT_FALSE(grid.Editing());
    ASSERT_EQ(canceledCells.size(), 1u);
    EXPECT_TRUE(IsCellEqual(canceledCells[0], GridCell(3, 3)));
    EXPECT_EQ(editingChanges, 1);
    EXPECT_EQ(stored, 0);
}

TEST_F(EditGrid, TypingCyrillicStartsEditingWithIt)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.SetCellFocused(GridCell(1, 1));
    Type(&grid, QStringLiteral("Ж"));
    QApplication::processEvents();
    ASSERT_TRUE(grid.Editing());
    Type(grid.Edit(), QStringLiteral("ёлка"));
    QTest::keyClick(grid.Edit(), Qt::Key_Return);
    EXPECT_FALSE(grid.Editing());
    EXPECT_EQ(cells[std::make_pair(1, 1)], QStringLiteral("Жёлка"));
    // Without AllowEdit typing opens nothing.
    grid.SetAllowEdit(false);
    Type(&grid, QStringLiteral("Д"));
    QApplication::processEvents();
    EXPECT_FALSE(grid.Editing());
}

TEST_F(EditGrid, SecondClickOnTheCursorCellStartsEditing)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    const TRect r = grid.GetCellRect(GridCell(2, 3));
    const QPoint p(r.Left + 5, r.Top + 5);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(grid.Editing());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(grid.Editing());
    grid.CancelEdit();
    // A double click does not.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(grid.Editing());
}

// A form that follows its own idea of the current row moves the grid's cursor from the handler
// of the stored edit: while the grid is still leaving the old row for the row clicked, or while
// Enter stores the edit. Either way the edit is stored once and the cursor lands where the last
// request pointed.
TEST_F(EditGrid, CursorMovedWhileTheEditIsStoredEndsWhereLastAsked)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    const struct {
        const char* name;
        bool enter;    // the edit ends by Enter, else by a click on row 5
        int askedRow;  // where the handler moves the cursor
        int landsOn;
    } cases[] = {{"click, the row clicked", false, 5, 5},
                 {"click, another row", false, 7, 7},
                 {"click, back to the old row", false, 1, 1},
                 {"Enter, another row", true, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored = 0;
        int depth = 0, deepest = 0;
        grid.OnSetEditText = [&](TCustomGridView* view, const TGridCell& cell, QString& v) {
            cells[{cell.Col, cell.Row}] = v;
            ++stored;
            deepest = std::max(deepest, ++depth);
            if (depth < 3) view->SetCellFocused(GridCell(1, c.askedRow));
            --depth;
        };
        StartEditing(1, 1, "typed");
        if (c.enter) {
            QTest::keyClick(grid.Edit(), Qt::Key_Return);
        } else {
            const TRect r = grid.GetCellRect(GridCell(1, 5));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.Left + 5, r.Top + 5));
        }
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(cells[std::make_pair(1, 1)], QStringLiteral("typed"));
        EXPECT_FALSE(grid.Editing());
        EXPECT_EQ(grid.Row(), c.landsOn);
    }
}

// A value refused while the cursor leaves its row stops the move, and with it a move the
// handler asked for before refusing; the next move is made as ever.
TEST_F(EditGrid, RefusedValueStopsTheMoveAndTheMovesAskedMeanwhile)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.OnSetEditText = [](TCustomGridView* view, const TGridCell&, QString&) {
        view->SetCellFocused(GridCell(1, 7));
        throw std::runtime_error("bad value");
    };
    StartEditing(1, 1, "oops");
    EXPECT_THROW(grid.SetCellFocused(GridCell(1, 5)), std::runtime_error);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Editing());
    grid.OnSetEditText = nullptr;
    grid.SetCellFocused(GridCell(1, 5));
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_FALSE(grid.Editing());
}

TEST_F(EditGrid, RefusedValueKeepsTheEditorOpenAndReachesTheCaller)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.OnSetEditText = [](TCustomGridView*, const TGridCell&, QString&) { throw std::runtime_error("bad value"); };
    StartEditing(1, 2, "oops");
    EXPECT_THROW(grid.SetEditing(false), std::runtime_error);
    EXPECT_TRUE(grid.Editing());
    EXPECT_EQ(grid.Edit()->Text(), "oops");
}

// A grid that always edits, whose owner moves the cursor on to the next row once it has taken
// a value: the text is stored in the cell it was typed in, the next row's editor shows that
// row's own text, and a row left untouched stores nothing (nor moves the cursor on).
TEST_F(EditGrid, AlwaysEditStoresOnlyTheCellTypedIn)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    for (int row = 0; row < 10; ++row)
        cells[{1, row}] = QStringLiteral("r%1").arg(row);
    std::vector<int> storedRows;
    grid.OnSetEditText = [&](TCustomGridView* view, const TGridCell& cell, QString& v) {
        cells[{cell.Col, cell.Row}] = v;
        storedRows.push_back(cell.Row);
        view->SetCellFocused(GridCell(cell.Col, cell.Row + 1));
    };
    const auto clickRow = [&](int row) {
        const TRect r = grid.GetCellRect(GridCell(1, row));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.Left + 5, r.Top + 5));
    };
    grid.SetCellFocused(GridCell(1, 1));
    grid.SetAlwaysEdit(true);
    ASSERT_TRUE(grid.Editing());

    QTest::keyClicks(grid.Edit(), "typed");
    QTest::keyClick(grid.Edit(), Qt::Key_Return);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Edit()->Text(), "r2");
    clickRow(4);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Edit()->Text(), "r4");
    // An edit left by a click is stored, and the move its handler asks for comes after the click's.
    QTest::keyClicks(grid.Edit(), "x");
    clickRow(7);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Edit()->Text(), "r5");

    EXPECT_EQ(storedRows, (std::vector<int>{1, 4}));
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(cells[std::make_pair(1, row)], row == 1 ? "typed" : row == 4 ? "x" : QStringLiteral("r%1").arg(row))
            << row;
    EXPECT_TRUE(grid.Editing());
}

TEST(GridEditMask, FormatTypeAndStore)
{
    struct Case {
        const char* mask;
        const char* stored;
        const char* shown;
        const char* back;
    };
    const Case cases[] = {
        {"99:99;1;_", "12:34", "12:34", "12:34"},
        {"99:99;1;_", "", "__:__", ":"},
        {"99:99;0;_", "1234", "12:34", "1234"},
        {">LL-000;0;*", "ab123", "AB-123", "AB123"},
        {"00\\/00;1; ", "01/02", "01/02", "01/02"},
    };
    for (const Case& c : cases) {
        const TEditMask mask(QString::fromUtf8(c.mask));
        const QString shown = mask.Format(QString::fromUtf8(c.stored));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.mask;
        EXPECT_EQ(mask.Unformat(shown), QString::fromUtf8(c.back)) << c.mask;
    }
    const TEditMask digits("099;1;_");
    QChar letter = QLatin1Char('x');
    QChar digit = QLatin1Char('7');
    EXPECT_FALSE(digits.Accept(0, letter));
    EXPECT_TRUE(digits.Accept(2, digit));
    // Any character but one that would break the text into lines.
    const TEditMask any("C;1;_");
    for (char16_t code : {u'x', u' ', u'\u00A0', u'\u2028', u'\u2029'}) {
        QChar c(code);
        EXPECT_EQ(any.Accept(0, c), code != u'\u2028' && code != u'\u2029') << int(code);
    }
}

TEST(GridEditMask, LayoutOfAShownText)
{
    struct Case {
        const char* mask;
        const char* shown;
        bool fits;
    };
    const Case cases[] = {
        {"99:99;1;_", "12:34", true},  {"99:99;1;_", "__:_4", true}, {"99:99;1;_", "", false},
        {"99:99;1;_", "12:345", false}, {"99:99;1;_", "1234_", false}, {"99:99;1;_", "1x:34", false},
        {">LL;1;_", "AB", true},        {">LL;1;_", "aB", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEditMask(QString::fromUtf8(c.mask)).Fits(QString::fromUtf8(c.shown)), c.fits) << c.mask << " " << c.shown;
}

TEST_F(EditGrid, MaskedEditorTakesOnlyWhatFits)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.Columns()->Columns(1)->SetEditMask("99:99;1;_");
    StartEditing(1, 3);
    TGridEdit* edit = grid.Edit();
    EXPECT_EQ(edit->toPlainText(), "__:__");
    Select(edit, 0, 0);
    QTest::keyClicks(edit, "1x2");
    EXPECT_EQ(edit->toPlainText(), "12:__");
    QTest::keyClicks(edit, "34567");
    EXPECT_EQ(edit->toPlainText(), "12:34");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->toPlainText(), "12:3_");
    QTest::keyClicks(edit, "9");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(cells[std::make_pair(1, 3)], "12:39");
}

// However the text changes (keys, the context menu's Cut, an input method, a drag taking
// text out or dropping it in), it stays in the mask's layout, typing after it stays inside
// the text, and undo goes back step by step to the text as it was.
TEST_F(EditGrid, MaskedTextKeepsItsLayoutThroughEveryChange)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    struct Case {
        const char* name;
        int from, to;  // the selection before the change
        std::function<void(TGridEdit*)> change;
        const char* changed;
        const char* typed;  // after typing "5"
    };
    const auto key = [](QKeySequence::StandardKey which) {
        return [which](TGridEdit* edit) {
            const QKeyCombination combination = QKeySequence(which)[0];
            QTest::keyClick(edit, combination.key(), combination.keyboardModifiers());
        };
    };
    const auto drop = [](TGridEdit* edit, int at, const QString& text) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(at);
        DropText(edit->viewport(), edit->cursorRect(cursor).center(), text);
    };
    const Case cases[] = {
        {"cut_by_key", 0, 5, key(QKeySequence::Cut), "__:__", "5_:__"},
        {"cut_by_key_over_a_literal", 1, 4, key(QKeySequence::Cut), "1_:_4", "15:_4"},
        {"cut_from_the_context_menu", 0, 5, [](TGridEdit* edit) { edit->cut(); }, "__:__", "5_:__"},
        {"removed_as_a_drag_moving_it_out", 0, 2, [](TGridEdit* edit) { edit->textCursor().removeSelectedText(); },
         "__:34", "5_:34"},
        {"dropped_in", 3, 3, [&](TGridEdit* edit) { drop(edit, 3, "7"); }, "12:74", "12:75"},
        {"input_method_commit", 0, 2,
         [](TGridEdit* edit) {
             QInputMethodEvent event;
             event.setCommitString("9x");
             QApplication::sendEvent(edit, &event);
         },
         "9_:34", "95:34"},
        {"line_break", 2, 2, key(QKeySequence::InsertParagraphSeparator), "12:34", "12:54"},
    };
    cells[std::make_pair(1, 3)] = "12:34";
    grid.Columns()->Columns(1)->SetEditMask("99:99;1;_");
    grid.Columns()->Columns(1)->SetWantReturns(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEditing(1, 3);
        TGridEdit* edit = grid.Edit();
        Select(edit, c.from, c.to);
        c.change(edit);
        const auto shown = [edit] { return edit->toPlainText().toStdString(); };
        EXPECT_EQ(shown(), c.changed);
        QTest::keyClicks(edit, "5");
        EXPECT_EQ(shown(), c.typed);
        edit->undo();
        EXPECT_EQ(shown(), c.changed);
        edit->undo();
        EXPECT_EQ(shown(), "12:34");
        grid.CancelEdit();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "12:34");
}

// A cell of two lines is taller than its editor, which scrolls to the second: text dropped
// onto the first line, scrolled (partly) out of view and not laid out, goes into it.
TEST_F(EditGrid, TextDroppedOntoALineScrolledOutOfViewIsTaken)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid.Columns()->Columns(1)->SetWantReturns(true);
    StartEditing(1, 3, "a");
    TGridEdit* edit = grid.Edit();
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    const QPoint firstLine = edit->cursorRect(QTextCursor(edit->document())).center();
    ASSERT_LT(firstLine.y(), edit->viewport()->height() / 2) << "the editor shows the second line";
    DropText(edit->viewport(), firstLine, "xy");
    EXPECT_EQ(edit->toPlainText().toStdString(), "xya\n");
}

TEST_F(EditGrid, AnErrorOfAHandlerStopsAtTheEventAndIsShown)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    QStringList shown;
    platform::setMessageBoxHook([&](const QString&, const QString& text, platform::MsgIcon, platform::MsgButtons) {
        shown << text;
        return int(platform::IdOk);
    });
    grid.OnSetEditText = [](TCustomGridView*, const TGridCell&, QString&) { throw std::runtime_error("bad value"); };
    StartEditing(1, 2, "oops");
    QTest::keyClick(grid.Edit(), Qt::Key_Return);
    QApplication::processEvents();
    platform::setMessageBoxHook({});
    EXPECT_TRUE(grid.Editing());
    EXPECT_EQ(shown, QStringList{"bad value"});
}

// Without cell tabs, Tab in the editor goes on to the next control, as from the grid, and the
// edit is stored on the way out.
TEST(GridEditFocus, TabWithoutCellTabsLeavesTheGridAndStores)
{
    QWidget form;
    auto* before = new QLineEdit(&form);
    auto* grid = new TGridView(&form);
    auto* after = new QLineEdit(&form);
    grid->move(0, 30);
    after->move(0, 250);
    AddColumns(*grid, {50, 80});
    grid->Rows()->SetCount(5);
    grid->SetAllowEdit(true);
    QString stored;
    grid->OnSetEditText = [&](TCustomGridView*, const TGridCell&, QString& v) { stored = v; };
    form.resize(300, 300);
    form.show();
    form.activateWindow();
    grid->setFocus();
    QApplication::processEvents();
    if (!grid->hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    grid->SetCellFocused(GridCell(1, 2));
    grid->SetEditing(true);
    ASSERT_TRUE(grid->Editing());
    QTest::keyClicks(grid->Edit(), "42");
    QTest::keyClick(grid->Edit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(stored, "42");
    EXPECT_FALSE(before->hasFocus());

    // The last control of its window: Tab goes round to the first, never into the editor.
    QWidget form2;
    auto* first = new QLineEdit(&form2);
    auto* last = new TGridView(&form2);
    last->move(0, 30);
    AddColumns(*last, {50, 80});
    last->Rows()->SetCount(5);
    last->SetAllowEdit(true);
    form2.resize(300, 250);
    form2.show();
    form2.activateWindow();
    last->setFocus();
    QApplication::processEvents();
    last->SetCellFocused(GridCell(1, 1));
    last->SetEditing(true);
    ASSERT_TRUE(last->Editing());
    QTest::keyClick(last->Edit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(last->Editing());

    // A grid alone in its window keeps editing.
    TGridView alone;
    AddColumns(alone, {50, 80});
    alone.Rows()->SetCount(5);
    alone.SetAllowEdit(true);
    ShowGrid(alone, 200, 150);
    alone.activateWindow();
    alone.setFocus();
    QApplication::processEvents();
    alone.SetCellFocused(GridCell(1, 1));
    alone.SetEditing(true);
    ASSERT_TRUE(alone.Editing());
    QTest::keyClick(alone.Edit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(alone.Editing());
    EXPECT_TRUE(alone.Edit()->hasFocus());
}

// The window losing the activation is not the grid losing its active control: another
// window taking the focus (say an error box) neither stores nor closes the edit, and a change
// of rows meanwhile keeps the editor and what was typed.
TEST_F(EditGrid, EditingSurvivesAnotherWindowBeingActive)
{
    if (!grid.hasFocus()) GTEST_SKIP() << "the offscreen platform gave no focus";
    StartEditing(1, 2, "typed");
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != field) GTEST_SKIP() << "the offscreen platform did not switch windows";
    EXPECT_TRUE(grid.Editing());
    EXPECT_EQ(stored, 0);
    grid.Rows()->SetCount(12);
    EXPECT_TRUE(grid.Editing());
    EXPECT_EQ(grid.Edit()->Text(), "typed");
    EXPECT_EQ(stored, 0);
}

namespace {

QAction* MenuAction(const QMenu* menu, const char* name)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
}

// The mouse moved over a widget with no button held, as the window system reports it.
void MoveMouse(QWidget* widget, const QPoint& at)
{
    QCursor::setPos(widget->mapToGlobal(at));
    QApplication::processEvents();
}

// The editor's own menu, opened by a right click in its text.
QMenu* OpenEditMenu(TGridEdit* edit)
{
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit->viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

TEST_F(EditGrid, ChangesTheOwnerRefusesAreMadeNeitherByTheMenuNorByKeysNorByCalls)
{
    bool canModify = true;
    grid.OnEditCanModify = [&](TCustomGridView*, const TGridCell&, bool& can) { can = canModify; };
    cells[{1, 2}] = "abc";
    StartEditing(1, 2);
    TGridEdit* edit = grid.Edit();
    edit->Deselect();
    QTest::keyClicks(edit, "d"); // something to undo
    edit->selectAll();
    QApplication::clipboard()->setText("zz");

    // A menu opened while changes were allowed asks again when its action is chosen.
    QMenu* early = OpenEditMenu(edit);
    ASSERT_TRUE(early);
    canModify = false;
    MenuAction(early, "edit-cut")->trigger();
    early->close();
    EXPECT_EQ(edit->Text(), "abcd");

    QMenu* menu = OpenEditMenu(edit);
    ASSERT_TRUE(menu);
    for (const char* name : {"edit-undo", "edit-cut", "edit-paste", "edit-delete"}) {
        QAction* action = MenuAction(menu, name);
        ASSERT_TRUE(action) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
        action->trigger();
    }
    EXPECT_TRUE(MenuAction(menu, "edit-copy")->isEnabled());
    menu->close();
    EXPECT_EQ(edit->Text(), "abcd");

    for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Cut, QKeySequence::Paste})
        QTest::keySequence(edit, key);
    edit->cut();
    edit->paste();
    edit->undo();
    edit->clear();
    edit->ClearSelection();
    QMetaObject::invokeMethod(edit, "undo");
    grid.UndoEdit();
    EXPECT_EQ(edit->Text(), "abcd");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(cells[std::make_pair(1, 2)], "abcd");

    // Allowed, the same menu cuts and undoes.
    canModify = true;
    StartEditing(1, 2);
    menu = OpenEditMenu(grid.Edit());
    ASSERT_TRUE(menu);
    MenuAction(menu, "edit-cut")->trigger();
    menu->close();
    EXPECT_EQ(grid.Edit()->Text(), "");
    grid.Edit()->undo();
    EXPECT_EQ(grid.Edit()->Text(), "abcd");
}

TEST_F(EditGrid, ButtonIsHotWhileTheMouseIsOverTheEditorInTheThemedLook)
{
    // The tests' own classic look comes back whatever happens (that very style: the
    // application does not free a style made while it runs).
    struct ClassicAfter {
        QStyle* classic = QApplication::style();
        ClassicAfter() { classic->setParent(nullptr); }
        ~ClassicAfter() { QApplication::setStyle(classic); }
    } classicAfter;
    // No button held, whatever the tests before left: the mouse is only moving.
    QTest::mouseRelease(grid.windowHandle(), Qt::LeftButton);
    for (const bool themed : {false, true}) {
        QApplication::setStyle(themed ? QStyleFactory::create("Fusion") : classicAfter.classic);
        const char* look = themed ? "themed" : "classic";
        ASSERT_EQ(platform::themesEnabled(), themed);
        for (const int col : {2, 3}) {
            StartEditing(col, 2);
            TGridEdit* edit = grid.Edit();
            const QRect button = ToQRect(edit->GetButtonRect());
            MoveMouse(grid.viewport(), QPoint(2, 2));
            const QImage normal = edit->grab(button).toImage();
            MoveMouse(edit->viewport(), QPoint(5, 5));
            EXPECT_EQ(edit->ButtonHot(), themed) << look << col;
            EXPECT_EQ(edit->grab(button).toImage() != normal, themed) << look << col;
            MoveMouse(grid.viewport(), QPoint(2, 2));
            EXPECT_FALSE(edit->ButtonHot()) << look << col;
            EXPECT_EQ(edit->grab(button).toImage(), normal) << look << col;
            grid.CancelEdit();
        }
    }
}

// An input method's composition and commit and a screen reader's editing change the text only
// as typed keys would: not where the owner refuses changes, not past a character the owner does
// not accept (nor a line break in a single line) and not past the maximum length. What is
// refused is not stored either.
TEST_F(EditGrid, InputMethodsAndReadersChangeTheTextOnlyAsTypedKeysWould)
{
    struct Case {
        const char* name;
        const char* text;
        int from, to;  // the selection before the change
        bool canModify;
        bool digitsOnly;
        int maxLength;
        std::function<void(TGridEdit*)> change;
        const char* changed;
        const char* selected = nullptr;  // the selection after the change, where it matters
    };
    const auto compose = [](const QString& preedit) {
        return [preedit](TGridEdit* edit) {
            QInputMethodEvent event(preedit, {});
            QApplication::sendEvent(edit, &event);
        };
    };
    const auto commit = [](const QString& text, int from = 0, int length = 0) {
        return [=](TGridEdit* edit) {
            QInputMethodEvent event;
            event.setCommitString(text, from, length);
            QApplication::sendEvent(edit, &event);
        };
    };
    const auto then = [](std::function<void(TGridEdit*)> first, std::function<void(TGridEdit*)> second) {
        return [=](TGridEdit* edit) {
            first(edit);
            second(edit);
        };
    };
    const auto reader = [](std::function<void(QAccessibleEditableTextInterface*)> edit) {
        return [edit](TGridEdit* editor) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
            ASSERT_TRUE(accessible && accessible->editableTextInterface());
            edit(accessible->editableTextInterface());
        };
    };
    const Case cases[] = {
        {"commit_over_a_selection_refused", "abcd", 0, 4, false, false, 0, commit("x"), "abcd"},
        {"commit_replacing_text_refused", "abcd", 4, 4, false, false, 0, commit("", -2, 2), "abcd"},
        {"composition_over_a_selection_refused", "abcd", 0, 4, false, false, 0, compose("x"), "abcd"},
        {"commit_of_a_key_not_accepted", "1", 1, 1, true, true, 0, commit("q"), "1"},
        {"commit_up_to_a_key_not_accepted", "1", 1, 1, true, true, 0, commit("2q3"), "12"},
        {"composed_key_not_accepted", "1", 1, 1, true, true, 0, then(compose("q"), commit("q")), "1"},
        {"commit_past_the_maximum_length", "ab", 2, 2, true, false, 3, commit("x12345"), "abx"},
        {"commit_of_a_character_of_two_units_past_the_maximum_length", "ab", 2, 2, true, false, 3,
         commit(QStringLiteral("\U0001F600")), "ab"},
        {"composed_over_a_selection_past_the_maximum_length", "abc", 2, 3, true, false, 3,
         then(compose("x"), commit("xy")), "abx"},
        // Over a selection a composition changes the text only with its commit, as its keys typed
        // would; abandoned, no key came and the text stays.
        {"composed_over_a_selection_key_not_accepted", "1234", 0, 4, true, true, 0,
         then(compose("q"), commit("q")), "1234", "1234"},
        {"composed_over_a_selection_key_accepted", "1234", 0, 4, true, true, 0, then(compose("5"), commit("5")),
         "5", ""},
        {"composed_over_a_selection_up_to_a_key_not_accepted", "1234", 0, 4, true, true, 0,
         then(compose("1q"), commit("1q")), "1", ""},
        {"composed_over_a_selection_abandoned", "1234", 1, 3, true, true, 0, then(compose("q"), commit("")),
         "1234", "23"},
        {"composed_over_a_selection_replacing_text_before_it", "1234", 2, 4, true, true, 0,
         then(compose("5"), commit("5", -1, 1)), "15", ""},
        {"composed_over_a_selection_replacing_text_before_it_not_accepted", "1234", 2, 4, true, true, 0,
         then(compose("q"), commit("q", -1, 1)), "1234", "34"},
        {"composed_over_a_selection_going_on_after_a_key_not_accepted", "1234", 0, 4, true, true, 0,
         then(compose("q"),
              [](TGridEdit* edit) {
                  QInputMethodEvent event("5", {});
                  event.setCommitString("q");
                  QApplication::sendEvent(edit, &event);
                  EXPECT_EQ(edit->toPlainText().toStdString(), "1234");
                  QInputMethodEvent done;
                  done.setCommitString("5");
                  QApplication::sendEvent(edit, &done);
              }),
         "5", ""},
        {"composition_over_a_selection_under_way", "1234", 0, 4, true, true, 0, compose("q"), "1234"},
        {"commit_of_a_line_break_in_a_single_line", "ab", 2, 2, true, false, 0, commit("c\nd"), "abc"},
        {"commit_allowed", "ab", 1, 1, true, true, 0, commit("", -1, 1), "b"},
        {"reader_deletes_refused", "abcd", 0, 0, false, false, 0,
         reader([](QAccessibleEditableTextInterface* e) { e->deleteText(0, 2); }), "abcd"},
        {"reader_replaces_refused", "abcd", 0, 0, false, false, 0,
         reader([](QAccessibleEditableTextInterface* e) { e->replaceText(1, 3, "zz"); }), "abcd"},
        {"reader_sets_the_whole_text_refused", "abcd", 0, 0, false, false, 0,
         [](TGridEdit* edit) { QAccessible::queryAccessibleInterface(edit)->setText(QAccessible::Value, "zz"); },
         "abcd"},
        {"reader_inserts_a_key_not_accepted", "1", 0, 0, true, true, 0,
         reader([](QAccessibleEditableTextInterface* e) { e->insertText(1, "q"); }), "1"},
        {"reader_inserts_past_the_maximum_length", "ab", 0, 0, true, false, 3,
         reader([](QAccessibleEditableTextInterface* e) { e->insertText(2, "x12345"); }), "abx"},
        {"reader_inserts_a_line_break_in_a_single_line", "ab", 0, 0, true, false, 0,
         reader([](QAccessibleEditableTextInterface* e) { e->insertText(2, "c\nd"); }), "abc"},
        {"reader_replaces_up_to_the_maximum_length", "abcd", 0, 0, true, false, 4,
         reader([](QAccessibleEditableTextInterface* e) { e->replaceText(0, 2, "xyz"); }), "xycd"},
        {"reader_deletes_allowed", "abcd", 0, 0, true, false, 0,
         reader([](QAccessibleEditableTextInterface* e) { e->deleteText(0, 2); }), "cd"},
    };
    bool canModify = true;
    bool digitsOnly = false;
    grid.OnEditCanModify = [&](TCustomGridView*, const TGridCell&, bool& can) { can = canModify; };
    grid.OnEditAcceptKey = [&](TCustomGridView*, const TGridCell&, QChar key, bool& accept) {
        accept = !digitsOnly || key.isDigit();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cells[{1, 2}] = c.text;
        canModify = c.canModify;
        digitsOnly = c.digitsOnly;
        grid.Columns()->Columns(1)->SetMaxLength(c.maxLength);
        StartEditing(1, 2);
        TGridEdit* edit = grid.Edit();
        Select(edit, c.from, c.to);
        c.change(edit);
        EXPECT_EQ(edit->toPlainText().toStdString(), c.changed);
        if (c.selected) {
            EXPECT_EQ(edit->textCursor().selectedText().toStdString(), c.selected);
        }
        grid.SetEditing(false);
        EXPECT_EQ(cells[std::make_pair(1, 2)].toStdString(), c.changed);
    }
}
