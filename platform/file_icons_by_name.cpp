/*
 * Gives the file dialogs icons and type names from stat results and file names alone: icons are
 * the style's standard ones picked by root, folder, link and home checks, and types come from the
 * MIME database matched by extension only.
 */
#include "platform/file_icons_by_name.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace platform {

FileIconsByName::FileIconsByName()
    : folder_(icon(Folder)),
      folderLink_(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon)),
      home_(QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon)),
      file_(icon(File)),
      fileLink_(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon))
{
}

QIcon FileIconsByName::icon(const QFileInfo& info) const
{
    // A root is also a folder, so it is tested first to get the drive icon.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir()) {
        if (info.isSymLink())
            return folderLink_;
        return info.absoluteFilePath() == QDir::homePath() ? home_ : folder_;
    }
    return info.isSymLink() ? fileLink_ : file_;
}

QString FileIconsByName::type(const QFileInfo& info) const
{
    // Qt names drives, folders and links to nothing from stat alone; only a file's type is read.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    // MatchExtension looks only at the name, so no file is read.
    const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // A type without a readable comment shows its MIME name instead.
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

} // namespace platform
