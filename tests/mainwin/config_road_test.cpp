// The connected line's configuration on the main window, against the simulated line: entering
// it from a connection over a pseudo-terminal, the questions on leaving, a cancelled write,
// writes of an edited line with the leading block's settings into the simulated loader over
// Modbus TCP (in the private network namespace) and over a pseudo-terminal followed by the
// reconnect to the block's new addresses, and a leading block that only the RTU uploader
// programs, which over Modbus TCP leaves the configuration and reconnects without a write.
#include "window_fixture.h"

#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/ksm8rtuparam.h"
#include "app/main/maintexts.h"
#include "app/main/uploader_form.h"
#include "common/ex_controls.h"
#include "platform/serial_port.h"
#include "tests/netns/netns_addresses.h"
#include "tests/qt_printers.h"
#include "tests/line_with_loader.h"
#include "tests/sim/tcp_server.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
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
        // The plug-ins' own boxes are real ones: read and closed here.
        QObject::connect(&pluginBoxes_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::lock_guard lock(mutex_);
                pluginTexts_.push_back(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        pluginBoxes_.start(10);
        std::string error;
        ASSERT_TRUE(sim_.Start(&error)) << error;
        MbSharedMemory = {};
        CopyPlugins(DeliveredPlugins());
        Start();
        rtuParamForm_ = std::make_unique<TKsm8RtuParamForm>(form.get());
        Ksm8RtuParamForm = rtuParamForm_.get();
    }
    void TearDown() override
    {
        if (form && form->LinkControlTimer->isActive()) form->StopLink();
        Ksm8RtuParamForm = nullptr;
        rtuParamForm_.reset();
        WindowFixture::TearDown();
        sim_.Stop();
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
            kLinkWaitMs);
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
    std::vector<QString> TakePluginTexts()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(pluginTexts_, {});
    }
    QTreeWidgetItem* Node(int position) const { return form->FRootNode->child(position); }
    void Select(int position)
    {
        form->TreeCard->setFocus();
        form->TreeCard->setCurrentItem(Node(position));
    }
    // Deletes the block of a position through the tree, answering Yes.
    void DeleteBlock(int position)
    {
        Select(position);
        Trigger(TMainAction::CardDel);
        TakeTexts();
    }
    // The modal dialog of this object name, once it is up, handed to `user`. The plug-ins'
    // dialogs are classes of their own copies of the libraries: only their widgets are known here.
    void OnModal(const QString& name, std::function<void(QWidget&)> user)
    {
        QTimer::singleShot(0, form.get(), [name, user] {
            QWidget* dialog = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                dialog = QApplication::activeModalWidget();
                return dialog && dialog->objectName() == name;
            }, kLinkWaitMs));
            user(*dialog);
        });
    }
    void OnUploadDialog(std::function<void(TUploader&)> user)
    {
        OnModal("Uploader", [user](QWidget& dialog) { user(static_cast<TUploader&>(dialog)); });
    }
    // Starts the upload on the panel the upload dialog shows and closes the dialog once the
    // upload has ended. An upload that does not end is stopped, and one that failed said what
    // the panel showed, so that the dialog closes either way: left open, it would keep the window
    // in its modal loop until the test is killed, with nothing told.
    void UploadOnTheShownPanel(TUploader& dialog)
    {
        const int before = sim_.loader.completed();
        QWidget* panel = nullptr;
        for (QWidget* w : dialog.findChildren<QWidget*>("Panel1", Qt::FindDirectChildrenOnly))
            if (w->isVisible()) panel = w;
        ASSERT_NE(panel, nullptr);
        panel->findChild<QPushButton*>("btStart")->click();
        const bool ended = QTest::qWaitFor([&] { return sim_.loader.completed() > before && dialog.Button1->isEnabled(); },
                                           kLinkWaitMs);
        if (!ended) {
            auto* stop = panel->findChild<QPushButton*>("btStop");
            ADD_FAILURE() << "the upload did not end: " << sim_.loader.completed() - before << " completed, "
                          << (stop->isEnabled() ? "still running" : "stopped") << ", the panel showing \""
                          << panel->findChild<QLabel*>("L_State")->text().toStdString() << "\"";
            if (stop->isEnabled())
                stop->click();
            (void)QTest::qWaitFor([&] { return dialog.Button1->isEnabled(); }, kLinkWaitMs);
        }
        dialog.Button1->click();
    }

    LineWithLoader sim_;
    std::unique_ptr<TKsm8RtuParamForm> rtuParamForm_;
    QTimer pluginBoxes_;
    std::mutex mutex_;
    std::vector<QString> texts_;
    std::vector<QString> pluginTexts_;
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

// A write of the edited connected line: the leading block and the link it is connected over,
// the addresses typed into its TCP/IP dialog (interface 1, then 2; none: it has no dialog), the
// Modbus address typed into its Modbus RTU dialog (0: it has none), and where the window
// connects again afterwards over Modbus TCP (none: no address answers, which is reported once).
struct WriteCase {
    const char* name;
    int32_t linkType;  // 100 Modbus RTU over COM1, 300 Modbus TCP
    uint16_t leader;
    const char* leaderName;
    std::vector<const char*> interfaces;
    uint8_t rtuAddr;
    const char* reconnectAt;  // over Modbus TCP
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Addresses the namespace does not hold: a connection to them fails at once.
constexpr const char* kUnreachable = "10.78.0.1";
constexpr const char* kUnreachable2 = "10.78.0.2";

const WriteCase kWriteCases[] = {
    {"Ksm8OverTcp", 300, 6, "KSM-8", {netns::kSecondInterface}, 17, netns::kSecondInterface},
    {"Ksm3_6OverTcpReachedAtInterface2", 300, 5, "KSM-3-6", {kUnreachable, netns::kSecondInterface}, 0,
     netns::kSecondInterface},
    {"Ksm3_6OverTcpReachedAtNoInterface", 300, 5, "KSM-3-6", {kUnreachable, kUnreachable2}, 0, nullptr},
    {"Ksm8OverAPseudoTerminal", 100, 6, "KSM-8", {netns::kLeadingBlock}, 33, nullptr},
    {"Kno5OverAPseudoTerminal", 100, 4, "KNO-5", {}, 0, nullptr},
};

std::array<uint8_t, 4> Octets(const char* dotted)
{
    std::array<uint8_t, 4> octets{};
    const QStringList parts = QString::fromLatin1(dotted).split(QLatin1Char('.'));
    for (size_t k = 0; k < octets.size() && k < size_t(parts.size()); ++k)
        octets[k] = uint8_t(parts[qsizetype(k)].toUInt());
    return octets;
}

class ConfigWrite : public ConfigRoad, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ConfigWrite, TheEditedLineIsWrittenAndShownAfterTheReconnect)
{
    const WriteCase& c = GetParam();
    TForm1& f = *form;
    sim_.line.configure(zelksim::Line::statusOf({c.leader, 64, 42, 69}));
    ASSERT_NO_FATAL_FAILURE(Connect(c.linkType));
    Trigger(TMainAction::EditConfig);
    ASSERT_EQ(f.FMode, 2);
    EXPECT_EQ(Node(0)->text(0), QStringLiteral("0: ") + c.leaderName);
    DeleteBlock(2);
    Select(3);
    Trigger(TMainAction::CardUp);
    PutBlock(6, "KHT-7");
    const zelksim::LineTypes edited{c.leader, 64, 69, 0, 0, 0, 42};

    // The leading block's settings are asked for before anything is written; they are given
    // with the leading block selected.
    const bool tcp = c.linkType >= 200;
    Select(0);
    if (!c.interfaces.empty()) {
        Trigger(TMainAction::SaveConfig);
        EXPECT_EQ(TakeTexts(), std::vector<QString>{c.rtuAddr ? "Проверьте IP-адрес и Modbus RTU параметры ведущего блока."
                                                               : "Проверьте IP-адрес ведущего блока."});
        EXPECT_EQ(f.FMode, 2);
        OnModal("PropertiesTcpIp", [&](QWidget& dialog) {
            // Over Modbus TCP interface 1 starts as the address connected to, with its class's mask.
            if (tcp) {
                EXPECT_EQ(dialog.findChild<QLineEdit*>("IpEdit1")->text(), netns::kLeadingBlock);
                EXPECT_EQ(dialog.findChild<QLineEdit*>("MaskEdit1")->text(), "255.0.0.0");
            }
            for (size_t k = 0; k < c.interfaces.size(); ++k) {
                const QString n = QString::number(k + 1);
                dialog.findChild<QLineEdit*>("IpEdit" + n)->setText(c.interfaces[k]);
                dialog.findChild<QLineEdit*>("MaskEdit" + n)->setText("255.255.0.0");
                dialog.findChild<QLineEdit*>("RouterEdit" + n)->setText("0.0.0.0");
            }
            dialog.findChild<QPushButton*>("OKButton")->click();
        });
        Trigger(TMainAction::SetIP);
        EXPECT_TRUE(f.FIpSet);
    }
    if (c.rtuAddr != 0) {
        OnModal("Ksm8RtuParamForm", [&](QWidget&) {
            rtuParamForm_->AddrEdit->selectAll();
            QTest::keyClicks(rtuParamForm_->AddrEdit, QString::number(c.rtuAddr));
            rtuParamForm_->OKButton->click();
        });
        Trigger(TMainAction::SetRtuParam);
        EXPECT_EQ(f.FNewRtuAddr, c.rtuAddr);
    }

    // Only the uploader of the link in use is offered.
    bool offeredTheLink = false;
    OnUploadDialog([&](TUploader& dialog) {
        offeredTheLink = tcp ? dialog.RBTcp->isChecked() && !dialog.RBCom->isEnabled()
                             : dialog.RBCom->isChecked() && !dialog.RBTcp->isEnabled();
        UploadOnTheShownPanel(dialog);
    });
    const int before = sim_.loader.completed();
    Trigger(TMainAction::SaveConfig);
    EXPECT_TRUE(offeredTheLink);
    EXPECT_EQ(sim_.loader.completed(), before + 1);
    EXPECT_EQ(TakePluginTexts(), std::vector<QString>{"Запись конфигурация успешно завершена."});
    // The reconnect tries every address before anything is said, and says it once.
    const bool reconnects = !tcp || c.reconnectAt;
    EXPECT_EQ(TakeTexts(), reconnects ? std::vector<QString>{} : std::vector<QString>{MainTexts::CannotConnect});
    EXPECT_EQ(f.FMode, 0);
    EXPECT_FALSE(f.FModified);

    // The block now holds the edited line and the settings typed.
    for (int p = 0; p < zelksim::kPositions; ++p) EXPECT_EQ(sim_.line.type(p), edited[size_t(p)]) << p;
    const std::vector<zelksim::Interface> interfaces = sim_.line.interfaces();
    ASSERT_GE(interfaces.size(), c.interfaces.size());
    for (size_t k = 0; k < c.interfaces.size(); ++k) {
        EXPECT_EQ(interfaces[k].ip, Octets(c.interfaces[k])) << k;
        EXPECT_EQ(interfaces[k].mask, Octets("255.255.0.0")) << k;
    }
    const uint8_t rtuAddr = c.rtuAddr ? c.rtuAddr : 1;
    EXPECT_EQ(sim_.line.rtuAddress(), rtuAddr);
    EXPECT_EQ(f.FRtuAddr, rtuAddr);

    if (!reconnects) {
        EXPECT_FALSE(f.LinkControlTimer->isActive());
        EXPECT_EQ(f.windowTitle(), "Настройка блоков ZELK");
        // The address the user connected on stays, not the last one tried, and the next
        // connection dialog offers it.
        EXPECT_EQ(QString::fromLatin1(f.FIpAddr), netns::kLeadingBlock);
        EXPECT_EQ(f.FConnectionText, QStringLiteral("TCP/IP, ") + netns::kLeadingBlock);
        EXPECT_TRUE(f.Action(TMainAction::TransStart)->isEnabled());
        f.SetConnectDialog({});
        QString offered;
        OnModal("prn_form", [&](QWidget& dialog) {
            offered = dialog.findChild<QComboBox*>("Edit")->currentText();
            static_cast<QDialog&>(dialog).reject();
        });
        Trigger(TMainAction::TransStart);
        EXPECT_EQ(offered, netns::kLeadingBlock);
        return;
    }
    // The window is connected to the block at its new address and shows the line it holds.
    ASSERT_TRUE(WaitForSession());
    EXPECT_EQ(f.windowTitle(), QString::fromLatin1(tcp ? c.reconnectAt : "COM1") + " - Настройка блоков ZELK");
    if (tcp) {
        EXPECT_EQ(QString::fromLatin1(f.FIpAddr), c.reconnectAt);
        EXPECT_EQ(f.FConnectionText, QStringLiteral("TCP/IP, ") + c.reconnectAt);
    }
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const char* names[] = {c.leaderName, "KDV-31", "KDV-9", nullptr, nullptr, nullptr, "KHT-7"};
        const char* name = size_t(p) < std::size(names) ? names[p] : nullptr;
        EXPECT_EQ(Node(p)->text(0), QStringLiteral("%1: ").arg(p) + (name ? name : "(Нет блока)")) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Leaders, ConfigWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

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
