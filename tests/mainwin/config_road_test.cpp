// The connected line's configuration on the main window, against the simulated line: entering
// it from a connection over a pseudo-terminal, the questions on leaving, a cancelled write, a
// write through the RTU uploader into the simulated loader followed by the reconnect, and over
// Modbus TCP (in the private network namespace) a leading block that only the RTU uploader
// programs, which leaves the configuration and reconnects without a write.
#include "window_fixture.h"

#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/uploader_form.h"
#include "common/ex_controls.h"
#include "platform/serial_port.h"
#include "tests/netns/netns_addresses.h"
#include "tests/qt_printers.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/sim/tcp_server.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

class ConfigRoad : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon,
                                           platform::MsgButtons) {
            std::lock_guard lock(mutex_);
            texts_.push_back(text);
            if (answers_.empty()) return int(platform::IdYes);
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        std::string error;
        ASSERT_TRUE(tcp_.start(netns::kLeadingBlock, 502, &error)) << error;
        ASSERT_TRUE(pty_.start(&error)) << error;
        platform::setSerialDeviceMapping("COM1", pty_.devicePath());
        // The RTU uploader opens COM1 through its own copy of the platform library.
        setenv("ZELK_COM1", pty_.devicePath().c_str(), 1);
        setenv("ZELK_UPLOADER_REBOOT_WAIT_MS", "100", 1);
        MbSharedMemory = {};
        CopyPlugins(DeliveredPlugins());
        Start();
    }
    void TearDown() override
    {
        if (form && form->LinkControlTimer->isActive()) form->StopLink();
        WindowFixture::TearDown();
        platform::setSerialDeviceMapping("COM1", "");
        unsetenv("ZELK_COM1");
        tcp_.stop();
        pty_.stop();
        MbSharedMemory = {};
    }

    void Connect(int linkType)
    {
        form->SetConnectDialog([linkType](TForm1& f) {
            std::strcpy(f.FComName, "COM1");
            f.FBaudCode = 9;
            f.FRtuAddr = 1;
            std::strcpy(f.FIpAddr, netns::kLeadingBlock);
            return linkType;
        });
        form->TransStartExecute();
        ASSERT_TRUE(WaitForSession());
    }
    bool WaitForSession()
    {
        return QTest::qWaitFor(
            [&] {
                form->ActionList1Update();
                return form->FLink->SessionUp() && LineStatusRead.load() != 0 &&
                       form->Action(TMainAction::EditConfig)->isEnabled();
            },
            10000);
    }
    void Trigger(TMainAction action)
    {
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(action)->isEnabled());
        form->Action(action)->trigger();
    }
    std::vector<QString> TakeTexts()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(texts_, {});
    }
    QTreeWidgetItem* Node(int position) const { return form->FRootNode->child(position); }
    // Deletes the block of a position through the tree, answering Yes.
    void DeleteBlock(int position)
    {
        form->TreeCard->setFocus();
        form->TreeCard->setCurrentItem(Node(position));
        Trigger(TMainAction::CardDel);
        TakeTexts();
    }
    // The upload dialog, once it is up, handed to `user`; true when it was offered.
    void OnUploadDialog(std::function<void(TUploader&)> user)
    {
        QTimer::singleShot(0, form.get(), [this, user] {
            ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<TUploader*>(QApplication::activeModalWidget()); }));
            user(*qobject_cast<TUploader*>(QApplication::activeModalWidget()));
        });
    }

    zelksim::Line line_;
    zelksim::Responder responder_{line_, 1};
    zelksim::Loader loader_{line_};
    zelksim::TcpServer tcp_{responder_};
    zelksim::LoaderPtyServer pty_{responder_, loader_};
    std::mutex mutex_;
    std::vector<QString> texts_;
    std::deque<int> answers_;
};

TEST_F(ConfigRoad, EditingTheConnectedLineAndLeavingItWithItsQuestions)
{
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect(100));
    Trigger(TMainAction::EditConfig);
    EXPECT_EQ(f.FMode, 2);
    EXPECT_FALSE(f.LinkControlTimer->isActive());
    EXPECT_TRUE(f.FReconnect);
    EXPECT_EQ(f.windowTitle(), "COM1 - Настройка блоков ZELK");
    f.ActionList1Update();
    EXPECT_EQ(f.StatPanels[2]->text(), "Конфигурирование");
    EXPECT_TRUE(f.Action(TMainAction::EditConfig)->isChecked());
    EXPECT_EQ(Node(0)->text(0), "0: KNO-5");
    EXPECT_EQ(Node(1)->text(0), "1: KDV-31");
    EXPECT_EQ(Node(12)->text(0), "12: (Нет блока)");
    // The connected leading block stays.
    f.TreeCard->setFocus();
    f.TreeCard->setCurrentItem(Node(0));
    f.ActionList1Update();
    EXPECT_FALSE(f.Action(TMainAction::CardDel)->isEnabled());

    DeleteBlock(9);
    EXPECT_TRUE(f.FModified);

    // A cancelled upload keeps the mode and the change.
    bool rtuOnly = false;
    OnUploadDialog([&](TUploader& dialog) {
        rtuOnly = dialog.RBCom->isChecked() && !dialog.RBTcp->isEnabled();
        dialog.Button1->click();
    });
    Trigger(TMainAction::SaveConfig);
    EXPECT_TRUE(rtuOnly);
    EXPECT_EQ(f.FMode, 2);
    EXPECT_TRUE(f.FModified);

    // Leaving asks; Cancel keeps the mode.
    answers_ = {platform::IdCancel};
    Trigger(TMainAction::EditConfig);
    EXPECT_EQ(TakeTexts(), std::vector<QString>{"Записать изменения конфигурации в ведущий блок линейки?"});
    EXPECT_EQ(f.FMode, 2);
    EXPECT_TRUE(f.Action(TMainAction::EditConfig)->isChecked());

    // No leaves it and connects again.
    answers_ = {platform::IdNo};
    Trigger(TMainAction::EditConfig);
    EXPECT_EQ(f.FMode, 0);
    ASSERT_TRUE(WaitForSession());
    EXPECT_EQ(Node(9)->text(0), "9: KWT-7");

    // Breaking the connection from mode 2 asks only about the changes, and does not reconnect.
    Trigger(TMainAction::EditConfig);
    DeleteBlock(3);
    answers_ = {platform::IdNo};
    Trigger(TMainAction::TransStop);
    EXPECT_EQ(TakeTexts(), std::vector<QString>{"Записать изменения конфигурации в ведущий блок линейки?"});
    EXPECT_EQ(f.FMode, 0);
    EXPECT_FALSE(f.LinkControlTimer->isActive());
    EXPECT_EQ(f.windowTitle(), "Настройка блоков ZELK");
}

TEST_F(ConfigRoad, AWriteThroughTheRtuUploaderReconnects)
{
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect(100));
    Trigger(TMainAction::EditConfig);
    DeleteBlock(9);
    const int before = loader_.completed();
    QTimer boxes;  // the plug-in's own success box
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(QMessageBox::Ok);
    });
    boxes.start(10);
    OnUploadDialog([&](TUploader& dialog) {
        QWidget* panel = nullptr;
        for (QWidget* w : dialog.findChildren<QWidget*>("Panel1", Qt::FindDirectChildrenOnly))
            if (w->isVisible()) panel = w;
        ASSERT_NE(panel, nullptr);
        panel->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loader_.completed() > before && dialog.Button1->isEnabled(); },
                                    20000));
        dialog.Button1->click();
    });
    Trigger(TMainAction::SaveConfig);
    EXPECT_EQ(loader_.completed(), before + 1);
    // The image holds the edited line: the type list of the line status block, which follows
    // the one interface's addresses, big-endian, with position 9 now empty.
    std::vector<uint8_t> types;
    for (uint16_t type : {4, 64, 42, 69, 65, 38, 67, 68, 34, 0, 0, 0, 0, 0, 0, 0}) {
        types.push_back(uint8_t(type >> 8));
        types.push_back(uint8_t(type));
    }
    EXPECT_EQ(loader_.bytes(24 + 10, 32), types);
    EXPECT_FALSE(f.FModified);
    EXPECT_EQ(f.FMode, 0);
    ASSERT_TRUE(WaitForSession());
}

TEST_F(ConfigRoad, OverTcpABlockOnlyTheRtuUploaderProgramsIsLeftWithoutAWrite)
{
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect(300));
    Trigger(TMainAction::EditConfig);
    EXPECT_EQ(f.windowTitle(), QString::fromLatin1(netns::kLeadingBlock) + " - Настройка блоков ZELK");
    DeleteBlock(9);
    Trigger(TMainAction::SaveConfig);
    EXPECT_EQ(TakeTexts(), std::vector<QString>{"Загрузчики конфигурации не найдены."});
    EXPECT_EQ(f.FMode, 0);
    EXPECT_FALSE(f.FModified);
    ASSERT_TRUE(WaitForSession());
    EXPECT_EQ(QString::fromLatin1(f.FIpAddr), QString::fromLatin1(netns::kLeadingBlock));
}

} // namespace
