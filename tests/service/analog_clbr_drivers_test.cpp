// The KAM-3 and KAN-3 calibration drivers against a running worker and the simulated blocks,
// with the dialogs played by their rules over the live register image: simulated gain, offset
// and noise, the coefficients the block keeps against the line the test expects from them,
// the dates, the log entries, both KAN-3 entry paths and the time-outs.
#include "app/service/analog_clbr_drivers.h"
#include "app/service/calibrate_call.h"
#include "app/service/kam3clbr_rules.h"
#include "app/service/kan3clbr_rules.h"
#include "platform/text.h"
#include "tests/link/worker_fixture.h"
#include "tests/sim/service_blocks.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <bit>
#include <cmath>

using namespace service;

namespace {

constexpr int kKan3 = 5, kKam3 = 8;  // positions in the default line
constexpr int32_t kChannel = 2;
constexpr uint32_t kDate = 0x5A6B3C4D;

// The calibration library beside the tests.
int32_t LibraryFit(int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol, int32_t* status)
{
    // Fits through the calibration library that is found in the directory named by
    // ZELK_CALIBRATE_DIR.
    return CallCalibrateIn(ZELK_CALIBRATE_DIR, n, points, m, coef, tol, status);
}

float SingleAt(const uint16_t* words)
{
    // Joins the first word as the high half and the second as the low half, then reads the bits as
    // a float. For example, {0x3F80, 0x0000} gives 0x3F800000, which is 1.0f.
    return std::bit_cast<float>(uint32_t(words[0]) << 16 | words[1]);
}

class AnalogDriverTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        // The log is written to a temporary directory, so each test starts with an empty log.
        log = std::make_unique<TClbrLog>(dir.path() + QLatin1Char('/'));
        link.Semaphore = semaphore.get();
        link.Mutex = mutex.get();
        link.TimeUnit = timeUnit();
        link.TimerInterval = 300;
        // Status and error texts are collected, so the tests can check exactly which errors the
        // driver reported.
        link.ShowStatus = [this](const QString& t) { statuses.push_back(t.toStdString()); };
        link.ShowError = [this](const QString& t) { errors.push_back(t.toStdString()); };
        // The link's Sleep does nothing, so the driver's own pauses cost the tests no time.
        link.Sleep = [](int) {};
    }
    void enter(int position)
    {
        startWorker();
        selectRunning(position);
    }
    void enterWithRealPauses(int position)
    {
        startWorkerWithRealPauses();
        selectRunning(position);
    }
    void selectRunning(int position)
    {
        // Waits for the worker to reach state 16 before selecting the block's channel.
        ASSERT_TRUE(waitForState(16));
        select(position, kChannel);
    }
    void setSource(int position, const zelksim::AnalogSource& source)
    {
        // Sets the channel's source on a KAM-3 block, or otherwise on a KAN-3 block. The reference
        // dynamic_cast throws std::bad_cast if the block at that position is neither.
        line.withBlock(position, [&](zelksim::Block& b) {
            if (auto* kam = dynamic_cast<zelksim::Kam3Block*>(&b))
                kam->inputs().set(kChannel, source);
            else
                dynamic_cast<zelksim::Kan3Block&>(b).inputs().set(kChannel, source);
        });
    }
    QByteArray logText() const
    {
        QFile file(log->LogFileName());
        // Gives an empty text when the log file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int inStart(int position) const { return line.layout(position).inStart; }
    // A register of the image as the user-interface side reads it.
    double reading(int reg)
    {
        // Reads the register through shared() and converts it from wire order.
        return shared([reg](TMbSharedMemory& m) { return WireToHost(m.Regs[reg]); });
    }

    // ---- KAM-3: the dialog scans the five default points from the live register image ----

    struct Kam3Run {
        // The messages returned by Calculate, which should be empty for a good fit.
        std::vector<TClbrMessage> messages;
        // The permitted-error check compares this value, parsed from the text the dialog would
        // show, against MaxDelta.
        double calcDelta = 0;
        TKAM3ClbrRules::TNewCoef coef;
        // A copy of the 14-byte payload as it was written to the image.
        uint8_t payload[14] = {};
    };
    TKAM3ClbrDialog Kam3Dialog(const zelksim::AnalogSource& source, Kam3Run& run)
    {
        // Plays the dialog over the live register image, with a rules object and the library fit.
        // Returns false when the fit is refused or exceeds the permitted error, and true after the
        // payload and the record are filled.
        return [this, source, &run](const QString&, int reg, TClbrLogRecord* record, int slot) -> std::optional<bool> {
            TKAM3ClbrRules rules(LibraryFit);
            TKAM3Params params;
            // Each scan may last four scan intervals.
            params.MaxScanTime = 4 * kKAM3ScanInterval;
            rules.Initialise(params);
            const uint32_t prev = shared([](TMbSharedMemory& m) {
                uint16_t w[2];
                std::memcpy(w, m.PrevClbrDate, sizeof w);
                // The second word is the high half of the date, the reverse of the order SingleAt
                // uses.
                return uint32_t(w[1]) << 16 | w[0];
            });
            record->PrevDate = rules.SetPrevDate(prev);
            for (int row = 0; row < rules.PointCount(); ++row) {
                // Source {0, 1.01, -12, 0} on row 0 gives want = 1.01 × 760 - 12 = 755.6, and the
                // register must come within noise + 1 of that.
                const double ideal = 760 + 760 * row;  // the code of 4, 8, 12, 16, 20
                zelksim::AnalogSource s = source;
                s.value = ideal;
                setSource(kKam3, s);
                const double want = source.gain * ideal + source.offset;
                EXPECT_TRUE(waitUntil([&] { return std::fabs(reading(reg) - want) <= source.noise + 1; }));
                EXPECT_TRUE(rules.SelectRow(row));
                rules.ScanStart();
                while (rules.Scanning()) {
                    // Each tick waits for one more worker request, so every sample is a fresh
                    // read.
                    waitForRequests(1);
                    // The raw reading comes from reg, C from reg + 1 (high) and reg + 2 (low), and
                    // B from reg + 3 (high) and reg + 4 (low). Each sample is taken inside one
                    // shared() call.
                    rules.Tick(shared([&](TMbSharedMemory& m) {
                        TKAM3Sample sample;
                        sample.ErrorCount = m.ErrorCount;
                        sample.ExceptionReply = m.ExceptionReply;
                        sample.SlotFault = m.SlotFault[slot];
                        sample.Raw = WireToHost(m.Regs[reg]);
                        sample.CBits = uint32_t(WireToHost(m.Regs[reg + 1])) << 16 | WireToHost(m.Regs[reg + 2]);
                        sample.BBits = uint32_t(WireToHost(m.Regs[reg + 3])) << 16 | WireToHost(m.Regs[reg + 4]);
                        return sample;
                    }));
                }
            }
            rules.SetPage(1);
            run.messages = rules.Calculate();
            run.calcDelta = rules.CalcDeltaText().toDouble();
            const auto coef = rules.Accept();
            // The user writes only a fit within the permitted error.
            if (!coef || run.calcDelta > rules.MaxDelta())
                return false;
            run.coef = *coef;
            shared([&](TMbSharedMemory& m) {
                // The payload is filled in the image and copied out in the same shared() call, so
                // the copy is exactly what the worker sends.
                TKAM3ClbrRules::FillPayload(m.Payload, *coef, kDate);
                std::memcpy(run.payload, m.Payload, sizeof run.payload);
            });
            rules.FillRecord(*record, *coef);
            return true;
        };
    }
    // The worker has finished a sequence: in its end state, in the status poll, or already back
    // in the line's own states once it took the idle target.
    bool workerLeft(int32_t endState)
    {
        const int32_t s = state();
        return s == endState || s == 240 || s < 64;
    }
    // Working mode restored: the block left service and the worker its sequence.
    bool kam3Left()
    {
        bool service = true;
        line.withBlock(kKam3, [&](zelksim::Block& b) { service = dynamic_cast<zelksim::PairBlock&>(b).inService(); });
        return !service && workerLeft(84);
    }
    zelksim::StoredWords kam3Stored()
    {
        // Zero-initialised, so the result is all zeros if the lambda never runs.
        zelksim::StoredWords w{};
        line.withBlock(kKam3, [&](zelksim::Block& b) { w = dynamic_cast<zelksim::PairBlock&>(b).stored(kChannel); });
        return w;
    }

    // ---- KAN-3: the dialog outputs each point, types the current the block really gives
    // (the simulated loop read back), and fits ----

    TKAN3ClbrDialog Kan3Dialog(const zelksim::AnalogSource& source, TKAN3ChanRecord& seen)
    {
        return [this, source, &seen](const _TKAN3prm& prm) -> std::optional<bool> {
            // Copies the record before the rules use it, so the test can check which corrections
            // were in force at the start.
            seen = *prm.Data;
            TKAN3ClbrRules rules(LibraryFit);
            rules.Start(*prm.Data);
            TKAN3Params params;
            // Each scan may last two scan intervals.
            params.MaxScanTime = 2 * kKAN3ScanInterval;
            rules.InitCfg(params);
            rules.StartClbr();
            setSource(kKan3, source);
            rules.ScanStart(false);
            while (rules.ScanState() != 0) {
                const uint16_t code = rules.OutputCode();
                // The rules' output code goes into output register 7 through the parameters'
                // pointer, inside a shared() call like every other access to the image.
                shared([&](TMbSharedMemory&) { prm.OutRegs[7] = HostToWire(code); });
                const double output = source.gain * code + source.offset;  // in codes
                // The input register's index is recovered as the distance of InRegs from the start
                // of Regs.
                EXPECT_TRUE(waitUntil([&] { return std::fabs(reading(int(prm.InRegs - MbSharedMemory.Regs)) - output) <= 1; }));
                QString message;
                // Maps code 760 to 4 mA and 3800 to 20 mA. With gain 1.02 and offset -15, code 760
                // reads back as 760.2, which is typed as about 4.001053 mA.
                const double mA = 16.0 / 3040 * (output - 760) + 4;
                EXPECT_TRUE(rules.SetCellText(rules.Row(), 2, QString::number(mA, 'f', 6), message));
                // Keeps ticking until no kAllSets bit remains in the scan state.
                while (rules.ScanState() & kAllSets) {
                    waitForRequests(1);
                    rules.Tick(shared([&](TMbSharedMemory& m) {
                        TKAN3Sample sample;
                        sample.ErrorCount = m.ErrorCount;
                        sample.Raw = WireToHost(prm.InRegs[0]);
                        return sample;
                    }));
                }
            }
            rules.SetPage(1);
            // A fit of this linear loop is expected to produce no messages.
            EXPECT_TRUE(rules.Calculate().empty());
            const std::optional<TKAN3Coef> coef = rules.Accept();
            if (!coef)
                return false;
            rules.FillRecord(*prm.Data, *coef, kDate);
            return true;
        };
    }
    // Builds the parameters the way the host does, as pointers into MbSharedMemory at the KAN-3
    // block's input and output bases.
    _TKAN3prm kan3Prm()
    {
        _TKAN3prm prm;
        prm.Caption = QStringLiteral("Блок 5, Выход 3");
        prm.Slot = kKan3;
        prm.InRegs = &MbSharedMemory.Regs[line.layout(kKan3).inStart];
        prm.OutRegs = &MbSharedMemory.Regs[line.layout(kKan3).outStart];
        prm.ErrorCount = &MbSharedMemory.ErrorCount;
        prm.ExceptionReply = &MbSharedMemory.ExceptionReply;
        prm.SlotFault = &MbSharedMemory.SlotFault[kKan3];
        return prm;
    }
    void calibrateKan3(bool direct)
    {
        // Chooses between entering calibration directly and going through the handshake.
        line.withBlock(kKan3, [&](zelksim::Block& b) { dynamic_cast<zelksim::Kan3Block&>(b).setDirectEntry(direct); });
        const zelksim::AnalogSource source{0, 1.02, -15, 0};
        TKAN3ChanRecord seen;
        ASSERT_EQ(ClbrChanKAN3(link, *log, kan3Prm(), Kan3Dialog(source, seen)), kChanDone);
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Never calibrated: the corrections in force were taken as the identity.
        EXPECT_EQ(seen.Single(0), 1.0f);
        EXPECT_EQ(seen.Single(3), 0.0f);
        std::array<uint16_t, 10> c{};
        line.withBlock(kKan3, [&](zelksim::Block& b) { c = dynamic_cast<zelksim::Kan3Block&>(b).coefficients(kChannel); });
        // The DAC correction undoes the loop's gain and offset; the read-back is the output itself.
        EXPECT_NEAR(SingleAt(&c[2]), 1 / 1.02, 2e-3);      // DAC B
        EXPECT_NEAR(SingleAt(&c[0]), 15 / 1.02, 3);        // DAC C
        EXPECT_NEAR(SingleAt(&c[6]), 1.0, 2e-3);           // ADC B
        EXPECT_NEAR(SingleAt(&c[4]), 0.0, 3);              // ADC C
        // Words 8 and 9 hold the written date, high word first.
        EXPECT_EQ(uint32_t(c[8]) << 16 | c[9], kDate);
        EXPECT_TRUE(workerLeft(144)) << state();
        line.withBlock(kKan3, [&](zelksim::Block& b) { EXPECT_FALSE(dynamic_cast<zelksim::Kan3Block&>(b).inService()); });
        EXPECT_TRUE(logText().contains(platform::toCp1251(QStringLiteral("Калибровка KAN-3 - Блок 5, Выход 3\r\n"))));
        EXPECT_EQ(log->LogChannelCount(), 1);
        EXPECT_EQ(shared([](TMbSharedMemory& m) { return m.Target; }), 20);
    }

    QTemporaryDir dir;
    std::unique_ptr<TClbrLog> log;
    TChanLink link;
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
};

TEST_P(AnalogDriverTest, Kam3FitWithinThePermittedErrorIsWritten)
{
    enter(kKam3);
    Kam3Run run;
    TClbrLogRecord record;
    const zelksim::AnalogSource source{0, 1.01, -12, 0};
    // The channel's registers start at the block's input base, and its fault flag is found at the
    // block's position.
    ASSERT_EQ(ClbrChanKAM3(link, *log, record, QStringLiteral("Блок 8, Вход 3"), inStart(kKam3), kKam3,
                           Kam3Dialog(source, run)),
              kChanDone);
    EXPECT_TRUE(run.messages.empty());
    // raw = 1.01 × ideal - 12, so ideal = raw / 1.01 + 12 / 1.01.
    EXPECT_NEAR(run.coef.B, 1 / 1.01, 1e-3);
    // The expected C is 12 / 1.01, about 11.88, checked within 1.6.
    EXPECT_NEAR(run.coef.C, 12 / 1.01, 1.6);
    const zelksim::StoredWords w = kam3Stored();
    // The copied payload is read as words and compared, after conversion from wire order, with the
    // words the block stored.
    const uint16_t* c = reinterpret_cast<const uint16_t*>(run.payload);
    EXPECT_EQ(w[1], WireToHost(c[1]));
    EXPECT_EQ(w[4], WireToHost(c[4]));
    // Stored words 3 and 4 hold B as a single, rounded to float from the double fit.
    EXPECT_EQ(SingleAt(&w[3]), float(run.coef.B));
    // The date words went as the program holds them, and come back so as the previous date.
    EXPECT_EQ(w[5], WireToHost(uint16_t(kDate & 0xFFFF)));
    // On the first run the rules returned 0 as the previous date.
    EXPECT_EQ(record.PrevDate, 0);
    EXPECT_TRUE(kam3Left());
    EXPECT_EQ(shared([](TMbSharedMemory& m) { return m.Target; }), 20);
    EXPECT_EQ(log->LogChannelCount(), 1);
    EXPECT_TRUE(logText().contains(platform::toCp1251(QStringLiteral("Калибровка KAM-3 - Блок 8, Вход 3\r\n"))));

    // The next calibration sees the date written as the previous one.
    TClbrLogRecord again;
    Kam3Run cancel;
    // This dialog only reads the previous date and declines, so the driver stops and no second log
    // entry is made.
    ASSERT_EQ(ClbrChanKAM3(link, *log, again, QStringLiteral("Блок 8, Вход 3"), inStart(kKam3), kKam3,
                           [&](const QString&, int, TClbrLogRecord* r, int) -> std::optional<bool> {
                               uint16_t words[2];
                               shared([&](TMbSharedMemory& m) { std::memcpy(words, m.PrevClbrDate, 4); });
                               r->PrevDate = double(uint32_t(words[1]) << 16 | words[0]);
                               return false;
                           }),
              kChanStopped);
    EXPECT_EQ(again.PrevDate, double(kDate));
    EXPECT_EQ(log->LogChannelCount(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_P(AnalogDriverTest, Kam3NoisyChannelStaysOutsideThePermittedError)
{
    enter(kKam3);
    Kam3Run run;
    TClbrLogRecord record;
    const zelksim::StoredWords before = kam3Stored();
    // Noise of 40 codes on an ideal gain keeps the fit's delta above 0.1, so the dialog declines
    // to write.
    const zelksim::AnalogSource source{0, 1.0, 0, 40};
    EXPECT_EQ(ClbrChanKAM3(link, *log, record, QStringLiteral("Блок 8, Вход 3"), inStart(kKam3), kKam3,
                           Kam3Dialog(source, run)),
              kChanStopped);
    EXPECT_GT(run.calcDelta, 0.1);
    // The block's stored words must be unchanged, because nothing was written.
    EXPECT_EQ(kam3Stored(), before);
    EXPECT_TRUE(kam3Left());
    EXPECT_EQ(log->LogChannelCount(), 0);
}

TEST_P(AnalogDriverTest, Kan3ThroughTheHandshake)
{
    enter(kKan3);
    calibrateKan3(false);
}

TEST_P(AnalogDriverTest, Kan3EnteredDirectly)
{
    enter(kKan3);
    calibrateKan3(true);
}

TEST_P(AnalogDriverTest, Kan3BlockRefusingTheHandshakeTimesOut)
{
    enter(kKan3);
    line.withBlock(kKan3, [&](zelksim::Block& b) { dynamic_cast<zelksim::Kan3Block&>(b).refuseHandshake(true); });
    // With no time unit and no timer interval, the handshake that the block refuses is expected to
    // end in the time-out error.
    link.TimeUnit = 0;
    link.TimerInterval = 0;
    bool shown = false;
    // The dialog only records that it ran; it must never be reached.
    EXPECT_EQ(ClbrChanKAN3(link, *log, kan3Prm(), [&](const _TKAN3prm&) -> std::optional<bool> { return shown = true; }),
              kChanStopped);
    EXPECT_FALSE(shown);
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Таймаут установки режима калибровки. Возможно, режим ведущего блока не является рабочим."});
    // The worker is expected to settle in state 52 or 54 after the failed handshake.
    EXPECT_TRUE(waitUntil([&] { return state() == 52 || state() == 54; }));
}

// Each test runs over both the RTU and the TCP link.
INSTANTIATE_TEST_SUITE_P(Links, AnalogDriverTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// Over the pseudo-terminal at 38400 baud with the worker's own pauses, which the deadlines
// must cover.
class AnalogDriverRealPauses : public AnalogDriverTest {};

TEST_P(AnalogDriverRealPauses, Kan3HandshakeAndWrite)
{
    // Here the worker keeps its own pauses, so the handshake and the write must still finish
    // within the driver's deadlines.
    enterWithRealPauses(kKan3);
    calibrateKan3(false);
}

INSTANTIATE_TEST_SUITE_P(Rtu, AnalogDriverRealPauses, ::testing::Values(Link::Rtu), linkName);

} // namespace
