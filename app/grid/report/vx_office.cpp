#include "app/grid/report/vx_office.h"

#include "app/grid/report/vx_busy_dialog.h"
#include "app/grid/report/vx_report.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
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

namespace {

// How a run of the application ended.
enum class End { Running, Finished, FailedToStart, TimedOut, Cancelled };

// Stops the application with the processes it started: the suite's launcher runs the real
// program as its child, which must not be left running on a deleted profile.
void stopGroup(QProcess& process)
{
    // 0 once the program has ended: a group of 0 would be our own.
    if (const qint64 group = process.processId(); group > 0)
        ::kill(-pid_t(group), SIGKILL);
    process.kill();
}

} // namespace

QString TvxOfficeApplication::Convert(const QString& program, const QString& source, const QString& filter,
                                      const QString& target)
{
    const QDir work = QFileInfo(source).absoluteDir();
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
    // A group of its own, so that stopping it reaches the processes it starts.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());

    End end = End::Running;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // The first reason wins; the loop ends when the process has (finished follows the kill).
    const auto stop = [&](End why) {
        if (end != End::Running)
            return;
        end = why;
        stopGroup(process);
    };
    QObject::connect(&process, &QProcess::started, &loop, [&] { limit.start(TimeLimitMs); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { stop(End::TimedOut); });
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        if (end == End::Running)
            end = End::Finished;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (end == End::Running)
            end = End::FailedToStart;
        loop.quit();
    });

    limit.start(TimeLimitMs);
    process.start(program, arguments);
    const std::unique_ptr<TvxBusyDialog> busy = TvxBusyDialog::Show(target);
    if (busy)
        busy->OnCancel = [&] { stop(End::Cancelled); };
    // A start that failed at once has already said so.
    if (process.state() != QProcess::NotRunning)
        loop.exec();

    switch (end) {
    case End::Running:
    case End::FailedToStart:
        throw EvxError(QStringLiteral("Не удается запустить офисное приложение \"%1\": %2")
                           .arg(program, process.errorString()));
    case End::TimedOut:
        throw EvxError(QStringLiteral("Офисное приложение не ответило за %1 с").arg((TimeLimitMs + 999) / 1000));
    case End::Cancelled:
        throw EvxAbort();
    case End::Finished:
        break;
    }
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString produced = outDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo::exists(produced))
        throw EvxError(QStringLiteral("Офисное приложение не смогло сохранить файл \"%1\": %2")
                           .arg(target, QString::fromLocal8Bit(process.readAll()).trimmed()));
    return produced;
}
