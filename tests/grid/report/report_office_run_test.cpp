// The office application's conversion runs while the window's event loop turns: its busy
// dialog can stop it, and the previous file stays in place until the new one is complete.
#include "report_office_fixture.h"

#include "app/grid/report/vx_busy.h"
#include "app/grid/report/vx_busy_dialog.h"
#include "platform/message_box.h"
#include "tests/front_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <thread>

namespace {

// Conversions in a temporary folder of the test's own, so that what they leave behind shows.
struct OfficeRunFixture : OfficeFixture {
    // TMPDIR is captured before the constructor body replaces it; isNull tells "was unset" apart
    // from "was set but empty", so the destructor can restore exactly the earlier state.
    QByteArray savedTemp = qgetenv("TMPDIR");

    OfficeRunFixture()
    {
        QDir().mkpath(path(QStringLiteral("tmp")));
        // With TMPDIR inside the test's folder, the conversion's temporary files show up in
        // Files().
        qputenv("TMPDIR", path(QStringLiteral("tmp")).toUtf8());
        // "old" is the previous content that each test checks for afterwards.
        WriteAll(path(QStringLiteral("keep.xls")), "old");
        FillSample(data);
    }
    ~OfficeRunFixture() override
    {
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    }

    // The files of the test's folder, temporary ones among them.
    QStringList Files() const
    {
        // QDir::Files leaves out the tmp folder itself, and its contents are then added with a
        // "tmp/" prefix; sorting lets the tests compare whole lists.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name :
             QDir(path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            names.append(QStringLiteral("tmp/") + name);
        names.sort();
        return names;
    }

    // Runs step on every turn of the event loop (a 10 ms timer) while the export runs.
    bool ExportTurning(const QString& fileName, const std::function<void()>& step)
    {
        QTimer timer;
        timer.setInterval(10);
        // The timer only fires if ExportReport turns the event loop, which is what these tests
        // need to prove; step then runs on the main thread.
        QObject::connect(&timer, &QTimer::timeout, step);
        timer.start();
        return report.ExportReport(fileName);
    }
};

bool WaitEnded(const QString& pid)
{
    QDeadlineTimer deadline(10000);
    // This polls every 20 ms for up to 10 s; the final check after the loop still counts a process
    // that ended just as the deadline passed.
    while (!ProcessEnded(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    return ProcessEnded(pid);
}

TEST(BusyRules, NamesTheFileAndStopsTheWorkOnce)
{
    // The text names only the file, without its folder.
    EXPECT_EQ(TvxBusyRules::Text(QStringLiteral("/home/u/Карта регистров.xls")),
              QStringLiteral("Идет сохранение файла \"Карта регистров.xls\"..."));
    TvxBusyRules rules;
    EXPECT_TRUE(rules.CancelEnabled());
    // Cancel succeeds only once: afterwards CancelEnabled is false and a second Cancel returns
    // false.
    EXPECT_TRUE(rules.Cancel());
    EXPECT_TRUE(rules.Cancelled());
    EXPECT_FALSE(rules.CancelEnabled());
    EXPECT_FALSE(rules.Cancel());
}

TEST_F(OfficeRunFixture, EventLoopTurnsWhileTheConverterRunsAndTheBusyDialogStopsIt)
{
    // The launcher starts the real program as its child and both wait; part of the output is
    // already written.
    FakeOffice("sleep 30 &\necho $! > '" + path(QStringLiteral("child")).toUtf8() + "'\nmkdir -p \"$8\"\n"
               "printf part > \"$8/report.xls\"\necho $$ > '" + path(QStringLiteral("pid")).toUtf8() + "'\nwait\n");
    // Each of the three ways of dismissing the dialog must end the conversion in the same way,
    // leaving no message and no change.
    const std::pair<const char*, std::function<void(TvxBusyDialog*)>> ways[] = {
        {"Cancel", [](TvxBusyDialog* busy) { QTest::mouseClick(busy->CancelButton(), Qt::LeftButton); }},
        {"Escape", [](TvxBusyDialog* busy) { QTest::keyClick(busy, Qt::Key_Escape); }},
        {"close", [](TvxBusyDialog* busy) { busy->close(); }},
    };
    for (const auto& [way, cancel] : ways) {
        SCOPED_TRACE(way);
        QFile::remove(path(QStringLiteral("pid")));
        int turnsWhileRunning = 0;
        QString caption, text;
        bool modal = false;
        const bool written = ExportTurning(path(QStringLiteral("keep.xls")), [&] {
            if (!QFile::exists(path(QStringLiteral("pid"))))
                return;
            auto* busy = qobject_cast<TvxBusyDialog*>(QApplication::activeModalWidget());
            // Five turns with an enabled Cancel button are required first, which shows that the
            // loop keeps turning while the converter runs.
            if (!busy || !busy->CancelButton()->isEnabled() || ++turnsWhileRunning < 5)
                return;
            caption = busy->windowTitle();
            text = busy->findChild<QLabel*>()->text();
            modal = busy->isModal() && busy->isVisible();
            cancel(busy);
        });
        // Stopped by the user: no message, and nothing changed.
        EXPECT_FALSE(written);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(turnsWhileRunning, 5);
        EXPECT_EQ(caption, QStringLiteral("Экспорт"));
        EXPECT_EQ(text, QStringLiteral("Идет сохранение файла \"keep.xls\"..."));
        EXPECT_TRUE(modal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Both the launcher (pid) and its backgrounded sleep (child) must end, or cancelling would
        // leave orphans behind.
        for (const char* process : {"pid", "child"}) {
            const QString pid = QString::fromUtf8(ReadAll(path(QLatin1String(process)))).trimmed();
            ASSERT_FALSE(pid.isEmpty()) << process;
            EXPECT_TRUE(WaitEnded(pid)) << process << " " << pid.toStdString() << " still runs";
        }
        EXPECT_EQ(ReadAll(path(QStringLiteral("keep.xls"))), QByteArray("old"));
        // There is no keep.~xls and nothing under tmp/, so a cancelled run leaves neither a backup
        // nor the partial output behind.
        EXPECT_EQ(Files(), (QStringList{QStringLiteral("args"), QStringLiteral("child"), QStringLiteral("fake-office"),
                                        QStringLiteral("keep.xls"), QStringLiteral("pid")}));
    }
}

TEST_F(OfficeRunFixture, ConvertedFileReplacesTheTargetOnlyWhenComplete)
{
    // The stand-in writes half its output, waits to be let go, and completes it.
    const QByteArray half = path(QStringLiteral("half")).toUtf8();
    const QByteArray go = path(QStringLiteral("go")).toUtf8();
    FakeOffice("mkdir -p \"$8\"\nprintf 'new ' > \"$8/report.xls\"\n: > '" + half + "'\nwhile [ ! -e '" + go +
               "' ]; do sleep 0.05; done\nprintf 'whole' >> \"$8/report.xls\"\n");
    QByteArray targetMeanwhile;
    QStringList filesMeanwhile;
    // The step acts exactly once: after half appears and before it creates go itself.
    const bool written = ExportTurning(path(QStringLiteral("keep.xls")), [&] {
        if (!QFile::exists(QString::fromUtf8(half)) || QFile::exists(QString::fromUtf8(go)))
            return;
        targetMeanwhile = ReadAll(path(QStringLiteral("keep.xls")));
        filesMeanwhile = Files();
        WriteAll(QString::fromUtf8(go), "");
    });
    ASSERT_TRUE(written) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(targetMeanwhile, QByteArray("old"));
    // The work is done in the temporary folder, and nothing is beside the target yet.
    ASSERT_EQ(filesMeanwhile.size(), 5) << filesMeanwhile.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(filesMeanwhile[4].startsWith(QStringLiteral("tmp/zelk-export-")));
    EXPECT_EQ(filesMeanwhile.mid(0, 4), (QStringList{QStringLiteral("args"), QStringLiteral("fake-office"),
                                                     QStringLiteral("half"), QStringLiteral("keep.xls")}));
    EXPECT_EQ(ReadAll(path(QStringLiteral("keep.xls"))), QByteArray("new whole"));
    // After success the previous content moves to the backup name, with a tilde in front of the
    // extension.
    EXPECT_EQ(ReadAll(path(QStringLiteral("keep.~xls"))), QByteArray("old"));
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("args"), QStringLiteral("fake-office"), QStringLiteral("go"),
                                    QStringLiteral("half"), QStringLiteral("keep.xls"), QStringLiteral("keep.~xls")}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(OfficeRunFixture, WorkersBoxRaisedOverTheBusyDialogStaysUntilAnswered)
{
    // The program's main window is in front when the export starts. Halfway through the
    // conversion the link's worker reports a broken port; the conversion then ends and its
    // busy dialog goes while the box is up.
    QWidget mainWindow;
    mainWindow.show();
    // The main window is registered so that the posted box has a window to relate to.
    platform::setMainWindow(&mainWindow);
    QApplication::setActiveWindow(&mainWindow);
    const QByteArray half = path(QStringLiteral("half")).toUtf8();
    const QByteArray go = path(QStringLiteral("go")).toUtf8();
    FakeOffice("mkdir -p \"$8\"\nprintf 'new ' > \"$8/report.xls\"\n: > '" + half + "'\nwhile [ ! -e '" + go +
               "' ]; do sleep 0.05; done\nprintf 'whole' >> \"$8/report.xls\"\n");
    QPointer<QWidget> busy;
    QPointer<QMessageBox> box;
    bool overBusy = false;
    const bool written = ExportTurning(path(QStringLiteral("keep.xls")), [&] {
        if (!QFile::exists(QString::fromUtf8(half)) || QFile::exists(QString::fromUtf8(go)))
            return;
        if (!busy) {
            // The first matching turn only captures the busy dialog and posts the box from another
            // thread; join waits for the post, and the box appears on a later turn.
            busy = qobject_cast<TvxBusyDialog*>(QApplication::activeModalWidget());
            if (busy)
                std::thread([] {
                    platform::postMessageBox(QStringLiteral("ZELKSetup"), QStringLiteral("COMPORT error, terminate"),
                                             platform::MsgIcon::Error);
                }).join();
            return;
        }
        box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
        if (!box || !box->isVisible())
            return;
        // The stacking order is recorded before go lets the conversion finish and its busy dialog
        // close.
        overBusy = standsOver(box, busy);
        WriteAll(QString::fromUtf8(go), "");
    });
    ASSERT_TRUE(written) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(overBusy);
    // The QPointer is null because the busy dialog was destroyed, while the box outlives the
    // export.
    EXPECT_FALSE(busy);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("COMPORT error, terminate"));
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    clickBoxButton(box, QMessageBox::Ok);
    // Clicking Ok must destroy the box, which nulls its QPointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box; }));
}

TEST_F(OfficeRunFixture, ConverterFailuresAreReportedAndKeepThePreviousFile)
{
    // The prefix includes the target's full path, quoted.
    const QString couldNotSave = QStringLiteral("Офисное приложение не смогло сохранить файл \"%1\": ")
                                     .arg(path(QStringLiteral("keep.xls")));
    struct Case {
        const char* name;
        QByteArray body;  // empty: the program cannot be started
        int limitMs;
        QString message;  // what the message starts with
        QString ending = QString();  // and ends with
    };
    const Case cases[] = {
        {"fails", "echo 'source file could not be loaded'\nexit 1\n", 120000,
         couldNotSave + QStringLiteral("source file could not be loaded")},
        {"makes nothing", "exit 0\n", 120000, couldNotSave},
        {"killed", "mkdir -p \"$8\"\nprintf part > \"$8/report.xls\"\nkill -9 $$\n", 120000, couldNotSave},
        {"hangs", "exec sleep 30\n", 300, QStringLiteral("Офисное приложение не ответило за 1 с")},
        {"cannot start", "", 120000, QStringLiteral("Не удается запустить офисное приложение \"")},
        // A file of no size whose every read fails.
        {"output unreadable", "mkdir -p \"$8\"\nln -s /proc/self/mem \"$8/report.xls\"\n", 120000,
         QStringLiteral("Не удается прочитать файл \""), QStringLiteral("/out/report.xls\": Input/output error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        if (c.body.isEmpty())
            TvxOfficeApplication::Locator = [this] { return path(QStringLiteral("no-such-office")); };
        else
            FakeOffice(c.body);
        TvxOfficeApplication::TimeLimitMs = c.limitMs;
        EXPECT_FALSE(report.ExportReport(path(QStringLiteral("keep.xls"))));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(c.message) && errors[0].endsWith(c.ending)) << errors[0].toStdString();
        EXPECT_EQ(ReadAll(path(QStringLiteral("keep.xls"))), QByteArray("old"));
        // After every kind of failure, nothing remains under tmp/ and no backup name with "~"
        // exists.
        EXPECT_TRUE(Files().filter(QRegularExpression(QStringLiteral("^tmp/|~"))).isEmpty())
            << Files().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
