/*
 * Builds the parts the program's dialog forms share: centring on the screen, a labelled grid row,
 * and the OK and Cancel row. Every function makes its widgets with the form or the grid's widget
 * as parent and returns them for the caller to place or connect.
 */
#include "common/dialogform.h"

#include "common/accessible_names.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

void CenterOnScreen(QWidget* form)
{
    // Sizing first makes rect() the final size when its centre is taken.
    form->adjustSize();
    if (const QScreen* screen = form->screen())
        form->move(screen->availableGeometry().center() - form->rect().center());
}

QLabel* AddLabelledRow(QGridLayout* grid, int row, const QString& text, QWidget* field, QWidget* buddy)
{
    auto* label = new QLabel(text, grid->parentWidget());
    NameByLabel(label, buddy != nullptr ? buddy : field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

QHBoxLayout* OkCancelRow(QDialog* form, QPushButton** ok, const QString& okName, QPushButton** cancel,
                         const QString& cancelName)
{
    *ok = new QPushButton(QStringLiteral("OK"), form);
    (*ok)->setObjectName(okName);
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Отмена"), form);
    (*cancel)->setObjectName(cancelName);
    QObject::connect(*cancel, &QPushButton::clicked, form, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}
