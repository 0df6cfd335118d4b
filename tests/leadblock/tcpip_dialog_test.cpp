// The TCP/IP settings dialog, offscreen: checks at OK, Cancel, and the dialog run by the
// plug-in's export inside the host's application object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "common/ex_controls.h"
#include "leadblock/tcpip_params.h"
#include "leadblock/tcpipproperties.h"
#include "platform/message_box.h"
#include "tests/action_presses.h"
#include "tests/dialog_test_helpers.h"
#include "tests/leadblock/os_plugin.h"

namespace {

// One message box the dialog asked for, recorded by the hook and never shown.
struct Shown {
    QString caption, text;
    platform::MsgIcon icon;
    platform::MsgButtons buttons;
};

class TcpIpDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook records every box and replies with answer, so a test sets the reply to a
        // question before it runs the dialog.
        platform::setMessageBoxHook([this](const QString& caption, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons buttons) {
            shown.push_back({caption, text, icon, buttons});
            return answer;
        });
    }
    // The hook captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { platform::setMessageBoxHook({}); }

    // Runs the dialog over the block; act works on it while it is shown. A dialog that
    // act left open is cancelled, so a failing check cannot hang the test.
    int run(uint8_t* block, bool two, const std::function<void()>& act)
    {
        // The timer is queued before Execute blocks and fires inside Execute's event loop. That is
        // when the dialog is shown and act can work on it.
        QTimer::singleShot(0, &dialog, [&] {
            act();
            // leftOpen records that OK did not close the dialog, so a test can tell that a check
            // stopped it.
            if (dialog.isVisible()) {
                leftOpen = true;
                dialog.reject();
            }
        });
        // Execute returns 0 when OK accepts and writes the block, and 1 when the dialog is
        // cancelled or rejected.
        return dialog.Execute(block, two, nullptr);
    }
    void fill(QLineEdit* edit, const char* text) { edit->setText(QString::fromLatin1(text)); }
    // Interface 1's IP address, mask and gateway, then interface 2's.
    std::array<QLineEdit*, 6> addressEdits() const
    {
        return {dialog.IpEdit1, dialog.MaskEdit1, dialog.RouterEdit1,
                dialog.IpEdit2, dialog.MaskEdit2, dialog.RouterEdit2};
    }
    void fillAll(const std::array<const char*, 6>& texts)
    {
        const std::array<QLineEdit*, 6> edits = addressEdits();
        for (size_t k = 0; k < edits.size(); ++k)
            fill(edits[k], texts[k]);
    }

    TPropertiesTcpIp dialog;
    std::vector<Shown> shown;
    // Defaults to Yes, so an unexpected question lets OK go on.
    int answer = platform::IdYes;
    bool leftOpen = false;
};

TEST_F(TcpIpDialogTest, ZeroBlockIsRefusedAtTheFirstAddress)
{
    uint8_t block[64] = {};
    bool visibleAfterOk = false;
    const int result = run(block, true, [&] {
        EXPECT_EQ(dialog.windowTitle(), "Свойства: TCP/IP");
        for (QLineEdit* edit : addressEdits())
            EXPECT_EQ(edit->text(), "0.0.0.0");
        dialog.OKButton->click();
        visibleAfterOk = dialog.isVisible();
        EXPECT_EQ(dialog.focusWidget(), dialog.IpEdit1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(visibleAfterOk);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Свойства: TCP/IP");
    EXPECT_EQ(shown[0].text, "0.0.0.0 - неверный IP-адрес.");
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 64), std::vector<uint8_t>(64, 0));
}

TEST_F(TcpIpDialogTest, EachAddressHasItsOwnMessage)
{
    // The member pointer lets one loop put a bad text into a different field each pass while the
    // other five fields hold good values.
    struct Step {
        QLineEdit* TPropertiesTcpIp::*edit;
        const char* bad;
        const char* message;
    };
    const Step steps[] = {
        {&TPropertiesTcpIp::MaskEdit1, "0.0.0.0", "0.0.0.0 - неверная маска подсети."},
        {&TPropertiesTcpIp::RouterEdit1, "10.0.0.255", "10.0.0.255 - неверный IP-адрес основного шлюза."},
        {&TPropertiesTcpIp::IpEdit2, "10.1.2", "10.1.2 - неверный IP-адрес."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        shown.clear();
        uint8_t block[64] = {};
        run(block, true, [&] {
            // Interface 1's gateway is zero, which a gateway accepts, so only the bad field can
            // trigger a message.
            fillAll({"10.0.0.1", "255.0.0.0", "0.0.0.0", "10.0.0.2", "255.0.0.0", "10.0.0.254"});
            fill(dialog.*step.edit, step.bad);
            dialog.OKButton->click();
            EXPECT_EQ(dialog.focusWidget(), dialog.*step.edit);
        });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, step.message);
        // leftOpen shows that the refusal kept the dialog open until run cancelled it. It is reset
        // for the next step.
        EXPECT_TRUE(leftOpen);
        leftOpen = false;
    }
}

TEST_F(TcpIpDialogTest, OkWritesTheAddressesAndKeepsTheReservedWords)
{
    uint8_t block[64];
    // The 0x5A fill shows which bytes OK writes: the address words change, and each interface's
    // reserved words must still read 0x5A5A.
    std::memset(block, 0x5A, sizeof block);
    const int result = run(block, true, [&] {
        fillAll({"192.168.1.10", "255.255.255.0", "0.0.0.0", "10.0.0.2", "255.0.0.0", "10.0.0.1"});
        dialog.OKButton->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown.empty());
    const TTcpIpExtParams one = readIface(block, 0), two = readIface(block, 1);
    EXPECT_EQ(addressText(one.Ip), "192.168.1.10");
    EXPECT_EQ(addressText(one.Mask), "255.255.255.0");
    EXPECT_EQ(addressText(one.Router), "0.0.0.0");
    EXPECT_EQ(addressText(two.Ip), "10.0.0.2");
    EXPECT_EQ(addressText(two.Router), "10.0.0.1");
    for (int i = 0; i < 2; ++i)
        for (uint16_t w : (i == 0 ? one : two).Reserved)
            EXPECT_EQ(w, 0x5A5A);
}

TEST_F(TcpIpDialogTest, CancelChangesNothing)
{
    uint8_t block[64] = {};
    for (int k = 0; k < 64; k += 2)
        block[k] = uint8_t(k / 2 + 1);
    uint8_t before[64];
    std::memcpy(before, block, sizeof block);
    const int result = run(block, true, [&] {
        EXPECT_EQ(dialog.IpEdit1->text(), "1.2.3.4");
        EXPECT_EQ(dialog.RouterEdit2->text(), "25.26.27.28");
        fill(dialog.IpEdit1, "192.168.1.10");
        dialog.CancelButton->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(std::memcmp(block, before, sizeof block), 0);
}

TEST_F(TcpIpDialogTest, EqualAddressesAskFirst)
{
    uint8_t block[64] = {};
    auto fillEqual = [&] { fillAll({"10.0.0.5", "255.0.0.0", "0.0.0.0", "10.0.0.5", "255.0.0.0", "0.0.0.0"}); };
    // When the equal-address question is answered No, OK stays open with focus on the second IP
    // and writes nothing. The Yes run below then writes the block.
    answer = platform::IdNo;
    EXPECT_EQ(run(block, true, [&] {
        fillEqual();
        dialog.OKButton->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.IpEdit2);
    }), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "IP-адреса интерфейсов совпадают.\n\nПродолжить?");
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(block[0], 0);

    answer = platform::IdYes;
    EXPECT_EQ(run(block, true, [&] {
        fillEqual();
        dialog.OKButton->click();
    }), 0);
    // The last octet of interface 2's IP is 5 only if the Yes run wrote the block.
    EXPECT_EQ(readIface(block, 1).Ip[3], 5);
}

TEST_F(TcpIpDialogTest, OneInterfaceHidesTheSecondAndLeavesItsBytes)
{
    uint8_t block[64];
    std::memset(block, 0, 32);
    // Interface 2's half is filled with 0x77, so any write to it would show at its first and last
    // byte.
    std::memset(block + 32, 0x77, 32);
    bool secondVisible = true;
    EXPECT_EQ(run(block, false, [&] {
        secondVisible = dialog.GroupBox2->isVisible();
        fill(dialog.IpEdit1, "10.0.0.1");
        fill(dialog.MaskEdit1, "255.0.0.0");
        fill(dialog.RouterEdit1, "10.0.0.254");
        dialog.OKButton->click();
    }), 0);
    EXPECT_FALSE(secondVisible);
    EXPECT_EQ(readIface(block, 0).Router[3], 254);
    EXPECT_EQ(block[32], 0x77);
    EXPECT_EQ(block[63], 0x77);
}

// However OK is pressed, an address its field refuses stops it with the field's message and the
// dialog stays with the text as typed; a good one is written.
class TcpIpDialogPresses : public testing::TestWithParam<Press> {};

TEST_P(TcpIpDialogPresses, RefusedAddressStopsOkAndAGoodOneIsWritten)
{
    // One good text and one three-part text, each typed into interface 1's IP and OK pressed in
    // the way the parameter selects.
    for (const QString& typed : {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0")}) {
        SCOPED_TRACE(typed.toStdString());
        const bool valid = typed == QStringLiteral("10.0.0.7");
        // A fresh dialog for each text, so nothing from the good run carries into the refused one.
        TPropertiesTcpIp dialog;
        uint8_t block[32] = {};
        AnsweredBoxes boxes;
        PressOutcome after;
        whenShown([&] {
            dialog.MaskEdit1->setText(QStringLiteral("255.0.0.0"));
            after = TypeAndPress(&dialog, dialog.IpEdit1, dialog.OKButton, typed, GetParam());
            // A press that left the dialog open is followed by reject, so Execute returns.
            if (dialog.isVisible())
                dialog.reject();
        });
        const int result = dialog.Execute(block, false, nullptr);
        if (valid) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(addressText(readIface(block, 0).Ip), "10.0.0.7");
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        } else {
            ExpectRefused(after, boxes.texts, typed, typed + QStringLiteral(" - неверный IP-адрес."));
            EXPECT_EQ(result, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPress, TcpIpDialogPresses, EveryPressButTheAccelerator(),
                         [](const auto& info) { return PressName(info.param); });

// The plug-in's export runs the dialog over the host window inside the host's
// application object.
TEST(TcpIpDialogExport, RunsOverTheHostWindow)
{
    OsPluginLib lib("ovkOS_MBTCP2_ksm3_6");
    ASSERT_TRUE(lib.bound());
    // The export is a slot for a dialog pointer. It is null before a run, points at the shown
    // dialog during the run, and is null again after it.
    auto* instance = static_cast<TPropertiesTcpIp**>(lib.library.symbol("PropertiesTcpIp"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(*instance, nullptr);

    QWidget host;
    host.show();
    uint8_t block[64] = {};
    QWidget* seenParent = nullptr;
    bool instanceSet = false;
    // act(false) presses Cancel; act(true) fills all six fields by object name and presses OK,
    // then cancels if a field was refused.
    auto act = [&](bool ok) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        seenParent = modal->parentWidget();
        instanceSet = static_cast<QWidget*>(*instance) == modal;
        if (!ok) {
            modal->findChild<QPushButton*>("CancelButton")->click();
            return;
        }
        const char* texts[6][2] = {{"IpEdit1", "172.16.0.10"}, {"MaskEdit1", "255.255.0.0"},
                                   {"RouterEdit1", "172.16.0.1"}, {"IpEdit2", "10.0.0.10"},
                                   {"MaskEdit2", "255.0.0.0"}, {"RouterEdit2", "0.0.0.0"}};
        for (const auto& t : texts)
            modal->findChild<QLineEdit*>(t[0])->setText(t[1]);
        modal->findChild<QPushButton*>("OKButton")->click();
        if (modal->isVisible())
            modal->findChild<QPushButton*>("CancelButton")->click();
    };

    QTimer::singleShot(0, [&] { act(false); });
    // Cancel gives 1 and leaves the block at zero.
    EXPECT_EQ(lib.setupExtParams(64, block, &host), 1);
    EXPECT_EQ(block[0], 0);

    QTimer::singleShot(0, [&] { act(true); });
    EXPECT_EQ(lib.setupExtParams(64, block, &host), 0);
    // The modal dialog was parented to the host widget passed in, and the slot held it while it
    // was shown.
    EXPECT_EQ(seenParent, &host);
    EXPECT_TRUE(instanceSet);
    EXPECT_EQ(*instance, nullptr);
    EXPECT_EQ(addressText(readIface(block, 0).Ip), "172.16.0.10");
    // With a 64-byte block, both interfaces are written.
    EXPECT_EQ(addressText(readIface(block, 1).Mask), "255.0.0.0");
}

} // namespace
