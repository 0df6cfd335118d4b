#pragma once
// What the KAM-3 dialog and the generic calibration form build alike: labelled edits in a
// group, the point-table actions with their pop-up menu, the keys of the point grids, and the
// reading of a typed number in a grid cell.
#include <QString>
#include <functional>
#include <vector>

#include "app/grid/ex_grid.h"
#include "app/service/clbr_form_parts.h"

class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLayout;
class QPushButton;
class QLineEdit;
class QMenu;
class QWidget;

namespace service {

// Opens the editor on the column of the grid's current row.
void StartCellEdit(TGridView* grid, int column);
// An action of the form with its object name.
QAction* MakeFormAction(QWidget* form, const char* name, const QString& text);
// The grid's in-place editor in red while its text is wrong, and that text.
void SetEditorRed(TCustomGridView* grid, bool red);
QString EditorText(TCustomGridView* grid);
// A modal box with the application's title.
void ShowClbrMessage(QWidget* owner, const QString& text, bool error);

// An edit with its label in the next row of a grid layout; the label names the edit.
QLineEdit* AddLabeledEdit(QGridLayout* layout, int row, const QString& label, const char* name, bool readOnly);
// A group of two labelled edits (Мин./Макс. or Прямое/Преобр.).
QGroupBox* EditPairGroup(QWidget* parent, const QString& title, const QString& first, const char* firstName,
                         QLineEdit*& firstEdit, const QString& second, const char* secondName, QLineEdit*& secondEdit,
                         bool readOnly);
// A combo box of the items, named and labelled, in a row of the layout.
QComboBox* AddLabeledCombo(QGridLayout* layout, int row, const QString& label, const char* name,
                           const QStringList& items);

struct TFormButtons {
    QPushButton *Params, *Ok, *Cancel;
};
// The form's layout: the range groups, the calibration group, then ParamsButton, OKButton
// (the default) and CancelButton.
TFormButtons LayOutClbrForm(QWidget* form, QLayout* ranges, QWidget* clbr, QAction* paramBtn);

struct TPointActions {
    QAction *AddVal, *EditVal, *DelVal, *DelAllVal, *RstVal, *RstAllVal, *ParamBtn, *LoadParam, *SaveParam;
    QAction *ScanStart, *ScanStop, *Calculate, *PreviousClbDate;
    QAction* ScanOneStart = nullptr;  // the generic form only
    QMenu* Popup = nullptr;
};
// The actions of the point table and the pop-up menu in its order; the menu scans one point
// (ScanOneStart on the generic form, else ScanStart under the menu's caption).
TPointActions MakePointActions(QWidget* form, bool scanOne);

// F2 EditVal, Insert AddVal, Delete DelVal (each when enabled), the expert key toggles; true
// when the key was taken.
bool PointGridKey(const TPointActions& actions, int key, TShiftState shift, const std::function<void()>& toggleExpert);

// A Yes/No question with the application's title; true on Yes.
bool AskClbr(QWidget* owner, const QString& question);
// The text shown, set only when it changed (an edit being typed in keeps its cursor).
void ShowText(QLineEdit* edit, const QString& text);
// The busy cursor over the widgets while a point is scanned.
void ShowBusy(std::initializer_list<QWidget*> widgets, bool busy);

// A typed cell refused by the rules: the message is shown and the editor opened again on the
// text in that cell, as the edit was not taken, unless the cursor has meanwhile gone to
// another row.
void RefuseCellEdit(TGridView* grid, const TGridCell& cell, const QString& message);

} // namespace service
