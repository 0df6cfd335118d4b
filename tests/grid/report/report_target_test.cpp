// Where an export's file lands and what becomes of the file it replaces, for every format:
// the previous content always survives where the user can find it, the chosen name holds
// the previous or the new file at every moment, and a failure is never reported as success.
#include "report_office_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The names that leave the watched folders (deleted or moved away) while it lives.
class DepartureWatch {
public:
    explicit DepartureWatch(const QStringList& folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString& folder : folders) {
            if (QFileInfo::exists(folder)) {
                EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_DELETE | IN_MOVED_FROM), 0);
            }
        }
    }
    ~DepartureWatch() { ::close(fd_); }
    DepartureWatch(const DepartureWatch&) = delete;
    DepartureWatch& operator=(const DepartureWatch&) = delete;

    QStringList Departed()
    {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t size; (size = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                EXPECT_FALSE(event->mask & IN_Q_OVERFLOW);
                if (event->len > 0)
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int fd_;
};

// One situation at the chosen name.
struct Target {
    QString name;    // what the user chose
    QString file;    // the file that name stands for
    QString backup;  // where the previous file is kept
    bool hadFile;    // a previous file was there
    bool replaced;   // the export can and should succeed
};

struct TargetFixture : OfficeFixture {
    TargetFixture()
    {
        FillSample(data);
        ConvertingOffice();
    }

    // A fresh folder of its own for each case.
    QString Folder(const QString& name)
    {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }
};

// The files beside the name and beside the file it stands for, hidden ones (where a
// half-made file would hide) among them.
QStringList Files(const Target& target)
{
    QStringList names;
    for (const QString& folder : {QFileInfo(target.name).absolutePath(), QFileInfo(target.file).absolutePath()})
        names << QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.removeDuplicates();
    names.sort();
    return names;
}

bool Writable(const QString& name) { return ::access(QFile::encodeName(name).constData(), W_OK) == 0; }

TEST_F(TargetFixture, PreviousFileSurvivesAndFailuresAreReportedForEveryFormat)
{
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions readOnlyFolder = readOnly | QFileDevice::ExeOwner;
    struct Case {
        const char* name;
        // Makes the situation in a folder of its own for a file of that extension.
        std::function<Target(const QString& folder, const QString& ext)> make;
    };
    const Case cases[] = {
        {"no file yet",
         [](const QString& folder, const QString& ext) {
             const QString name = folder + QStringLiteral("/map.") + ext;
             return Target{name, name, folder + QStringLiteral("/map.~") + ext, false, true};
         }},
        {"existing file",
         [](const QString& folder, const QString& ext) {
             const QString name = folder + QStringLiteral("/map.") + ext;
             WriteAll(name, "old");
             return Target{name, name, folder + QStringLiteral("/map.~") + ext, true, true};
         }},
        {"symbolic link",
         [](const QString& folder, const QString& ext) {
             // The link points into another folder, by a relative name.
             QDir().mkpath(folder + QStringLiteral("/files"));
             const QString file = folder + QStringLiteral("/files/real.") + ext;
             WriteAll(file, "old");
             const QString name = folder + QStringLiteral("/map.") + ext;
             QFile::link(QStringLiteral("files/real.") + ext, name);
             return Target{name, file, folder + QStringLiteral("/files/real.~") + ext, true, true};
         }},
        {"symbolic link to no file yet",
         [](const QString& folder, const QString& ext) {
             const QString file = folder + QStringLiteral("/real.") + ext;
             const QString name = folder + QStringLiteral("/map.") + ext;
             QFile::link(file, name);
             return Target{name, file, folder + QStringLiteral("/real.~") + ext, false, true};
         }},
        {"missing target folder",
         [](const QString& folder, const QString& ext) {
             const QString name = folder + QStringLiteral("/missing/map.") + ext;
             return Target{name, name, folder + QStringLiteral("/missing/map.~") + ext, false, false};
         }},
        {"read-only file",
         [readOnly](const QString& folder, const QString& ext) {
             const QString name = folder + QStringLiteral("/map.") + ext;
             WriteAll(name, "old");
             QFile::setPermissions(name, readOnly);
             // One who may write it anyway (root) replaces it.
             return Target{name, name, folder + QStringLiteral("/map.~") + ext, true, Writable(name)};
         }},
        {"read-only folder",
         [readOnlyFolder](const QString& folder, const QString& ext) {
             const QString name = folder + QStringLiteral("/map.") + ext;
             WriteAll(name, "old");
             QFile::setPermissions(folder, readOnlyFolder);
             return Target{name, name, folder + QStringLiteral("/map.~") + ext, true, Writable(folder)};
         }},
    };
    int number = 0;
    for (const Case& c : cases)
        for (const char* extension : {"txt", "csv", "xlsx", "xls", "docx", "doc", "htm", "html", "xml"}) {
            const QString ext = QLatin1String(extension);
            SCOPED_TRACE(std::string(c.name) + " ." + ext.toStdString());
            errors.clear();
            const QString folder = Folder(QString::number(++number));
            const Target target = c.make(folder, ext);
            const QString linkTarget = QFileInfo(target.name).symLinkTarget();
            const QStringList before = Files(target);
            const QString name = QFileInfo(target.name).fileName();
            const QString file = QFileInfo(target.file).fileName();
            DepartureWatch watch({QFileInfo(target.name).absolutePath(), QFileInfo(target.file).absolutePath()});

            const bool written = report.ExportReport(target.name);
            QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);

            EXPECT_EQ(written, target.replaced) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(errors.size(), written ? 0 : 1);
            const QByteArray content = ReadAll(target.file);
            if (written) {
                EXPECT_FALSE(content.isEmpty());
                EXPECT_NE(content, QByteArray("old"));
                EXPECT_EQ(ReadAll(target.backup), target.hadFile ? QByteArray("old") : QByteArray());
            } else {
                EXPECT_EQ(content, target.hadFile ? QByteArray("old") : QByteArray());
                EXPECT_FALSE(QFileInfo::exists(target.backup));
            }
            // Neither the name nor the file it stands for is ever missing: the new file takes
            // the previous one's place in one step.
            const QStringList departed = watch.Departed();
            EXPECT_FALSE(departed.contains(name) || departed.contains(file)) << departed.join(QLatin1Char(' ')).toStdString();
            // A link stays a link to its file.
            EXPECT_EQ(QFileInfo(target.name).symLinkTarget(), linkTarget);
            // Nothing else is left beside the name or the file.
            QStringList expected = before;
            if (written)
                expected << QFileInfo(target.file).fileName();
            if (written && target.hadFile)
                expected << QFileInfo(target.backup).fileName();
            expected.removeDuplicates();
            expected.sort();
            EXPECT_EQ(Files(target), expected);
        }
}

} // namespace
