#pragma once
// What the KHT-7 and KWT-7 calibration dialogs build alike: the measurement grid with two
// header levels, actions and the buttons that follow them, read-only edits and message boxes.
#include <QString>
#include <functional>
#include <vector>

#include "app/grid/ex_grid.h"

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;

namespace service {

struct TClbrGridColumn {
    QString Group;    // the upper header; empty: the caption spans both levels
    QString Caption;
    int Width;
};

// Builds the columns and their header; consecutive columns of one group share its upper section.
// The grid selects whole rows; its reference column is edited in place: a click on it, when
// editable says so, opens the editor, and row selection returns when the editor closes.
void BuildClbrGrid(TGridView* grid, const std::vector<TClbrGridColumn>& columns, int rows, int refColumn,
                   std::function<bool(int row)> editable);
// Opens the editor on the reference cell of the grid's row.
void StartRefEdit(TGridView* grid, int refColumn);

inline constexpr TColor kClbrRed = 0x0000FF;

// An action of the form with its object name.
QAction* MakeAction(QWidget* form, const char* name, const QString& text);
// A button that triggers the action and follows its text and enabled state.
QPushButton* ActionButton(QAction* action, QWidget* parent);
// The text black, or red when wrong.
void SetTextRed(QLineEdit* edit, bool red);
// The grid's in-place editor text black, or red when wrong.
void SetEditorRed(TCustomGridView* grid, bool red);
// The text of the grid's in-place editor.
QString EditorText(TCustomGridView* grid);
// A modal box with the application's title.
void ShowClbrMessage(QWidget* owner, const QString& text, bool error);

} // namespace service
