#pragma once
// Every open, save and print dialog the product shows goes through here, so that tests can
// answer them as they answer message boxes.
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace platform {

// A filter in the Windows form ("Текст|*.txt|Все файлы (*.*)|*.*": a description and its
// patterns in turn, patterns separated by ';') as Qt's name filters, one per pair. A pattern
// list the description already shows in its closing parentheses is not shown twice; "*.*"
// means every file, as it does on Windows. An unpaired last description is dropped.
QStringList qtNameFilters(const QString& windowsFilter);

enum class FileDialogKind { Open, Save };

struct FileDialogOptions {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;           // empty: "Открыть" or "Сохранить как"
    QString filter;          // in the Windows form
    // The name proposed, with or without a folder. Without one, the dialog opens in the folder
    // of the last file chosen in a dialog of the same default extension (the same kind of
    // file) during this run.
    QString fileName;
    // Without the dot. In a save dialog the blanks after a name are dropped, and a name with
    // no ending (the text after the last dot of its own name), or with one that is no
    // extension of the filter's patterns, gets the extension of the chosen filter's first
    // pattern: "10.0.0.5" becomes "10.0.0.5.txt", "map.csv" stays. The filter of every file
    // ("*.*") keeps any ending and gives a name without one this extension. Choosing another
    // filter changes only an extension of the filter's patterns in the name field. In an open
    // dialog a name typed without an extension gets this one. Empty: nothing is added.
    QString defaultExt;
    // Without the dot: added to a chosen file name whose own name (not its folder's) does not
    // hold it anywhere, so that "x.txt" becomes "x.txt.zlk" and "x.zlk.old" stays. The
    // question about replacing a file concerns the name with it.
    QString requiredExt;
    bool overwritePrompt = false;
    bool pathMustExist = false;
    bool fileMustExist = false;
};

// Modal, in the user-interface thread. The chosen file with its full path, or an empty text
// when the user cancelled.
QString fileDialog(QWidget* parent, const FileDialogOptions& options);

// Tests replace the dialog: the hook gets the options and answers as the dialog would (the
// default extension already added), an empty text for Cancel. An empty hook restores the dialog.
using FileDialogHook = std::function<QString(const FileDialogOptions&)>;
void setFileDialogHook(FileDialogHook hook);

// The print dialog over the printer the output goes to; true when the user chose to print.
bool printDialog(QWidget* parent, QPrinter* printer);

// Tests replace it: the hook may set up the printer (to a file, say) and answers true for Print.
using PrintDialogHook = std::function<bool(QPrinter* printer)>;
void setPrintDialogHook(PrintDialogHook hook);

} // namespace platform
