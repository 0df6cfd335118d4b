#pragma once
// How the program's fields are named for screen readers: by the text of their label, with the
// accelerator marker taken out.
#include <QString>

class QLabel;
class QWidget;

// The label's text as a name: "&Порт:" reads "Порт:", "&&" stays one "&".
QString LabelName(const QString& labelText);

// The label's accelerator focuses field, and field is announced by the label's text. The name
// is set on the field itself as well, because Qt finds a label by its buddy only when both have
// the same parent, and a field inside a composite control has another.
void NameByLabel(QLabel* label, QWidget* field);

// Combo boxes announced by their name (their label) rather than by the item they show. Qt on
// Linux names a combo box by its current text and leaves the label to a relation that not every
// reader follows. Called once the application object exists; later calls do nothing.
void InstallAccessibleComboBoxes();
