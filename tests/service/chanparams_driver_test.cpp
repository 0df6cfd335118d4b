// The channel parameter drivers of KHT-7 and KWT-7 against a running worker and the
// simulated blocks: the parameters read, written with their date, read back, the block back
// in working mode and the change in the calibration log; a block that never answers.
#include "app/service/chanparams_driver.h"
#include "app/service/chancfg_rules.h"
#include "app/service/clbrlog.h"
#include "platform/text.h"
#include "tests/service/clbr_worker_fixture.h"
#include "tests/service/chanlink_recorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

using namespace service;

namespace {

constexpr int kPlain = 1;  // a position in the default line without a service side
constexpr int32_t kRow = 1;
constexpr uint32_t kDate = 0x5A6B3C4D;

class ChanParamsDriverTest : public ClbrWorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<TClbrLog>(dir.path() + QLatin1Char('/'));
        link = recorder.link(semaphore.get(), mutex.get(), timeUnit());
    }
    void enter(int position)
    {
        enterService();
        select(position, kRow);
    }

    zelksim::StoredWords stored(int position)
    {
        zelksim::StoredWords w{};
        line.withBlock(position, [&](zelksim::Block& b) { w = dynamic_cast<zelksim::PairBlock&>(b).stored(kRow); });
        return w;
    }
    bool inService(int position)
    {
        bool on = true;
        line.withBlock(position, [&](zelksim::Block& b) { on = dynamic_cast<zelksim::PairBlock&>(b).inService(); });
        return on;
    }
    QByteArray logText() const
    {
        QFile file(log->LogFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A kind: its log title, its position, its parameter slot and the parameters the dialog confirms.
    struct Kind {
        const char* title;
        int position;
        int paramSlot;
        TChanParamSlot written;
    };
    template <typename TPrm>
    using Driver = int (*)(const TChanLink&, TClbrLog&, TPrm, const TChanCfgDialog<TPrm>&);

    template <typename TPrm>
    void writeReadBackAndCancel(Driver<TPrm> driver, const Kind& kind)
    {
        const TPrm prm = Prm<TPrm>(kind.position);
        // Never set: the block answers all ones. The dialog confirms new parameters.
        std::vector<uint32_t> seen;
        const auto confirm = [&](QString& first, QString& second, TPrm& p) {
            seen = {p.Data->Word(kind.paramSlot), p.Data->Word(kind.paramSlot + 1)};
            p.Data->SetWord(kind.paramSlot, kind.written.ToSlot());
            p.Data->SetWord(kind.paramSlot + 1, kDate);
            first = QStringLiteral("--.--.----: прежние");
            second = QStringLiteral("05.03.2026: новые");
            return true;
        };
        ASSERT_EQ(driver(link, *log, prm, confirm), kChanDone);
        EXPECT_EQ(seen, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
        const zelksim::StoredWords w = stored(kind.position);
        EXPECT_EQ(w[7], kind.written.FilterCode);
        EXPECT_EQ(w[8], kind.written.Word);
        EXPECT_EQ(w[9], kDate >> 16);
        EXPECT_EQ(w[10], kDate & 0xFFFF);
        // Back in block polling; the worker may be in its position-status poll at this moment.
        EXPECT_TRUE(waitUntil([&] { return state() == 84; }));
        EXPECT_FALSE(inService(kind.position));
        const QString entry = QString::fromUtf8(kind.title) + prm.Caption +
                              QStringLiteral("\r\n\r\n--.--.----: прежние\r\n05.03.2026: новые\r\n");
        EXPECT_TRUE(logText().contains(platform::toCp1251(entry))) << logText().toStdString();
        EXPECT_EQ(log->LogChannelCount(), 1);

        // The second run reads them back; Cancel still returns the block to working mode.
        const auto cancel = [&](QString& first, QString&, TPrm& p) {
            seen = {p.Data->Word(kind.paramSlot), p.Data->Word(kind.paramSlot + 1)};
            first = QStringLiteral("ignored");
            return false;
        };
        ASSERT_EQ(driver(link, *log, prm, cancel), kChanStopped);
        EXPECT_EQ(seen, (std::vector<uint32_t>{kind.written.ToSlot(), kDate}));
        // Back in block polling; the worker may be in its position-status poll at this moment.
        EXPECT_TRUE(waitUntil([&] { return state() == 84; }));
        EXPECT_FALSE(inService(kind.position));
        EXPECT_EQ(stored(kind.position), w);
        EXPECT_EQ(log->LogChannelCount(), 1);
        EXPECT_TRUE(recorder.errors.empty());
    }

    QTemporaryDir dir;
    std::unique_ptr<TClbrLog> log;
    ChanLinkRecorder recorder;
    TChanLink link;
};

TEST_P(ChanParamsDriverTest, Kht7WrittenReadBackAndLeftAlone)
{
    enter(kKht7);
    writeReadBackAndCancel<_TKHT7prm>(&CfgChanKHT7, {"Параметры канала KHT-7: ", kKht7, 48, {3, 0x1231}});
}

TEST_P(ChanParamsDriverTest, Kwt7WrittenReadBackAndLeftAlone)
{
    enter(kKwt7);
    writeReadBackAndCancel<_TKWT7prm>(&CfgChanKWT7, {"Параметры канала KWT-7: ", kKwt7, 8, {15, 0x0161}});
}

TEST_P(ChanParamsDriverTest, ABlockThatNeverEntersParameterModeTimesOut)
{
    // A block without a service side: the entry's echo never comes.
    enter(kPlain);
    link.TimeUnit = 0;
    link.TimerInterval = 0;
    bool shown = false;
    EXPECT_EQ(CfgChanKHT7(link, *log, Prm<_TKHT7prm>(kPlain),
                          [&](QString&, QString&, _TKHT7prm&) { return shown = true; }),
              kChanStopped);
    EXPECT_FALSE(shown);
    EXPECT_EQ(recorder.errors, std::vector<std::string>{
                          "Таймаут установки режима настройки блока. Возможно, режим блока не является рабочим."});
    // The entry's status until its time-out, then the leave's.
    const std::vector<std::string>& statuses = recorder.statuses;
    const auto leaving = std::find_if_not(statuses.begin(), statuses.end(), [](const std::string& s) {
        return s == "Чтение конфигурации и переход в режим калибровки";
    });
    EXPECT_NE(leaving, statuses.begin());
    EXPECT_TRUE(std::all_of(leaving, statuses.end(),
                            [](const std::string& s) { return s == "Восстановление рабочего режима блока"; }));
    // Back to polling the block's areas.
    EXPECT_TRUE(waitUntil([&] { return state() == 52 || state() == 54; }));
    EXPECT_EQ(log->LogChannelCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, ChanParamsDriverTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
