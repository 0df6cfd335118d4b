/*
 * Tests the connection dialog Tprn_form, its rules in TprnFormRules and the Modbus address field
 * ModbusAddressField. The rule and field tests call plain functions and compare results row by
 * row. The fixture tests point the settings root at a temporary folder, so reading and writing the
 * recent-address list only touches that folder. The dialog tests queue actions with whenShown,
 * which drive the form while run() waits in Execute; they then check the return code and which
 * LinkSettings fields Execute wrote. Two parameterized suites repeat the typed-address checks for
 * each edit move and each way of pressing OK.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "app/link/cprop_form2.h"
#include "app/link/cprop_form2_rules.h"
#include "app/link/modbus_address_edit.h"
#include "app/link/modbus_address_field.h"
#include "platform/settings_store.h"
#include "tests/action_presses.h"
#include "tests/dialog_test_helpers.h"
#include "tests/edit_moves.h"

using Rules = TprnFormRules;

namespace {

// The settings live in a folder of the test's own.
class SettingsFixture : public ::testing::Test {
protected:
    // If the temporary folder could not be made, the test stops here, before any settings root is
    // set.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        platform::setSettingsRoot(root.path());
    }
    // An empty root undoes the redirection, so code run after this test does not read a folder
    // that QTemporaryDir deletes with the fixture.
    void TearDown() override { platform::setSettingsRoot({}); }

    QTemporaryDir root;
};

// Stores the addresses 10.0.0.1 to 10.0.0.<count> as the recent list and returns them.
QStringList storeRecent(int count)
{
    QStringList addresses;
    for (int i = 1; i <= count; ++i)
        addresses << QStringLiteral("10.0.0.%1").arg(i);
    // A fresh store per call writes under whatever root the fixture has set at that moment.
    platform::SettingsStore store;
    Rules::writeRecentAddrs(store, addresses);
    return addresses;
}

// Reads back through a new SettingsStore, so tests compare what was persisted rather than a list
// held in memory.
QStringList storedRecent()
{
    return Rules::readRecentAddrs(platform::SettingsStore());
}

// The caller's link settings, as the main window holds them.
struct LinkSettings {
    char comName[Rules::kComNameSize] = "COM3";
    // Any code but 3 selects speed item 1 (see SpeedCodesSelectTheirItems), so 9 shows the second
    // item.
    uint8_t baudCode = 9;
    char ipAddr[Rules::kIpAddrSize] = "192.168.0.100";
    // 17 is the address the dialog tests expect to be shown at first and to remain after a refusal
    // or a cancel.
    uint8_t rtuAddr = 17;

    // strcmp compares the texts only up to their terminators, so bytes that strcpy leaves behind a
    // shorter name do not count; == on the arrays themselves would compare addresses.
    bool operator==(const LinkSettings& other) const
    {
        return std::strcmp(comName, other.comName) == 0 && baudCode == other.baudCode
               && std::strcmp(ipAddr, other.ipAddr) == 0 && rtuAddr == other.rtuAddr;
    }
};

// In these tests Execute returns 100 when COM is chosen, 300 when TCP is, and 0 on Cancel; a link
// type of 200 opens with TCP checked.
int run(Tprn_form& form, LinkSettings& settings, int linkType)
{
    return form.Execute(settings.comName, &settings.baudCode, linkType, settings.ipAddr, &settings.rtuAddr);
}

// Selecting first makes the typed text replace the edit's content: with 17 shown, typing 248 gives
// 248, not 17248.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The FocusOut goes straight to the widget, so the field runs its leaving handling without focus
// having to move.
void leave(QWidget* field)
{
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &focusOut);
}

} // namespace

// ---- the Modbus address field ----

TEST(ModbusAddressFieldTest, ChangesMarkWrongTextsAndTheUpDownKeepsTheLastValidAddress)
{
    enum class Act { None, Type, Leave, Up, Down };
    struct Case {
        int loaded;
        Act act;
        QString typed;
        QString shown;  // what the edit shows after the act
        int position;
        bool marked;
    };
    // Rows 2 and 3 show an out-of-range loaded value as it is, marked, while the position is
    // clamped to 1 or 247; leaving with 0 loaded then shows 1. A wrong typed text keeps position
    // 17.
    const Case cases[] = {
        {17, Act::None, {}, "17", 17, false},
        {0, Act::None, {}, "0", 1, true},       // a registry value out of range is shown and marked
        {248, Act::None, {}, "248", 247, true},
        {17, Act::Type, "0", "0", 17, true},
        {17, Act::Type, "248", "248", 17, true},
        {17, Act::Type, "", "", 17, true},
        {17, Act::Type, "12a", "12a", 17, true},
        {17, Act::Type, "1", "1", 1, false},
        {17, Act::Type, "247", "247", 247, false},
        {0, Act::Leave, {}, "1", 1, false},
        {17, Act::Up, {}, "18", 18, false},
        {247, Act::Up, {}, "247", 247, false},  // no wrap
        {1, Act::Down, {}, "1", 1, false},
    };
    for (const Case& c : cases) {
        // Names the row by its loaded value, act number and typed text, so a failure points at its
        // case.
        SCOPED_TRACE(testing::Message() << c.loaded << " " << int(c.act) << " " << c.typed.toStdString());
        ModbusAddressField field;
        QString shown = field.load(c.loaded);
        switch (c.act) {
        case Act::None: break;
        // What the edit shows after typing is the typed text itself; change returns true exactly
        // when the text is not marked.
        case Act::Type: shown = c.typed; EXPECT_EQ(field.change(c.typed), !c.marked); break;
        case Act::Leave: shown = field.exit(); break;
        case Act::Up: shown = field.step(1); break;
        case Act::Down: shown = field.step(-1); break;
        }
        EXPECT_EQ(shown, c.shown);
        // The position is the address OK writes.
        EXPECT_EQ(field.position(), c.position);
        EXPECT_EQ(field.marked(), c.marked);
    }
}

TEST(ModbusAddressFieldTest, TheUpDownTakesTheTextOnlyWhenItIsRead)
{
    // Trace: after the valid texts 2 and 25, position() gives 25, yet leaving on the wrong 25x
    // shows 17, the loaded value, not 25. After leaving on 40, a step up on the wrong 4x starts
    // from 40 and gives 41.
    ModbusAddressField field;
    field.load(17);
    field.change("2");
    field.change("25");
    EXPECT_EQ(field.position(), 25);  // what OK writes
    field.change("25x");
    EXPECT_TRUE(field.marked());
    EXPECT_EQ(field.exit(), "17");    // the address the up-down control last held
    EXPECT_FALSE(field.marked());
    field.change("40");
    EXPECT_EQ(field.exit(), "40");
    field.change("4x");
    EXPECT_EQ(field.step(1), "41");
    EXPECT_EQ(ModbusAddressField::errorText("25x"), "25x - неверное значение Modbus адреса.");
}

// ---- the connection dialog's rules ----

TEST(TprnFormRulesTest, SpeedCodesSelectTheirItemsAndOkWritesThreeOrNine)
{
    // Only code 3 selects item 0; OK writes item 0 as 3 and item 1 as 9, so a stored code such as
    // 5 comes back as 9.
    for (int code = 0; code <= 255; ++code)
        EXPECT_EQ(Rules::speedIndex(uint8_t(code)), code == 3 ? 0 : 1) << code;
    EXPECT_EQ(Rules::speedCode(0), 3);
    EXPECT_EQ(Rules::speedCode(1), 9);
}

TEST(TprnFormRulesTest, PortNamesSelectTheirItems)
{
    // Item i is COM(i+1), so COM12 is index 11.
    const QStringList items = Rules::portItems();
    ASSERT_EQ(items.size(), 255);
    EXPECT_EQ(items.first(), "COM1");
    EXPECT_EQ(items.last(), "COM255");
    // Numbers outside 1 to 255 fall back to index 0; XYZ7 giving 6 shows that the letters before
    // the number are not compared.
    const std::pair<QString, int> cases[] = {
        {"COM1", 0}, {"COM12", 11}, {"COM255", 254}, {"COM256", 0}, {"COM0", 0}, {"COM", 0},
        {"COMx", 0}, {"", 0}, {"/dev/ttyUSB0", 0}, {"XYZ7", 6},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(Rules::portIndex(name), index) << name.toStdString();
}

TEST(TprnFormRulesTest, IpAddressCheck)
{
    // Taken together, the rows need exactly four decimal parts of at most three characters, none
    // 255, not all zero, no 127 or 254 as the first part, and no stray spaces.
    const std::pair<QString, bool> cases[] = {
        {"192.168.0.100", true},
        {"1.1.1.1", true},
        {"253.254.254.254", true},
        {"10.0.0.0", true},
        {"126.0.0.1", true},
        {"127.0.0.1", false},     // loopback
        {"254.1.1.1", false},
        {"192.168.0.255", false}, // no part may be 255
        {"255.255.255.255", false},
        {"0.0.0.0", false},
        {"192.168.1", false},     // three parts
        {"192.168.1.1.1", false},
        {"1..2.3", false},
        {"1.2.3.0004", false},    // a part of four characters
        {"0x10.1.1.1", false},    // the system reads it, but the part is not decimal
        {"192.168.0.1 ", false},
        {"a.b.c.d", false},
        {"", false},
        {"localhost", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(Rules::CheckIpAddr(text), valid) << text.toStdString();
    EXPECT_EQ(Rules::ipAddrError("127.0.0.1"), "127.0.0.1 - неверное значение IP-адреса.");
}

TEST(TprnFormRulesTest, RecentTextMovesToTheFrontOnce)
{
    struct Case {
        QStringList list;
        QString text;
        QStringList result;
    };
    // The text goes to the front whether or not it was listed, and is never listed twice; an empty
    // text with an empty list gives one empty entry.
    const Case cases[] = {
        {{"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "10.0.0.3", {"10.0.0.3", "10.0.0.1", "10.0.0.2"}},
        {{"10.0.0.1", "10.0.0.2"}, "10.0.0.9", {"10.0.0.9", "10.0.0.1", "10.0.0.2"}},
        {{"10.0.0.1"}, "10.0.0.1", {"10.0.0.1"}},
        {{}, "", {""}}, // written, and dropped at the next reading
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::withRecentFirst(c.list, c.text), c.result);
}

TEST_F(SettingsFixture, RecentAddressesComeBackInTheirOrderPastTen)
{
    // Twelve entries reach IpAddr10 to IpAddr12, which a plain text sort would put before IpAddr2;
    // reading must still give the written order.
    const QStringList written = storeRecent(12);
    EXPECT_EQ(storedRecent(), written);

    // A shorter list replaces the whole section.
    {
        platform::SettingsStore store;
        Rules::writeRecentAddrs(store, {"10.0.0.5", "10.0.0.6"});
        // The names IpAddr3 to IpAddr12 from the first write must be gone, not just overwritten.
        EXPECT_EQ(store.valueNames("RecentAddrs"), QStringList({"IpAddr1", "IpAddr2"}));
    }
    EXPECT_EQ(storedRecent(), QStringList({"10.0.0.5", "10.0.0.6"}));
}

TEST_F(SettingsFixture, RecentAddressesDropEmptyValuesAndPutOtherNamesLast)
{
    {
        platform::SettingsStore store;
        store.writeString("RecentAddrs", "IpAddr10", "10.0.0.10");
        store.writeString("RecentAddrs", "IpAddr2", "10.0.0.2");
        store.writeString("RecentAddrs", "IpAddr1", "");
        store.writeString("RecentAddrs", "Saved", "10.0.0.99");
        store.writeString("RecentAddrs", "IpAddr3", "10.0.0.3");
    }
    // The empty IpAddr1 is dropped, IpAddr2, 3 and 10 come in numeric order, and the foreign name
    // Saved comes last.
    EXPECT_EQ(storedRecent(), QStringList({"10.0.0.2", "10.0.0.3", "10.0.0.10", "10.0.0.99"}));
}

// ---- the dialog ----

TEST_F(SettingsFixture, ConnectionDialogShowsTheSettingsAndWritesTheComChoice)
{
    Tprn_form form;
    expectEveryLabelHasABuddy(&form);
    EXPECT_EQ(form.windowTitle(), "Соединение");
    LinkSettings settings;
    // COM255 is the last port item and 3 is the only code that selects item 0 (1200), so the
    // dialog must show both edges.
    std::strcpy(settings.comName, "COM255");
    settings.baudCode = 3;
    whenShown([&] {
        EXPECT_TRUE(form.RBut_com->isChecked());
        EXPECT_TRUE(form.ComboBox2->isVisible());
        EXPECT_FALSE(form.Edit->isVisible());
        EXPECT_EQ(form.ComboBox2->currentText(), "COM255");
        EXPECT_EQ(form.ComboBox1->currentText(), "1200");
        EXPECT_EQ(form.CSpinEdit1->text(), "17");
        EXPECT_EQ(form.Edit->currentText(), "192.168.0.100");
        // Index 1 is COM2 and speed item 1, which OK writes as code 9; the up button raises 17 to
        // 18, and Return in the address edit ends the dialog with the COM result.
        form.ComboBox2->setCurrentIndex(1);
        form.ComboBox1->setCurrentIndex(1);
        form.UpDown1->UpButton->click();
        QTest::keyClick(form.CSpinEdit1, Qt::Key_Return);
    });
    EXPECT_EQ(run(form, settings, 100), 100);
    EXPECT_STREQ(settings.comName, "COM2");
    EXPECT_EQ(settings.baudCode, 9);
    EXPECT_EQ(settings.rtuAddr, 18);
    // A COM run leaves the IP address as it was.
    EXPECT_STREQ(settings.ipAddr, "192.168.0.100");
}

TEST_F(SettingsFixture, ConnectionDialogRefusesAWrongAddressAndCancelWritesNothing)
{
    Tprn_form form;
    LinkSettings settings;
    const LinkSettings before = settings;
    MessageRecorder messages;
    bool stayedOpen = false;
    whenShown([&] {
        typeInto(form.CSpinEdit1, "248");
        // The out-of-range text is coloured red at once, before any OK.
        EXPECT_EQ(form.CSpinEdit1->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::keyClick(form.CSpinEdit1, Qt::Key_Return);
        // Visibility is taken inside the callback, since after Execute returns it says nothing
        // about the refused Return.
        stayedOpen = form.isVisible();
        typeInto(form.CSpinEdit1, "12a");
        leave(form.CSpinEdit1);
        EXPECT_EQ(form.CSpinEdit1->text(), "17"); // the last valid address
        form.Button2->click();
    });
    EXPECT_EQ(run(form, settings, 100), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(settings == before);
    // Only the refused Return shows a message; leaving on 12a quietly brings back 17.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "248 - неверное значение Modbus адреса.");
    EXPECT_EQ(messages.shown[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
}

TEST_F(SettingsFixture, ConnectionDialogChecksTheIpAddressAndWritesOnlyIt)
{
    Tprn_form form;
    LinkSettings settings;
    LinkSettings expected = settings;
    std::strcpy(expected.ipAddr, "192.168.1.10");
    MessageRecorder messages;
    whenShown([&] {
        EXPECT_TRUE(form.RBut_tcp->isChecked());
        EXPECT_TRUE(form.Edit->isVisible());
        EXPECT_FALSE(form.ComboBox2->isVisible());
        // Over TCP the Modbus address field is hidden as well as the port list.
        EXPECT_FALSE(form.CSpinEdit1->isVisible());
        form.Edit->setEditText("127.0.0.1");
        form.Button1->click();
        // The refused loopback address keeps the dialog open, so the second click sees the valid
        // address.
        EXPECT_TRUE(form.isVisible());
        form.Edit->setEditText("192.168.1.10");
        form.Button1->click();
    });
    EXPECT_EQ(run(form, settings, 200), 300);
    EXPECT_TRUE(settings == expected);
    EXPECT_EQ(messages.texts(), QStringList({"127.0.0.1 - неверное значение IP-адреса."}));
}

TEST_F(SettingsFixture, ConnectionDialogSwitchesTheLinkTypeByItsButtons)
{
    Tprn_form form;
    LinkSettings settings;
    whenShown([&] {
        // The buttons switch the shown inputs back and forth, and the last choice decides the
        // result: 100 although the dialog opened with 300.
        form.RBut_tcp->click();
        EXPECT_TRUE(form.Edit->isVisible());
        EXPECT_FALSE(form.ComboBox1->isVisible());
        form.RBut_com->click();
        EXPECT_FALSE(form.Edit->isVisible());
        form.Button1->click();
    });
    EXPECT_EQ(run(form, settings, 300), 100);
}

TEST_F(SettingsFixture, EveryRunPutsTheShownAddressFirstInTheRecentList)
{
    const QStringList stored = storeRecent(11);
    {
        Tprn_form form;
        QStringList listed;
        // The combo lists the stored addresses in stored order as soon as the form is built,
        // before run.
        for (int i = 0; i < form.Edit->count(); ++i)
            listed << form.Edit->itemText(i);
        EXPECT_EQ(listed, stored);
        LinkSettings settings;
        std::strcpy(settings.ipAddr, "10.0.0.10");
        // Cancel leaves ipAddr unchanged, yet the recent list is still written.
        whenShown([&] { form.Button2->click(); });
        EXPECT_EQ(run(form, settings, 300), 0);
        EXPECT_STREQ(settings.ipAddr, "10.0.0.10");
    }
    QStringList expected = stored;
    expected.move(9, 0);
    EXPECT_EQ(storedRecent(), expected);
}

// ---- moves while an address is being typed ----

// Each move while the address field holds a typed address ends in an address the dialog can
// stand by: confirmed, the address the field shows is the one written, or the typed one is
// refused with its message and the dialog stays; Escape cancels it and writes nothing.
class ConnectionDialogMoves : public SettingsFixture, public testing::WithParamInterface<EditMove> {};

TEST_P(ConnectionDialogMoves, TypedAddressIsTakenOrRefusedAndTheDialogGoesOn)
{
    const EditMove move = GetParam();
    // 18 is a valid address and 248 is one past the range.
    for (const QString& typed : {QStringLiteral("18"), QStringLiteral("248")}) {
        SCOPED_TRACE(typed.toStdString());
        Tprn_form form;
        LinkSettings settings;
        const LinkSettings before = settings;
        MessageRecorder messages;
        QString shownAtOk;
        bool refusedAtOk = false;
        whenShown([&] {
            form.activateWindow();
            // A fatal failure here only leaves this callback.
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.isActiveWindow(); }));
            QTest::mouseClick(form.CSpinEdit1, Qt::LeftButton);
            typeInto(form.CSpinEdit1, typed);
            switch (move) {
            case EditMove::OtherRow:
                QTest::mouseClick(form.ComboBox1, Qt::LeftButton);
                // Clicking the combo can open its list; Escape closes it so later clicks reach the
                // dialog.
                if (QWidget* list = QApplication::activePopupWidget())
                    QTest::keyClick(list, Qt::Key_Escape);
                break;
            case EditMove::OtherColumn: QTest::mouseClick(form.UpDown1->UpButton, Qt::LeftButton); break;
            case EditMove::Button: QTest::mouseClick(form.RBut_com, Qt::LeftButton); break;
            case EditMove::OtherWindow: VisitOtherWindow(&form); break;
            case EditMove::Escape: QTest::keyClick(form.CSpinEdit1, Qt::Key_Escape); break;
            case EditMove::Tab: QTest::keyClick(form.CSpinEdit1, Qt::Key_Tab); break;
            }
            // Escape may already have closed the dialog, leaving nothing to press.
            if (!form.isVisible())
                return;
            // The text at OK is what must be written, or quoted in the refusal.
            shownAtOk = form.CSpinEdit1->text();
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            // Still visible after OK means refused; Cancel then closes it so run can return.
            refusedAtOk = form.isVisible();
            if (refusedAtOk)
                QTest::mouseClick(form.Button2, Qt::LeftButton);
        });
        const int result = run(form, settings, 100);
        if (move == EditMove::Escape) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(settings == before);
        } else if (refusedAtOk) {
            // value() gives an empty string when no message was shown, so a missing refusal fails
            // the comparison instead of reading out of range.
            EXPECT_EQ(messages.texts().value(messages.texts().size() - 1),
                      shownAtOk + QStringLiteral(" - неверное значение Modbus адреса."));
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_EQ(result, 100);
            // The written address must be the one the field showed at OK.
            EXPECT_EQ(QString::number(settings.rtuAddr), shownAtOk);
            // A valid address typed is kept by every move but the up-down's own step.
            if (typed == QStringLiteral("18") && move != EditMove::OtherColumn) {
                EXPECT_EQ(settings.rtuAddr, 18);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, ConnectionDialogMoves, EveryEditMove(),
                         [](const auto& info) { return EditMoveName(info.param); });

// ---- the ways OK is pressed ----

// However OK is pressed over a COM link, an address the field refuses stops it with the field's
// message and the dialog stays with the text as typed; a valid one is written.
class ConnectionDialogPresses : public SettingsFixture, public testing::WithParamInterface<Press> {};

TEST_P(ConnectionDialogPresses, RefusedAddressStopsOkAndAValidOneIsWritten)
{
    // 200 is in range, 300 is above it and 0 is below it.
    for (const QString& typed : {QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("0")}) {
        SCOPED_TRACE(typed.toStdString());
        const bool valid = typed == QStringLiteral("200");
        Tprn_form form;
        LinkSettings settings;
        AnsweredBoxes boxes;
        PressOutcome after;
        whenShown([&] {
            after = TypeAndPress(&form, form.CSpinEdit1, form.Button1, typed, GetParam());
            // A press that left the dialog open is followed by reject, so run returns.
            if (form.isVisible())
                form.reject();
        });
        const int result = run(form, settings, 100);
        if (valid) {
            EXPECT_EQ(result, 100);
            EXPECT_EQ(settings.rtuAddr, 200);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        } else {
            ExpectRefused(after, boxes.texts, typed, typed + QStringLiteral(" - неверное значение Modbus адреса."));
            EXPECT_EQ(result, 0);
            // A refused address leaves the caller's 17 untouched.
            EXPECT_EQ(settings.rtuAddr, 17);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPress, ConnectionDialogPresses, EveryPressButTheAccelerator(),
                         [](const auto& info) { return PressName(info.param); });
