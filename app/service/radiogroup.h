#pragma once
// A group of radio buttons of which one or none is chosen, as the parameter dialogs show
// their lists: the chosen item by index (-1 for none) and a signal when the user picks one.
#include <QStringList>

#include "common/ex_controls.h"

class QButtonGroup;
class QRadioButton;

namespace service {

class TRadioGroup : public TThemedGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QString& title, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;
    // -1 leaves no item chosen.
    void SetItemIndex(int index);
    QString ItemText(int index) const;
    QRadioButton* Button(int index) const;

signals:
    // The user chose an item.
    void clicked(int index);

private:
    QButtonGroup* group_;
};

} // namespace service
