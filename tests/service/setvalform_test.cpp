/*
 * Tests the write-value dialog's rules and its form. TformSetValRules maps a value type to a kind,
 * shows a register's value through a mask, parses typed text and builds the register to write. The
 * form tests drive Execute through whenShown callbacks and record message boxes with
 * MessageRecorder. They check the value Execute returns, that a refused text keeps the dialog open
 * with the dialog's message, and that a value type of kind None returns the current value without
 * showing the dialog.
 */
#include "app/service/setvalform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/dialog_test_helpers.h"

using namespace service;
using Rules = TformSetValRules;
using Kind = TformSetValRules::Kind;

TEST(SetValRulesTest, KindsAndShownValues)
{
    // Only type 1 is Discrete; 2 and 4 are Word, and 0, 3, 5 and 6 give None.
    const std::pair<int, Kind> kinds[] = {{0, Kind::None}, {1, Kind::Discrete}, {2, Kind::Word}, {3, Kind::None},
                                         {4, Kind::Word}, {5, Kind::None}, {6, Kind::None}};
    for (const auto& [valType, kind] : kinds)
        EXPECT_EQ(Rules::KindOf(valType), kind) << valType;
    // Discrete shows 1 when the masked bit is set (0x0104 & 0x0100) and 0 when it is clear
    // (0x0004); Word shows the whole register.
    EXPECT_EQ(Rules::ShownValue(Kind::Discrete, 0x0104, 0x0100), 1);
    EXPECT_EQ(Rules::ShownValue(Kind::Discrete, 0x0004, 0x0100), 0);
    EXPECT_EQ(Rules::ShownValue(Kind::Word, 0xFFFF, 0x0100), 0xFFFF);
}

TEST(SetValRulesTest, TypedTextsAndTheRegisterWritten)
{
    struct Case {
        Kind kind;
        QString text;
        std::optional<uint16_t> value;
    };
    // Word accepts -32768 to 65535, with negatives taken as two's complement (-1 gives 65535,
    // -32768 gives 32768), and hex after $ or 0x up to 0xFFFF. Discrete accepts only "0" or "1",
    // with no spaces and no empty text.
    const Case cases[] = {
        {Kind::Discrete, "0", 0},       {Kind::Discrete, "1", 1},       {Kind::Discrete, "2", std::nullopt},
        {Kind::Discrete, " 1", std::nullopt}, {Kind::Discrete, "", std::nullopt},
        {Kind::Word, "1234", 1234},     {Kind::Word, "-1", 65535},      {Kind::Word, "65535", 65535},
        {Kind::Word, "-32768", 32768},  {Kind::Word, "65536", std::nullopt}, {Kind::Word, "99999", std::nullopt},
        {Kind::Word, "-32769", std::nullopt}, {Kind::Word, "$10000", std::nullopt},
        {Kind::Word, "$FF", 255},       {Kind::Word, "0x10", 16},       {Kind::Word, "12a", std::nullopt},
        {Kind::Word, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rules::Parse(c.kind, c.text), c.value) << c.text.toStdString();
    // Discrete touches only the mask bits: 0x0F0F with mask 0x0101 and 0 gives 0x0E0E. Word
    // returns the typed value as it is.
    EXPECT_EQ(Rules::Result(Kind::Discrete, 0x0F0F, 0x0100, 1), 0x0F0F | 0x0100);
    EXPECT_EQ(Rules::Result(Kind::Discrete, 0x0F0F, 0x0101, 0), 0x0E0E);
    EXPECT_EQ(Rules::Result(Kind::Word, 0x0F0F, 0x0100, 77), 77);
}

TEST(SetValFormTest, DiscreteChannelChangesOnlyItsBit)
{
    TformSetVal form;
    expectEveryLabelHasABuddy(&form);
    EXPECT_EQ(form.Edit2->accessibleName(), "Новое значение");
    MessageRecorder messages;
    bool stayedOpen = false;
    whenShown([&] {
        EXPECT_EQ(form.Label1->text(), "Блок 2, DOUT3 - Выход 3");
        EXPECT_EQ(form.Edit1->text(), "1");
        EXPECT_EQ(form.Edit2->text(), "1");
        EXPECT_TRUE(form.Edit2->hasFocus() || QApplication::focusWidget() == nullptr);
        form.Edit2->selectAll();
        // "2" is no discrete value, so the text turns red and the next click is refused while the
        // dialog stays open.
        QTest::keyClicks(form.Edit2, "2");
        EXPECT_EQ(form.Edit2->palette().color(QPalette::Text), QColor(Qt::red));
        form.Button1->click();
        stayedOpen = form.isVisible();
        form.Edit2->setText("0");
        form.Button1->click();
    });
    // "0" clears only bit 0x0004, so 0xF0F4 becomes 0xF0F0.
    EXPECT_EQ(form.Execute(0xF0F4, "Блок 2, DOUT3 - Выход 3", 0x0004, 1), 0xF0F0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.texts(), QStringList({"Значение дискретного канала должно быть 0 или 1."}));
}

TEST(SetValFormTest, WordChannelKeepsTheLastValidValueAndCancelGivesTheCurrentOne)
{
    TformSetVal form;
    MessageRecorder messages;
    whenShown([&] {
        form.Edit2->setText("300");
        form.Edit2->setText("300x"); // red; 300 stays the new value
        form.Button1->click();
        // Wider than a register: refused as well, not cut to another number on the output.
        for (const char* tooWide : {"99999", "65536"}) {
            form.Edit2->selectAll();
            QTest::keyClicks(form.Edit2, tooWide);
            EXPECT_EQ(form.Edit2->palette().color(QPalette::Text), QColor(Qt::red)) << tooWide;
            form.Button1->click();
            EXPECT_TRUE(form.isVisible()) << tooWide;
        }
        form.Edit2->setText("-1");
        form.Button1->click();
    });
    EXPECT_EQ(form.Execute(5, "Блок 1, AOUT1", 0, 2), 65535);
    // Three refusals come from the clicks on 300x, 99999 and 65536; -1 then passes as 65535.
    EXPECT_EQ(messages.texts(), QStringList(3, "Введено недопустимое значение."));

    TformSetVal cancelled;
    whenShown([&] {
        cancelled.Edit2->setText("300");
        cancelled.Button2->click();
    });
    // Cancel returns the current value 5 even though 300 was typed.
    EXPECT_EQ(cancelled.Execute(5, "Блок 1, AOUT1", 0, 4), 5);
}

TEST(SetValFormTest, OtherValueTypesReturnAtOnceWithoutTheDialog)
{
    // Types 3, 5 and 6 are kind None, so Execute returns 0x1234 unchanged and the dialog never
    // shows.
    for (int valType : {3, 5, 6}) {
        TformSetVal form;
        bool shown = false;
        whenShown([&] { shown = form.isVisible(); });
        EXPECT_EQ(form.Execute(0x1234, "Блок 1, FIN1", 0, valType), 0x1234);
        QApplication::processEvents();
        EXPECT_FALSE(shown) << valType;
    }
}
