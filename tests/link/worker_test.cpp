// The link worker's line sequences over both transports against the simulator.
#include "tests/link/worker_fixture.h"

namespace {

using WorkerTest = WorkerFixture;

TEST_P(WorkerTest, EntrySendsTheSpecifiedRequestsInOrderThenIdles)
{
    startWorker();
    ASSERT_TRUE(waitForState(16));
    EXPECT_EQ(LineStatusRead.load(), 1);
    const std::vector<Pdu> log = responder.takeLog();
    const std::vector<Pdu> entry = {
        readPdu(0x08A4, 85), readPdu(0x088C, 8), readPdu(0x0881, 1), writePdu(0x0881, {50}),
        writePdu(0x0880, {7}), readPdu(0x0885, 1), readPdu(0, 0),
    };
    ASSERT_GE(log.size(), entry.size());
    EXPECT_EQ(std::vector<Pdu>(log.begin(), log.begin() + 7), entry);
    EXPECT_EQ(line.reg(0x0880), 7);
    EXPECT_EQ(line.reg(0x0881), 50);
    shared([&](TMbSharedMemory& m) {
        EXPECT_EQ(WireToHost(m.LineStatus.Types[5]), 38);
        EXPECT_EQ(WireToHost(m.LineStatus.Slots[5].InStart), line.layout(5).inStart);
        EXPECT_EQ(m.ErrorCount, 0);
    });
}

TEST_P(WorkerTest, LeavingRestores0881AsItWasAndEndsInWorkingMode)
{
    line.setReg(0x0881, 0x1234);
    enterService();
    setStateAndTarget(32);
    ASSERT_TRUE(waitForState(40));
    EXPECT_EQ(line.reg(0x0881), 0x1234);
    EXPECT_EQ(line.reg(0x0880), 6);
    EXPECT_EQ(line.reg(0x0885), 6);
}

INSTANTIATE_TEST_SUITE_P(Links, WorkerTest, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
