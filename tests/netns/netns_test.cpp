// The private network namespace: the simulator serves the real Modbus port on the leading
// block's address, and the product's link reaches it there.
#include "app/link/mbfunc.h"
#include "app/link/tcptransport.h"
#include "tests/link/worker_fixture.h"
#include "tests/netns/netns.h"
#include "tests/netns/netns_addresses.h"
#include "tests/sim/sim_process.h"

namespace {

// Each test gets a simulator server on the leading block's address at the Modbus port, an address
// that exists only inside the prepared namespace.
class PrivateNetworkTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        std::string error;
        // If the address is absent, the start fails and the test stops with the server's error.
        ASSERT_TRUE(blockPort.start(netns::kLeadingBlock, Tthread_tcp::kModbusPort, &error)) << error;
    }
    void TearDown() override
    {
        WorkerFixture::TearDown();
        blockPort.stop();
    }

    zelksim::TcpServer blockPort{responder};
};

TEST_F(PrivateNetworkTest, TheWorkerEntersServiceModeOverTheRealModbusPort)
{
    tcpWorker = std::make_unique<Tthread_tcp>(netns::kLeadingBlock, 1500);
    ASSERT_TRUE(tcpWorker->Connect());
    tcpWorker->Resume();
    worker = tcpWorker.get();
    ASSERT_TRUE(waitForState(16));
    // Exactly one connection shows the worker did not reconnect on its way to the state.
    EXPECT_EQ(blockPort.connections(), 1);
    // Repeated polls are collapsed, so the first entry is the first distinct request the worker
    // sent.
    const std::vector<Pdu> log = withoutRepeats(responder.takeLog());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), readPdu(0x08A4, 85));
}

TEST_F(PrivateNetworkTest, TheSimulatorProgramServesTheRealModbusPort)
{
    // The program cannot bind the same address and port while this in-process server still holds
    // them.
    blockPort.stop();  // the port is the program's now
    const std::string address = std::string(netns::kLeadingBlock) + ":502";
    SimProcess sim({"--tcp", address});
    // The first line the program prints confirms where it listens before the test connects.
    ASSERT_EQ(sim.line(), "tcp " + address);

    TcpTransport transport(1500);
    ASSERT_TRUE(transport.Connect(netns::kLeadingBlock, Tthread_tcp::kModbusPort));
    MbFunc func;
    uint8_t tx[300] = {};
    uint8_t rx[300] = {};
    func.Init(tx, rx, 100, 0, semaphore);
    const int n = transport.Transact(tx, func.ReqLineStatus(), rx, sizeof rx);
    ASSERT_EQ(n, 6 + 3 + 170);
    EXPECT_TRUE(func.CheckLineStatus(n));
}

TEST(PrivateNetwork, APreparationThatFailsSaysWhy)
{
    struct Case {
        std::vector<std::string> addresses;
        const char* said;
    };
    const Case cases[] = {
        {{"10.77.0.300"}, "addr add 10.77.0.300/32 dev lo failed: "},
        {{netns::kLeadingBlock}, "addr add 10.77.0.1/32 dev lo failed: "},  // already there
    };
    for (const Case& c : cases) {
        const std::string why = netns::prepare(c.addresses);
        // The match is by substring because the message begins with the full path of `ip` and ends
        // with whatever the tool printed.
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
    // An empty list only raises loopback, which succeeds even though it is already up.
    EXPECT_EQ(netns::prepare({}), "");
}

} // namespace
