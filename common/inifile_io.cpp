// Reading and saving INI files. A save never leaves a half-written file under the
// target's name: the text goes to a temporary file in the same folder, which then
// replaces the target in one rename.
#include "common/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

constexpr int kTemporaryNameAttempts = 100;

TIniWriteFailureHook& failureHook()
{
    static TIniWriteFailureHook hook;
    return hook;
}

bool injectedFailure(TIniWriteStep step)
{
    if (!failureHook() || !failureHook()(step))
        return false;
    errno = EIO;
    return true;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The file a name stands for: a symbolic link is followed, so that the link stays and the
// file it names is replaced.
QByteArray targetPath(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    char resolved[PATH_MAX];
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode) && ::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    return path;
}

// A new file ".<name>.XXXXXX.tmp" beside the target, created with the default permissions.
int createTemporary(const QByteArray& target, QByteArray& name)
{
    const QFileInfo info(QFile::decodeName(target));
    const QByteArray prefix = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.'));
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        name = prefix + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16).rightJustified(6, '0') + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeTemporary(int fd, const QByteArray& bytes, const struct stat* old)
{
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0)
        return false;
    if (injectedFailure(TIniWriteStep::Write)) {
        writeAll(fd, bytes.constData(), size_t(bytes.size() / 2));
        errno = EIO;
        return false;
    }
    if (!writeAll(fd, bytes.constData(), size_t(bytes.size())))
        return false;
    return !injectedFailure(TIniWriteStep::Sync) && ::fsync(fd) == 0;
}

} // namespace

void SetIniWriteFailureHook(TIniWriteFailureHook hook)
{
    failureHook() = std::move(hook);
}

bool ReadIniFile(const QString& fileName, TIniFile& ini)
{
    // Without O_NONBLOCK the open of a pipe with no writer, a name a user can pick in the file
    // dialog, would wait for ever in the window thread; only a plain file is a settings file.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    ini = TIniFile::Parse(bytes);
    return true;
}

bool WriteIniFile(const QString& fileName, const TIniFile& ini)
{
    const QByteArray target = targetPath(fileName);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (injectedFailure(TIniWriteStep::Create))
        return false;
    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return false;
    bool ok = writeTemporary(fd, ini.ToBytes(), exists ? &old : nullptr);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && (injectedFailure(TIniWriteStep::Rename) || ::rename(temporary.constData(), target.constData()) != 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        errno = error;
    }
    return ok;
}

} // namespace common
