// Calibrations of KHT-7 and KWT-7 channels from the main window on a link to the simulated
// line, offscreen: over Modbus TCP on the real port inside the private network namespace, and
// over a pseudo-terminal standing for COM1.
#include "app/service/clbr_numbers.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "platform/settings_store.h"
#include "tests/mainwin/chan_road_fixture.h"

#include <array>
#include <bit>
#include <cmath>

namespace {

// Calibrations of KHT-7 and KWT-7 channels through their dialogs: the simulated sources read
// with a gain (KWT-7: also noise, and an offset on the cold junction), each point scanned for
// two readings; the block then holds the coefficients that undo them, and the log has the entry.
class ClbrRoad : public ChanRoad {
protected:
    void SetUp() override
    {
        ChanRoad::SetUp();
        // The KHT-7 scan ends on the reading after its time has passed, the KWT-7 scan on the
        // reading that reaches it.
        platform::SettingsStore settings;
        settings.writeInteger(QStringLiteral("KHT-7"), QStringLiteral("MaxScanTime"), service::kKHT7ScanInterval);
        settings.writeInteger(QStringLiteral("KWT-7"), QStringLiteral("MaxScanTime"), 2 * service::kKWT7ScanInterval);
    }
    // Every input of the block reads the source (the row's channel is one of them).
    void SetSource(int position, zelksim::AnalogSource source)
    {
        line.withBlock(position, [&](zelksim::Block& b) {
            for (int channel = 0; channel < 4; ++channel)
                dynamic_cast<zelksim::PairBlock&>(b).inputs().set(channel, source);
        });
    }
    void SetColdJunction(zelksim::AnalogSource source)
    {
        line.withBlock(kKwt7, [&](zelksim::Block& b) { dynamic_cast<zelksim::PairBlock&>(b).inputs().set(4, source); });
    }
    // The slope or offset the block keeps for the conversion selected by index in the row's channel.
    float StoredSingle(int position, int index, bool slope)
    {
        zelksim::StoredWords w{};
        const int key = index << 2 | channel_;
        line.withBlock(position, [&](zelksim::Block& b) { w = dynamic_cast<zelksim::PairBlock&>(b).stored(key); });
        const int at = slope ? 3 : 1;
        return std::bit_cast<float>(uint32_t(w[size_t(at)]) << 16 | w[size_t(at + 1)]);
    }
    // The channel number the frame put into the selection, while an operation runs.
    int Channel()
    {
        return shared(&TMbSelection::Channel) & 3;
    }
    int32_t shared(int32_t TMbSelection::*field)
    {
        EXPECT_EQ(form->MemorySemaphore->wait(), platform::WaitResult::Signaled);
        const int32_t value = MbSharedMemory.Selection.*field;
        form->MemorySemaphore->release();
        return value;
    }
    using ChanRoad::shared;
    template <typename TForm> static void ScanRow(TForm& d, int row)
    {
        d.ValGrid->SetRow(row);
        ASSERT_EQ(d.ValGrid->Row(), row);
        d.ScanStart->trigger();
        ASSERT_TRUE(d.ScanStop->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.ScanStop->isEnabled(); }, kLinkWaitMs));
    }
    int channel_ = 0;

    QString Entry(const char* kind, int position)
    {
        return QStringLiteral("Калибровка %1 - Блок %2, ").arg(QString::fromLatin1(kind)).arg(position) +
               form->FChanGrid0Val[kRow].Name;
    }
};

TEST_P(ClbrRoad, CalibrateAKwt7Channel)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Select(kKwt7, kRow));
    const double gain = 1.02, coldGain = 0.99, coldOffset = 20;
    SetSource(kKwt7, {100000, gain, 0, 3});
    const double points[3] = {0, 5000, 10000};
    SetColdJunction({points[0], coldGain, coldOffset, 0});
    whenShown([&] {
        auto* d = Modal<service::TFormCalibrKWT7>();
        ASSERT_TRUE(d);
        channel_ = Channel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->DirectValEdit->text().isEmpty(); }, kLinkWaitMs));
        ScanRow(*d, 0);
        for (int p = 0; p < 3; ++p) {
            SetColdJunction({points[p], coldGain, coldOffset, 0});
            const double cold = double(std::lround(coldGain * points[p] + coldOffset));
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->DirectTempEdit->text() == service::FormatNumber(cold * 0.01, 4); },
                                        kLinkWaitMs));
            ScanRow(*d, p + 1);
        }
        d->OkBtn->trigger();
    });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    EXPECT_EQ(takeTexts(), Texts{});
    EXPECT_NEAR(StoredSingle(kKwt7, 0, true), 1 / gain, 1e-4);
    EXPECT_EQ(StoredSingle(kKwt7, 0, false), 0.0f);
    EXPECT_NEAR(StoredSingle(kKwt7, 1, true), 1 / coldGain, 1e-4);
    EXPECT_NEAR(StoredSingle(kKwt7, 1, false), -coldOffset / coldGain, 0.02);
    EXPECT_FALSE(InService(kKwt7));
    ExpectWatching();
    EXPECT_TRUE(LogText().contains(Entry("KWT-7", kKwt7))) << LogText().toStdString();
}

TEST_P(ClbrRoad, CalibrateAKht7ChannelAfterACancel)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Select(kKht7, kRow));
    const double gain = 0.95;
    const std::array<double, 12> refs = {157, 211, 498, 2498, 315, 423, 997, 4997, 315, 423, 997, 4997};

    // Cancel after a scan: nothing is written, the log stays as it was.
    SetSource(kKht7, {refs[0] * 100, gain, 0, 0});
    float before = 0;
    whenShown([&] {
        auto* d = Modal<service::TFormKHT7Clbr>();
        ASSERT_TRUE(d);
        channel_ = Channel();
        before = StoredSingle(kKht7, 0, true);
        ScanRow(*d, 0);
        d->CancelBtn->trigger();
    });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    EXPECT_EQ(std::bit_cast<uint32_t>(StoredSingle(kKht7, 0, true)), std::bit_cast<uint32_t>(before));
    EXPECT_FALSE(LogText().contains(Entry("KHT-7", kKht7)));
    ExpectWatching();

    whenShown([&] {
        auto* d = Modal<service::TFormKHT7Clbr>();
        ASSERT_TRUE(d);
        for (int row = 0; row < 12; ++row) {
            SetSource(kKht7, {refs[size_t(service::KHT7EntryOfRow(row))] * 100, gain, 0, 0});
            ScanRow(*d, row);
        }
        d->OkBtn->trigger();
    });
    ASSERT_NO_FATAL_FAILURE(Run(TMainAction::ClbrChan));
    EXPECT_EQ(takeTexts(), Texts{});
    for (int e = 0; e < 12; ++e) {
        EXPECT_NEAR(StoredSingle(kKht7, e, true), 1 / gain, 1e-3) << e;
        EXPECT_EQ(StoredSingle(kKht7, e, false), 0.0f) << e;
    }
    EXPECT_FALSE(InService(kKht7));
    ExpectWatching();
    EXPECT_TRUE(LogText().contains(Entry("KHT-7", kKht7))) << LogText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ClbrRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
