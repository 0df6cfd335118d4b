#pragma once
// When the user leaves a field whose value a dialog's action button checks and takes (OK,
// Start). The action checks the field itself before it goes on, whichever way its button is
// pressed: a click, Space on the button, its accelerator, Enter as the dialog's default
// button. All but Enter move the focus from the field onto the button first, and the action
// must still find the text as it was typed: so the focus going from the field to its action
// is no leave yet. It becomes one when the focus moves on from the button to anything but the
// field; a press of the button, which has checked the field, drops it. The focus lost to
// another window (a message box among them) or to a popup comes back, and is no leave either.
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

class FieldLeave : public QObject {
    Q_OBJECT
public:
    // Kept by the field's owner, who frees it before what its handler of a leave reads: a
    // focused field reports a leave even as it is destroyed.
    explicit FieldLeave(QWidget* field);

    // The button whose action checks the field; until it is set every leave counts.
    void setAction(QAbstractButton* action);

signals:
    // The user left the field: its own handling of a leave runs now (a check, the last valid
    // value shown again).
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* field_;
    QPointer<QWidget> action_; // a widget still while it is destroyed, and sends its last focus-out
    bool held_ = false; // the focus went from the field to its action and rests there
};
