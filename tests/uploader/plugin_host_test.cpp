// The two uploader plug-ins loaded by a small fake host dialog, as the upload dialog uses
// them: exports, the embedded panel, the state answers and freeing the form mid-upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "leadblock/ovkos.h"
#include "platform/cp1251.h"
#include "platform/dynamic_library.h"
#include "tests/netns/netns_addresses.h"
#include "tests/plugin_exports.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/uploader/form_host.h"
#include "uploader/ovkupload.h"
#include "uploader/tcp_link.h"
#include "uploader/upload_messages.h"

namespace uploader::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Holds one loaded plug-in and its resolved exports. load reports a library that will not load as
// a test failure and returns false if any export is missing.
struct Plugin {
    platform::DynamicLibrary library;
    TOvkLibId libId = nullptr;
    TOvkUploadId id = nullptr;
    TOvkUploadDescript descript = nullptr;
    TOvkUploadGetForm getForm = nullptr;
    TOvkUploadFreeForm freeForm = nullptr;
    TOvkUploadDo run = nullptr;
    QWidget** form = nullptr; // the data export _fLoader

    bool load(const std::string& name)
    {
        std::string error;
        if (!library.load(pluginPath(name), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        libId = library.function<TOvkLibId>("ovkLibId");
        id = library.function<TOvkUploadId>("ovkUpload_Id");
        descript = library.function<TOvkUploadDescript>("ovkUpload_Descript");
        getForm = library.function<TOvkUploadGetForm>("ovkUpload_GetForm");
        freeForm = library.function<TOvkUploadFreeForm>("ovkUpload_FreeForm");
        run = library.function<TOvkUploadDo>("ovkUpload_Do");
        // _fLoader is a data export, so this points at the plug-in's own form pointer and shows
        // when the form is made or freed.
        form = static_cast<QWidget**>(library.symbol("_fLoader"));
        return libId && id && descript && getForm && freeForm && run && form;
    }
};

// The simulator and both plug-ins are function-local statics. They are built on first use in
// SetUpTestSuite and shared by every test of the suite.
class PluginHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // The plug-in talks to the loader's own port, as in the field: the simulator listens
        // there in the test's own network namespace, so parallel runs do not meet.
        ASSERT_TRUE(server().start(netns::kLeadingBlock, uploader::kLoaderTcpPort, &error)) << error;
        // Read by the plug-ins when they make their link: a short reboot wait.
        setenv("ZELK_UPLOADER_REBOOT_WAIT_MS", "100", 1);
        // COM9 of the RTU plug-in is the simulator's pseudo-terminal.
        ASSERT_TRUE(pty().start(&error)) << error;
        // The plug-in reads this variable, so its COM9 opens the simulator's pseudo-terminal.
        setenv("ZELK_COM9", pty().devicePath().c_str(), 1);
        // Both environment variables are set before the libraries are loaded.
        ASSERT_TRUE(rtu().load("ovkUploader_RTU"));
        ASSERT_TRUE(tcp().load("ovkUploader_TCP"));
    }
    // The loader and the responder share this one line.
    static zelksim::Line& line() { static zelksim::Line l; return l; }
    static zelksim::Loader& loader() { static zelksim::Loader l(line()); return l; }
    static zelksim::LoaderTcpServer& server() { static zelksim::LoaderTcpServer s(loader()); return s; }
    static zelksim::Responder& responder() { static zelksim::Responder r(line(), 1); return r; }
    static zelksim::LoaderPtyServer& pty() { static zelksim::LoaderPtyServer p(responder(), loader()); return p; }
    static Plugin& rtu() { static Plugin p; return p; }
    static Plugin& tcp() { static Plugin p; return p; }

    void SetUp() override
    {
        // The plug-ins' boxes are real ones: the host's side reads and closes them.
        connect(&boxCloser_);
        // Default knobs at each start, so a test that turns off busy polls does not change the
        // next one.
        loader().setKnobs({});
    }
    // Every 10 ms the timer looks for an open modal message box, records its text and answers Yes.
    // A stop question is therefore confirmed and a result box closed.
    void connect(QTimer* timer)
    {
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_.push_back(box->text());
                box->done(QMessageBox::Yes);
            }
        });
        timer->start(10);
    }

    // The dump is filled first because getForm takes its address. The returned panel is put into
    // the host dialog and shown, and formWnd_ receives the form itself.
    QWidget* embed(Plugin& plugin, const Bytes& bank)
    {
        dump_.set(bank);
        QWidget* panel = plugin.getForm(&dump_.dump, &host_, &formWnd_, 0xFFFF, 1, 9, 9, netns::kLeadingBlock, 0xFF, 0, 0);
        if (panel) {
            panel->setParent(&host_);
            panel->show();
        }
        return panel;
    }
    int state() { return uploadState(formWnd_); }

    QDialog host_;
    QWidget* formWnd_ = nullptr;
    OneBankDump dump_;
    QTimer boxCloser_;
    std::vector<QString> boxes_;
};

// The description is CP1251 text. A null buffer asks for its length plus one for the terminator, a
// zero size gives -2, and a size of 10 copies 9 characters plus the terminator and returns 10. A
// large enough buffer gets the whole text.
TEST_F(PluginHost, Exports)
{
    struct Case { Plugin* plugin; int32_t id; const char* text; };
    const Case cases[] = {
        {&rtu(), 1, "Modbus RTU|Для связи с OVK-N2 используется протокол Modbus RTU (интерфейс - COM-порт)"},
        {&tcp(), 2, "Modbus TCP|Для связи с OVK-N2 используется протокол Modbus TCP (интерфейс - TCP/IP)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plugin->libId(), 3);
        EXPECT_EQ(c.plugin->id(), c.id);
        // Before any getForm the plug-in has no form.
        EXPECT_EQ(*c.plugin->form, nullptr);
        const int32_t length = int32_t(platform::utf8ToCp1251(c.text).size());
        EXPECT_EQ(c.plugin->descript(nullptr, nullptr), length + 1);
        char buffer[256] = {};
        int32_t size = 0;
        EXPECT_EQ(c.plugin->descript(&size, buffer), -2);
        size = 10;
        EXPECT_EQ(c.plugin->descript(&size, buffer), 10);
        EXPECT_EQ(size, 10);
        // The first 9 characters are ASCII, so they read the same in CP1251 and UTF-8.
        EXPECT_STREQ(buffer, std::string(c.text, 9).c_str());
        size = sizeof buffer;
        EXPECT_EQ(c.plugin->descript(&size, buffer), length + 1);
        EXPECT_EQ(platform::cp1251ToUtf8(buffer), c.text);
    }
}

TEST_F(PluginHost, UploadThroughTheEmbeddedPanel)
{
    QWidget* panel = embed(tcp(), Bytes(320, 0x44));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(*tcp().form, formWnd_);
    EXPECT_EQ(panel->findChild<QLabel*>("lbProtocol"), nullptr); // the protocol line stays on the form
    EXPECT_EQ(state(), kUploadReady);

    const int before = loader().completed();
    panel->findChild<QPushButton*>("btStart")->click();
    EXPECT_EQ(state(), kUploadRunning);
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(state(), kUploadSucceeded);
    EXPECT_EQ(loader().completed(), before + 1);
    // The simulator's memory must now hold exactly the 320 bytes of the bank.
    EXPECT_EQ(loader().bytes(0, 320), dump_.bank);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Запись конфигурация успешно завершена.");

    // A second call prepares the same form again.
    QWidget* again = nullptr;
    // A second getForm returns the form already made and sets it back to ready after the finished
    // upload.
    tcp().getForm(&dump_.dump, &host_, &again, 0xFFFF, 1, 1, 9, netns::kLeadingBlock, 0xFF, 0, 0);
    EXPECT_EQ(again, formWnd_);
    EXPECT_EQ(state(), kUploadReady);
    tcp().freeForm();
    EXPECT_EQ(*tcp().form, nullptr);
}

TEST_F(PluginHost, FreeFormWithAnUploadRunningReturnsAfterItsWorker)
{
    zelksim::Loader::Knobs knobs;
    knobs.busyEvery = 0;
    loader().setKnobs(knobs);
    // A near-full bank with no busy polls keeps the upload running long enough to free the form in
    // its middle.
    QWidget* panel = embed(tcp(), Bytes(65471, 0x55));
    ASSERT_NE(panel, nullptr);
    const int closedBefore = server().closedByMaster();
    const int completedBefore = loader().completed();
    panel->findChild<QPushButton*>("btStart")->click();
    auto* progress = panel->findChild<QProgressBar*>("ProgressBar");
    ASSERT_TRUE(waitFor([&] { return progress->value() >= 5; }));

    // freeForm is called while the worker is still writing; it must return and clear _fLoader.
    tcp().freeForm();
    EXPECT_EQ(*tcp().form, nullptr);
    // The worker has ended: it closed its link, and the upload did not complete.
    ASSERT_TRUE(waitFor([&] { return server().closedByMaster() > closedBefore; }));
    EXPECT_EQ(loader().completed(), completedBefore);
}

TEST_F(PluginHost, RtuUploadThroughTheEmbeddedPanel)
{
    // Each byte holds its own index modulo 256, so a byte written at the wrong place shows in the
    // comparison.
    Bytes image(288);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    QWidget* panel = embed(rtu(), image);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->findChild<QWidget*>("gbRTU")->isVisibleTo(panel));
    EXPECT_FALSE(panel->findChild<QWidget*>("gbTCP")->isVisibleTo(panel));
    // The protocol line is looked up on the form, since it is not moved into the panel.
    EXPECT_EQ(formWnd_->findChild<QLabel*>("lbProtocol")->text(), "Modbus RTU");
    EXPECT_EQ(state(), kUploadReady);

    const int before = loader().completed();
    panel->findChild<QPushButton*>("btStart")->click();
    ASSERT_TRUE(waitFor([&] { return state() != kUploadRunning; }));
    EXPECT_EQ(state(), kUploadSucceeded);
    EXPECT_EQ(loader().completed(), before + 1);
    EXPECT_EQ(loader().bytes(0, 288), image);
    rtu().freeForm();
    EXPECT_EQ(*rtu().form, nullptr);
}

// run shows the plug-in's own modal form and blocks in its event loop. The 50 ms single shot fires
// inside that loop, reads the form and clicks close, so run can return.
TEST_F(PluginHost, ModalFormOfItsOwn)
{
    dump_.set(Bytes(288, 0x77));
    QString caption, address;
    QTimer::singleShot(50, [&] {
        QWidget* form = QApplication::activeModalWidget();
        // A failed assertion here leaves only the lambda, not the test.
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        address = form->findChild<QLineEdit*>("edTCP_Addr")->text();
        form->findChild<QPushButton*>("btClose")->click();
    });
    // After the form is closed, run returns 0 and the plug-in has freed its form.
    EXPECT_EQ(tcp().run(&dump_.dump, &host_), 0);
    EXPECT_EQ(caption, "Загрузка конфигурации OVK-N2");
    EXPECT_TRUE(address.isEmpty());
    EXPECT_EQ(*tcp().form, nullptr);
}

} // namespace
} // namespace uploader::test
