#pragma once
// The icons and types the file dialogs show, told from a file's name and what stat says of it.
// Qt's own provider picks a file's icon and names its type by reading the file's first bytes, in
// the window's thread: a FIFO without a writer or /proc/kmsg never answers, and the window would
// stop for good.
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace platform {

class FileIconsByName : public QFileIconProvider {
public:
    FileIconsByName();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase mimes_;
    // The style's icons Qt's provider shows on a desktop without a file icon theme.
    QIcon folder_;
    QIcon folderLink_;
    QIcon home_;
    QIcon file_;
    QIcon fileLink_;
};

} // namespace platform
