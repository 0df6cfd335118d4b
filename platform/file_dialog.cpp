#include "platform/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <utility>

#include "platform/message_box.h"

namespace platform {
namespace {

FileDialogHook g_fileHook;
PrintDialogHook g_printHook;
// The folder of the last file chosen, by the dialogs' default extension in lower case.
QHash<QString, QString> g_lastFolders;

// The texts the system's dialogs show.
const QString kOpenTitle = QStringLiteral("Открыть");
const QString kSaveTitle = QStringLiteral("Сохранить как");
const QString kPathMissing = QStringLiteral("%1\nПуть не найден.\nПроверьте правильность пути.");
const QString kReplaceFile = QStringLiteral("%1 уже существует.\nЗаменить?");

// The patterns of a Windows pattern list, without blanks and empty entries.
QStringList splitPatterns(const QString& list)
{
    QStringList patterns;
    for (const QString& part : list.split(QLatin1Char(';'))) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty())
            patterns << pattern;
    }
    return patterns;
}

bool samePatterns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The description without a closing "(patterns)" that lists exactly these patterns.
QString withoutShownPatterns(const QString& description, const QStringList& patterns)
{
    const QString text = description.trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !text.endsWith(QLatin1Char(')')))
        return text;
    const QString shown = text.mid(open + 1, text.size() - open - 2);
    return samePatterns(splitPatterns(shown), patterns) ? text.left(open).trimmed() : text;
}

// Qt reads the patterns from the filter's last parentheses, separated by blanks.
QString qtPatterns(const QStringList& patterns)
{
    QStringList result;
    for (const QString& pattern : patterns)
        result << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    return result.join(QLatin1Char(' '));
}

// One filter of a Windows filter: as Qt shows it, and its patterns.
struct NameFilter {
    QString qt;
    QStringList patterns;
};

QList<NameFilter> filtersOf(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QList<NameFilter> filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = splitPatterns(parts[i + 1]);
        if (patterns.isEmpty())
            continue;
        const QString description = withoutShownPatterns(parts[i], patterns);
        const QString shown = QLatin1Char('(') + qtPatterns(patterns) + QLatin1Char(')');
        filters.append({description.isEmpty() ? shown : description + QLatin1Char(' ') + shown, patterns});
    }
    return filters;
}

// The extension a pattern gives a name typed without one; none for "*.*" or another wildcard.
QString patternExt(const QString& pattern)
{
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : pattern.mid(dot + 1);
    return ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ? QString() : ext;
}

QString folderKind(const FileDialogOptions& options)
{
    return options.defaultExt.toLower();
}

QString withRequiredExt(const QString& fileName, const FileDialogOptions& options)
{
    if (fileName.isEmpty() || options.requiredExt.isEmpty()
        || QFileInfo(fileName).suffix().compare(options.requiredExt, Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QLatin1Char('.') + options.requiredExt;
}

// Qt's own file dialog, with the checks the Windows dialog makes before it closes.
class CheckedFileDialog : public QFileDialog {
public:
    CheckedFileDialog(QWidget* parent, const FileDialogOptions& options)
        : QFileDialog(parent), options_(options)
    {
        const bool save = options.kind == FileDialogKind::Save;
        setWindowTitle(!options.title.isEmpty() ? options.title : save ? kSaveTitle : kOpenTitle);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite); // asked below, through the message boxes
        setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        for (const NameFilter& filter : filters_)
            qtFilters_ << filter.qt;
        setNameFilters(qtFilters_);
        setDefaultSuffix(options.defaultExt);
        const QFileInfo proposed(options.fileName);
        const QString lastFolder = g_lastFolders.value(folderKind(options));
        if (options.fileName.contains(QLatin1Char('/')))
            setDirectory(proposed.absolutePath());
        else if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
            setDirectory(lastFolder);
        if (!options.fileName.isEmpty())
            selectFile(proposed.fileName());
    }

    void accept() override
    {
        if (acceptMode() == QFileDialog::AcceptSave && !options_.defaultExt.isEmpty())
            addChosenFilterExt();
        const QStringList files = selectedFiles();
        if (acceptMode() == QFileDialog::AcceptSave && !files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            const QFileInfo chosen(withRequiredExt(files.first(), options_));
            if (options_.pathMustExist && !QFileInfo(chosen.absolutePath()).isDir()) {
                messageBox(this, windowTitle(), kPathMissing.arg(QDir::toNativeSeparators(chosen.absolutePath())),
                           MsgIcon::Warning);
                return;
            }
            if (options_.overwritePrompt && chosen.exists()
                && messageBox(this, windowTitle(), kReplaceFile.arg(chosen.fileName()), MsgIcon::Warning,
                              MsgButtons::YesNo, IdNo) != IdYes)
                return;
        }
        QFileDialog::accept();
    }

private:
    // As the Windows save dialog: a name typed without an extension, or with one that no file
    // type is known by (an address such as "10.0.0.5" proposed as the name), gets the chosen
    // type's.
    void addChosenFilterExt()
    {
        const QString ext = chosenFilterExt();
        setDefaultSuffix(ext);
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return;
        const QFileInfo typed(files.first());
        if (typed.isDir() || typed.suffix().isEmpty() || isKnownExt(typed.suffix(), ext))
            return;
        selectFile(typed.filePath() + QLatin1Char('.') + ext);
    }

    bool isKnownExt(const QString& suffix, const QString& added) const
    {
        if (suffix.compare(added, Qt::CaseInsensitive) == 0)
            return true;
        for (const NameFilter& filter : filters_)
            for (const QString& pattern : filter.patterns)
                if (patternExt(pattern).compare(suffix, Qt::CaseInsensitive) == 0)
                    return true;
        // Digits alone end an address or a version rather than name a type, though the
        // desktop's database takes them for manual pages.
        bool number = false;
        suffix.toUInt(&number);
        return !number && !QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + suffix).isEmpty();
    }

    // The extension of the chosen filter's first pattern, else the default one.
    QString chosenFilterExt() const
    {
        const qsizetype chosen = qtFilters_.indexOf(selectedNameFilter());
        const QString ext = chosen < 0 ? QString() : patternExt(filters_[chosen].patterns.first());
        return ext.isEmpty() ? options_.defaultExt : ext;
    }

    FileDialogOptions options_;
    QList<NameFilter> filters_ = filtersOf(options_.filter);
    QStringList qtFilters_;
};

} // namespace

QStringList qtNameFilters(const QString& windowsFilter)
{
    QStringList filters;
    for (const NameFilter& filter : filtersOf(windowsFilter))
        filters << filter.qt;
    return filters;
}

QString fileDialog(QWidget* parent, const FileDialogOptions& options)
{
    QString chosen;
    if (g_fileHook) {
        chosen = g_fileHook(options);
    } else {
        CheckedFileDialog dialog(parent, options);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    chosen = withRequiredExt(chosen, options);
    if (!chosen.isEmpty())
        g_lastFolders.insert(folderKind(options), QFileInfo(chosen).absolutePath());
    return chosen;
}

void setFileDialogHook(FileDialogHook hook)
{
    g_fileHook = std::move(hook);
}

bool printDialog(QWidget* parent, QPrinter* printer)
{
    if (g_printHook)
        return g_printHook(printer);
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void setPrintDialogHook(PrintDialogHook hook)
{
    g_printHook = std::move(hook);
}

} // namespace platform
