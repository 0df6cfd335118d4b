// Wiring of the KAM-3 dialog and the KAN-3 calibration form over a stand-in exchange record.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <bit>
#include <cstring>

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "tests/dialog_test_helpers.h"
#include "tests/service/clbr_fake_fit.h"
#include "tests/service/clbr_dialog_fixture.h"

namespace {

using namespace service;

// Collects the buddy of every label, then requires each line edit to be a buddy or to carry an
// accessible name. The edit's object name is printed when it fails.
void ExpectEveryEditNamed(const QWidget& form)
{
    QSet<const QWidget*> labelled;
    for (const QLabel* label : form.findChildren<QLabel*>())
        labelled.insert(label->buddy());
    for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
        EXPECT_TRUE(labelled.contains(edit) || !edit->accessibleName().isEmpty()) << edit->objectName().toStdString();
}

class AnalogClbrDialog : public ClbrDialogFixture {
protected:
    void SetUp() override
    {
        // The C locale makes numbers show with a dot, which is what the expected texts such as
        // "0.0" and "-1.5" rely on.
        QLocale::setDefault(QLocale::c());
        exchange.Memory = &memory;
        exchange.Semaphore = platform::createSemaphore("analog-clbr-dialogs-test", 1, 1);
    }

    // Position 4, inputs from register 300, outputs from 400.
    _TKAN3prm Kan3Prm(TKAN3ChanRecord& record)
    {
        return ChannelPrm<_TKAN3prm>(record, QStringLiteral("Блок 4, Выход 2"), 4, 300, 400);
    }
    // Register values are stored in wire order, the same way the form reads them back through
    // WireToHost.
    void SetReg(int reg, uint16_t value) { memory.Regs[reg] = HostToWire(value); }
    // Waits for the grid's editor to open, then types the text and ends the edit with Return.
    static void Type(TGridView* grid, const QString& text)
    {
        EXPECT_SOON(grid->Editing(), kDialogWaitMs);
        QTest::keyClicks(grid->Edit(), text);
        QTest::keyClick(grid->Edit(), Qt::Key_Return);
    }

    // The fake fit supplies the coefficients from its answers and records each call's points in
    // calls.
    FakeFit fit;
};

constexpr int kReg = 100;

TEST_F(AnalogClbrDialog, KAM3ScansFitsAndHandsTheCoefficientsBack)
{
    // Previous calibration 04.05.2024 as the worker stores it: the words in the program's order.
    const uint16_t words[2] = {0x5C21, 0x58A4};
    std::memcpy(memory.PrevClbrDate, words, sizeof words);
    SetReg(kReg + 1, 0xFFFF);  // a channel never calibrated
    SetReg(kReg + 2, 0xFFFF);
    SetReg(kReg + 3, 0xFFFF);
    SetReg(kReg + 4, 0xFFFF);
    TKAM3Params params;
    params.MaxScanTime = 500;
    params.Values = {4, 12, 20};
    // The only answer the fit gives. Its third and fourth values are the C of -1.5 and the B of
    // 1.002 that the record must receive later.
    fit.answers = {{0, 0, -1.5, 1.002}};
    TKAM3_Clbr form(nullptr, Env(params), exchange, fit.Function());
    TClbrLogRecord record;
    // The message texts are recorded, and each question is answered Yes, so the coefficients are
    // written.
    MessageRecorder boxes(platform::IdYes);
    Script(form, [&] {
        ExpectEveryEditNamed(form);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Калибровка KAM-3: Блок 2, Вход 1"));
        // An uncalibrated channel is shown with C as 0.0 and B as 1.0.
        EXPECT_SOON(form.ScanCEdit->text() == QStringLiteral("0.0"), kDialogWaitMs);
        EXPECT_EQ(form.ScanBEdit->text(), QStringLiteral("1.0"));
        // One scan per point value. The codes are 190 times the point value: 4 × 190 = 760, 12 ×
        // 190 = 2280, and 20 × 190 = 3800.
        for (uint16_t raw : {760, 2280, 3800}) {
            SetReg(kReg, raw);
            form.Actions.ScanStart->trigger();
            // Each scan has to finish before the next register value is set.
            EXPECT_SOON(!form.Rules().Scanning(), kDialogWaitMs);
        }
        // Cell (2, 1) shows 12.0, the second of the three point values.
        EXPECT_EQ(form.ValGr->GetCellText(GridCell(2, 1)), QStringLiteral("12.0"));
        form.PageControl1->setCurrentIndex(1);
        // OK stays disabled on the results page until Calculate has produced coefficients.
        EXPECT_FALSE(form.OKButton->isEnabled());
        form.Actions.Calculate->trigger();
        EXPECT_EQ(form.CalcCEdit->text(), QStringLiteral("-1.5"));
        EXPECT_TRUE(form.OKButton->isEnabled());
        // Shows the previous date, which becomes the first recorded message.
        form.Actions.PreviousClbDate->trigger();
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Execute(QStringLiteral("Блок 2, Вход 1"), kReg, &record, 2));
    // The second stored word is the high half: 0x58A4 << 16 | 0x5C21.
    EXPECT_EQ(record.PrevDate, double(0x58A45C21));
    EXPECT_EQ(record.CalcC, -1.5);
    EXPECT_EQ(record.CalcB, 1.002);
    uint8_t c[4];
    PutSingleBE(c, -1.5f);
    // The C coefficient is written at payload offset 2 as a big-endian single.
    EXPECT_EQ(std::memcmp(memory.Payload + 2, c, 4), 0);
    ASSERT_EQ(fit.calls.size(), 1u);
    // The fit is called once, with the three scanned points.
    EXPECT_EQ(fit.calls[0].size(), 3u);
    EXPECT_EQ(saves, QStringList{QString()});
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Дата предыдущей калибровки канала: 04.05.2024."),
                                          QStringLiteral("Записать коэффициенты в канал блока?")}));
}

TEST_F(AnalogClbrDialog, KAM3RefusedWriteAndExpertKey)
{
    TKAM3_Clbr form(nullptr, Env(TKAM3Params{}), exchange, fit.Function());
    TClbrLogRecord record;
    MessageRecorder boxes(platform::IdNo);
    Script(form, [&] {
        // Ctrl+Shift+E on the grid turns on expert mode, which makes the coefficient edits
        // editable.
        QTest::keyClick(form.ValGr, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(form.Rules().Expert());
        EXPECT_FALSE(form.CalcBEdit->isReadOnly());
        // A parameter file the user chose that cannot be written is named.
        paramFile = QStringLiteral("/data/kam3.cfg");
        form.Actions.SaveParam->trigger();
        form.PageControl1->setCurrentIndex(1);
        // 1e39 is above the largest float, about 3.4e38. With that value OK stays disabled, and
        // replacing it with 1 enables OK.
        QTest::keyClicks(form.CalcBEdit, "1e39");
        QTest::keyClicks(form.CalcCEdit, "0");
        EXPECT_FALSE(form.OKButton->isEnabled());
        form.CalcBEdit->clear();
        QTest::keyClicks(form.CalcBEdit, "1");
        EXPECT_TRUE(form.OKButton->isEnabled());
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
    });
    // The write question is answered No, so Execute returns false and payload byte 2 stays 0.
    EXPECT_FALSE(form.Execute(QStringLiteral("Блок 1, Вход 1"), kReg, &record, 1));
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Не удается открыть файл /data/kam3.cfg."),
                                          QStringLiteral("Записать коэффициенты в канал блока?")}));
    // Besides the save to the chosen file, a second entry with an empty name is expected.
    EXPECT_EQ(saves, (QStringList{QStringLiteral("/data/kam3.cfg"), QString()}));
    EXPECT_EQ(memory.Payload[2], 0);
}

TEST_F(AnalogClbrDialog, KAN3ScansTypedValuesFitsAndFillsTheRecord)
{
    TKAN3ChanRecord record;
    record.SetSingle(0, 1);
    record.SetSingle(2, 1);
    const _TKAN3prm prm = Kan3Prm(record);
    TKAN3Params params;
    params.MaxScanTime = 250;  // one read-back per point
    fit.answers = {{0, 0, 2, 1}, {0, 0, 1, 1}};
    TCalibrateKAN3 form(nullptr, Env(params), exchange, fit.Function());
    MessageRecorder boxes(platform::IdYes);
    Script(form, [&] {
        ExpectEveryEditNamed(form);
        // The add-point action is hidden until expert mode is turned on.
        EXPECT_FALSE(form.Actions.AddVal->isVisible());
        form.Actions.ScanStart->trigger();
        const char* typed[] = {"4.01", "8.01", "12.01", "16.01", "20.01"};
        for (int row = 0; row < 5; ++row) {
            // Row r sets the input register to 760 × (r + 1), which gives 760, 1520, 2280, 3040
            // and 3800. Register 407 (output base 400 plus 7) must reach the same value before the
            // current is typed.
            SetReg(300, uint16_t(760 * (row + 1)));
            EXPECT_SOON(WireToHost(memory.Regs[407]) == uint16_t(760 * (row + 1)), kDialogWaitMs);
            Type(form.ValGr, QString::fromLatin1(typed[row]));
            // The row counts as done once its flags equal kSetCur.
            EXPECT_SOON(form.Rules().Flags(row) == int(kSetCur), kDialogWaitMs);
        }
        // Scan state 0 means all five points are taken.
        EXPECT_SOON(form.Rules().ScanState() == 0, kDialogWaitMs);
        EXPECT_EQ(form.ScanDACDeltaEdit->text(), QStringLiteral("0.0625"));
        form.PageControl1->setCurrentIndex(1);
        form.Actions.Calculate->trigger();
        EXPECT_EQ(form.CalcDACCEdit->text(), QStringLiteral("-2.0"));
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
    });
    // Execute receives the parameters built at the start of the test. The coefficients are then
    // read back from the record that those parameters refer to.
    EXPECT_TRUE(form.Execute(prm));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Калибровка KAN-3: Блок 4, Выход 2"));
    EXPECT_EQ(record.Single(3), -2.0f);
    EXPECT_EQ(record.Single(2), 1.0f);
    EXPECT_EQ(record.Single(7), 4.0f);
    EXPECT_EQ(saves, QStringList{QString()});
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Записать коэффициенты в канал блока?")});
}

TEST_F(AnalogClbrDialog, KAN3EscapeEndsAWaitingScanAndExpertOpensThePoints)
{
    TKAN3ChanRecord record;
    const _TKAN3prm prm = Kan3Prm(record);
    TCalibrateKAN3 form(nullptr, Env(TKAN3Params{}), exchange, fit.Function());
    Script(form, [&] {
        // A single-point scan opens the grid's editor and locks the scan selector until the scan
        // ends.
        form.Actions.ScanOneStart->trigger();
        EXPECT_SOON(form.ValGr->Editing(), kDialogWaitMs);
        EXPECT_FALSE(form.ScanCombo->isEnabled());
        QTest::keyClick(form.ValGr->Edit(), Qt::Key_Escape);
        EXPECT_SOON(form.Rules().ScanState() == 0, kDialogWaitMs);
        EXPECT_TRUE(form.ScanCombo->isEnabled());
        QTest::keyClick(form.ValGr, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(form.Rules().Expert());
        EXPECT_TRUE(form.Actions.AddVal->isVisible());
        EXPECT_TRUE(form.Actions.AddVal->isEnabled());
    });
    // Nothing was accepted, so Execute returns false.
    EXPECT_FALSE(form.Execute(prm));
}

} // namespace
