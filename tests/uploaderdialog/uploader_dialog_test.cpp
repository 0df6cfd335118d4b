// The upload dialog with the two uploader plug-ins embedded, driven from the host's side as a
// user would: the panel shown by connection type, Close held while an upload runs, and the
// result that only the shown form's last upload gives. The TCP uploader writes to the
// simulated loader on the leading block's address inside a private network namespace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "app/main/uploader_form.h"
#include "app/main/uploader_rules.h"
#include "platform/message_box.h"
#include "tests/netns/netns_addresses.h"
#include "tests/plugin_exports.h"
#include "tests/qt_printers.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/uploader/form_host.h"
#include "uploader/upload_messages.h"

namespace {

using uploader::test::waitFor;

TEST(UploaderRules, FormsToMake)
{
    struct Case {
        std::vector<int32_t> ids;
        uint32_t mask;
        int32_t tcp;
        int32_t com;
    };
    const Case cases[] = {
        {{1, 2}, 3, 1, 0},
        {{2, 1}, 2, -1, 1},
        {{2, 1}, 1, 0, -1},
        {{1, 1, 2, 2}, 3, 2, 0},  // the first of each identifier
        {{7, 2}, 3, 1, -1},
        {{}, 3, -1, -1},
    };
    for (const Case& c : cases) {
        TUploaderTable table{};
        table.Count = int32_t(c.ids.size());
        std::copy(c.ids.begin(), c.ids.end(), table.Ids);
        const TUploaderRules::TForms forms = TUploaderRules::FormsToMake(table, c.mask);
        EXPECT_EQ(forms.TcpIndex, c.tcp);
        EXPECT_EQ(forms.ComIndex, c.com);
    }
}

TEST(UploaderRules, Closing)
{
    using C = TUploaderRules::TClose;
    struct Case { int answer; bool enabled; C close; };
    for (const Case& c : {Case{0, false, C::Stay}, Case{1, true, C::Cancel}, Case{3, true, C::Ok}}) {
        EXPECT_EQ(TUploaderRules::CloseEnabled(c.answer), c.enabled);
        EXPECT_EQ(TUploaderRules::OnClose(c.answer), c.close);
    }
}

class UploaderDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(server().start(netns::kLeadingBlock, zelksim::kLoaderPort, &error)) << error;
        setenv("ZELK_UPLOADER_REBOOT_WAIT_MS", "100", 1);
        host().LoadLibs(std::vector<std::string>{pluginPath("ovkUploader_RTU"), pluginPath("ovkUploader_TCP")});
        ASSERT_EQ(host().FUploaders.Count, 2);
    }
    static zelksim::Line& line() { static zelksim::Line l; return l; }
    static zelksim::Loader& loader() { static zelksim::Loader l(line()); return l; }
    static zelksim::LoaderTcpServer& server() { static zelksim::LoaderTcpServer s(loader()); return s; }
    static TPluginHost& host() { static TPluginHost h; return h; }

    void SetUp() override
    {
        // The plug-ins' own boxes are real ones: read and closed here.
        QObject::connect(&boxCloser_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_.push_back(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        boxCloser_.start(10);
        std::vector<uint8_t> image(288);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
        dump_.set(image);
    }

    // Runs the dialog; `user` acts once it is shown.
    bool Run(uint32_t mask, std::function<void(TUploader&)> user)
    {
        TUploader dialog(&owner_);
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
            user(dialog);
        });
        return dialog.Execute(host().FUploaders, &dump_.dump, mask, 0xFFFF, 1, 9, 9, netns::kLeadingBlock, 0xFF, 0,
                              0);
    }
    static QWidget* Panel(TUploader& dialog, const char* group)
    {
        for (QWidget* panel : dialog.findChildren<QWidget*>("Panel1", Qt::FindDirectChildrenOnly))
            if (panel->isVisible()) return panel->findChild<QWidget*>(group)->isVisibleTo(panel) ? panel : nullptr;
        return nullptr;
    }
    static bool FormsFreed()
    {
        for (int i = 0; i < 2; ++i)
            if (*static_cast<QWidget**>(host().FUploaders.Libs[i]->symbol("_fLoader")) != nullptr) return false;
        return true;
    }

    QWidget owner_;
    uploader::test::OneBankDump dump_;
    QTimer boxCloser_;
    std::vector<QString> boxes_;
};

TEST_F(UploaderDialog, OnlyTheRtuUploaderOffered)
{
    const bool written = Run(kUploadMaskRtu, [](TUploader& dialog) {
        EXPECT_FALSE(dialog.RBTcp->isEnabled());
        EXPECT_TRUE(dialog.RBCom->isEnabled());
        EXPECT_TRUE(dialog.RBCom->isChecked());
        EXPECT_NE(Panel(dialog, "gbRTU"), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Запись конфигурации");
        ASSERT_TRUE(waitFor([&] { return dialog.Button1->isEnabled(); }));
        dialog.Button1->click();
    });
    EXPECT_FALSE(written);
    EXPECT_TRUE(FormsFreed());
}

TEST_F(UploaderDialog, UploadOverTcpHoldsTheDialogUntilItEnds)
{
    const int before = loader().completed();
    bool escapeKeptItOpen = false;
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        EXPECT_TRUE(dialog.RBTcp->isChecked());
        QWidget* panel = Panel(dialog, "gbTCP");
        ASSERT_NE(panel, nullptr);
        panel->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(waitFor([&] { return !dialog.Button1->isEnabled(); }));
        dialog.reject();  // Escape and the close box come here too
        escapeKeptItOpen = dialog.isVisible();
        ASSERT_TRUE(waitFor([&] { return dialog.Button1->isEnabled(); }));
        dialog.Button1->click();
    });
    EXPECT_TRUE(escapeKeptItOpen);
    EXPECT_TRUE(written);
    EXPECT_EQ(loader().completed(), before + 1);
    EXPECT_EQ(loader().bytes(0, 288), dump_.bank);
    EXPECT_EQ(boxes_, std::vector<QString>{"Запись конфигурация успешно завершена."});
    EXPECT_TRUE(FormsFreed());
}

TEST_F(UploaderDialog, OnlyTheShownFormsLastUploadCounts)
{
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        Panel(dialog, "gbTCP")->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(waitFor([&] { return !boxes_.empty() && dialog.Button1->isEnabled(); }));
        dialog.RBCom->click();
        EXPECT_NE(Panel(dialog, "gbRTU"), nullptr);
        dialog.Button1->click();
    });
    EXPECT_FALSE(written);
    EXPECT_TRUE(FormsFreed());
}

TEST_F(UploaderDialog, AFormThatCannotBeMade)
{
    // The TCP form is made first; then the RTU uploader's cannot be, and the TCP one is freed.
    TUploaderTable table = host().FUploaders;
    for (int32_t i = 0; i < table.Count; ++i)
        if (table.Ids[i] == kUploaderRtu)
            table.GetForm[i] = [](const TConfigDump*, QWidget*, QWidget**, uint16_t, int32_t, int32_t, int32_t,
                                  const char*, uint8_t, uint8_t, uint8_t) -> QWidget* { return nullptr; };
    std::vector<QString> shown;
    platform::setMessageBoxHook([&](const QString&, const QString& text, platform::MsgIcon icon, platform::MsgButtons) {
        shown.push_back(text);
        EXPECT_EQ(icon, platform::MsgIcon::Error);
        return int(platform::IdOk);
    });
    TUploader dialog(&owner_);
    EXPECT_FALSE(dialog.Execute(table, &dump_.dump, kUploadMaskTcp | kUploadMaskRtu, 0xFFFF, 1, 9, 9,
                                netns::kLeadingBlock, 0xFF, 0, 0));
    platform::setMessageBoxHook({});
    EXPECT_EQ(shown, std::vector<QString>{"Недостаточно памяти."});
    EXPECT_TRUE(FormsFreed());
}

} // namespace
