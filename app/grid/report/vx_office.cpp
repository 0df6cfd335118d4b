#include "app/grid/report/vx_office.h"

#include "app/grid/report/vx_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <unistd.h>

std::function<QString()> TvxOfficeApplication::Locator;
int TvxOfficeApplication::TimeLimitMs = 120000;

QString TvxOfficeApplication::Locate()
{
    if (Locator)
        return Locator();
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

void TvxOfficeApplication::Convert(const QString& program, const QString& source, const QString& filter,
                                   const QString& target)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelk-office-XXXXXX"));
    if (!work.isValid())
        throw EvxError(QStringLiteral("Не удается создать временную папку: %1").arg(work.errorString()));
    const QString outDir = work.filePath(QStringLiteral("out"));
    const QStringList arguments{
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"),
        filter,
        QStringLiteral("--outdir"),
        outDir,
        source,
    };
    QProcess process;
    // A group of its own: the office suite's launcher runs the real program as its child, and a
    // time-out has to stop that one too rather than leave it running on a deleted profile.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(TimeLimitMs))
        throw EvxError(QStringLiteral("Не удается запустить офисное приложение \"%1\": %2")
                           .arg(program, process.errorString()));
    if (!process.waitForFinished(TimeLimitMs)) {
        // 0 once the program has ended: a group of 0 would be our own.
        if (const qint64 group = process.processId(); group > 0)
            ::kill(-pid_t(group), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw EvxError(QStringLiteral("Офисное приложение не ответило за %1 с").arg((TimeLimitMs + 999) / 1000));
    }
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString produced = outDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo::exists(produced))
        throw EvxError(QStringLiteral("Офисное приложение не смогло сохранить файл \"%1\": %2")
                           .arg(target, QString::fromLocal8Bit(process.readAll()).trimmed()));
    // The temporary folder may be on another file system than the target: copy, not rename.
    QFile::remove(target);
    if (!QFile::copy(produced, target))
        throw EvxError(QStringLiteral("Не удается записать файл \"%1\"").arg(target));
}
