/*
 * Tests the KHT-7 and KWT-7 channel parameter rules and the two dialogs built on them. The rules
 * map filter codes to list items, pack the filter code and a nibble word into one 32-bit slot,
 * convert packed dates to and from text, keep the KHT-7 groups consistent as the user chooses, and
 * check and describe a state. The dialog tests seed a channel record's parameter and date slots,
 * give the dialog a fixed clock and a message recorder, click through it, and compare the two
 * returned description lines with the slots written back. The helpers word and kht7 build nibble
 * words and states with readable argument orders.
 */
#include "app/service/chancfg_rules.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "app/service/chancfgform.h"
#include "app/service/clbrlog_format.h"
#include "app/service/radiogroup.h"
#include "tests/dialog_test_helpers.h"

using namespace service;

namespace {

uint16_t word(int n0, int n1, int n2, int n3)
{
    // Four 4-bit fields with n0 lowest: word(1, 3, 2, 1) is 0x1231.
    return uint16_t(n0 | n1 << 4 | n2 << 8 | n3 << 12);
}

// Takes each enabled flag next to its group, while the state struct puts both values before both
// flags.
TKHT7CfgState kht7(int filter, int type, int connect, int output, int resistance, bool resistanceOn, int current,
                   bool currentOn)
{
    return {filter, type, connect, output, resistance, current, resistanceOn, currentOn};
}

} // namespace

namespace service {
// GoogleTest prints mismatched states through this; "off" marks a disabled group.
void PrintTo(const TKHT7CfgState& s, std::ostream* os)
{
    *os << "{filter " << s.Filter << ", type " << s.Type << ", connect " << s.Connect << ", output " << s.Output
        << ", resistance " << s.Resistance << (s.ResistanceEnabled ? "" : " off") << ", current " << s.Current
        << (s.CurrentEnabled ? "" : " off") << "}";
}
} // namespace service

namespace {

// The dialogs' clock, so the date written for a run is known in advance.
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 5, 30));
// Built with the conversion under test, so the expected text depends on it round-tripping.
const uint32_t kPrevious = DateTimeToFileDate(QDateTime(QDate(2025, 3, 7), QTime(10, 0)));

} // namespace

TEST(ChanCfgRulesTest, FilterItemsAndCodes)
{
    ASSERT_EQ(TChanFilter::Items().size(), 14);
    // Codes 1 to 7 are items 0 to 6, code 8 is skipped, and codes 9 to 15 are items 7 to 13. Codes
    // 0, 8 and 16 or above have no item, so CodeOf(6) is 7 and CodeOf(7) is 9.
    const std::pair<int, int> codeToItem[] = {{0, -1}, {1, 0}, {7, 6}, {8, -1}, {9, 7}, {15, 13}, {16, -1}, {255, -1}};
    for (const auto& [code, item] : codeToItem)
        EXPECT_EQ(TChanFilter::ItemOf(uint16_t(code)), item) << code;
    for (int item = 0; item < 14; ++item)
        EXPECT_EQ(TChanFilter::ItemOf(TChanFilter::CodeOf(item)), item);
    EXPECT_EQ(TChanFilter::CodeOf(6), 7);
    EXPECT_EQ(TChanFilter::CodeOf(7), 9);
}

TEST(ChanCfgRulesTest, ParameterSlotHoldsTheFilterCodeLow)
{
    // The filter code sits in the low 16 bits and the parameter word in the high 16 bits, and
    // ToSlot rebuilds the same value.
    const TChanParamSlot params = TChanParamSlot::FromSlot(0x12340009);
    EXPECT_EQ(params.FilterCode, 9);
    EXPECT_EQ(params.Word, 0x1234);
    EXPECT_EQ(params.ToSlot(), 0x12340009u);
}

TEST(ChanCfgRulesTest, DatesOfARun)
{
    // 2026-12-12 21:05:30: date word 46 << 9 | 12 << 5 | 12, time word 21 << 11 | 5 << 5 | 30 / 2.
    EXPECT_EQ(DateTimeToFileDate(kNow), 0x5D8CA8AFu);
    EXPECT_EQ(FileDateToDateTime(0x5D8CA8AFu), kNow);
    // Seconds are stored halved, so 31 / 2 truncates to 15, the same as for 30.
    EXPECT_EQ(DateTimeToFileDate(QDateTime(QDate(2026, 12, 12), QTime(21, 5, 31))), 0x5D8CA8AFu); // even seconds
    EXPECT_TRUE(TChanCfgDates::HasPreviousDate(kPrevious));
    EXPECT_EQ(TChanCfgDates::PreviousNote(kPrevious), "Дата предыдущей настройки канала: 07.03.2025.");
    EXPECT_EQ(TChanCfgDates::Prefix(kPrevious), "07.03.2025: ");
    // A packed 0 counts as no previous date and is shown with dashes.
    EXPECT_FALSE(TChanCfgDates::HasPreviousDate(0));
    EXPECT_EQ(TChanCfgDates::PreviousNote(0), "Дата предыдущей настройки канала: --.--.----.");
    EXPECT_EQ(TChanCfgDates::Prefix(0), "--.--.----: ");
    // Prefix also takes a QDateTime and formats it the same way as a packed date.
    EXPECT_EQ(TChanCfgDates::Prefix(kNow), "12.12.2026: ");
}

TEST(ChanCfgRulesTest, KHT7GroupsFromTheWord)
{
    struct Case {
        uint16_t filter;
        uint16_t word;
        TKHT7CfgState state;
    };
    // From the rows: the lowest nibble is the connection, the next is the sensor type, the third
    // is the resistance (0 meaning resistance output, 1 to 3 items 0 to 2), and the top nibble is
    // the current. Filter code 13 is item 11 and code 1 is item 0.
    const Case cases[] = {
        // three-wire, platinum 1,3850, 100 Ohm, 1 mA
        {13, word(1, 3, 2, 1), kht7(11, 3, 1, 0, 1, true, 1, true)},
        // four-wire: current 0 and disabled whatever the word says
        {13, word(0, 3, 2, 1), kht7(11, 3, 0, 0, 1, true, 0, false)},
        // 500 Ohm: current 0 and disabled even with three wires
        {1, word(1, 0, 3, 1), kht7(0, 0, 1, 0, 2, true, 0, false)},
        // resistance output: resistance item 0, disabled
        {1, word(1, 0, 0, 0), kht7(0, 0, 1, 1, 0, false, 0, true)},
        // codes out of the lists: no item
        {8, word(2, 5, 4, 1), kht7(-1, -1, -1, 0, -1, true, -1, true)},
        {1, word(1, 0, 1, 2), kht7(0, 0, 1, 0, 0, true, -1, true)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKHT7CfgRules::FromParams({c.filter, c.word}), c.state) << std::hex << c.word;
}

TEST(ChanCfgRulesTest, KHT7GroupsFollowTheUsersChoices)
{
    using Rules = TKHT7CfgRules;
    struct Case {
        const char* what;
        TKHT7CfgState before;
        void (*choose)(TKHT7CfgState&, int);
        int item;
        TKHT7CfgState after;
    };
    // The rules shown: four wires force current item 0 and disable it; three wires enable the
    // current unless the resistance is item 2 (500 Ohm); resistance output disables the resistance
    // group and temperature output re-enables it.
    const Case cases[] = {
        {"four-wire", kht7(0, 0, 1, 0, 1, true, 1, true), &Rules::ChooseConnect, 0, kht7(0, 0, 0, 0, 1, true, 0, false)},
        {"three-wire", kht7(0, 0, 0, 0, 1, true, 0, false), &Rules::ChooseConnect, 1, kht7(0, 0, 1, 0, 1, true, 0, true)},
        {"three-wire with 500 Ohm", kht7(0, 0, 0, 0, 2, true, 0, true), &Rules::ChooseConnect, 1,
         kht7(0, 0, 1, 0, 2, true, 0, false)},
        {"resistance output", kht7(0, 0, 0, 0, 1, true, 0, false), &Rules::ChooseOutput, 1,
         kht7(0, 0, 0, 1, 1, false, 0, false)},
        {"temperature output", kht7(0, 0, 0, 1, 0, false, 0, false), &Rules::ChooseOutput, 0,
         kht7(0, 0, 0, 0, 0, true, 0, false)},
        {"500 Ohm with three wires", kht7(0, 0, 1, 0, 1, true, 1, true), &Rules::ChooseResistance, 2,
         kht7(0, 0, 1, 0, 2, true, 0, false)},
        {"100 Ohm with three wires", kht7(0, 0, 1, 0, 2, true, 0, false), &Rules::ChooseResistance, 1,
         kht7(0, 0, 1, 0, 1, true, 0, true)},
        {"100 Ohm with four wires", kht7(0, 0, 0, 0, 2, true, 0, false), &Rules::ChooseResistance, 1,
         kht7(0, 0, 0, 0, 1, true, 0, false)},
    };
    for (const Case& c : cases) {
        TKHT7CfgState state = c.before;
        // choose points to a static rule and is applied to a copy, so each case starts from its
        // own state.
        c.choose(state, c.item);
        EXPECT_EQ(state, c.after) << c.what;
    }
}

TEST(ChanCfgRulesTest, KHT7OkChecksWordAndDescription)
{
    struct Case {
        TKHT7CfgState state;
        QString refusal;
        uint16_t word;
        QString description;
    };
    // Check names the missing group. Describe still builds a line, with "?" for a missing item and
    // "---" for a disabled resistance. The second row shows that four wires write current 0 into
    // the word even when the current item is 1.
    const Case cases[] = {
        {kht7(11, 3, 1, 0, 1, true, 1, true), {}, word(1, 3, 2, 1),
         "8,33 Гц, Платина W100 = 1,3850, Вых. - Температура, 100 Ом, Трёхпроводная, 1 мА."},
        {kht7(0, 2, 0, 1, 0, false, 1, false), {}, word(0, 2, 0, 0),  // four wires write current 0
         "470 Гц, Никель W100    = 1,6170, Вых. - Сопротивление, ---, Четырёхпроводная, 1 мА."},
        {kht7(-1, 0, 0, 0, 0, true, 0, false), "Не указан фильтр.", 0,
         "Фильтр ?, Медь W100 = 1,4280, Вых. - Температура, 50   Ом, Четырёхпроводная, 210 мкА."},
        {kht7(0, -1, 0, 0, 0, true, 0, false), "Не указан тип датчика.", 0, {}},
        {kht7(0, 0, 0, -1, 0, true, 0, false), "Не указан вид выходного значения.", 0,
         "470 Гц, Медь W100 = 1,4280, Вых. ?, ?, Четырёхпроводная, 210 мкА."},
        {kht7(0, 0, 0, 0, -1, true, 0, false), "Не указано сопротивление датчика.", 0,
         "470 Гц, Медь W100 = 1,4280, Вых. - Температура,  ?, Четырёхпроводная, 210 мкА."},
        {kht7(0, 0, -1, 0, 0, true, -1, true), "Не указан тип подключения.", 0,
         "470 Гц, Медь W100 = 1,4280, Вых. - Температура, 50   Ом, Тип поключеня ?, Ток ?."},
        {kht7(0, 0, 1, 0, 0, true, -1, true), "Не указан ток в цепи датчика.", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        EXPECT_EQ(TKHT7CfgRules::Check(c.state), c.refusal);
        if (c.refusal.isEmpty()) {
            // The word is compared only for states that pass the check.
            EXPECT_EQ(TKHT7CfgRules::Params(c.state).Word, c.word);
        }
        if (!c.description.isEmpty()) {
            EXPECT_EQ(TKHT7CfgRules::Describe(c.state), c.description);
        }
    }
}

TEST(ChanCfgRulesTest, KHT7ResistanceOutputKeepsItsWordUnchanged)
{
    const TChanParamSlot read{13, word(1, 4, 0, 1)};
    // A slot read with resistance output goes through FromParams and Params and comes back with
    // the same word and filter code.
    const TChanParamSlot written = TKHT7CfgRules::Params(TKHT7CfgRules::FromParams(read));
    EXPECT_EQ(written.Word, read.Word);
    EXPECT_EQ(written.FilterCode, read.FilterCode);
}

TEST(ChanCfgRulesTest, KWT7GroupsWordChecksAndDescription)
{
    struct Case {
        uint16_t filter;
        uint16_t word;
        TKWT7CfgState state;
        QString refusal;
        QString description;
    };
    // From the rows: the lowest nibble is the cold-junction channel (0 to 3 are channels 1 to 4),
    // the next is the sensor type (13 has no item), and the third is the output (0 voltage, 1
    // temperature). The state lists filter item, type, output and channel in that order.
    const Case cases[] = {
        {15, word(1, 6, 1, 0), {13, 6, 1, 1}, {}, "4,17 Гц, ТХА (K), Вых. - Температура, Д. Хол. спая - Канал 2"},
        {1, word(3, 12, 0, 0), {0, 12, 0, 3}, {}, "470 Гц, ТМК (M), Вых. - Напряжение, Д. Хол. спая - Канал 4"},
        {0, word(0, 0, 0, 0), {-1, 0, 0, 0}, "Не указан фильтр.", "Фильтр ?, ТПП (R), Вых. - Напряжение, Д. Хол. спая - Канал 1"},
        {1, word(0, 13, 0, 0), {0, -1, 0, 0}, "Не указан типа датчика.", "470 Гц, Датчик ?, Вых. - Напряжение, Д. Хол. спая - Канал 1"},
        {1, word(0, 0, 2, 0), {0, 0, -1, 0}, "Не указано выходное значение.", "470 Гц, ТПП (R), Вых. ?, Д. Хол. спая - Канал 1"},
        {1, word(4, 0, 0, 0), {0, 0, 0, -1}, "Не указан канал датчика холодного спая.", "470 Гц, ТПП (R), Вых. - Напряжение, Д. Хол. спая - ? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        const TKWT7CfgState state = TKWT7CfgRules::FromParams({c.filter, c.word});
        EXPECT_TRUE(state == c.state);
        EXPECT_EQ(TKWT7CfgRules::Check(state), c.refusal);
        EXPECT_EQ(TKWT7CfgRules::Describe(state), c.description);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(TKWT7CfgRules::Params(state).Word, c.word);
            EXPECT_EQ(TKWT7CfgRules::Params(state).FilterCode, c.filter);
        }
    }
}

// ---- the dialogs ----

TEST(ChanCfgFormTest, KHT7RunShowsTheDateFollowsChoicesAndWritesTheSlots)
{
    TKHT7ChanRecord record;
    // The KHT-7 record keeps its parameter slot in word 48 and its date in word 49.
    record.SetWord(48, TChanParamSlot{13, word(1, 3, 2, 1)}.ToSlot());
    record.SetWord(49, kPrevious);
    _TKHT7prm prm;
    prm.Caption = "Блок 3, AIN1";
    prm.Data = &record;

    TFormKHT7Cfg form;
    form.SetClock([] { return kNow; });
    MessageRecorder messages;
    QString caption;
    bool currentOnBefore = false;
    // These clicks run while Execute has the dialog open, and OK ends it.
    whenShown([&] {
        caption = form.windowTitle();
        currentOnBefore = form.CurrentGroup->isEnabled();
        // The dialog applies the same rule as the state test: four wires drop the current to item
        // 0 and disable it.
        form.ConnectTypeGroup->Button(0)->click(); // four wires: no current to choose
        EXPECT_FALSE(form.CurrentGroup->isEnabled());
        EXPECT_EQ(form.CurrentGroup->ItemIndex(), 0);
        form.OKButton->click();
    });
    QString first, second;
    // On OK, Execute returns true. The first line gets the previous date and the old description,
    // and the second gets the clock's date and the new one.
    ASSERT_TRUE(form.Execute(first, second, prm));
    EXPECT_EQ(caption, "Параметры канала KHT-7: Блок 3, AIN1");
    EXPECT_TRUE(currentOnBefore);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Дата предыдущей настройки канала: 07.03.2025.");
    EXPECT_EQ(messages.shown[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(first, "07.03.2025: 8,33 Гц, Платина W100 = 1,3850, Вых. - Температура, 100 Ом, Трёхпроводная, 1 мА.");
    EXPECT_EQ(second, "12.12.2026: 8,33 Гц, Платина W100 = 1,3850, Вых. - Температура, 100 Ом, Четырёхпроводная, 210 мкА.");
    // The written word has connection 0 and current 0, the filter code is kept, and word 49 takes
    // the clock's date.
    EXPECT_EQ(TChanParamSlot::FromSlot(record.Word(48)).Word, word(0, 3, 2, 0));
    EXPECT_EQ(TChanParamSlot::FromSlot(record.Word(48)).FilterCode, 13);
    EXPECT_EQ(record.Word(49), DateTimeToFileDate(kNow));
}

TEST(ChanCfgFormTest, KWT7RefusesAMissingChoiceAndCancelLeavesTheSlots)
{
    TKWT7ChanRecord record;
    // The KWT-7 record keeps its slot in word 8 and its date in word 9. Word 9 stays 0, so no
    // previous-date box is shown.
    record.SetWord(8, TChanParamSlot{8, word(1, 13, 1, 0)}.ToSlot()); // filter 8 and type 13: no items
    _TKWT7prm prm;
    prm.Caption = "Блок 5, AIN2";
    prm.Data = &record;

    TFormKWT7Cfg form;
    MessageRecorder messages;
    // The first OK is refused for the filter. After a filter is chosen, the second OK is refused
    // for the type and the dialog stays open, and Cancel closes it.
    whenShown([&] {
        EXPECT_EQ(form.FilterGroup->ItemIndex(), -1);
        EXPECT_EQ(form.TypeGroup->ItemIndex(), -1);
        form.OKButton->click();
        form.FilterGroup->Button(0)->click();
        form.OKButton->click();
        EXPECT_TRUE(form.isVisible());
        form.CancelButton->click();
    });
    QString first = "unchanged", second = "unchanged";
    // Cancel returns false. The first line still describes what was read, while the second line
    // and both record words are left as they were.
    EXPECT_FALSE(form.Execute(first, second, prm));
    EXPECT_EQ(messages.texts(), QStringList({"Не указан фильтр.", "Не указан типа датчика."})); // no date box
    EXPECT_EQ(first, "--.--.----: Фильтр ?, Датчик ?, Вых. - Температура, Д. Хол. спая - Канал 2");
    EXPECT_EQ(second, "unchanged");
    EXPECT_EQ(record.Word(8), (TChanParamSlot{8, word(1, 13, 1, 0)}.ToSlot()));
    EXPECT_EQ(record.Word(9), 0u);
}
