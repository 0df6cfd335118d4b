/*
 * Handles Linux path strings and files: name checks, display shortening, server prefixes,
 * command-line splitting, backups, copies, folder creation and temporary names. The path functions
 * are string work on '/' separators. The file functions call POSIX or std::filesystem on
 * QFile::encodeName bytes and report failure as false, 0 or an empty string.
 */
#include "common/extfileutils.h"

#include "common/extstrutils.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

constexpr QChar kSlash = QLatin1Char('/');
QString trimBlanks(const QString& text)
{
    return TrimChar(text, kBlank);
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

} // namespace

bool ValidateFileName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/[]:|<>+=;,?*\"");
    // Only the emptiness test trims; the forbidden characters are looked for in the whole name.
    if (trimBlanks(name).isEmpty())
        return false;
    for (QChar ch : name)
        if (forbidden.contains(ch))
            return false;
    return true;
}

QString CompressFilePath(const QString& path, int maxLength)
{
    // Positions count from 1 as in the rules; 0 means "before the text".
    if (path.size() <= maxLength || !path.contains(kSlash))
        return path;
    QString text = path;
    // protectedEnd is the index just past a "//server/" prefix, else 0; nothing before it is
    // removed.
    qsizetype protectedEnd = 0;
    if (text.startsWith(QStringLiteral("//"))) {
        const qsizetype slash = text.indexOf(kSlash, 2);
        if (slash < 0)
            return path;
        protectedEnd = slash + 1;
    }
    // e is where the file name starts; each round removes the whole folder ending just before e
    // while the text is longer than maxLength - 4, the room left for ".../".
    qsizetype e = text.lastIndexOf(kSlash) + 1;
    if (e == protectedEnd)
        return path;
    // Example: "/a/bb/ccc/f.txt" with maxLength 10 loses "ccc/", "bb/" and "a/" until "/f.txt" is
    // 6 long, then becomes "/.../f.txt".
    while (text.size() > maxLength - 4 && e > protectedEnd) {
        qsizetype before = e - 1;
        while (before > protectedEnd && text.at(before - 1) != kSlash)
            --before;
        text.remove(before, e - before);
        e = before;
    }
    // e reaches 0 only for a relative path whose every folder was removed; then no marker is put
    // in.
    if (e != 0)
        text.insert(e, QStringLiteral(".../"));
    return text;
}

QString ExtractFileNameEx(const QString& fileName, bool keepExtension)
{
    QString name = fileName.mid(fileName.lastIndexOf(kSlash) + 1);
    if (!keepExtension) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

void SplitServerPath(const QString& path, QString& server, QString& localPath)
{
    const QString text = trimBlanks(path);
    server.clear();
    localPath.clear();
    if (text.startsWith(QStringLiteral("//"))) {
        const qsizetype slash = text.indexOf(kSlash, 2);
        if (slash < 0) {
            // "//server" with no further slash gives the whole rest as server and an empty local
            // path.
            server = text.mid(2);
        } else {
            server = text.mid(2, slash - 2);
            localPath = text.mid(slash + 1);
        }
        return;
    }
    // An empty or absolute path is local as a whole.
    if (text.isEmpty() || text.startsWith(kSlash)) {
        localPath = text;
        return;
    }
    // Only the first colon splits: "srv:a:b" gives server "srv" and path "a:b", and ":a" gives an
    // empty server.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        server = text.left(colon);
        localPath = text.mid(colon + 1);
    } else {
        localPath = text;
    }
}

QString ExtractServerName(const QString& path, const QString& defaultName)
{
    QString server;
    QString local;
    SplitServerPath(path, server, local);
    return server.isEmpty() ? defaultName : server;
}

QString RemoveServerName(const QString& path)
{
    QString server;
    QString local;
    SplitServerPath(path, server, local);
    return local;
}

QString SplitCmdLine(const QString& commandLine, QString& parameters)
{
    const QString line = trimBlanks(commandLine);
    parameters.clear();
    if (line.isEmpty())
        return {};
    qsizetype start = 0;
    QChar separator = kBlank;
    if (line.startsWith(QLatin1Char('"'))) {
        start = 1;
        separator = QLatin1Char('"');
    }
    // A quoted program is searched from after its opening quote: "\"my prog\" -x" gives "my prog"
    // and parameters "-x".
    const qsizetype at = line.indexOf(separator, start);
    // Without a separator the program is the command line as given, blanks and all.
    if (at < 0)
        return commandLine;
    parameters = trimBlanks(line.mid(at + 1));
    return trimBlanks(line.mid(start, at - start));
}

QString SplitCmdLine(const QString& commandLine)
{
    QString parameters;
    return SplitCmdLine(commandLine, parameters);
}

QString MakeBakName(const QString& fileName)
{
    // The scan from the end stops at a '/', so a dot in a folder name is never taken; the
    // extension after ".~" is cut to 255 characters.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar ch = fileName.at(i);
        if (ch == kSlash)
            break;
        if (ch == QLatin1Char('.'))
            return fileName.left(i) + QStringLiteral(".~") + fileName.mid(i + 1, 255);
    }
    return fileName + QStringLiteral(".~");
}

bool ForceDirectories2(const QString& folder)
{
    if (folder.isEmpty()) {
        errno = EINVAL;
        return false;
    }
    QString dir = folder;
    if (dir.endsWith(kSlash))
        dir.chop(1);
    // The root folder.
    if (dir.isEmpty())
        return true;
    const qsizetype lastSlash = dir.lastIndexOf(kSlash);
    // A name still ending in '/' after one chop, such as "//", is taken as existing without a
    // check.
    if (dir.left(lastSlash + 1) == dir)
        return true;
    struct stat info {};
    // An existing non-folder falls through to mkdir, which then fails with EEXIST.
    if (::stat(nativePath(dir).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
    } else if (errno == EACCES) {
        // An inaccessible folder counts as existing.
        return true;
    }
    // A relative name without a folder part has no parent to make first.
    if (lastSlash >= 0 && !ForceDirectories2(dir.left(lastSlash + 1)))
        return false;
    return ::mkdir(nativePath(dir).constData(), 0777) == 0;
}

int64_t FileSize(const QString& fileName)
{
    struct stat info {};
    // A folder, another non-regular file or a failed stat all give 0, as an empty file does.
    if (::stat(nativePath(fileName).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<int64_t>(info.st_size);
}

bool CreateBakFile(const QString& fileName)
{
    if (!exists(fileName))
        return true;
    const QString backup = MakeBakName(fileName);
    if (exists(backup) && ::unlink(nativePath(backup).constData()) != 0)
        return false;
    return ::rename(nativePath(fileName).constData(), nativePath(backup).constData()) == 0;
}

bool CreateFileCopy(const QString& source, const QString& destination)
{
    namespace fs = std::filesystem;
    const fs::path from(nativePath(source).toStdString());
    const fs::path to(nativePath(destination).toStdString());
    std::error_code error;
    if (!fs::exists(from, error))
        return true;
    // Copying a file onto itself would delete it first.
    if (fs::exists(to, error) && fs::equivalent(from, to, error))
        return true;
    // The destination is unlinked before copying, so a new file is made rather than the old one
    // written over.
    if (exists(destination) && ::unlink(to.c_str()) != 0)
        return false;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error;
}

QString GetTemporaryFileNameEx(const QString&, const QString& prefix, const QString& folder)
{
    QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!base.endsWith(kSlash))
        base.append(kSlash);
    QByteArray pattern = nativePath(base + prefix) + "XXXXXX.tmp";
    // mkstemps makes the name and the file in one step (O_EXCL): no other process can take it.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    // The file stays on disk; removing it is the caller's.
    return QFile::decodeName(pattern);
}

} // namespace common
