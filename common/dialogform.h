#pragma once
// What the program's dialog forms do alike: they open in the middle of their screen, each
// field is named by its label, and OK and Cancel sit at the right of the bottom row.
#include <QString>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Sizes the form to its layout and moves it to the middle of its screen's work area.
void CenterOnScreen(QWidget* form);

// A row of a form's grid: the label in column 0 and the field in column 1. The label's
// accelerator focuses buddy, the field itself unless the field is a composite, and buddy is
// named by the label's text.
QLabel* AddLabelledRow(QGridLayout* grid, int row, const QString& text, QWidget* field, QWidget* buddy = nullptr);

// "OK" (the default button; the caller connects what it does) and "Отмена" (closes the form with
// Cancel), right-aligned in a row for the form's layout.
QHBoxLayout* OkCancelRow(QDialog* form, QPushButton** ok, const QString& okName, QPushButton** cancel,
                         const QString& cancelName);
