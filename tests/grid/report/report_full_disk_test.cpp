// Exports over an earlier one on a file system that is full: the export fails with the
// system's reason and the earlier file stays whole at its name. The file system is a small
// tmpfs that the test mounts in a private mount namespace of its own (`unshare -rm`).
#include "report_office_fixture.h"

#include "common/extwin32.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Set for the run of the test inside the namespace.
constexpr const char* kInsideVariable = "ZELK_REPORT_FULL_DISK";

// A tmpfs mounted on a folder while it lives; the folder stays behind empty.
class Tmpfs {
public:
    explicit Tmpfs(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
            error_ = common::GetSystemErrorStr(errno);
    }
    ~Tmpfs()
    {
        if (error_.isEmpty())
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    // Empty when mounted, else why not.
    const QString& Error() const { return error_; }

private:
    QByteArray folder_;
    QString error_;
};

// Fills the file system that holds fileName until only room bytes (whole pages) are free.
void Fill(const QString& fileName, qint64 room)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray page(qsizetype(::sysconf(_SC_PAGESIZE)), 'x');
    qint64 size = 0;
    while (::write(fd, page.constData(), size_t(page.size())) == page.size())
        size += page.size();
    const int error = errno;
    const bool truncated = ::ftruncate(fd, size - room) == 0;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC);
    ASSERT_TRUE(truncated);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(QFile::encodeName(fileName).constData(), &disk), 0);
    ASSERT_EQ(qint64(disk.f_bavail * disk.f_frsize), room);
}

// Every file of a folder, hidden ones (where a half-made file would hide) among them.
QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct FullDiskFixture : OfficeFixture {
    FullDiskFixture() { ConvertingOffice(); }

    // Runs the current test again inside a private user and mount namespace; true when this
    // already is that run.
    static bool Inside()
    {
        if (qEnvironmentVariableIsSet(kInsideVariable))
            return true;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kInsideVariable), QStringLiteral("1"));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=%1.%2")
                       .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
        run.waitForFinished(-1);
        const QString output = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.error(), QProcess::UnknownError) << run.errorString().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        return false;
    }
};

TEST_F(FullDiskFixture, AnExportOnAFullDiskFailsAndKeepsThePreviousFileForEveryFormat)
{
    if (!Inside())
        return;
    struct Level {
        const char* name;
        qint64 room;  // free bytes left for the second export
        int rows;     // 0: the small sample, which fits into a file's write buffer
    };
    const Level levels[] = {{"full", 0, 0}, {"room for a part", 4 * ::sysconf(_SC_PAGESIZE), 3000}};
    const QString noSpace = common::GetSystemErrorStr(ENOSPC);
    int number = 0;
    for (const Level& level : levels)
        for (const char* extension : {"txt", "csv", "xlsx", "xls", "docx", "doc", "htm", "html", "xml"}) {
            const QString ext = QLatin1String(extension);
            SCOPED_TRACE(std::string(level.name) + " ." + ext.toStdString());
            FillSample(data);
            for (int i = 0; i < level.rows; ++i)
                data.Rows.push_back({QString::number(i), QStringLiteral("Канал %1").arg(i * 7919 % 10007),
                                     QString::number(i * i % 65521, 16)});
            const QString folder = path(QStringLiteral("disk%1").arg(++number));
            const Tmpfs disk(folder);
            ASSERT_TRUE(disk.Error().isEmpty()) << disk.Error().toStdString();
            const QString target = folder + QStringLiteral("/map.") + ext;
            errors.clear();
            ASSERT_TRUE(report.ExportReport(target)) << errors.join(QLatin1Char('\n')).toStdString();
            const QByteArray previous = ReadAll(target);
            ASSERT_FALSE(previous.isEmpty());
            const QStringList before = Files(folder);

            Fill(folder + QStringLiteral("/filler"), level.room);
            data.Rows[0][0] = QStringLiteral("новое");
            const bool written = report.ExportReport(target);

            EXPECT_FALSE(written);
            EXPECT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(noSpace)) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(ReadAll(target), previous);
            QFile::remove(folder + QStringLiteral("/filler"));
            EXPECT_EQ(Files(folder), before);
        }
}

} // namespace
