// The frame of the channel operations with the main window and the drivers played by the
// test: which driver runs with which record and channel, what the window goes through, and
// how each driver result ends the operation.
#include "app/service/chanservice_frame.h"
#include "tests/service/chanlink_recorder.h"

#include <string>
#include <vector>

using namespace service;

namespace {

// The grid row is set as the selection's Channel. The frame must restore it after a driver that
// sees another channel.
constexpr int32_t kGridRow = 10;

// Records what the frame does to the window, in order.
class FakeHost : public TChanFrameHost {
public:
    // SelectChannel returns this selection and also writes it into shared memory, where the
    // drivers read it.
    TMbSelection selection{};
    std::vector<std::string> calls;
    QString chanCaption;

    TMbSelection SelectChannel() override
    {
        calls.push_back("select");
        MbSharedMemory.Selection = selection;
        return selection;
    }
    void ChanGrid0Click() override { calls.push_back("click"); }
    void SetChannelBusy(bool busy) override { calls.push_back(busy ? "busy" : "free"); }
    void SetChanCaption(const QString& caption) override { chanCaption = caption; }
    void SetBusyCursor(bool busy) override { calls.push_back(busy ? "hourglass" : "arrow"); }
    void StopTimer() override { calls.push_back("stop timer"); }
    void StartTimer() override { calls.push_back("start timer"); }
    void EndWorker() override { calls.push_back("end worker"); }
    void StopLink() override { calls.push_back("stop link"); }
};

// What a driver saw when it ran.
struct DriverRun {
    std::string driver;
    QString caption;
    int slot = -1;
    uint16_t reg = 0;
    const uint16_t* inRegs = nullptr;
    const uint16_t* outRegs = nullptr;
    const uint8_t* slotFault = nullptr;
    int32_t channel = -1;
};

class ChanFrameTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        // Slot 3, the grid row as channel, inputs from register 100 and outputs from 900, all
        // stored in wire order through HostToWire.
        host.selection = {3, kGridRow, HostToWire(100), HostToWire(900), HostToWire(10), HostToWire(9)};
    }

    // Every driver records its run and returns result.
    TChanDrivers drivers(int result)
    {
        // Works for any parameter struct with Caption, Slot, InRegs, OutRegs and SlotFault, and
        // records the channel in shared memory at the moment the driver runs.
        const auto record = [this, result](const char* name, const auto& prm) {
            runs.push_back({name, prm.Caption, prm.Slot, 0, prm.InRegs, prm.OutRegs, prm.SlotFault,
                            MbSharedMemory.Selection.Channel});
            return result;
        };
        TChanDrivers d;
        // The KAM-3 driver gets a caption, a register and a slot instead of a parameter struct, so
        // its pointers stay null.
        d.ClbrChanKAM3 = [this, result](const QString& caption, uint16_t reg, int slot) {
            runs.push_back({"KAM-3", caption, slot, reg, nullptr, nullptr, nullptr, MbSharedMemory.Selection.Channel});
            return result;
        };
        d.ClbrChanKAN3 = [record](_TKAN3prm p) { return record("KAN-3", p); };
        d.ClbrChanKHT7 = [record](_TKHT7prm p) { return record("KHT-7", p); };
        d.ClbrChanKWT7 = [record](_TKWT7prm p) { return record("KWT-7", p); };
        d.CfgChanKHT7 = [record](_TKHT7prm p) { return record("KHT-7 parameters", p); };
        d.CfgChanKWT7 = [record](_TKWT7prm p) { return record("KWT-7 parameters", p); };
        return d;
    }

    // Type, slot 3, input name and channel 1 within the block. The caption the drivers get is
    // "Блок 3, Вход 2".
    TChanRow row(uint16_t type) const { return {type, 3, QStringLiteral("Вход 2"), 1}; }

    FakeHost host;
    std::vector<DriverRun> runs;
};

TEST_F(ChanFrameTest, EachKindRunsItsDriverWithItsChannel)
{
    enum class Op { Clbr, Cfg };
    struct Case {
        Op op;
        uint16_t type;
        const char* driver;
        int32_t channelSeen;  // Selection.Channel while the driver ran
        std::vector<int> sleeps;
        bool caption;          // the caption is kept as the channel being serviced
        std::vector<std::string> calls;
    };
    // Calibration clicks the grid, selects, marks the channel busy, stops the timer and shows the
    // hourglass before the driver runs, then undoes these in reverse and clicks the grid again.
    // Parameters skip only the first click.
    const std::vector<std::string> clbr{"click", "select", "busy", "stop timer", "hourglass",
                                        "start timer", "free", "arrow", "click"};
    const std::vector<std::string> cfg(clbr.begin() + 1, clbr.end());
    // KAM-3 sees the grid row as its channel and does not keep the caption. The other calibrations
    // see the row's channel 1. The temperature blocks wait kTempBlockSettle once, an unknown type
    // such as 77 runs the KWT-7 driver, and the parameter drivers see the grid row.
    const Case cases[] = {
        {Op::Clbr, kTypeKAM3, "KAM-3", kGridRow, {}, false, clbr},
        {Op::Clbr, kTypeKAN3, "KAN-3", 1, {}, true, clbr},
        {Op::Clbr, kTypeKHT7, "KHT-7", 1, {kTempBlockSettle}, true, clbr},
        {Op::Clbr, kTypeKWT7, "KWT-7", 1, {kTempBlockSettle}, true, clbr},
        {Op::Clbr, 77, "KWT-7", 1, {kTempBlockSettle}, true, clbr},
        {Op::Cfg, kTypeKHT7, "KHT-7 parameters", kGridRow, {kTempBlockSettle}, true, cfg},
        {Op::Cfg, kTypeKWT7, "KWT-7 parameters", kGridRow, {kTempBlockSettle}, true, cfg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.type));
        MbSharedMemory = {};
        host.calls.clear();
        host.chanCaption.clear();
        runs.clear();
        recorder.clear();
        if (c.op == Op::Clbr)
            ClbrChanExecute(host, link(), drivers(kChanDone), row(c.type));
        else
            CfgChanExecute(host, link(), drivers(kChanDone), row(c.type));

        ASSERT_EQ(runs.size(), 1u);
        const DriverRun& r = runs[0];
        EXPECT_EQ(r.driver, c.driver);
        EXPECT_EQ(r.caption.toStdString(), "Блок 3, Вход 2");
        EXPECT_EQ(r.slot, 3);
        EXPECT_EQ(r.channel, c.channelSeen);
        if (c.type == kTypeKAM3) {
            EXPECT_EQ(r.reg, 100);
        } else {
            // Register pointers point into the shared image at the selection's starts, 100 and
            // 900, and the fault byte is the one for slot 3.
            EXPECT_EQ(r.inRegs, &MbSharedMemory.Regs[100]);
            EXPECT_EQ(r.outRegs, &MbSharedMemory.Regs[900]);
            EXPECT_EQ(r.slotFault, &MbSharedMemory.SlotFault[3]);
        }
        // Whatever channel the driver saw, the grid row is back afterwards.
        EXPECT_EQ(MbSharedMemory.Selection.Channel, kGridRow) << "the grid row comes back";
        EXPECT_EQ(host.chanCaption.toStdString(), c.caption ? "Блок 3, Вход 2" : "");
        EXPECT_EQ(recorder.sleeps, c.sleeps);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_TRUE(recorder.errors.empty());
    }
}

TEST_F(ChanFrameTest, DriverResults)
{
    struct Case {
        int result;
        int32_t errorCount;
        std::vector<std::string> errors;
        std::vector<std::string> ending;  // before the frame frees the channel
    };
    const std::string lost = "Обрыв связи с ведущим блоком. Возможно, режим ведущего блока не является рабочим.";
    using Calls = std::vector<std::string>;
    // A link given up ends its worker before the box: nothing goes on the line behind it.
    const Calls givenUp{"end worker", "box", "stop link"};
    // Done and stopped only restart the timer. A failed lock, or a lost link with a small
    // ErrorCount, ends the worker, shows the box, then stops the link. With ErrorCount 60000 the
    // box is left out.
    const Case cases[] = {
        {kChanDone, 0, {}, {"start timer"}},
        {kChanStopped, 0, {}, {"start timer"}},
        {kChanLockFailed, 0, {"Semaphoe TimeOut"}, givenUp},
        {kChanLinkFailed, 4, {lost}, givenUp},
        // The worker that ended the link has shown its own message.
        {kChanLinkFailed, 60000, {}, {"end worker", "stop link"}},
    };
    for (const uint16_t type : {kTypeKAM3, kTypeKHT7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(c.result) + " " + std::to_string(c.errorCount));
            MbSharedMemory = {};
            MbSharedMemory.ErrorCount = c.errorCount;
            host.calls.clear();
            recorder.clear();
            TChanLink l = link();
            // The error sink writes "box" into the host's calls, so the box's place among the
            // window calls is checked too.
            l.ShowError = [&](const QString& t) {
                host.calls.push_back("box");
                recorder.errors.push_back(t.toStdString());
            };
            ClbrChanExecute(host, l, drivers(c.result), row(type));
            EXPECT_EQ(recorder.errors, c.errors);
            Calls ending = c.ending;
            ending.insert(ending.end(), {"free", "arrow", "click"});
            ASSERT_GE(host.calls.size(), ending.size());
            // Only the tail is compared, since the start of the sequence is covered by the
            // previous test.
            EXPECT_EQ(Calls(host.calls.end() - long(ending.size()), host.calls.end()), ending);
        }
    }
}

TEST_F(ChanFrameTest, RegisterAreasOutsideTheImageAreRefusedSilently)
{
    struct Case {
        uint16_t type;
        uint16_t inStart, outStart;
        bool runs;
    };
    // The image ends at register 2047: KAM-3 at 2043 reaches 2043 + 4 = 2047 and does not check
    // outputs, while the others at 2039 and 2040 reach 2039 + 8 and 2040 + 7 = 2047.
    const Case cases[] = {
        // KAM-3 reads its registers Register to Register+4, before the 11-bit mask.
        {kTypeKAM3, 2043, 0xFFFF, true},
        {kTypeKAM3, 2044, 0, false},
        {kTypeKAM3, 0x0800, 0, false},  // would fold onto register 0 under the mask
        {kTypeKAM3, 0xFFFF, 0xFFFF, false},  // the copy of a failed lock
        // The others use the inputs I to I+8 and the outputs O to O+7.
        {kTypeKHT7, 2039, 2040, true},
        {kTypeKHT7, 2040, 100, false},
        {kTypeKHT7, 100, 2041, false},
        {kTypeKAN3, 2047, 0, false},
        {kTypeKWT7, 0xFFFF, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.inStart) + " " + std::to_string(c.outStart));
        MbSharedMemory = {};
        host.selection.InStart = HostToWire(c.inStart);
        host.selection.OutStart = HostToWire(c.outStart);
        host.calls.clear();
        runs.clear();
        ClbrChanExecute(host, link(), drivers(kChanDone), row(c.type));
        EXPECT_EQ(runs.size(), c.runs ? 1u : 0u);
        if (!c.runs) {
            // A refused area stops right after the selection: no busy, timer or cursor calls, and
            // no message.
            EXPECT_EQ(host.calls, (std::vector<std::string>{"click", "select"}));
        }
        EXPECT_TRUE(recorder.errors.empty());
    }
}

TEST_F(ChanFrameTest, NothingHappensWithoutADriver)
{
    // Parameters exist for the temperature blocks only; a kind whose driver is not there
    // (yet) is left alone as well.
    CfgChanExecute(host, link(), drivers(kChanDone), row(kTypeKAN3));
    // Asking for parameters of KAN-3 or KAM-3, or with no KHT-7 driver, does not even select the
    // channel. Calibration without a driver gets only as far as the grid click.
    CfgChanExecute(host, link(), drivers(kChanDone), row(kTypeKAM3));
    CfgChanExecute(host, link(), TChanDrivers{}, row(kTypeKHT7));
    EXPECT_TRUE(host.calls.empty());
    ClbrChanExecute(host, link(), TChanDrivers{}, row(kTypeKAN3));
    EXPECT_EQ(host.calls, std::vector<std::string>{"click"});
    EXPECT_TRUE(runs.empty());
}

TEST_F(ChanFrameTest, AFailedLockAroundTheChannelNumberEndsTheLink)
{
    // Makes the next wait on a named object fail, so the lock taken around writing the channel
    // number fails before any driver runs.
    platform::failNextWait();
    ClbrChanExecute(host, link(), drivers(kChanDone), row(kTypeKAN3));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Semaphoe TimeOut"});
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "stop link"), host.calls.end());
}

} // namespace
