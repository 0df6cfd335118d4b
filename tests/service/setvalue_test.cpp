// The write-value action beside a worker played by the test: which channels it edits, what it
// hands the dialog, what it asks of the worker, that the previous target comes back only once
// the worker has taken the write, and that a write not answered in time, or that the block does
// not hold when read back, is said.
#include "app/service/chanservice_texts.h"
#include "app/service/setvalue.h"
#include "tests/service/chanlink_recorder.h"
#include "tests/service/reader_lock.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace service;

namespace {

TChanParams Chan(uint8_t dir, uint32_t valType, uint32_t offset, uint16_t mask, const char* name)
{
    TChanParams c{};
    c.Dir = dir;
    c.ValType = valType;
    c.RegOffset = offset;
    c.BitMask = mask;
    std::strncpy(c.Name, name, sizeof c.Name - 1);
    return c;
}

class SetValueTest : public ExchangeFixture {
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        chans = {Chan(kChanIn, kValWord, 0, 0, "In"), Chan(kChanOut, kValDiscrete, 1, 0x0004, "Out bit"),
                 Chan(kChanOut, kValWord, 2, 0, "Out word")};
        card.ChanCount = int32_t(chans.size());
        card.Chans = chans.data();
        chanLink = link(0);
    }

    // Runs action beside a worker that looks at the record after each of the action's looks: it
    // takes the write at the takenAfter-th look since the action asked for it, and, where its write
    // is answered, the restored target at its next look; the block then holds the value unless it
    // refused it. Asked to poll the block afresh, it reads its inputs and outputs in the next two
    // looks. The target it found when it took the write (-1: it never did).
    int32_t WithWorker(int takenAfter, bool answered, const std::function<void()>& action, bool refused = false)
    {
        ReaderLock looks(semaphore);
        chanLink.Semaphore = &looks;
        int32_t targetWhenTaken = -1;
        int sinceAsked = 0;
        std::thread worker = looks.TurnEachLook([&](int) {
            TMbSharedMemory& m = MbSharedMemory;
            if (m.State == kMbWriteRegister) {
                if (answered && m.Target != kMbWriteRegister) {
                    m.State = m.Target;
                    if (!refused) m.Regs[m.WriteReg] = m.WriteValue;
                }
            } else if (m.State == 48 || m.State == 35) {
                m.State = m.State == 48 ? 35 : 52;
            } else if ((sinceAsked > 0 || m.Target == kMbWriteRegister) && ++sinceAsked == takenAfter) {
                targetWhenTaken = m.Target;
                m.State = kMbWriteRegister;
            }
        });
        action();
        looks.Stop();
        worker.join();
        chanLink.Semaphore = semaphore.get();
        return targetWhenTaken;
    }

    TSetValueInput input(int32_t row, uint16_t outStart = 500)
    {
        return {{3, row, HostToWire(10), HostToWire(outStart), HostToWire(10), HostToWire(9)}, 0, cards,
                [](int r) { return QStringLiteral("Строка %1").arg(r); }};
    }

    // Stands for the main window's timer.
    struct Host : TChanFrameHost {
        std::vector<std::string> calls;
        TMbSelection SelectChannel() override { return {}; }
        void ChanGrid0Click() override {}
        void SetChannelBusy(bool) override {}
        void SetChanCaption(const QString&) override {}
        void SetBusyCursor(bool) override {}
        void StopTimer() override { calls.push_back("stop timer"); }
        void StartTimer() override { calls.push_back("start timer"); }
        void EndWorker() override {}
        void StopLink() override {}
    } host;

    std::vector<TChanParams> chans;
    TCardParams card{};
    TCardParams* cardList[1] = {&card};
    std::span<TCardParams* const> cards{cardList};
    TChanLink chanLink;
};

TEST_F(SetValueTest, OnlyOutputChannelsOfAKnownBlockOutsidePositionZero)
{
    struct Case {
        int position;
        int32_t cardIndex, channel;
        int expected;  // index into chans, -1 none
    };
    const Case cases[] = {
        {3, 0, 1, 1}, {3, 0, 2, 2},
        {0, 0, 1, -1},            // the leading block
        {3, -1, 1, -1}, {3, 1, 1, -1},  // no description
        {3, 0, 0, -1},            // an input
        {3, 0, 3, -1}, {3, 0, -1, -1},  // outside the description (-1: the copy of a failed lock)
    };
    for (const Case& c : cases) {
        const TChanParams* chan = SetValueChannel(c.position, c.cardIndex, cards, c.channel);
        EXPECT_EQ(chan, c.expected < 0 ? nullptr : &chans[size_t(c.expected)])
            << c.position << " " << c.cardIndex << " " << c.channel;
    }
}

TEST_F(SetValueTest, WritesTheNewValueAndRestoresTheTarget)
{
    struct Case {
        const char* name;
        int32_t row;
        uint16_t current;
        uint16_t answer;
        bool writes;
    };
    const Case cases[] = {
        {"bit cleared, the others kept", 1, 0xFFFF, 0xFFFB, true},
        {"word", 2, 0x0010, 0x1234, true},
        {"unchanged: nothing is sent", 2, 0xFFFF, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MbSharedMemory = {};
        MbSharedMemory.State = MbSharedMemory.Target = 52;
        const uint32_t reg = 500 + chans[size_t(c.row)].RegOffset;
        MbSharedMemory.Regs[reg] = HostToWire(c.current);
        host.calls.clear();
        recorder.clear();
        QString caption;
        uint16_t mask = 0;
        int32_t valType = 0;
        WithWorker(1, true, [&] {
            SetValueExecute(host, chanLink, input(c.row), [&](uint16_t current, const QString& cap, uint16_t m, int32_t vt) {
                EXPECT_EQ(current, c.current);
                EXPECT_EQ(host.calls, std::vector<std::string>{"stop timer"}) << "the timer is stopped for the dialog";
                caption = cap;
                mask = m;
                valType = vt;
                return c.answer;
            });
        });
        EXPECT_EQ(caption.toStdString(), "Блок 3, Строка " + std::to_string(c.row) + " - " + chans[size_t(c.row)].Name);
        EXPECT_EQ(mask, uint16_t(chans[size_t(c.row)].BitMask));  // a copy: the record is packed
        EXPECT_EQ(valType, int32_t(chans[size_t(c.row)].ValType));
        EXPECT_EQ(host.calls, (std::vector<std::string>{"stop timer", "start timer"}));
        if (c.writes) {
            EXPECT_EQ(MbSharedMemory.WriteReg, reg);
            EXPECT_EQ(WireToHost(MbSharedMemory.WriteValue), c.answer);
            EXPECT_EQ(recorder.sleeps, std::vector<int>{kSetValueWait});
        } else {
            EXPECT_EQ(MbSharedMemory.WriteReg, 0);
            EXPECT_TRUE(recorder.sleeps.empty());
        }
        EXPECT_EQ(MbSharedMemory.Target, 52);
        EXPECT_TRUE(recorder.errors.empty());
    }
}

TEST_F(SetValueTest, ASlowWorkerTakesTheWriteBeforeTheTargetComesBack)
{
    // One polling cycle of this worker outlasts the fixed wait: it takes the target that is then
    // active only once the action has looked at the record a few times since asking for 94.
    chanLink.TimeUnit = 300;
    MbSharedMemory.State = MbSharedMemory.Target = 54;
    const int32_t targetWhenTaken = WithWorker(3, true, [&] {
        SetValueExecute(host, chanLink, input(2), [](uint16_t, const QString&, uint16_t, int32_t) { return uint16_t(7); });
    });
    EXPECT_EQ(targetWhenTaken, 94);
    EXPECT_EQ(MbSharedMemory.Target, 54);
    EXPECT_TRUE(recorder.errors.empty());
}

// A worker that does not take the write in time, or has no answer to it, and a block that refuses
// the write: the target comes back all the same, the worker no longer repeats the write, and the
// user hears that the block has not confirmed the value, or has not taken it. The failures the
// write met are the position's.
TEST_F(SetValueTest, AWriteTheBlockDoesNotConfirmOrRefusesIsSaid)
{
    const struct {
        const char* name;
        int takenAfter;
        bool answered, refused;
        QString said;
    } cases[] = {
        {"never taken", 1000, true, false, chantext::kValueNotConfirmed},
        {"taken, never answered", 1, false, false, chantext::kValueNotConfirmed},
        {"refused", 1, true, true, chantext::kValueRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        MbSharedMemory = {};
        MbSharedMemory.State = MbSharedMemory.Target = 54;
        MbSharedMemory.ErrorCount = 2;
        MbSharedMemory.ExceptionReply = 1;
        WithWorker(
            c.takenAfter, c.answered,
            [&] {
                SetValueExecute(host, chanLink, input(2), [](uint16_t, const QString&, uint16_t, int32_t) { return uint16_t(7); });
            },
            c.refused);
        EXPECT_EQ(MbSharedMemory.Target, 54);
        EXPECT_NE(MbSharedMemory.State, kMbWriteRegister);
        EXPECT_EQ(MbSharedMemory.ErrorCount, 0);
        EXPECT_EQ(MbSharedMemory.ExceptionReply, 0);
        EXPECT_EQ(recorder.errors, std::vector<std::string>{c.said.toStdString()});
    }
}

TEST_F(SetValueTest, WithoutEffect)
{
    struct Case {
        const char* name;
        int32_t row;
        uint16_t outStart;
    };
    const Case cases[] = {
        {"an input channel", 0, 500},
        {"a register past the image", 2, 2046},
        {"a register far past the image", 2, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        SetValueExecute(host, chanLink, input(c.row, c.outStart), [&](uint16_t current, const QString&, uint16_t, int32_t) {
            shown = true;
            return current;
        });
        EXPECT_FALSE(shown);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(recorder.errors.empty());
    }
    // The last register of the image is still written.
    bool shown = false;
    SetValueExecute(host, chanLink, input(2, 2045), [&](uint16_t current, const QString&, uint16_t, int32_t) {
        shown = true;
        return current;
    });
    EXPECT_TRUE(shown);
}

TEST_F(SetValueTest, Failures)
{
    // The current value cannot be read: the message, and the timer was never stopped.
    platform::failNextWait();
    SetValueExecute(host, chanLink, input(2), [](uint16_t, const QString&, uint16_t, int32_t) -> uint16_t {
        ADD_FAILURE() << "no dialog without the current value";
        return 0;
    });
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Semaphoe TimeOut"});
    EXPECT_TRUE(host.calls.empty());

    // The dialog cannot be made: its message, the timer runs again, nothing is written.
    recorder.errors.clear();
    SetValueExecute(host, chanLink, input(2), [](uint16_t, const QString&, uint16_t, int32_t) -> uint16_t {
        throw std::runtime_error("no window");
    });
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"no window"});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop timer", "start timer"}));
    EXPECT_EQ(MbSharedMemory.Target, 0);

    // The lock fails when the write is requested: nothing is requested, the timer runs again.
    recorder.errors.clear();
    host.calls.clear();
    SetValueExecute(host, chanLink, input(2), [](uint16_t, const QString&, uint16_t, int32_t) {
        platform::failNextWait();
        return uint16_t(9);
    });
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Semaphoe TimeOut"});
    EXPECT_EQ(MbSharedMemory.Target, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop timer", "start timer"}));
}

} // namespace
