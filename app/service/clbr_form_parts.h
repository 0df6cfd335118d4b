#pragma once
// What every calibration dialog builds alike: the measurement grid with its two header levels,
// a button over an action, and the expert key.
#include <QString>
#include <vector>

#include "app/grid/ex_grid.h"

class QAction;
class QPushButton;
class QWidget;

namespace service {

struct TClbrGridColumn {
    QString Group;  // the upper header; empty: the caption spans both levels
    QString Caption;
    int Width;
};
// The columns and their two-level header (consecutive columns of one group share its upper
// section); whole rows selected.
void BuildPointGrid(TGridView* grid, const std::vector<TClbrGridColumn>& columns);
// A button that triggers the action and follows its text and enabled state.
QPushButton* ActionButton(QAction* action, QWidget* parent);
// Ctrl+Shift+E, known to the service staff, switches the expert mode.
bool IsExpertKey(int key, TShiftState shift);

} // namespace service
