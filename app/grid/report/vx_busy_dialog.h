#pragma once
// The busy dialog of a long export: modal, so that nothing else can be started from the
// windows while the event loop keeps turning. Its Cancel (also Escape and the title bar's
// close) asks the caller to stop the work; the dialog stays up, modal, until the caller has
// stopped it and closes it.
#include "app/grid/report/vx_busy.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

class TvxBusyDialog : public QDialog {
    Q_OBJECT

public:
    // Shown at once over the window in front for the file at fileName; null where the
    // program has no windows to show it in.
    static std::unique_ptr<TvxBusyDialog> Show(const QString& fileName);
    ~TvxBusyDialog() override;

    QPushButton* CancelButton() const { return cancel_; }
    // Called once, on the first Cancel.
    std::function<void()> OnCancel;

    void reject() override;

private:
    TvxBusyDialog(QWidget* parent, const QString& fileName);

    TvxBusyRules rules_;
    QLabel* text_;
    QPushButton* cancel_;
};
