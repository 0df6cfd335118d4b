/*
 * Drives TClbrLog against a temporary report folder, with a fixed clock and a callback that
 * records which file a report would show. Golden cases write each kind of entry, close the log and
 * compare the file byte for byte with a stored file. Other tests cover lazy opening and appending,
 * and falling back through longer file names while earlier ones are held by a ForeignLock. They
 * also cover two logs open at once and the default folder. A log opens its file on the first
 * write, on OpenLog or on Report.
 */
#include "app/service/clbrlog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "tests/service/file_date.h"

namespace {

using service::TClbrLog;

// A fixed time, so the dates and times written into headers and entries match the golden files.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9));
}

QByteArray readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the {PROGRAM} placeholder with the program name and version given at build time, so the
// golden files do not depend on them.
QByteArray golden(const char* name)
{
    QByteArray text = readFile(QStringLiteral(ZELK_GOLDEN_DIR "/") + QLatin1String(name));
    return text.replace("{PROGRAM}", ZELK_TEST_PROGRAM ", v." ZELK_TEST_VERSION);
}

// Another program holding the file as the log does.
class ForeignLock {
public:
    // O_CREAT makes the file if it is absent, so the name is taken before the log looks at it. The
    // zeroed flock with only the type set covers the whole file. F_OFD_SETLK fails at once instead
    // of waiting when the lock is already taken, leaving locked_ false.
    explicit ForeignLock(const QString& name)
    {
        fd_ = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    // Closing the descriptor releases the lock, so a ForeignLock holds its name exactly as long as
    // it lives.
    ~ForeignLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted so two objects never close the same descriptor.
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

class ClbrLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale gives "." as separator. The golden loop sets other locales per case, and
        // TearDown resets the locale so later tests start the same way.
        ASSERT_TRUE(dir_.isValid());
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The trailing slash lets logName append bare file names.
    QString reportDir() const { return dir_.path() + QStringLiteral("/Public/Documents/ZELQSetup/"); }
    QString logName(const char* name) const { return reportDir() + QLatin1String(name); }
    // With a null shown the callback does nothing, for tests that do not look at reports.
    std::unique_ptr<TClbrLog> makeLog(std::vector<QString>* shown = nullptr) const
    {
        return std::make_unique<TClbrLog>(reportDir(), fixedNow, [shown](const QString& name) {
            if (shown)
                shown->push_back(name);
        });
    }

    QTemporaryDir dir_;
};

// The KAN-3 record of a calibration: as read from the block and after the dialog.
struct Kan3Calibration {
    service::TKAN3ChanRecord old;
    service::TKAN3ChanRecord now;
    service::_TKAN3prm prm;
    // Index 4 of now is skipped and keeps the record's initial value, and index 13 is NaN, a cell
    // FormatDecimal cannot format. Word 15 holds each record's packed date. prm.Data points at
    // this object's own now, so prm is used only while the object lives.
    Kan3Calibration()
    {
        const float oldValues[] = {1.001f, -12.5f, 0.998f, 3.25f};
        const float newValues[] = {1.0002f, -0.75f, 0.99995f, 0.125f, 0, 0, 65535, 4, 20, 0.01f, 0.02f, 0.03f, 0.5f, std::nanf(""), 0.7f};
        for (int i = 0; i < 4; ++i)
            old.SetSingle(i, oldValues[i]);
        for (int i : {9, 10, 11})
            old.SetSingle(i, 99);  // replaced by the errors the dialog measured
        old.SetWord(15, packed(2024, 1, 2, 3, 4, 3));
        for (int i = 0; i < 15; ++i)
            if (i != 4)
                now.SetSingle(i, newValues[i]);
        now.SetWord(15, packed(2026, 3, 5, 7, 8, 4));
        prm.Caption = QStringLiteral("Блок 5, AO2");
        prm.Slot = 5;
        prm.Data = &now;
    }
};

struct Kht7Calibration {
    service::TKHT7ChanRecord old;
    service::TKHT7ChanRecord now;
    service::_TKHT7prm prm;
    Kht7Calibration()
    {
        // Twelve values are set at 0 to 11 in both records, and at 24 to 35 and 36 to 47 in now
        // alone. Only now gets a date, in word 49.
        for (int e = 0; e < 12; ++e) {
            old.SetSingle(e, 1.0f);
            now.SetSingle(e, 1.0012f);
            now.SetSingle(24 + e, 0.01f);
            now.SetSingle(36 + e, 0.05f);
        }
        now.SetWord(49, packed(2026, 3, 5, 7, 8, 4));
        prm.Caption = QStringLiteral("Блок 2, RTD1");
        prm.Data = &now;
    }
};

struct Kwt7Calibration {
    service::TKWT7ChanRecord old;
    service::TKWT7ChanRecord now;
    service::_TKWT7prm prm;
    Kwt7Calibration()
    {
        const float oldValues[] = {1.0f, 0.0f, 77, 77, 0.01f, -273.15f};
        const float newValues[] = {1.0005f, -2.5f, 0.1f, 0.25f, 0.0101f, -273.0f, 0.2f, 0.5f};
        for (int i = 0; i < 6; ++i)
            old.SetSingle(i, oldValues[i]);
        for (int i = 0; i < 8; ++i)
            now.SetSingle(i, newValues[i]);
        // With seconds in two-second steps, 29 makes old's date 23:59:58, the last second of the
        // year.
        old.SetWord(9, packed(2025, 12, 31, 23, 59, 29));
        now.SetWord(9, packed(2026, 3, 5, 7, 8, 4));
        prm.Caption = QStringLiteral("Блок 4, TC3");
        prm.Data = &now;
    }
};

service::TClbrLogRecord kam3Record()
{
    service::TClbrLogRecord r;
    r.ScanB = 1.00012;
    r.ScanC = -0.0034;
    r.ScanDelta = 0.12345678;
    r.CalcB = 0.99987654;
    r.CalcC = 0.000004;
    r.CalcDelta = 0.0123;
    r.PrevDate = double(packed(2025, 11, 20, 13, 45, 15)) + 0.75;  // only the integer part counts
    r.AdcMin = 0;
    r.AdcMax = 65535;
    r.PhMin = 4;
    r.PhMax = 20;
    return r;
}

struct GoldenCase {
    const char* golden;
    QLocale locale;
    // The LogChannelCount expected after write has run.
    int entries;
    std::function<void(TClbrLog&)> write;
};

TEST_F(ClbrLogTest, WritesEveryPartAsTheGoldenFile)
{
    // The connections case writes a footer between entries and still expects three, so
    // WriteLogFooter does not reset the count. kam3_never runs in a Russian locale. The _wide
    // cases change one cell so that the golden file shows wider columns.
    const GoldenCase cases[] = {
        {"header.rep", QLocale::c(), 0, [](TClbrLog& log) { log.WriteLogHeader(QStringLiteral("TCP/IP, 192.168.1.10")); }},
        {"connections.rep", QLocale::c(), 3,
         [](TClbrLog& log) {
             log.LogCfgChan(0, QStringLiteral("Блок 2, RTD1"), QStringLiteral("a"), QStringLiteral("b"));
             log.WriteLogFooter();
             log.LogCfgChan(1, QStringLiteral("Блок 4, TC3"), QStringLiteral("c"), QStringLiteral("d"));
             log.LogCfgChan(1, QStringLiteral("Блок 4, TC4"), QStringLiteral("e"), QStringLiteral("f"));
             log.WriteLogFooter();
         }},
        {"cfgchan.rep", QLocale::c(), 2,
         [](TClbrLog& log) {
             log.LogCfgChan(0, QStringLiteral("Блок 2, RTD1"), QStringLiteral("Фильтр 3, трёхпроводная схема"),
                            QStringLiteral("Фильтр 5, двухпроводная схема"));
             log.LogCfgChan(1, QStringLiteral("Блок 4, TC3"), QStringLiteral("Тип L"), QStringLiteral("Тип K"));
         }},
        {"kam3.rep", QLocale::c(), 1, [](TClbrLog& log) { log.LogClbrKAM3(QStringLiteral("Блок 3, AI1"), kam3Record()); }},
        {"kam3_never.rep", QLocale(QLocale::Russian, QLocale::Russia), 1,
         [](TClbrLog& log) {
             service::TClbrLogRecord r;
             r.ScanB = 1;
             r.CalcB = 1.000005;
             r.CalcC = -2.125;
             r.CalcDelta = 0.25;
             r.PhMin = -10.5;
             r.PhMax = 10.25;
             r.AdcMin = 100;
             r.AdcMax = 4000.00001;
             log.LogClbrKAM3(QStringLiteral("Блок 0, AI4"), r);
         }},
        {"kan3.rep", QLocale::c(), 1,
         [](TClbrLog& log) {
             Kan3Calibration c;
             log.LogClbrKAN3(c.old, c.prm);
         }},
        {"kht7.rep", QLocale::c(), 1,
         [](TClbrLog& log) {
             Kht7Calibration c;
             log.LogClbrKHT7(c.old, c.prm);
         }},
        {"kht7_wide.rep", QLocale::c(), 1,
         [](TClbrLog& log) {
             Kht7Calibration c;
             c.now.SetSingle(5, -123.4567f);  // one cell of ten characters widens every column
             log.LogClbrKHT7(c.old, c.prm);
         }},
        {"kwt7.rep", QLocale::c(), 1,
         [](TClbrLog& log) {
             Kwt7Calibration c;
             log.LogClbrKWT7(c.old, c.prm);
         }},
        {"kwt7_wide.rep", QLocale::c(), 1,
         [](TClbrLog& log) {
             Kwt7Calibration c;
             c.now.SetSingle(0, 12345.678f);
             log.LogClbrKWT7(c.old, c.prm);
         }},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // Removing the folder starts every case from an empty folder, so the log takes the first
        // file name.
        QDir(reportDir()).removeRecursively();
        QLocale::setDefault(c.locale);
        auto log = makeLog();
        c.write(*log);
        EXPECT_EQ(log->LogChannelCount(), c.entries);
        // Closing before reading puts the whole entry on disk; the name is still reported after
        // closing.
        log->CloseLog();
        EXPECT_EQ(log->LogFileName(), logName("ZELKSetup.rep"));
        EXPECT_EQ(readFile(log->LogFileName()), golden(c.golden));
    }
}

TEST_F(ClbrLogTest, AppendsToTheFileAndReopensOnTheNextWrite)
{
    // A file already at the first name shows that the log appends to it rather than truncating it.
    ASSERT_TRUE(QDir().mkpath(reportDir()));
    QFile existing(logName("ZELKSetup.rep"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier\r\n");
    existing.close();

    auto log = makeLog();
    // Nothing opens the file before the first write.
    EXPECT_FALSE(log->IsOpen());
    log->WriteLogText(QStringLiteral("один\r\n"));
    EXPECT_TRUE(log->IsOpen());
    log->CloseLog();
    EXPECT_FALSE(log->IsOpen());
    // A write after CloseLog reopens the file and appends. Destroying the log closes it before the
    // file is read.
    log->WriteLogText(QStringLiteral("два\r\n"));
    log.reset();
    // The expected bytes are the earlier line followed by both entries in the order they were
    // written.
    EXPECT_EQ(readFile(logName("ZELKSetup.rep")), QByteArray("earlier\r\n\xEE\xE4\xE8\xED\r\n\xE4\xE2\xE0\r\n"));
}

TEST_F(ClbrLogTest, FallsBackToTheNextNameWhileTheFileIsHeld)
{
    // Each fallback name adds the next digit to the one before, ten names in all.
    const char* names[] = {"ZELKSetup.rep",     "ZELKSetup1.rep",     "ZELKSetup12.rep",
                           "ZELKSetup123.rep",  "ZELKSetup1234.rep",  "ZELKSetup12345.rep",
                           "ZELKSetup123456.rep", "ZELKSetup1234567.rep", "ZELKSetup12345678.rep",
                           "ZELKSetup123456789.rep"};
    const struct {
        int held;            // the first names held by another program
        bool folderInTheWay; // the first of them is a folder instead
        const char* expected;
    } cases[] = {
        {0, false, "ZELKSetup.rep"},     {1, false, "ZELKSetup1.rep"},         {2, false, "ZELKSetup12.rep"},
        {1, true, "ZELKSetup1.rep"},     {9, false, "ZELKSetup123456789.rep"},
    };
    // The first held names are locked, or the first is made a folder. The entry must land in the
    // first free name and in none before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(reportDir()));
        std::vector<std::unique_ptr<ForeignLock>> locks;
        for (int i = 0; i < c.held; ++i) {
            if (i == 0 && c.folderInTheWay) {
                ASSERT_TRUE(QDir().mkpath(logName(names[0])));
                continue;
            }
            locks.push_back(std::make_unique<ForeignLock>(logName(names[i])));
            ASSERT_TRUE(locks.back()->locked());
        }
        auto log = makeLog();
        log->WriteLogText(QStringLiteral("entry\r\n"));
        EXPECT_EQ(log->LogFileName(), logName(c.expected));
        // The held files were created empty by ForeignLock and must not have received the entry.
        for (int i = 0; i < c.held; ++i)
            EXPECT_NE(readFile(logName(names[i])), QByteArray("entry\r\n")) << names[i];
        log->CloseLog();
        EXPECT_EQ(readFile(logName(c.expected)), QByteArray("entry\r\n"));
    }
}

TEST_F(ClbrLogTest, AllNamesHeldWritesNothingAndReportShowsTheLastName)
{
    ASSERT_TRUE(QDir().mkpath(reportDir()));
    std::vector<std::unique_ptr<ForeignLock>> locks;
    QString digits;
    // Builds the same ten names as the fallback test and holds every one of them.
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            digits += QString::number(i);
        locks.push_back(std::make_unique<ForeignLock>(reportDir() + QStringLiteral("ZELKSetup") + digits + QStringLiteral(".rep")));
        ASSERT_TRUE(locks.back()->locked());
    }
    // Together with the file count at the end, this shows the log never makes an eleventh name.
    ASSERT_FALSE(QFile::exists(logName("ZELKSetup1234567890.rep")));
    std::vector<QString> shown;
    auto log = makeLog(&shown);
    // With every name held OpenLog fails, yet the entry is still counted, and Report shows the
    // last name tried, the one ending in 9.
    EXPECT_FALSE(log->OpenLog());
    log->LogCfgChan(0, QStringLiteral("Блок 1, RTD1"), QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(log->LogChannelCount(), 1);  // the entry counts even when it could not be written
    EXPECT_FALSE(log->IsOpen());
    log->Report();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], logName("ZELKSetup123456789.rep"));
    // Still only the ten files the locks made, and all of them empty.
    EXPECT_EQ(QDir(reportDir()).entryList(QDir::Files).size(), 10);
    for (const QString& name : QDir(reportDir()).entryList(QDir::Files))
        EXPECT_EQ(readFile(reportDir() + name), QByteArray()) << name.toStdString();
}

TEST_F(ClbrLogTest, TwoInstancesAtOnceWriteToTwoFiles)
{
    std::vector<QString> shown;
    auto first = makeLog(&shown);
    auto second = makeLog(&shown);
    // first holds ZELKSetup.rep while it is open, so second falls back to ZELKSetup1.rep.
    first->WriteLogHeader(QStringLiteral("COM1, 38400, адрес 1"));
    second->WriteLogHeader(QStringLiteral("TCP/IP, 10.0.0.7"));
    EXPECT_EQ(first->LogFileName(), logName("ZELKSetup.rep"));
    EXPECT_EQ(second->LogFileName(), logName("ZELKSetup1.rep"));
    first->LogCfgChan(0, QStringLiteral("Блок 2, RTD1"), QStringLiteral("a"), QStringLiteral("b"));
    // Report shows only the caller's own file, and the RTD1 entry goes only to first's file.
    second->Report();
    EXPECT_EQ(shown, std::vector<QString>{logName("ZELKSetup1.rep")});
    first.reset();
    second.reset();
    EXPECT_TRUE(readFile(logName("ZELKSetup.rep")).contains("COM1"));
    EXPECT_TRUE(readFile(logName("ZELKSetup.rep")).contains("RTD1"));
    EXPECT_FALSE(readFile(logName("ZELKSetup1.rep")).contains("RTD1"));
    EXPECT_TRUE(readFile(logName("ZELKSetup1.rep")).contains("10.0.0.7"));

    // Once the first program has closed its log, the next one takes the first name again.
    auto third = makeLog();
    EXPECT_TRUE(third->OpenLog());
    EXPECT_EQ(third->LogFileName(), logName("ZELKSetup.rep"));
}

TEST_F(ClbrLogTest, ReportOpensTheLogBeforeShowingIt)
{
    std::vector<QString> shown;
    auto log = makeLog(&shown);
    // On a log never written, Report opens and creates the file before passing its name to the
    // callback.
    log->Report();
    EXPECT_TRUE(log->IsOpen());
    EXPECT_TRUE(QFile::exists(logName("ZELKSetup.rep")));
    EXPECT_EQ(shown, std::vector<QString>{logName("ZELKSetup.rep")});
}

TEST_F(ClbrLogTest, DefaultFolderIsZelqSetupInTheDocumentsFolder)
{
    // The variable is saved and put back afterwards; isNull tells an unset variable from one set
    // to empty.
    const QByteArray saved = qgetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(dir_.path()));
    EXPECT_EQ(TClbrLog::DefaultReportDir(), dir_.path() + QStringLiteral("/ZELQSetup/"));
    if (saved.isNull())
        qunsetenv("XDG_DOCUMENTS_DIR");
    else
        qputenv("XDG_DOCUMENTS_DIR", saved);
}

} // namespace
