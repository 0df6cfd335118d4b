// The upload form TfLoader with the real engine against the simulator's loader over TCP.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "leadblock/ovkos.h"
#include "platform/message_box.h"
#include "tests/netns/netns_addresses.h"
#include "tests/uploader/form_host.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/test_time_limit.h"
#include "uploader/access_word.h"
#include "uploader/tcp_link.h"
#include "uploader/upload_errors.h"
#include "uploader/upload_messages.h"
#include "uploader/uploaderform.h"

namespace uploader::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(IsValidIp, Table)
{
    const std::pair<const char*, bool> cases[] = {
        {"192.168.100.200", true}, {"10.0.0.1", true}, {"1.2.3.4", true},
        {"127.0.0.1", false}, {"254.1.1.1", false}, {"255.1.1.1", false},
        {"10.0.1", false}, {"10..0.1", false}, {"10.0.0.255", false}, {"10.0.0.0", true},
        {"1.2.3", false}, {"1234.1.1.1", false}, {"0.0.0.0", false}, {"10.0.0.", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(TfLoader::IsValidIp(text), valid) << text;
}

struct Box {
    QString caption, text;
    int state; // the form's answer while the box is open
};

// A block that never answers a connect: the one place of its listening queue is taken, so
// the SYNs of further connects are dropped. In the test's own network namespace the system
// retries them for longer than the test's time limit, so only a stop ends such a connect.
class SilentBlock {
public:
    bool start(std::string* error)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::inet_addr(netns::kLeadingBlock);
        socklen_t size = sizeof address;
        std::ofstream retries("/proc/sys/net/ipv4/tcp_syn_retries");
        if (!(retries << 10 << std::flush))
            return *error = "tcp_syn_retries", false;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return *error = std::strerror(errno), false;
        port_ = ntohs(address.sin_port);
        if (::connect(queued_, reinterpret_cast<sockaddr*>(&address), size) != 0)
            return *error = std::strerror(errno), false;
        return true;
    }
    ~SilentBlock()
    {
        ::close(queued_);
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int queued_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    uint16_t port_ = 0;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server_.start(netns::kLeadingBlock, 0, &error)) << error;
        link_ = std::make_unique<TcpLink>(server_.port());
        platform::setMessageBoxHook([this](const QString& caption, const QString& text, platform::MsgIcon,
                                           platform::MsgButtons buttons) {
            boxes_.push_back({caption, text, uploadState(form_.get())});
            return buttons == platform::MsgButtons::YesNo ? platform::IdYes : platform::IdOk;
        });
        setDump(Bytes(288, 0x11));
    }
    void TearDown() override
    {
        form_.reset();
        platform::setMessageBoxHook({});
    }

    void setDump(Bytes bank) { dump_.set(std::move(bank)); }
    void makeForm(int transport, int rebootWaitMs = 50, uint16_t expectedType = kNoTypeCheck)
    {
        form_ = std::make_unique<TfLoader>(UploadBackend{&engine_, link_.get(), rebootWaitMs});
        form_->UploadDump = &dump_.dump;
        form_->ExpectedType = expectedType;
        form_->PrepareEmbedded(transport, KindConfiguration, 1, 1, 9, netns::kLeadingBlock, 0xFF, 0, 0);
    }
    template <typename T> T* child(const char* name) { return form_->findChild<T*>(name); }
    QString stateLine() { return child<QLabel>("L_State")->text(); }
    int state() { return uploadState(form_.get()); }
    void start() { child<QPushButton>("btStart")->click(); }
    // A full bank over TCP with no busy polls; true once 5% of it is written.
    bool startLongUpload(uint8_t fill)
    {
        setDump(Bytes(65471, fill));
        zelksim::Loader::Knobs knobs;
        knobs.busyEvery = 0;
        loader_.setKnobs(knobs);
        makeForm(TransportTcp);
        start();
        return waitFor([&] { return child<QProgressBar>("ProgressBar")->value() >= 5; });
    }

    // A TCP upload to a block that never answers; the form's connect time-out outlasts the
    // test's time limit. True once the upload runs.
    bool startConnectingToASilentBlock()
    {
        std::string error;
        EXPECT_TRUE(silent_.start(&error)) << error;
        link_ = std::make_unique<TcpLink>(silent_.port(), kBeyondTheTestTimeLimitMs);
        makeForm(TransportTcp);
        start();
        return waitFor([&] { return child<QPushButton>("btStop")->isEnabled(); });
    }

    zelksim::Line line_;
    zelksim::Loader loader_{line_};
    zelksim::LoaderTcpServer server_{loader_};
    BlockProgrammer engine_{accessWord()};
    SilentBlock silent_;
    std::unique_ptr<TcpLink> link_;
    OneBankDump dump_;
    std::unique_ptr<TfLoader> form_;
    std::vector<Box> boxes_;
};

TEST_F(FormTest, AddressEditsTakeOnlyTheirCharacters)
{
    makeForm(TransportRtu);
    auto* rtu = child<QLineEdit>("edRTU_Addr");
    rtu->clear();
    QTest::keyClicks(rtu, "1a0.");
    EXPECT_EQ(rtu->text(), "10");
    makeForm(TransportTcp);
    auto* tcp = child<QLineEdit>("edTCP_Addr");
    tcp->clear();
    QTest::keyClicks(tcp, "1x2.3-");
    EXPECT_EQ(tcp->text(), "12.3");
}

TEST_F(FormTest, PreparedHalvesAndSettings)
{
    makeForm(TransportRtu);
    EXPECT_TRUE(child<QWidget>("gbRTU")->isVisibleTo(form_.get()));
    EXPECT_FALSE(child<QWidget>("gbTCP")->isVisibleTo(form_.get()));
    EXPECT_EQ(child<QLabel>("lbProtocol")->text(), "Modbus RTU");
    EXPECT_EQ(child<QComboBox>("cbRTU_Baud")->currentText(), "38400");
    EXPECT_EQ(child<QComboBox>("cbRTU_Com")->count(), 255);
    EXPECT_EQ(child<QWidget>("Panel1")->y(), 64);
    EXPECT_EQ(state(), kUploadReady);
}

TEST_F(FormTest, StartRefusesAnAddressOutsideTheRange)
{
    makeForm(TransportRtu);
    for (const char* address : {"0", "255"}) {
        boxes_.clear();
        child<QLineEdit>("edRTU_Addr")->setText(address);
        start();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, QString("Введен недопустимый адрес устройства (%1).").arg(address));
        EXPECT_EQ(state(), kUploadReady);
    }
    EXPECT_EQ(server_.connections(), 0);
}

TEST_F(FormTest, SuccessfulUploadStatesAndProgress)
{
    makeForm(TransportTcp);
    EXPECT_EQ(state(), kUploadReady);
    start();
    EXPECT_EQ(state(), kUploadRunning);
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(state(), kUploadSucceeded);
    EXPECT_EQ(loader_.completed(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Загрузка конфигурации OVK-N2");
    EXPECT_EQ(boxes_[0].text, "Запись конфигурация успешно завершена.");
    EXPECT_EQ(boxes_[0].state, kUploadRunning);

    // Progress of the run's dump: 64 of 288 bytes.
    UploadProgressEvent progress(64);
    QCoreApplication::sendEvent(form_.get(), &progress);
    EXPECT_EQ(child<QProgressBar>("ProgressBar")->value(), 22);
    EXPECT_EQ(stateLine(), "Выполнено 22%...");
}

TEST_F(FormTest, FailureShowsItsText)
{
    zelksim::Loader::Knobs knobs;
    knobs.wrongType = true;
    loader_.setKnobs(knobs);
    makeForm(TransportTcp, 50, line_.reg(0x08A9));
    start();
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(state(), kUploadReady);
    EXPECT_EQ(stateLine(), "Ошибка записи");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.toStdString(), UploadErrorText(5001));
    // The box belongs to the upload's end: the host sees the upload running until it is read.
    EXPECT_EQ(boxes_[0].state, kUploadRunning);
}

TEST_F(FormTest, StopEndsWithItsStateLine)
{
    ASSERT_TRUE(startLongUpload(0x22));
    child<QPushButton>("btStop")->click();
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(stateLine(), "Запись прервана пользователем");
    EXPECT_EQ(state(), kUploadReady);
    EXPECT_EQ(loader_.completed(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Остановть загрузку?");
}

// The reboot wait outlasts the test's time limit: the form's end returns only if it cuts the wait short.
TEST_F(FormTest, DestroyedDuringTheRebootWaitWithoutWaitingItOut)
{
    makeForm(TransportTcp, kBeyondTheTestTimeLimitMs);
    start();
    ASSERT_TRUE(waitFor([&] { return stateLine() == "Перезагрузка блока, ждите..."; }));
    EXPECT_EQ(state(), kUploadRunning);
    form_.reset();
    EXPECT_TRUE(boxes_.empty());
}

// The user gives up on a block that does not answer: the stop ends the connect.
TEST_F(FormTest, StopWhileConnecting)
{
    ASSERT_TRUE(startConnectingToASilentBlock());
    EXPECT_EQ(state(), kUploadRunning);
    child<QPushButton>("btStop")->click();
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(stateLine(), "Запись прервана пользователем");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Остановть загрузку?");
}

// The form's end (its plug-in frees it) returns without waiting for the connect to time out.
TEST_F(FormTest, DestroyedWhileConnecting)
{
    ASSERT_TRUE(startConnectingToASilentBlock());
    form_.reset();
    EXPECT_TRUE(boxes_.empty());
}

// The form's own answer, whatever its controls show.
TEST_F(FormTest, TheStateIsTheFormsOwn)
{
    makeForm(TransportTcp);
    start();
    child<QPushButton>("btStart")->setEnabled(true);
    EXPECT_EQ(state(), kUploadRunning);
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    child<QLabel>("L_State")->setText("x");
    EXPECT_EQ(state(), kUploadSucceeded);
}

TEST_F(FormTest, DestroyedWhileUploading)
{
    ASSERT_TRUE(startLongUpload(0x33));
    form_.reset();
    // The worker has ended: its link is closed.
    ASSERT_TRUE(waitFor([&] { return server_.closedByMaster() == 1; }));
    EXPECT_EQ(loader_.completed(), 0);
}

} // namespace
} // namespace uploader::test
