#include "platform/serial_port.h"

#include "pseudo_terminal.h"
#include "tests/test_time_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// A port opened through a COM name that points at a pseudo-terminal.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.isOpen());
        setSerialDeviceMapping("COM9", device.portPath());
        std::string error;
        ASSERT_TRUE(port.open("com9", &error)) << error;
    }
    void TearDown() override { setSerialDeviceMapping("COM9", ""); }

    PseudoTerminal device;
    SerialPort port;
};

// Opens the port in a child process that runs as an ordinary user (root may open anything);
// the error text, empty when the port opened.
std::string openErrorAsOrdinaryUser(const std::string& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        SerialPort port;
        std::string error;
        if (!port.open(path, &error) && ::write(pipeFds[1], error.data(), error.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return error;
}

} // namespace

TEST(SerialDevicePath, ComNamesMapToDevices)
{
    EXPECT_EQ(serialDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(serialDevicePath("com12"), "/dev/ttyS11");
    EXPECT_EQ(serialDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath("/dev/ttyACM1"), "/dev/ttyACM1");
    EXPECT_EQ(serialDevicePath("COM"), "COM");
    EXPECT_EQ(serialDevicePath("COM0"), "COM0");

    ::setenv("ZELK_COM3", "/dev/ttyACM0", 1);
    EXPECT_EQ(serialDevicePath("COM3"), "/dev/ttyACM0");
    setSerialDeviceMapping("COM3", "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath("COM3"), "/dev/ttyUSB0");
    setSerialDeviceMapping("com3", "");
    EXPECT_EQ(serialDevicePath("COM3"), "/dev/ttyACM0");
    ::unsetenv("ZELK_COM3");
    EXPECT_EQ(serialDevicePath("COM3"), "/dev/ttyS2");
}

TEST_F(SerialPortTest, ExchangesBytesAtEverySpeed)
{
    const int rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400};
    for (int rate : rates) {
        SCOPED_TRACE(rate);
        for (int stopBits : {1, 2}) {
            std::string error;
            ASSERT_TRUE(port.configure(rate, stopBits, &error)) << error;
            EXPECT_EQ(serialOutputSpeed(port.handle()), rate);

            // Every byte value passes untouched both ways (no translation of CR, LF, XON, XOFF...).
            std::vector<uint8_t> request(256);
            for (size_t i = 0; i < request.size(); ++i)
                request[i] = static_cast<uint8_t>(i);
            ASSERT_EQ(port.write(request.data(), request.size()), 256);
            EXPECT_EQ(device.receive(256, 2000), request);

            device.send(request);
            std::vector<uint8_t> answer;
            for (int b; answer.size() < request.size() && (b = port.readByte(1000)) >= 0;)
                answer.push_back(static_cast<uint8_t>(b));
            EXPECT_EQ(answer, request);
        }
    }
}

// A slow machine can only make the wait longer, so only its lower bound is checked; a read
// that never times out is left to the test's own time limit.
TEST_F(SerialPortTest, ReadTimesOutOnSilenceNotBeforeTheAskedTime)
{
    ASSERT_TRUE(port.configure(38400, 1));
    for (int timeoutMs : {0, 40, 150}) {
        auto start = Clock::now();
        EXPECT_EQ(port.readByte(timeoutMs), -1);
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_GE(elapsed, timeoutMs);
    }
    // A byte that arrives late is still read within the time-out.
    device.send({0x5A});
    EXPECT_EQ(port.readByte(500), 0x5A);
}

TEST_F(SerialPortTest, PurgeDropsWhatHasArrived)
{
    ASSERT_TRUE(port.configure(9600, 1));
    device.send({1, 2, 3});
    ASSERT_EQ(port.readByte(1000), 1); // the rest is queued now
    EXPECT_TRUE(port.purge());
    EXPECT_EQ(port.readByte(50), -1);
    device.send({4});
    EXPECT_EQ(port.readByte(1000), 4);
}

// A peer that has not read our last request yet (a pseudo-terminal, a virtual port, a loaded
// machine) still gets it after the purge that comes before the next one. The peer here reads
// only once all are written, so each purge meets requests still on their way.
TEST_F(SerialPortTest, PurgeKeepsWhatWasWrittenForThePeer)
{
    ASSERT_TRUE(port.configure(38400, 1));
    std::vector<uint8_t> sent;
    for (uint8_t n = 0; n < 100; ++n) {
        const uint8_t request[] = {1, 3, 0, n, 0, 1};
        EXPECT_TRUE(port.purge());
        ASSERT_EQ(port.write(request, sizeof request), long(sizeof request));
        sent.insert(sent.end(), request, request + sizeof request);
    }
    EXPECT_TRUE(port.purge());
    EXPECT_EQ(device.receive(sent.size(), 1000), sent);
}

TEST_F(SerialPortTest, DeviceGoingAwayIsAnErrorNotAHang)
{
    ASSERT_TRUE(port.configure(9600, 1));
    device.hangUp();
    EXPECT_EQ(port.readByte(kBeyondTheTestTimeLimitMs), -2);
}

TEST_F(SerialPortTest, RejectsWhatTheLineCannotDo)
{
    EXPECT_FALSE(port.configure(9600, 3));
    EXPECT_FALSE(port.configure(0, 1));
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.configure(9600, 1));
    EXPECT_EQ(port.readByte(10), -2);
    uint8_t byte = 0;
    EXPECT_EQ(port.write(&byte, 1), -1);
}

TEST(SerialPortOpen, FailsWithTheSystemsReason)
{
    SerialPort port;
    std::string error;
    EXPECT_FALSE(port.open("/dev/zelk-no-such-port", &error));
    EXPECT_NE(error.find("/dev/zelk-no-such-port"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(port.isOpen());

    // Something that is not a serial line at all.
    char path[] = "/tmp/zelk-serial-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(port.open(path, &error));
    EXPECT_FALSE(error.empty());

    // A device the user may not use.
    ::chmod(path, 0600);
    error = openErrorAsOrdinaryUser(path);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_NE(error.find("group"), std::string::npos) << error;
    ::unlink(path);
}

TEST(SerialPortOpen, APortServesOneProgramAtATime)
{
    PseudoTerminal device;
    ASSERT_TRUE(device.isOpen());
    ::chmod(device.portPath().c_str(), 0666);
    SerialPort first;
    ASSERT_TRUE(first.open(device.portPath()));
    const std::string error = openErrorAsOrdinaryUser(device.portPath());
    EXPECT_NE(error.find("busy"), std::string::npos) << error;
    first.close();
    EXPECT_EQ(openErrorAsOrdinaryUser(device.portPath()), "");
}

// The kernel's exclusive mode lets a privileged program through: the port stays one program's
// for it too, and the open that fails leaves the holder's line as it was.
TEST_F(SerialPortTest, ASecondOpenFailsAndLeavesTheHoldersLineAlone)
{
    ASSERT_TRUE(port.configure(9600, 2));
    ::chmod(device.portPath().c_str(), 0666);
    device.send({0x11}); // waiting to be read: a flush would lose it

    SerialPort second;
    std::string error;
    EXPECT_FALSE(second.open(device.portPath(), &error));
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(error.find(device.portPath()), std::string::npos) << error;
    EXPECT_NE(error.find("busy"), std::string::npos) << error;

    EXPECT_EQ(serialOutputSpeed(port.handle()), 9600);
    EXPECT_EQ(port.readByte(1000), 0x11);
    const uint8_t request[] = {1, 3, 0, 0, 0, 1};
    ASSERT_EQ(port.write(request, sizeof request), long(sizeof request));
    EXPECT_EQ(device.receive(sizeof request, 2000), std::vector<uint8_t>(request, request + sizeof request));
    EXPECT_NE(openErrorAsOrdinaryUser(device.portPath()).find("busy"), std::string::npos);

    // Closing lets the port go even while a child process still holds a copy of its descriptor.
    int holding[2];
    ASSERT_EQ(::pipe(holding), 0);
    pid_t child = ::fork();
    if (child == 0) {
        char byte;
        ::close(holding[1]);
        ::_exit(::read(holding[0], &byte, 1) < 0 ? 1 : 0);
    }
    ::close(holding[0]);
    port.close();
    EXPECT_TRUE(second.open(device.portPath(), &error)) << error;
    ::close(holding[1]);
    ::waitpid(child, nullptr, 0);
}
