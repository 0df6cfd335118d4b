/*
 * Builds and runs the busy dialog of an export. Show picks the window in front as the parent and
 * shows the dialog at once. The constructor lays out the file line over a centred Cancel and
 * pushes a busy cursor, which the destructor pops. reject sends Cancel, Escape and closing through
 * TvxBusyRules, so OnCancel runs once while the dialog stays open.
 */
#include "app/grid/report/vx_busy_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::unique_ptr<TvxBusyDialog> TvxBusyDialog::Show(const QString& fileName)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    std::unique_ptr<TvxBusyDialog> dialog(new TvxBusyDialog(front, fileName));
    dialog->show();
    return dialog;
}

TvxBusyDialog::TvxBusyDialog(QWidget* parent, const QString& fileName) : QDialog(parent)
{
    setObjectName(QStringLiteral("BusyDialog"));
    setWindowTitle(TvxBusyTexts::Caption);
    setModal(true);
    text_ = new QLabel(TvxBusyRules::Text(fileName), this);
    text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 48);
    cancel_ = new QPushButton(TvxBusyTexts::Cancel, this);
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    // The pointer to the virtual reject still reaches the override below, so a click never hides
    // the dialog.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The caller's wait cursor would say that Cancel cannot be pressed.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

TvxBusyDialog::~TvxBusyDialog()
{
    QGuiApplication::restoreOverrideCursor();
}

void TvxBusyDialog::reject()
{
    if (!rules_.Cancel())
        return;
    cancel_->setEnabled(rules_.CancelEnabled());
    if (OnCancel)
        OnCancel();
}
