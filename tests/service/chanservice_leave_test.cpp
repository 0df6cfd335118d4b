// Channel operations that end early against the link worker and the simulated blocks: a time-out
// after the block was sent its first entry command, at the entry or at a later step, and a
// dialog that could not be made, leave the block in working mode with the leave words in its
// outputs (not the command words of the step that failed), a KAN-3's set-point output with what
// the block held before (not what the register image held), nothing owed to the block, and the
// worker polling the block, before the time-out's message is up.
#include "app/link/cardcommands.h"
#include "app/link/owed_line.h"
#include "app/service/analog_clbr_drivers.h"
#include "app/service/chanparams_driver.h"
#include "app/service/clbrchan_drivers.h"
#include "tests/service/clbr_worker_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <algorithm>

#include "tests/dialog_test_helpers.h"
#include "tests/front_box.h"
#include "tests/settings_root.h"

using namespace service;

namespace {

constexpr int kKan3 = 5, kKam3 = 8;  // positions in the default line, beside kKht7 and kKwt7
constexpr int32_t kChannel = 1;
constexpr uint16_t kOwnSetPoint = 1234, kStaleSetPoint = 2277;

const QString kClbrEnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки блока. Возможно, режим блока не является рабочим.");
const QString kAnalogEnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки. Возможно, режим ведущего блока не является рабочим.");

class ChanLeaveTest : public ClbrWorkerFixture {
protected:
    void SetUp() override
    {
        ClbrWorkerFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        log = std::make_unique<TClbrLog>(dir.path() + QLatin1Char('/'));
    }

    // The echo of every pair withheld, or KAN-3's handshake refused.
    void silence(int position, bool on)
    {
        line.withBlock(position, [on](zelksim::Block& b) {
            if (auto* kan3 = dynamic_cast<zelksim::Kan3Block*>(&b))
                kan3->refuseHandshake(on);
            else
                dynamic_cast<zelksim::PairBlock&>(b).withholdEcho(on);
        });
    }
    bool inService(int position)
    {
        bool on = true;
        line.withBlock(position, [&](zelksim::Block& b) {
            if (auto* kan3 = dynamic_cast<zelksim::Kan3Block*>(&b))
                on = kan3->inService();
            else
                on = dynamic_cast<zelksim::PairBlock&>(b).inService();
        });
        return on;
    }
    std::vector<uint16_t> outputs(int position, int first, size_t count)
    {
        std::vector<uint16_t> words;
        for (size_t k = 0; k < count; ++k)
            words.push_back(line.reg(uint16_t(line.layout(position).outStart + first + k)));
        return words;
    }

    QTemporaryDir dir;
    std::unique_ptr<TClbrLog> log;
};

TEST_P(ChanLeaveTest, AnOperationEndedEarlyLeavesTheBlockInWorkingMode)
{
    enterService();
    const TestSettingsRoot settings;
    ASSERT_TRUE(settings.IsValid());
    TChanLink driver = Driver();
    driver.Owed = std::make_shared<TOwedLine>(QStringLiteral("COM1-1"));
    // KAN-3's set-point output holds a value of its own.
    const uint16_t setPoint = uint16_t(line.layout(kKan3).outStart + 7);
    line.setReg(setPoint, kOwnSetPoint);

    struct Case {
        const char* name;
        int position;
        bool silentFromStart;  // else the block falls silent when the dialog is reached
        std::function<int()> run;
        QStringList errors;  // the time-out's message alone
        int leaveAt;  // the output register of the leave
        std::vector<uint16_t> leave;
    };
    const std::vector<uint16_t> pair{0, CmdLeave};
    const auto fallSilent = [this](int position) { silence(position, true); };
    const Case cases[] = {
        {"KHT-7 calibration, the entry's echo never comes", kKht7, true,
         [&] { return ClbrChanKHT7(driver, Prm<_TKHT7prm>(kKht7), [](const _TKHT7prm&) { return false; }, {}); },
         {kClbrEnterTimeout}, 0, pair},
        {"KWT-7 calibration, the entry's echo never comes", kKwt7, true,
         [&] { return ClbrChanKWT7(driver, Prm<_TKWT7prm>(kKwt7), [](const _TKWT7prm&) { return false; }, {}); },
         {kClbrEnterTimeout}, 0, pair},
        {"KHT-7 parameters, the entry's echo never comes", kKht7, true,
         [&] {
             return CfgChanKHT7(driver, *log, Prm<_TKHT7prm>(kKht7), [](QString&, QString&, _TKHT7prm&) { return false; });
         },
         {QStringLiteral("Таймаут установки режима настройки блока. Возможно, режим блока не является рабочим.")}, 0,
         pair},
        {"KAM-3, the entry's echo never comes", kKam3, true,
         [&] {
             TClbrLogRecord record;
             return ClbrChanKAM3(driver, *log, record, QStringLiteral("Блок 8"), line.layout(kKam3).inStart, kKam3,
                                 [](const QString&, int, TClbrLogRecord*, int) { return std::optional<bool>(false); });
         },
         {kAnalogEnterTimeout}, 0, pair},
        {"KAN-3, the handshake is never answered", kKan3, true,
         [&] {
             return ClbrChanKAN3(driver, *log, Prm<_TKAN3prm>(kKan3),
                                 [](const _TKAN3prm&) { return std::optional<bool>(false); });
         },
         {kAnalogEnterTimeout}, 8, {CmdLeave}},
        {"KWT-7 calibration, the echo of the first coefficient word never comes", kKwt7, false,
         [&] {
             return ClbrChanKWT7(
                 driver, Prm<_TKWT7prm>(kKwt7),
                 [&](const _TKWT7prm& prm) {
                     for (int slot : {0, 1, 4, 5})
                         prm.Data->SetSingle(slot, 2.5f);
                     fallSilent(kKwt7);
                     return true;
                 },
                 {});
         },
         {QStringLiteral("Таймаут записи коэффициентов в блок.")}, 0, pair},
        {"KAN-3, the dialog cannot be made", kKan3, false,
         [&] {
             return ClbrChanKAN3(driver, *log, Prm<_TKAN3prm>(kKan3),
                                 [](const _TKAN3prm&) { return std::optional<bool>(); });
         },
         {}, 8, {CmdLeave}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        silence(c.position, c.silentFromStart);
        if (c.position == kKan3) {
            // The worker idles, so that nothing refreshes the image, which holds another value
            // for the output, as a stale one.
            setTarget(20);
            ASSERT_TRUE(waitForState(16));
            shared([&](TMbSharedMemory& m) { m.Regs[setPoint] = HostToWire(kStaleSetPoint); });
        }
        select(c.position, kChannel);
        EXPECT_EQ(c.run(), kChanStopped);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(outputs(c.position, c.leaveAt, c.leave.size()), c.leave);
        EXPECT_FALSE(inService(c.position));
        EXPECT_EQ(line.reg(setPoint), kOwnSetPoint);
        // The block has left: nothing is owed to it.
        EXPECT_EQ(driver.Owed->Leaves(), std::vector<TOwedLeave>{});
        // After a time-out the worker polls the block again.
        EXPECT_TRUE(c.errors.isEmpty() || waitUntil([&] { return state() == 52 || state() == 54; })) << state();
    }
}

// The time-out's box as the window shows it, modal: by the time it is up the block has been left
// and the worker polls it, so that nothing of the stuck entry goes on behind the box for as long
// as it waits for its answer, which here is a click.
TEST_P(ChanLeaveTest, TheTimeOutsBoxComesOnceTheBlockIsLeft)
{
    enterService();
    platform::setMessageBoxHook({});
    TChanLink driver = Driver();
    driver.ShowError = [](const QString& text) {
        platform::messageBox(nullptr, QApplication::applicationName(), text, platform::MsgIcon::Error);
    };
    silence(kKwt7, true);
    select(kKwt7, kChannel);
    const zelksim::SlotLayout block = line.layout(kKwt7);

    bool answered = false;
    onOpenDialog<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), kClbrEnterTimeout);
        EXPECT_EQ(outputs(kKwt7, 0, 2), (std::vector<uint16_t>{0, CmdLeave}));
        EXPECT_FALSE(inService(kKwt7));
        // The worker polls the block's areas, its outputs as well, which the entry never reads,
        // and writes nothing more.
        responder.takeLog();
        std::vector<Pdu> log;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (Pdu& pdu : responder.takeLog())
                log.push_back(std::move(pdu));
            return std::find(log.begin(), log.end(), readPdu(block.outStart, block.outCount)) != log.end();
        }, kLineWaitMs)) << "the worker is not back at polling the block";
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const Pdu& pdu) { return pdu.front() == 16; }));
        clickBoxButton(box, QMessageBox::Ok);
        answered = true;
    });
    EXPECT_EQ(ClbrChanKWT7(driver, Prm<_TKWT7prm>(kKwt7), [](const _TKWT7prm&) { return false; }, {}), kChanStopped);
    EXPECT_TRUE(answered);
    EXPECT_EQ(outputs(kKwt7, 0, 2), (std::vector<uint16_t>{0, CmdLeave}));
}

// Over the pseudo-terminal at the program's own time unit for 38400 baud: the transport plays no
// part in what an early end leaves, and over TCP the entries' deadlines alone would take minutes.
INSTANTIATE_TEST_SUITE_P(Pty, ChanLeaveTest, ::testing::Values(Link::Rtu), linkName);

} // namespace
