/*
 * Three pieces work together here. TPointTable gathers the form, its actions, the two grids, the
 * rules, the dialog environment and two refresh callbacks. BindPointActions and BindPointGrid copy
 * that table into each handler they install, so the pointers it holds must stay valid for as long
 * as the actions and grids can fire. The rules are the only source of cell text, colour, current
 * row and accepted values; the grids only ask them and pass on what the user does. FollowRules
 * then brings the grids' rows and cursor back into line with the rules.
 */
#pragma once
// The point table both the KAM-3 dialog and the KAN-3 form bind over their rules: the actions
// that add, delete and reset points or edit the parameters, and the two grids that show the
// rules' cells, follow their cursor and hand typed cells to them.
#include <QAction>
#include <QString>
#include <functional>

#include "app/grid/ex_grid_edit.h"
#include "app/service/analog_clbr_form_parts.h"
#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/clbrparams.h"

namespace service {

// The font colour a cell gets when the rules' CellRed returns true for it.
inline constexpr TColor kPointRed = 0x0000FF;

template <typename TRules, typename TParams>
struct TPointTable {
    QWidget* Form;
    const TPointActions* Actions;
    TGridView* ValGr;
    TGridView* CalcGr;
    TRules* Rules;
    TClbrDialogEnv<TParams>* Env;
    // Called after each change the rules accept, so the whole form shows their new state.
    std::function<void()> ShowState;
    // Called when a grid's cursor or editing state changes, so each action's enabled state can
    // follow.
    std::function<void()> UpdateActions;
};

template <typename TRules, typename TParams>
void BindPointActions(const TPointTable<TRules, TParams>& t)
{
    namespace A = AnalogClbrTexts;
    const TPointActions& a = *t.Actions;
    QObject::connect(a.AddVal, &QAction::triggered, t.Form, [t] {
        const int row = t.Rules->AddVal();
        // AddVal gives the new row, or a negative number when no point was added; in that case
        // nothing on the form moves. Otherwise the cursor goes to column 1 of the new row and its
        // editor opens at once.
        if (row < 0)
            return;
        t.ShowState();
        t.ValGr->SetCellFocused(GridCell(1, row));
        StartCellEdit(t.ValGr, 1);
    });
    // Makes a slot that first asks the question, or asks nothing when the question is empty (as
    // for RstVal). It then applies the change to the rules and refreshes the form; a No leaves the
    // rules as they were.
    const auto asked = [t](const QString& question, auto change) {
        return [t, question, change] {
            if (question.isEmpty() || AskClbr(t.Form, question)) {
                change(*t.Rules);
                t.ShowState();
            }
        };
    };
    QObject::connect(a.DelVal, &QAction::triggered, t.Form, [t, asked] {
        // The question is built and answered on each trigger because it names the current point,
        // counted from 1: row 0 is asked about as point 1.
        asked(A::DeleteQuestion + QString::number(t.Rules->Row() + 1), [](TRules& r) { r.DelVal(); })();
    });
    QObject::connect(a.DelAllVal, &QAction::triggered, t.Form, asked(A::DeleteAllQuestion, [](TRules& r) { r.DelAllVal(); }));
    QObject::connect(a.RstVal, &QAction::triggered, t.Form, asked(QString(), [](TRules& r) { r.RstVal(); }));
    QObject::connect(a.RstAllVal, &QAction::triggered, t.Form, asked(A::ResetAllQuestion, [](TRules& r) { r.RstAllVal(); }));
    QObject::connect(a.ParamBtn, &QAction::triggered, t.Form, [t] {
        int scanTime = t.Rules->MaxScanTime();
        double delta = t.Rules->MaxDelta();
        // EditParams starts from the rules' current maxima, and SetCommon is called with whatever
        // it leaves in the two variables.
        t.Env->EditParams(t.Form, scanTime, delta);
        t.Rules->SetCommon(scanTime, delta);
        t.ShowState();
    });
    QObject::connect(a.SaveParam, &QAction::triggered, t.Form,
                     [t] { SaveParamsToChosenFile(t.Form, *t.Env, t.Rules->Params()); });
    QObject::connect(a.PreviousClbDate, &QAction::triggered, t.Form,
                     [t] { ShowClbrMessage(t.Form, t.Rules->PrevDateText(), false); });
}

// which: 0 ValGr, 1 CalcGr. The click and what may be edited stay with the dialog.
template <typename TRules, typename TParams>
void BindPointGrid(const TPointTable<TRules, TParams>& t, int which)
{
    TGridView* grid = which == 0 ? t.ValGr : t.CalcGr;
    TGridView* other = which == 0 ? t.CalcGr : t.ValGr;
    TRules* rules = t.Rules;
    grid->SetAlwaysSelected(true);
    grid->SetShowCellTips(true);
    grid->Header()->SetSynchronized(true);
    grid->Header()->SetFullSynchronizing(true);
    grid->SetPopupMenu(t.Actions->Popup);
    // Each grid passes its own index to the rules, so one rules object answers for both tables.
    grid->OnGetCellText = [rules, which](TCustomGridView*, const TGridCell& cell, QString& text) {
        text = rules->CellText(which, cell.Row, cell.Col);
    };
    grid->OnGetCellColors = [rules, which](TCustomGridView*, const TGridCell& cell, TGridCanvas& canvas) {
        if (rules->CellRed(which, cell.Row, cell.Col))
            canvas.FontColor = kPointRed;
    };
    // Leaving the current row is allowed only onto the rules' own row, or onto a row SelectRow
    // accepts. Otherwise the target is set back to the grid's row. For example, with the grid on
    // row 2, a click on row 5 that SelectRow refuses keeps the cursor on row 2.
    grid->OnChanging = [rules](TCustomGridView* view, TGridCell& cell, bool&) {
        // The rules move the cursor themselves while a scan runs; the user cannot.
        if (cell.Row != view->Row() && cell.Row != rules->Row() && !rules->SelectRow(cell.Row))
            cell.Row = view->Row();
    };
    grid->OnChange = [t, other](TCustomGridView*, const TGridCell& cell, bool) {
        // The other grid follows to the same row only if it has that row. A move to row 3 leaves a
        // three-row grid (rows 0 to 2) where it is.
        if (other->Row() != cell.Row && cell.Row < other->Rows()->Count())
            other->SetCellFocused(GridCell(other->Col(), cell.Row));
        t.UpdateActions();
    };
    grid->OnKeyDown = [t](TCustomGridView*, int& key, TShiftState shift) {
        if (PointGridKey(*t.Actions, key, shift, [t] {
                t.Rules->ToggleExpert();
                t.ShowState();
            }))
            key = 0;
    };
    grid->OnEditChange = [](TCustomGridView* view, const TGridCell&) {
        SetEditorRed(view, !StrToFloat(EditorText(view)));
    };
    grid->OnChangeEditing = [t](TCustomGridView* view) {
        // Row selection comes back once editing ends. The rules are told the editing state so they
        // can judge what may change meanwhile.
        if (!view->Editing())
            view->SetRowSelect(true);
        t.Rules->SetEditing(view->Editing());
        t.UpdateActions();
    };
    grid->OnSetEditText = [t](TCustomGridView* view, const TGridCell& cell, QString& value) {
        QString message;
        // On refusal the form is not refreshed; RefuseCellEdit shows the message and reopens the
        // cell.
        if (!t.Rules->SetCellText(cell.Row, cell.Col, value, message)) {
            RefuseCellEdit(static_cast<TGridView*>(view), cell, message);
            return;
        }
        t.ShowState();
    };
}

// The grids' rows and cursor as the rules have them, repainted.
template <typename TRules>
void FollowRules(const TRules& rules, std::initializer_list<TGridView*> grids)
{
    for (TGridView* grid : grids) {
        // The row count is set only when it differs. The cursor moves only when there are points,
        // since an empty grid has no cell to focus. Every grid is repainted either way.
        if (grid->Rows()->Count() != rules.PointCount())
            grid->Rows()->SetCount(rules.PointCount());
        if (rules.PointCount() > 0 && grid->Row() != rules.Row())
            grid->SetCellFocused(GridCell(grid->Col(), rules.Row()));
        grid->InvalidateGrid();
    }
}

} // namespace service
