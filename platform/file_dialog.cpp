#include "platform/file_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPrintDialog>
#include <QSettings>
#include <QUrl>
#include <utility>

#include "platform/file_icons_by_name.h"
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

// A file's name cannot end in blanks: those typed after it are dropped.
QString withoutTrailingBlanks(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && name[end - 1].isSpace())
        --end;
    return name.left(end);
}

// Whether the file's own name, not its folder's, holds the required extension anywhere.
bool holdsRequiredExt(const QString& fileName, const FileDialogOptions& options)
{
    return !options.requiredExt.isEmpty()
        && QFileInfo(fileName).fileName().contains(QLatin1Char('.') + options.requiredExt, Qt::CaseInsensitive);
}

QString withRequiredExt(const QString& fileName, const FileDialogOptions& options)
{
    if (fileName.isEmpty() || options.requiredExt.isEmpty() || holdsRequiredExt(fileName, options))
        return fileName;
    return fileName + QLatin1Char('.') + options.requiredExt;
}

bool isListable(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

// Qt's own settings, shared by the user's Qt programs, keep the folder the last dialog showed
// and the shortcuts of its sidebar. Qt's dialog looks at both while it is being built, with its
// own icon provider, which reads files: a place that is a file whose read never returns
// (/proc/kmsg) would stop the window before our icons are in place. Such shortcuts are dropped,
// and a folder that cannot be listed gives way to the home folder, here and in the settings.
// Returns the folder kept, empty when there is none.
QString rememberedFolder()
{
    const QString lastVisitedKey = QStringLiteral("lastVisited");
    const QString shortcutsKey = QStringLiteral("shortcuts");
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.beginGroup(QStringLiteral("FileDialog"));
    QStringList shortcuts = settings.value(shortcutsKey).toStringList();
    const auto dropped = erase_if(shortcuts, [](const QString& url) {
        const QFileInfo place(QUrl(url).toLocalFile());
        return place.exists() && !place.isDir();
    });
    if (dropped > 0)
        settings.setValue(shortcutsKey, shortcuts);
    const QString folder = QUrl(settings.value(lastVisitedKey).toString()).toLocalFile();
    if (folder.isEmpty() || isListable(folder))
        return folder;
    settings.setValue(lastVisitedKey, QUrl::fromLocalFile(QDir::homePath()).toString());
    return QDir::homePath();
}

// Qt's own file dialog, with the checks the Windows dialog makes before it closes. A save
// dialog decides the file's extension itself, from its own file types: Qt's dialog takes
// whatever follows a name's last dot for an extension.
class CheckedFileDialog : public QFileDialog {
public:
    // The icons outlive the dialog: its model asks them to the end.
    CheckedFileDialog(QWidget* parent, const FileDialogOptions& options, QAbstractFileIconProvider* icons,
                      const QString& remembered)
        : QFileDialog(parent), options_(options)
    {
        const bool save = options.kind == FileDialogKind::Save;
        setWindowTitle(!options.title.isEmpty() ? options.title : save ? kSaveTitle : kOpenTitle);
        setOption(QFileDialog::DontUseNativeDialog); // Qt's widgets, built here, get the icons at once
        setIconProvider(icons);
        setOption(QFileDialog::DontConfirmOverwrite); // asked below, through the message boxes
        setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        for (const NameFilter& filter : filters_)
            qtFilters_ << filter.qt;
        setNameFilters(qtFilters_);
        if (save)
            takeOverFileTypeChanges();
        else
            setDefaultSuffix(options.defaultExt);
        setDirectory(startFolder(remembered));
        if (!options.fileName.isEmpty())
            selectFile(QFileInfo(options.fileName).fileName());
    }

    // The file chosen, with its full path.
    QString chosenFile() const
    {
        return acceptMode() == QFileDialog::AcceptSave ? saved_ : selectedFiles().value(0);
    }

    // Enter in the name field comes here as the save button does. The file is kept here, not
    // put back into the name field: Qt leaves the field alone while it has the keyboard focus.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (acceptMode() != QFileDialog::AcceptSave || files.isEmpty() || QFileInfo(files.first()).isDir()) {
            QFileDialog::accept(); // a folder named is opened
            return;
        }
        const QFileInfo chosen(savedFile(files.first()));
        if (chosen.fileName().isEmpty())
            return; // blanks alone name no file
        if (options_.pathMustExist && !QFileInfo(chosen.absolutePath()).isDir()) {
            messageBox(this, windowTitle(), kPathMissing.arg(QDir::toNativeSeparators(chosen.absolutePath())),
                       MsgIcon::Warning);
            return;
        }
        if (options_.overwritePrompt && chosen.exists()
            && messageBox(this, windowTitle(), kReplaceFile.arg(chosen.fileName()), MsgIcon::Warning,
                          MsgButtons::YesNo, IdNo) != IdYes)
            return;
        saved_ = chosen.filePath();
        QFileDialog::accept();
    }

private:
    // The folder of the name proposed, else the last one of this kind of file, else the one Qt's
    // settings remember, else the one Qt's dialog chose; one that cannot be listed gives way to
    // the home folder.
    QString startFolder(const QString& remembered) const
    {
        const QString lastFolder = g_lastFolders.value(folderKind(options_));
        QString folder = remembered.isEmpty() ? directory().absolutePath() : remembered;
        if (options_.fileName.contains(QLatin1Char('/')))
            folder = QFileInfo(options_.fileName).absolutePath();
        else if (isListable(lastFolder))
            folder = lastFolder;
        return isListable(folder) ? folder : QDir::homePath();
    }

    // Qt puts the new type's extension in place of whatever follows the name's last dot, so
    // that the address "10.77.0.1" proposed as the name would become "10.77.0.csv".
    void takeOverFileTypeChanges()
    {
        auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (types == nullptr || nameEdit_ == nullptr)
            return;
        disconnect(types, &QComboBox::activated, this, nullptr);
        connect(types, &QComboBox::activated, this, [this](int index) { useFileType(index); });
    }

    void useFileType(int index)
    {
        const QString typed = nameEdit_->text();
        selectNameFilter(qtFilters_.value(index)); // the list shows the files of the type
        const QString name = nameForType(typed, index);
        if (nameEdit_->text() != name)
            nameEdit_->setText(name);
    }

    // An extension of one of the dialog's types gives way to the one of the type chosen; any
    // other name is kept whole.
    QString nameForType(const QString& typed, qsizetype index) const
    {
        if (index < 0 || index >= filters_.size())
            return typed;
        const QString name = withoutTrailingBlanks(typed);
        const QString ending = QFileInfo(name).suffix();
        const QString ext = patternExt(filters_[index].patterns.first());
        if (ext.isEmpty() || !isTypeExt(ending))
            return typed;
        return name.left(name.size() - ending.size()) + ext;
    }

    // As the Windows save dialog: a name without an extension, or with an ending that is none
    // of the dialog's file types (an address such as "10.0.0.5" proposed as the name), gets the
    // chosen type's; the type of every file takes any ending as it is. A name that holds the
    // required extension is kept as it is. Empty when the name is blanks alone.
    QString savedFile(const QString& typed) const
    {
        const QString name = withoutTrailingBlanks(typed);
        if (QFileInfo(name).fileName().isEmpty())
            return QString();
        if (options_.defaultExt.isEmpty() || holdsRequiredExt(name, options_))
            return withRequiredExt(name, options_);
        const QString ending = QFileInfo(name).suffix();
        const bool kept = !ending.isEmpty() && (isTypeExt(ending) || chosenTakesEveryFile());
        return withRequiredExt(kept ? name : name + QLatin1Char('.') + chosenFilterExt(), options_);
    }

    bool isTypeExt(const QString& ending) const
    {
        if (ending.isEmpty())
            return false;
        for (const NameFilter& filter : filters_)
            for (const QString& pattern : filter.patterns)
                if (patternExt(pattern).compare(ending, Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    }

    const NameFilter* chosenFilter() const
    {
        const qsizetype chosen = qtFilters_.indexOf(selectedNameFilter());
        return chosen < 0 ? nullptr : &filters_[chosen];
    }

    bool chosenTakesEveryFile() const
    {
        const NameFilter* chosen = chosenFilter();
        return chosen != nullptr
            && (chosen->patterns.contains(QStringLiteral("*.*")) || chosen->patterns.contains(QStringLiteral("*")));
    }

    // The extension of the chosen filter's first pattern, else the default one.
    QString chosenFilterExt() const
    {
        const NameFilter* chosen = chosenFilter();
        const QString ext = chosen == nullptr ? QString() : patternExt(chosen->patterns.first());
        return ext.isEmpty() ? options_.defaultExt : ext;
    }

    FileDialogOptions options_;
    QList<NameFilter> filters_ = filtersOf(options_.filter);
    QStringList qtFilters_;
    QLineEdit* nameEdit_ = nullptr;
    QString saved_;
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
        const QString remembered = rememberedFolder();
        FileIconsByName icons;
        CheckedFileDialog dialog(parent, options, &icons, remembered);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.chosenFile();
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
