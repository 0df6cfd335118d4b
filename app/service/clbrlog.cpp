/*
 * Writes the calibration log through a raw POSIX descriptor kept in TClbrLog. Every WriteLogText
 * call goes through OpenLog, so the header, footer and entry writers never open the file
 * themselves. OpenLog tries up to ten names, creates each missing file, and keeps the first one it
 * can lock, with the position set to its end. After CloseLog, the next write starts again from the
 * first name.
 */
#include "app/service/clbrlog.h"

#include "app/service/clbrlog_format.h"
#include "common/extfileutils.h"
#include "platform/dynamic_library.h"
#include "platform/system_info.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace service {
namespace {

constexpr int kNameAttempts = 10;

// Opens the file for reading and writing with a write lock on the whole file. The lock
// belongs to the open file description, so it also refuses a second opening inside this
// process, as a share mode would.
int openLocked(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Zero-filled, so l_start and l_len are 0: the lock spans the whole file, however far it
    // grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This is the non-waiting form: a lock held elsewhere fails at once, and OpenLog moves on to
    // the next name instead of blocking.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void createIfMissing(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // There is no O_TRUNC, so a file that appeared after the existence check keeps its entries.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::close(fd);
}

QString programText()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(", v.") +
           common::GetVersionStr(QString(), QStringLiteral("FileVersion"), QString());
}

} // namespace

TClbrLog::TClbrLog(QString reportDir, Clock clock, Viewer viewer)
    : FReportDir(std::move(reportDir)), FClock(std::move(clock)), FViewer(std::move(viewer))
{
}

TClbrLog::~TClbrLog()
{
    CloseLog();
}

QString TClbrLog::DefaultReportDir()
{
    const std::string documents = platform::commonDocumentsDirectory();
    if (documents.empty())
        return QFile::decodeName(platform::programDirectory().c_str()) + QLatin1Char('/');
    return QFile::decodeName(documents.c_str()) + QStringLiteral("/ZELQSetup/");
}

bool TClbrLog::OpenLog()
{
    if (IsOpen())
        return true;
    common::ForceDirectories2(FReportDir);
    QString digits;
    // The digits grow by the attempt number, so attempt 3 tries ZELKSetup123.rep; when every
    // attempt fails, FLogFileName keeps the last name tried.
    for (int attempt = 0; attempt < kNameAttempts && !IsOpen(); ++attempt) {
        if (attempt > 0)
            digits += QString::number(attempt);
        FLogFileName = FReportDir + QStringLiteral("ZELKSetup") + digits + QStringLiteral(".rep");
        if (!QFileInfo::exists(FLogFileName))
            createIfMissing(FLogFileName);
        FLogStream = openLocked(FLogFileName);
    }
    if (!IsOpen())
        return false;
    ::lseek(FLogStream, 0, SEEK_END);
    return true;
}

void TClbrLog::WriteLogText(const QString& text)
{
    if (!OpenLog())
        return;
    const QByteArray bytes = platform::toCp1251(text);
    // write may take only part of the bytes, so this loops. An interrupted call is retried; any
    // other error or a zero-length write drops the rest of the text.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(FLogStream, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void TClbrLog::CloseLog()
{
    if (IsOpen())
        ::close(FLogStream);
    FLogStream = -1;
}

QString TClbrLog::Now() const
{
    return FClock().toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
}

void TClbrLog::WriteLogHeader(const QString& connectionText)
{
    WriteLogText(QStringLiteral("       Дата калибровки: ") + Now());
    WriteLogText(kCrLf);
    WriteLogText(QStringLiteral("             Программа: ") + programText());
    WriteLogText(kCrLf);
    WriteLogText(QStringLiteral("          Ведущий блок: ") + connectionText);
    WriteLogText(kCrLf + kCrLf);
}

void TClbrLog::WriteLogFooter()
{
    // The count is not reset here, so each footer gives every entry written since this object was
    // made.
    WriteLogText(QStringLiteral("    Количество каналов: ") + QString::number(FLogChannelCount) + kCrLf);
    WriteLogText(QStringLiteral("  Калибровка завершена: ") + Now());
    WriteLogText(kCrLf + kCrLf);
    WriteLogText(QString(95, QLatin1Char('=')));
    WriteLogText(kCrLf + kCrLf);
}

void TClbrLog::Report()
{
    OpenLog();
    if (FViewer)
        FViewer(FLogFileName);
}

} // namespace service
