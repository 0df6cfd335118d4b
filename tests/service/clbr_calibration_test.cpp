// A whole KWT-7 and KHT-7 calibration: the dialogs measure the simulated block's inputs
// (gain, offset and noise of its analog sources) through the link worker, the drivers write
// what they computed, and the next calibration reads it back; the log gets its entry. A scan
// that the line cut short writes nothing and leaves nothing in what is written.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/service/calibrate_call.h"
#include "app/service/clbr_numbers.h"
#include "app/service/clbr_texts.h"
#include "app/service/clbrchan_drivers.h"
#include "app/service/clbrlog.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "tests/dialog_test_helpers.h"
#include "tests/front_box.h"
#include "tests/service/clbr_worker_fixture.h"

namespace {

using namespace service;

constexpr int kColdJunction = 4;     // the analog source behind the KWT-7 cold-junction register
// Two readings a scanned point: the KHT-7 scan ends on the reading after its time has passed,
// the KWT-7 scan on the reading that reaches it.
constexpr int kKht7ScanTime = kKHT7ScanInterval;
constexpr int kKwt7ScanTime = 2 * kKWT7ScanInterval;

class ClbrCalibration : public ClbrWorkerFixture {
protected:
    void SetUp() override
    {
        ClbrWorkerFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::Russian));
        log = std::make_unique<TClbrLog>(logDir.path() + '/');
    }
    void TearDown() override
    {
        log.reset();
        QLocale::setDefault(QLocale::c());
        ClbrWorkerFixture::TearDown();
    }
    TChanExchange Exchange()
    {
        TChanExchange exchange;
        exchange.Semaphore = semaphore;
        exchange.Wait = [](int) {};
        return exchange;
    }
    template <typename TParams> TClbrDialogEnv<TParams> Env(TParams params, int scanTime)
    {
        params.MaxScanTime = scanTime;
        TClbrDialogEnv<TParams> env;
        env.Load = [params](const QString&) { return params; };
        env.Save = [](const QString&, const TParams&) { return true; };
        return env;
    }
    void SetSource(int position, int channel, zelksim::AnalogSource source)
    {
        line.withBlock(position, [&](zelksim::Block& b) { dynamic_cast<zelksim::PairBlock&>(b).inputs().set(channel, source); });
    }
    // The record as the block holds it, read by a calibration that is cancelled.
    template <typename TRecord, typename TPrm, typename TRun> TRecord ReadBack(TRun run, int position)
    {
        TRecord record;
        TChanLink driver = Driver();
        run(driver, Prm<TPrm>(position), [&](const TPrm& prm) {
            record = *prm.Data;
            return false;
        });
        return record;
    }
    // Scans the grid row; the dialog's timer ends the scan after its scan time.
    template <typename TForm> static void ScanRow(TForm& form, int row)
    {
        form.ValGrid->SetRow(row);
        ASSERT_EQ(form.ValGrid->Row(), row);
        form.ScanStart->trigger();
        ASSERT_TRUE(form.ScanStop->isEnabled());
        EXPECT_SOON(!form.ScanStop->isEnabled(), kLineWaitMs);
    }

    // The line falls silent under the dialog's running scan until the dialog's read error has
    // stopped it, then answers again.
    template <typename TForm> void CutScanBySilence(const TForm& form)
    {
        const auto failures = [this] { return shared([](TMbSharedMemory& m) { return m.ErrorCount; }); };
        responder.silenceNext(1000000);
        EXPECT_SOON(failures() > 3, kLineWaitMs);
        // The worker held between its cycles, so that the failures stop short of a lost line
        // while the dialog's timer looks.
        ASSERT_EQ(mutex->wait(), platform::WaitResult::Signaled);
        EXPECT_SOON(!form.Rules().Scanning(), kLineWaitMs);
        responder.silenceNext(0);
        mutex->release();
        EXPECT_SOON(failures() == 0, kLineWaitMs);
    }

    QTemporaryDir logDir;
    std::unique_ptr<TClbrLog> log;
};

TEST_P(ClbrCalibration, Kwt7MainInputAndColdJunction)
{
    enterService();
    const int channel = 1;
    select(kKwt7, channel);
    // Main input: 100 mV read with gain 1.02 and a little noise; cold junction: gain 0.99, offset 20.
    SetSource(kKwt7, channel, {100000, 1.02, 0, 3});
    const double coldGain = 0.99, coldOffset = 20;
    SetSource(kKwt7, kColdJunction, {0, coldGain, coldOffset, 0});
    const auto run = [this](const TChanLink& driver, _TKWT7prm prm, const TKWT7Dialog& dialog) {
        return ClbrChanKWT7(driver, prm, dialog,
                            [this](const TKWT7ChanRecord& old, const _TKWT7prm& written) { log->LogClbrKWT7(old, written); });
    };

    // The record as the calibration read it from the block, before anything was written.
    TKWT7ChanRecord before;
    MessageRecorder messages;
    TChanLink driver = Driver();
    const int result = run(driver, Prm<_TKWT7prm>(kKwt7), [&](const _TKWT7prm& prm) {
        before = *prm.Data;
        TFormCalibrKWT7 form(nullptr, Env(TKWT7Params{}, kKwt7ScanTime), Exchange(), &CallCalibrate);
        whenShown([&] {
            EXPECT_SOON(!form.DirectValEdit->text().isEmpty(), kLineWaitMs);
            ScanRow(form, 0);
            const TKWT7Params params = form.Rules().Params();
            for (int point = 1; point <= 3; ++point) {
                const double value = params.Samples[size_t(point - 1)];
                SetSource(kKwt7, kColdJunction, {value, coldGain, coldOffset, 0});
                const QString shown = FormatNumber(std::lround(coldGain * value + coldOffset) * 0.01, 4);
                EXPECT_SOON(form.DirectTempEdit->text() == shown, kLineWaitMs);
                ScanRow(form, point);
            }
            EXPECT_EQ(form.Rules().Row(3).State, kRowFitted);
            form.OkBtn->trigger();
            if (form.isVisible())
                form.reject();
        });
        return form.Execute(prm);
    });
    ASSERT_EQ(result, kChanDone) << errors.join('|').toStdString() << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(log->LogChannelCount(), 1);

    const TKWT7ChanRecord after = ReadBack<TKWT7ChanRecord, _TKWT7prm>(run, kKwt7);
    EXPECT_NEAR(after.Single(0), 1 / 1.02, 1e-4);
    EXPECT_EQ(after.Single(1), 0.0f);
    // The fit the test expects: reference = c0 + c1 * reading for reading = gain * reference + offset.
    EXPECT_NEAR(after.Single(4), 1 / coldGain, 1e-4);
    EXPECT_NEAR(after.Single(5), -coldOffset / coldGain, 0.02);
    EXPECT_NE(after.Word(9), before.Word(9));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// The line stops answering while the main input is scanned, long enough for the dialog's read
// error, then answers again: the scan's last readings were of a silent line, so nothing comes of
// them. OK writes nothing into the block and logs nothing; the dialog ends with "Отмена".
TEST_P(ClbrCalibration, Kwt7ScanCutByASilentLineWritesNothing)
{
    replyTimeout = kSilencedReplyTimeout;
    enterService();
    const int channel = 1;
    select(kKwt7, channel);
    SetSource(kKwt7, channel, {100000, 1.02, 0, 3});
    const auto stored = [this] {
        std::vector<zelksim::StoredWords> words;
        line.withBlock(kKwt7, [&](zelksim::Block& b) {
            for (int key = 0; key < 256; ++key)
                words.push_back(dynamic_cast<zelksim::PairBlock&>(b).stored(key));
        });
        return words;
    };
    const std::vector<zelksim::StoredWords> before = stored();

    MessageRecorder messages;
    TChanLink driver = Driver();
    const int result = ClbrChanKWT7(driver, Prm<_TKWT7prm>(kKwt7), [&](const _TKWT7prm& prm) {
        // The scan would go on for minutes: only the read error ends it.
        TFormCalibrKWT7 form(nullptr, Env(TKWT7Params{}, 600000), Exchange(), &CallCalibrate);
        const auto button = [&form](const char* name) {
            return form.findChild<QAbstractButton*>(QString::fromLatin1(name));
        };
        whenShown([&] {
            EXPECT_SOON(!form.DirectValEdit->text().isEmpty(), kLineWaitMs);
            clickWithMouse(button("ScanStartButton"));
            EXPECT_SOON(form.Rules().Row(0).State == kRowScanning, kLineWaitMs);
            ASSERT_NO_FATAL_FAILURE(CutScanBySilence(form));
            clickWithMouse(button("OkBtnButton"));
            if (form.isVisible())
                clickWithMouse(button("CancelBtnButton"));
        });
        return form.Execute(prm);
    }, [this](const TKWT7ChanRecord& old, const _TKWT7prm& written) { log->LogClbrKWT7(old, written); });
    EXPECT_EQ(result, kChanStopped);
    EXPECT_EQ(messages.texts(), QStringList{ClbrTexts::ReadError});
    EXPECT_EQ(log->LogChannelCount(), 0);
    EXPECT_TRUE(stored() == before) << "coefficients were written into the block";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A cancel after a scan writes nothing. Then the line stops answering while entry 0 is scanned
// from a source that is still wrong, and answers again; the source is put right and every entry
// scanned at its reference. The readings of the cut scan, the last of them taken while the
// exchanges were already failing, go nowhere: every slope the block keeps undoes the gain.
TEST_P(ClbrCalibration, Kht7TwelveEntriesAfterACancelAndACutScan)
{
    enterService();
    const int channel = 2;
    select(kKht7, channel);
    const double gain = 0.95;
    const auto run = [this](const TChanLink& driver, _TKHT7prm prm, const TKHT7Dialog& dialog) {
        return ClbrChanKHT7(driver, prm, dialog,
                            [this](const TKHT7ChanRecord& old, const _TKHT7prm& written) { log->LogClbrKHT7(old, written); });
    };

    // Cancel after a scan: the block keeps what it had, as the next calibration reads it.
    TKHT7ChanRecord before, unchanged;
    SetSource(kKht7, channel, {15700, gain, 0, 0});
    TChanLink driver = Driver();
    MessageRecorder messages;
    EXPECT_EQ(run(driver, Prm<_TKHT7prm>(kKht7), [&](const _TKHT7prm& prm) {
        before = *prm.Data;
        TFormKHT7Clbr form(nullptr, Env(TKHT7Params::Defaults(), kKht7ScanTime), Exchange());
        whenShown([&] {
            ScanRow(form, 0);
            form.CancelBtn->trigger();
        });
        return form.Execute(prm);
    }), kChanStopped);
    EXPECT_EQ(log->LogChannelCount(), 0);

    const TKHT7Params params = TKHT7Params::Defaults();
    EXPECT_EQ(run(driver, Prm<_TKHT7prm>(kKht7), [&](const _TKHT7prm& prm) {
        unchanged = *prm.Data;
        // Only "Стоп" or the read error ends a scan.
        TFormKHT7Clbr form(nullptr, Env(params, 600000), Exchange());
        // Two readings of the row's entry from its reference read with the gain g, once the
        // register image holds them.
        const auto scan = [&](int row, double g) {
            const int entry = KHT7EntryOfRow(row);
            const double ref = params.Ref[size_t(entry)] * 100;
            SetSource(kKht7, channel, {ref, g, 0, 0});
            form.ValGrid->SetRow(row);
            ASSERT_EQ(form.ValGrid->Row(), row);
            const auto raw = [&] { return shared([&](TMbSharedMemory&) { return InputPair(prm.InRegs, 0); }); };
            EXPECT_SOON(raw() == uint32_t(std::lround(g * ref)), kLineWaitMs);
            const int count = form.Rules().Entry(entry).Count;
            clickWithMouse(form.findChild<QAbstractButton*>(QStringLiteral("ScanStartButton")));
            EXPECT_SOON(form.Rules().Entry(entry).Count >= count + 2, kLineWaitMs);
        };
        whenShown([&] {
            ASSERT_NO_FATAL_FAILURE(scan(0, 0.9));
            ASSERT_NO_FATAL_FAILURE(CutScanBySilence(form));
            for (int row = 0; row < kKHT7Entries; ++row) {
                ASSERT_NO_FATAL_FAILURE(scan(row, gain));
                form.ScanStop->trigger();
            }
            clickWithMouse(form.findChild<QAbstractButton*>(QStringLiteral("OkBtnButton")));
            if (form.isVisible())
                form.reject();
        });
        return form.Execute(prm);
    }), kChanDone) << errors.join('|').toStdString() << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts(), QStringList{ClbrTexts::ReadError});
    for (int slot = 0; slot < 24; ++slot)
        EXPECT_EQ(unchanged.Word(slot), before.Word(slot)) << slot;
    EXPECT_EQ(log->LogChannelCount(), 1);
    const TKHT7ChanRecord after = ReadBack<TKHT7ChanRecord, _TKHT7prm>(run, kKht7);
    for (int e = 0; e < kKHT7Entries; ++e) {
        EXPECT_NEAR(after.Single(e), 1 / gain, 1e-3) << e;
        EXPECT_EQ(after.Single(12 + e), 0.0f) << e;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, ClbrCalibration, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
