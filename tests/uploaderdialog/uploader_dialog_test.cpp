// The upload dialog with the two uploader plug-ins embedded, driven from the host's side as a
// user would: the panel shown by connection type, Close held while an upload runs, and the
// result that the upload that ended last gives, whichever form is shown. The TCP uploader writes to the
// simulated loader on the leading block's address inside a private network namespace.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>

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

TEST(UploaderRules, Controls)
{
    using Controls = TUploaderRules::TControls;
    struct Case { bool tcp, com, running; Controls controls; };
    for (const Case& c : {Case{true, true, false, {true, true, true}}, Case{true, true, true, {false, false, false}},
                          Case{false, true, false, {false, true, true}}, Case{true, false, true, {false, false, false}}}) {
        const Controls controls = TUploaderRules::Controls(c.tcp, c.com, c.running);
        EXPECT_EQ(controls.Tcp, c.controls.Tcp);
        EXPECT_EQ(controls.Com, c.controls.Com);
        EXPECT_EQ(controls.Close, c.controls.Close);
    }
}

// Closing after the answers (TCP form's, COM form's) seen one poll after another: the upload
// that ended last decides, whichever form is shown.
TEST(UploaderRules, ClosingTakesTheUploadThatEndedLast)
{
    using C = TUploaderRules::TClose;
    struct Case {
        const char* name;
        std::vector<std::array<int, 2>> polls;
        C close;
    };
    const Case cases[] = {
        {"no upload", {{1, 1}, {1, 1}}, C::Cancel},
        {"running in the form not shown", {{1, 1}, {0, 1}}, C::Stay},
        {"running in the other", {{3, 1}, {3, 0}}, C::Stay},
        {"success", {{0, 1}, {3, 1}}, C::Ok},
        {"success ended before the first poll", {{3, 1}}, C::Ok},
        {"success, then the other form shown", {{0, 1}, {3, 1}, {3, 1}, {3, 1}}, C::Ok},
        {"success, then a failure in the other", {{0, 1}, {3, 1}, {3, 0}, {3, 1}}, C::Cancel},
        {"failure, then a success in the other", {{0, 1}, {1, 1}, {1, 0}, {1, 3}}, C::Ok},
        {"success in each, then a failure", {{1, 3}, {0, 3}, {1, 3}}, C::Cancel},
        {"failure, then the same form succeeds", {{0, 1}, {1, 1}, {0, 1}, {3, 1}}, C::Ok},
    };
    for (const Case& c : cases) {
        TUploaderRules::TUploads uploads;
        for (const auto& answers : c.polls) uploads.Seen(answers);
        EXPECT_EQ(TUploaderRules::OnClose(uploads), c.close) << c.name;
    }
}

class UploaderDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(server().start(netns::kLeadingBlock, zelksim::kLoaderPort, &error)) << error;
        setenv("ZELK_UPLOADER_REBOOT_WAIT_MS", "100", 1);
        setenv("ZELK_COM9", "/nonexistent/ttyZELK", 1);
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
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && readBox_()) {
                boxes_.push_back(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        boxCloser_.start(10);
        std::vector<uint8_t> image(288);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
        dump_.set(image);
    }
    void TearDown() override { loader().setKnobs({}); }

    // A full bank without busy answers: an upload that lasts long enough to try things meanwhile.
    void SetLongDump()
    {
        std::vector<uint8_t> image(65471);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 11 + 3);
        dump_.set(image);
        zelksim::Loader::Knobs knobs;
        knobs.busyEvery = 0;
        loader().setKnobs(knobs);
    }
    // What a user does to leave the upload: the other connection type, Close, Escape and the
    // close box. The dialog must stay as it is.
    static void TryToLeave(TUploader& dialog)
    {
        QTest::mouseClick(dialog.RBCom, Qt::LeftButton);
        dialog.Button1->click();
        dialog.reject();  // Escape
        EXPECT_FALSE(dialog.close());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.RBTcp->isChecked());
        EXPECT_FALSE(dialog.RBCom->isChecked());
        EXPECT_NE(Panel(dialog, "gbTCP"), nullptr);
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
    std::function<bool()> readBox_ = [] { return true; };  // whether the box open now is read yet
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

// Both uploaders offered, a TCP upload running: neither the other connection type nor Close
// takes the user away from it until the block holds the whole image.
TEST_F(UploaderDialog, AnUploadKeepsItsConnectionTypeAndTheDialogUntilTheBlockHoldsTheImage)
{
    SetLongDump();
    const int before = loader().completed();
    int refused = 0;
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        Panel(dialog, "gbTCP")->findChild<QPushButton*>("btStart")->click();
        // At once, before the dialog's buttons have followed the start.
        TryToLeave(dialog);
        ASSERT_TRUE(waitFor([&] { return !dialog.RBCom->isEnabled() && !dialog.Button1->isEnabled(); }));
        auto* user = new QTimer(&dialog);
        QObject::connect(user, &QTimer::timeout, [&] {
            // Nothing of the form can end before this thread has handled it: while the block
            // lacks part of the image, the upload runs.
            if (loader().completed() == before) {
                TryToLeave(dialog);
                ++refused;
            } else if (dialog.Button1->isEnabled()) {
                dialog.Button1->click();
            }
        });
        user->start(20);
    });
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(loader().completed(), before + 1);
    EXPECT_EQ(loader().bytes(0, dump_.bank.size()), dump_.bank);
    EXPECT_EQ(boxes_, std::vector<QString>{"Запись конфигурация успешно завершена."});
    EXPECT_TRUE(FormsFreed());
}

// The block holds the image and restarts: what the user does meanwhile does not turn the write
// into one that did not happen.
TEST_F(UploaderDialog, LeavingDuringTheRebootWaitKeepsTheWrite)
{
    const int before = loader().completed();
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        QWidget* panel = Panel(dialog, "gbTCP");
        panel->findChild<QPushButton*>("btStart")->click();
        auto* state = panel->findChild<QLabel*>("L_State");
        ASSERT_TRUE(waitFor([&] { return state->text() == "Перезагрузка блока, ждите..."; }));
        EXPECT_EQ(loader().completed(), before + 1);
        TryToLeave(dialog);
        ASSERT_TRUE(waitFor([&] { return dialog.Button1->isEnabled(); }));
        dialog.Button1->click();
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(boxes_, std::vector<QString>{"Запись конфигурация успешно завершена."});
    EXPECT_TRUE(FormsFreed());
}

TEST_F(UploaderDialog, FieldsAreNamedByTheirLabels)
{
    const std::map<QString, QString> expected = {
        {"edTCP_Addr", "IP-адрес:"}, {"cbRTU_Com", "СОМ-порт:"}, {"cbRTU_Baud", "Скорость:"},
        {"edRTU_Addr", "Адрес:"}, {"UpDown1", "Адрес:"},
    };
    std::map<QString, QString> named;
    Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        for (QWidget* field : dialog.findChildren<QWidget*>()) {
            const bool input = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                               qobject_cast<QAbstractSpinBox*>(field);
            if (input && !qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
                named[field->objectName()] = field->accessibleName();
        }
        // A label's accelerator reaches its field.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().contains('&')) {
                ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
                EXPECT_EQ(label->buddy()->accessibleName(), QString(label->text()).remove('&'));
            }
        dialog.Button1->click();
    });
    EXPECT_EQ(named, expected);
}

// A look at the other connection type after a successful write does not undo the write.
TEST_F(UploaderDialog, TheOtherConnectionTypeLookedAtAfterASuccessfulWrite)
{
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        Panel(dialog, "gbTCP")->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(waitFor([&] { return !boxes_.empty() && dialog.Button1->isEnabled(); }));
        QTest::mouseClick(dialog.RBCom, Qt::LeftButton);
        EXPECT_NE(Panel(dialog, "gbRTU"), nullptr);
        dialog.Button1->click();
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(boxes_, std::vector<QString>{"Запись конфигурация успешно завершена."});
    EXPECT_TRUE(FormsFreed());
}

// A write that failed after a successful one over the other connection type is the result,
// though the successful form is shown again. COM9 has no device here: the RTU write fails at
// once, and its box is read once the dialog shows the upload running, as a user reads it.
TEST_F(UploaderDialog, AFailedWriteAfterASuccessfulOneOverTheOther)
{
    const bool written = Run(kUploadMaskTcp | kUploadMaskRtu, [&](TUploader& dialog) {
        Panel(dialog, "gbTCP")->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(waitFor([&] { return !boxes_.empty() && dialog.Button1->isEnabled(); }));
        QTest::mouseClick(dialog.RBCom, Qt::LeftButton);
        QWidget* panel = Panel(dialog, "gbRTU");
        ASSERT_NE(panel, nullptr);
        readBox_ = [&] { return !dialog.Button1->isEnabled(); };
        panel->findChild<QPushButton*>("btStart")->click();
        ASSERT_TRUE(waitFor([&] { return boxes_.size() == 2 && dialog.Button1->isEnabled(); }));
        EXPECT_EQ(panel->findChild<QLabel*>("L_State")->text(), "Ошибка записи");
        QTest::mouseClick(dialog.RBTcp, Qt::LeftButton);
        EXPECT_NE(Panel(dialog, "gbTCP"), nullptr);
        dialog.Button1->click();
    });
    EXPECT_FALSE(written);
    EXPECT_TRUE(FormsFreed());
}

// A refused address's box closed with Escape pressed twice: the second press reaches the dialog
// while the box's loop is still unwinding, and the dialog closes and frees the forms there. The
// form that showed the box goes on with it (the address edit takes the focus back): it must
// still be there, and be freed after.
TEST_F(UploaderDialog, ClosedFromInsideAFormsBoxTheFormIsFreedAfterIt)
{
    readBox_ = [] { return false; };  // the box is answered here
    QPointer<QWidget> form;
    QString boxText;
    QTimer answer;
    TUploader* shown = nullptr;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        answer.stop();
        boxText = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    const bool written = Run(kUploadMaskRtu, [&](TUploader& dialog) {
        shown = &dialog;
        form = *static_cast<QWidget**>(host().FUploaders.Libs[0]->symbol("_fLoader"));
        if (form.isNull()) form = *static_cast<QWidget**>(host().FUploaders.Libs[1]->symbol("_fLoader"));
        auto* edit = dialog.findChild<QLineEdit*>("edRTU_Addr");
        dialog.activateWindow();
        edit->setFocus();
        ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClicks(edit, "255");
        answer.start(5);
        QTest::mouseClick(dialog.findChild<QWidget*>("cbRTU_Baud"), Qt::LeftButton, {}, QPoint(5, 5));
        if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(boxText, "Введен недопустимый адрес устройства (255).");
    EXPECT_TRUE(FormsFreed());
    ASSERT_TRUE(waitFor([&] { return form.isNull(); }));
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
