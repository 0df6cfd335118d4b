#pragma once
// The calibration log shown to the user in a read-only text window of the program: the log is
// Windows-1251 text, and no desktop viewer can be relied on to be there or to read it.
#include <QMainWindow>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace service {

// A main window holding the text, as a text viewer's is: a screen reader finds a window named by
// its caption and, inside it, the read-only text that has the focus.
class TClbrLogWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TClbrLogWindow(QWidget* owner);

    // The file's text, decoded from Windows-1251, titled with the file's name and shown from
    // its end, where the last entries are.
    void ShowLog(const QString& fileName, const QByteArray& bytes);

private:
    QPlainTextEdit* FText;
};

// Shows the log in the owner's log window, made on first use; a second call reads the file
// again into the same window and brings it to the front. A file that cannot be read is said
// so, and no window is shown.
void ShowClbrLog(QWidget& owner, const QString& fileName);

} // namespace service
