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
// the same parent, and a field inside a composite control has another. (A combo box says the
// item it shows as its name, and this one only while it shows none.)
void NameByLabel(QLabel* label, QWidget* field);

// Combo boxes announced by their label and the item they show: named by the item, as Qt and GTK
// name them, and labelled by their label through the labelled-by relation even where Qt alone
// finds none (a label of another parent, or Qt's own dialogs, whose labels are nobody's buddy).
// Called once the application object exists; later calls do nothing.
void InstallAccessibleComboBoxes();
