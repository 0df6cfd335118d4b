// Text dragged with the mouse out of the grid's in-place editor, on a real X server: offscreen
// has no drags, and only the window system's drag knows its source, which is what makes the
// text control move text (take it out of its place) rather than copy it.
#include "app/grid/ex_grid_edit.h"
#include "tests/grid/grid_fixture.h"
#include "tests/wm/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A point inside the character at a position of the editor's text, in its viewport.
QPoint CharacterPoint(TGridEdit* edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    return edit->cursorRect(cursor).center() + QPoint(2, 0);
}

// Presses the left button on the editor's selection and drags it onto a point of a widget as
// the user does: the move past the start distance starts the window system's drag, whose own
// event loop sees the rest of the gesture. `dragging` runs once the drag is under way.
void DragSelection(TGridEdit* edit, const QPoint& from, QWidget* target, const QPoint& to,
                   const std::function<void()>& dragging)
{
    QWidget* viewport = edit->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTimer::singleShot(0, [=] {
        dragging();
        QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    });
    QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 3, 0));
    QApplication::processEvents();
}

} // namespace

// Refused changes are asked about before the drag starts and again before its drop: the
// selected text is then copied, never taken out of the editor.
TEST(GridEditDrag, SelectedTextMovesOnlyWhereTheOwnerAllowsChanges)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* grid = new TGridView(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(other);
    AddColumns(*grid, {60, 120});
    grid->Rows()->SetCount(5);
    grid->SetAllowEdit(true);
    QString cell;
    bool canModify = true;
    grid->OnGetCellText = [&](TCustomGridView*, const TGridCell&, QString& v) { v = cell; };
    grid->OnSetEditText = [&](TCustomGridView*, const TGridCell&, QString& v) { cell = v; };
    grid->OnEditCanModify = [&](TCustomGridView*, const TGridCell&, bool& can) { can = canModify; };
    // The drag needs the X server only: the window is not left to the window manager, and is
    // where the program puts it. Active or not, the window's focus is in the grid, so that it edits.
    window.setWindowFlags(Qt::Window | Qt::X11BypassWindowManagerHint);
    window.setGeometry(100, 100, 500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    ASSERT_EQ(wm::screenGeometry(window.winId()), QRect(window.mapToGlobal(QPoint()), window.size()));

    struct Case {
        const char* name;
        bool allowedAtStart, allowedAtDrop;
        bool intoOther;  // dropped on the line edit beside the grid, else after the editor's text
        const char* edited;
        const char* copied;
    };
    const Case cases[] = {
        {"moved_within_the_text", true, true, false, "defabc", ""},
        {"within_the_text_refused", false, false, false, "abcdef", ""},
        {"within_the_text_refused_once_dragging", true, false, false, "abcdef", ""},
        {"moved_out", true, true, true, "def", "abc"},
        {"out_refused", false, false, true, "abcdef", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell = QStringLiteral("abcdef");
        other->clear();
        canModify = c.allowedAtStart;
        grid->setFocus();
        grid->SetCellFocused(GridCell(1, 1));
        grid->SetEditing(true);
        ASSERT_TRUE(grid->Editing());
        TGridEdit* edit = grid->Edit();
        QTextCursor selection = edit->textCursor();
        selection.setPosition(0);
        selection.setPosition(3, QTextCursor::KeepAnchor);
        edit->setTextCursor(selection);
        QWidget* target = c.intoOther ? static_cast<QWidget*>(other) : edit->viewport();
        const QPoint to = c.intoOther ? other->rect().center() : CharacterPoint(edit, 6);
        DragSelection(edit, CharacterPoint(edit, 1), target, to, [&] { canModify = c.allowedAtDrop; });
        EXPECT_EQ(edit->toPlainText().toStdString(), c.edited);
        EXPECT_EQ(other->text().toStdString(), c.copied);
        grid->SetEditing(false);
        EXPECT_EQ(cell.toStdString(), c.edited);
    }
}
