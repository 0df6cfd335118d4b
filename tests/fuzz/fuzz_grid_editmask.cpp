// The grid's in-place editor on a masked cell: any mask, any stored text, then any sequence
// of typing, erasing, moving and selecting, cut and paste by key, by the context menu's
// actions and by drag and drop, input-method text, undo and redo. After every step the text
// is in the mask's layout.
#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_qt.h"
#include "tests/grid/drop_text.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

const char* const kMasks[] = {"99:99;1;_", ">LL-000;0;*", "00\\/00;1; ", "!999.999;1;_", "aaaa;0;_", "#####;1; ",
                              "<>Cc;1;_",  "\\A\\B99;1;#", "0;0;_",      ""};

struct Fixture {
    TGridView grid;
    QString cellText;
    Fixture()
    {
        TGridUpdateBracket bracket(*grid.Columns());
        grid.Columns()->Add()->SetWidth(40);
        grid.Columns()->Add()->SetWidth(200);
        grid.Rows()->SetCount(3);
        grid.SetAllowEdit(true);
        grid.OnGetCellText = [this](TCustomGridView*, const TGridCell&, QString& v) { v = cellText; };
        grid.OnSetEditText = [](TCustomGridView*, const TGridCell&, QString&) {};
        grid.resize(300, 120);
        grid.show();
        grid.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
    }
};

Fixture& fixture()
{
    static Fixture* f = [] {
        fuzz::application();
        return new Fixture;
    }();
    return *f;
}

QString text(fuzz::Input& in, size_t max)
{
    return QString::fromUtf8(QByteArray::fromStdString(in.text(max)));
}

void key(QWidget* to, int k, Qt::KeyboardModifiers modifiers, const QString& typed = {})
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers, typed);
    QApplication::sendEvent(to, &press);
}

void select(TGridEdit* edit, fuzz::Input& in)
{
    const int length = int(edit->toPlainText().size()) + 1;
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(in.below(length));
    cursor.setPosition(in.below(length), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

void drop(TGridEdit* edit, fuzz::Input& in)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(in.below(int(edit->toPlainText().size()) + 1));
    DropText(edit->viewport(), edit->cursorRect(cursor).center(), text(in, 12));
}

void step(TGridEdit* edit, fuzz::Input& in)
{
    const Qt::KeyboardModifiers shift = in.flag() ? Qt::ShiftModifier : Qt::NoModifier;
    switch (in.byte() % 16) {
    case 0:
    case 1: {
        const QString typed = text(in, 4);
        if (!typed.isEmpty())
            key(edit, Qt::Key_unknown, Qt::NoModifier, typed.left(1));
        break;
    }
    case 2: key(edit, Qt::Key_Backspace, shift | (in.flag() ? Qt::ControlModifier : Qt::NoModifier)); break;
    case 3: key(edit, Qt::Key_Delete, shift | (in.flag() ? Qt::ControlModifier : Qt::NoModifier)); break;
    case 4: {
        static const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
        key(edit, moves[in.below(4)], shift);
        break;
    }
    case 5: select(edit, in); break;
    case 6: key(edit, Qt::Key_X, Qt::ControlModifier, in.flag() ? QString(QChar(0x18)) : QStringLiteral("x")); break;
    case 7:
        QApplication::clipboard()->setText(text(in, 12));
        key(edit, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
        break;
    case 8: key(edit, Qt::Key_Z, Qt::ControlModifier | shift, QString(QChar(0x1A))); break;
    case 9: key(edit, Qt::Key_Y, Qt::ControlModifier, QString(QChar(0x19))); break;
    case 10: key(edit, Qt::Key_K, Qt::ControlModifier, QString(QChar(0x0B))); break;
    case 11:
        switch (in.below(4)) {
        case 0: edit->cut(); break;
        case 1:
            QApplication::clipboard()->setText(text(in, 12));
            edit->paste();
            break;
        case 2: edit->undo(); break;
        default: edit->redo(); break;
        }
        break;
    case 12: edit->textCursor().removeSelectedText(); break;  // a drag moving the selection out
    case 13: drop(edit, in); break;
    case 14: {
        QInputMethodEvent event;
        event.setCommitString(text(in, 6), in.below(3) - 1, in.below(3));
        QApplication::sendEvent(edit, &event);
        break;
    }
    default: key(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    Fixture& f = fixture();
    QString mask = in.flag() ? QString::fromLatin1(kMasks[in.below(int(std::size(kMasks)))]) : text(in, 24);
    // Masks are the program's own texts: printable, on one line, no character the text
    // control keeps in another form (a no-break space is kept as a space).
    mask.removeIf([](QChar c) {
        return !c.isPrint() || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph ||
               c == QChar::Nbsp;
    });
    f.cellText = text(in, 16);
    TCustomGridColumn* column = f.grid.Columns()->Columns(1);
    column->SetEditMask(mask);
    column->SetWantReturns(in.flag());
    f.grid.SetCellFocused(GridCell(1, 1));
    f.grid.SetEditing(true);
    TGridEdit* edit = f.grid.Edit();
    const TEditMask layout(mask);
    for (int k = 0; k < 40 && !in.empty() && f.grid.Editing() && edit != nullptr; ++k) {
        step(edit, in);
        // A user's next action comes after the event loop has run: the editor lays out its text.
        QApplication::processEvents();
        if (!layout.IsEmpty() && f.grid.Editing())
            fuzz::check(layout.Fits(edit->toPlainText()), "the text stays in the mask's layout");
    }
    if (f.grid.Editing())
        f.grid.CancelEdit();
    return 0;
}
