/*
 * Tests for the Modbus RTU parameters dialog and its rules. The rules map a stored speed flag to a
 * combo index and back. The form's Execute takes pointers to the caller's address and two speed
 * bytes, shows them, and writes them back only when the dialog is accepted. Each form test queues
 * its clicks with whenShown before calling run, because Execute blocks until the modal dialog
 * closes. The last suite repeats the address check for every way of pressing OK, with the message
 * boxes recorded.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/main/ksm8rtuparam.h"
#include "app/main/ksm8rtuparam_rules.h"
#include "tests/action_presses.h"
#include "tests/dialog_test_helpers.h"

using Rules = TKsm8RtuParamRules;

namespace {

// The three bytes of the main window the dialog edits.
struct RtuParams {
    // The caller's values every test starts from; by the first form test, flag 1 shows as 1200 and
    // flag 0 as 38400.
    uint8_t address = 17;
    uint8_t rs485 = 1;
    uint8_t rs232 = 0;
};

bool run(TKsm8RtuParamForm& form, RtuParams& params)
{
    // Execute returns true only when the dialog is accepted, and only then are the three fields
    // written.
    return form.Execute(&params.address, &params.rs485, &params.rs232);
}

} // namespace

TEST(Ksm8RtuParamRulesTest, FlagsSelectSpeedsAndSpeedsGiveFlags)
{
    // Flag 1 picks index 0; any other flag, including 0, 2 and 255, picks index 1.
    const std::pair<int, int> flagToIndex[] = {{1, 0}, {0, 1}, {2, 1}, {255, 1}};
    for (const auto& [flag, index] : flagToIndex)
        EXPECT_EQ(Rules::speedIndex(uint8_t(flag)), index) << flag;
    // The reverse map gives 1 for index 0 and 0 for index 1, so a stored 2 or 255 comes back as 0
    // after OK.
    EXPECT_EQ(Rules::speedFlag(0), 1);
    EXPECT_EQ(Rules::speedFlag(1), 0);
}

TEST(Ksm8RtuParamFormTest, ShowsTheCallersValuesAndOkGivesThemBack)
{
    TKsm8RtuParamForm form;
    expectEveryLabelHasABuddy(&form);
    EXPECT_EQ(form.windowTitle(), "Свойства: Modbus RTU");
    // Before Execute both combos sit on their first item; the caller's values appear only once the
    // dialog runs.
    EXPECT_EQ(form.Baud0ComboBox->currentText(), "1200");
    EXPECT_EQ(form.Baud1ComboBox->currentText(), "1200");
    RtuParams params;
    // The callback runs once the modal dialog is up, so it must be queued before run, which blocks
    // until the dialog closes.
    whenShown([&] {
        EXPECT_EQ(form.AddrEdit->text(), "17");
        EXPECT_EQ(form.Baud0ComboBox->currentText(), "1200");  // RS-485
        EXPECT_EQ(form.Baud1ComboBox->currentText(), "38400"); // RS-232
        form.OKButton->click();
    });
    EXPECT_TRUE(run(form, params));
    EXPECT_EQ(params.address, 17);
    EXPECT_EQ(params.rs485, 1);
    EXPECT_EQ(params.rs232, 0);

    // The form is kept between runs; each run starts from the caller's values.
    whenShown([&] {
        form.AddrEdit->selectAll();
        QTest::keyClicks(form.AddrEdit, "200");
        // Index 1 on RS-485 and index 0 on RS-232 swap the speeds, so the flags come back as 0 and
        // 1.
        form.Baud0ComboBox->setCurrentIndex(1);
        form.Baud1ComboBox->setCurrentIndex(0);
        // Return in the address field accepts the dialog as OK does.
        QTest::keyClick(form.AddrEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(run(form, params));
    EXPECT_EQ(params.address, 200);
    EXPECT_EQ(params.rs485, 0);
    EXPECT_EQ(params.rs232, 1);
}

TEST(Ksm8RtuParamFormTest, WrongAddressKeepsTheDialogOpenAndCancelWritesNothing)
{
    TKsm8RtuParamForm form;
    RtuParams params;
    MessageRecorder messages;
    bool stayedOpen = false;
    QString restored;
    whenShown([&] {
        form.AddrEdit->selectAll();
        // 248 is refused with the error checked below, and the dialog stays open.
        QTest::keyClicks(form.AddrEdit, "248");
        QTest::keyClick(form.AddrEdit, Qt::Key_Return);
        stayedOpen = form.isVisible();
        form.AddrEdit->selectAll();
        // Text that is not a number, once focus leaves the field, puts back the caller's value 17
        // without a message.
        QTest::keyClicks(form.AddrEdit, "ab");
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(form.AddrEdit, &focusOut);
        restored = form.AddrEdit->text();
        // A changed speed followed by Cancel must still leave every caller byte untouched.
        form.Baud0ComboBox->setCurrentIndex(1);
        form.CancelButton->click();
    });
    EXPECT_FALSE(run(form, params));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(restored, "17");
    EXPECT_EQ(params.address, 17);
    EXPECT_EQ(params.rs485, 1);
    EXPECT_EQ(params.rs232, 0);
    // Exactly one message, the one for 248, because the focus-out restore shows none.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "248 - неверное значение Modbus адреса.");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Error);
}

// However OK is pressed, an address the field refuses stops it with the field's message and the
// dialog stays with the text as typed; a valid one is taken. The form is kept between runs, as
// the program keeps it.
class Ksm8RtuParamPresses : public testing::TestWithParam<Press> {};

TEST_P(Ksm8RtuParamPresses, RefusedAddressStopsOkAndAValidOneIsTaken)
{
    TKsm8RtuParamForm form;
    // Only "200" is valid; 248, the empty text and "ab" are each refused.
    for (const QString& typed : {QStringLiteral("200"), QStringLiteral("248"), QString(), QStringLiteral("ab")}) {
        SCOPED_TRACE(typed.toStdString());
        const bool valid = typed == QStringLiteral("200");
        RtuParams params;
        AnsweredBoxes boxes;
        PressOutcome after;
        whenShown([&] {
            after = TypeAndPress(&form, form.AddrEdit, form.OKButton, typed, GetParam());
            // A refused press leaves the dialog open, so reject closes it and run can return
            // false.
            if (form.isVisible())
                form.reject();
        });
        const bool ok = run(form, params);
        if (valid) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(params.address, 200);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        } else {
            ExpectRefused(after, boxes.texts, typed, typed + QStringLiteral(" - неверное значение Modbus адреса."));
            EXPECT_FALSE(ok);
            EXPECT_EQ(params.address, 17);
        }
    }
}

// Each press kind except the accelerator, with PressName giving every instance its test name.
INSTANTIATE_TEST_SUITE_P(EveryPress, Ksm8RtuParamPresses, EveryPressButTheAccelerator(),
                         [](const auto& info) { return PressName(info.param); });
