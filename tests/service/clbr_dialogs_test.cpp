// Wiring of the KHT-7 and KWT-7 calibration dialogs over a stand-in exchange record.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "app/grid/ex_grid.h"
#include "app/grid/ex_grid_edit.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "tests/dialog_test_helpers.h"
#include "platform/settings_store.h"
#include "tests/service/standin_block.h"
#include "tests/service/clbr_dialog_fixture.h"

namespace {

// The dialogs' labels carry no accelerators; each still names its field.
void ExpectEveryFieldNamed(const QWidget& form)
{
    // Each label must have a buddy, and the set of buddies then covers the line edits; an edit
    // outside that set passes only if it carries an accessible name of its own.
    QSet<const QWidget*> labelled;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        labelled.insert(label->buddy());
    }
    for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
        EXPECT_TRUE(labelled.contains(edit) || !edit->accessibleName().isEmpty()) << edit->objectName().toStdString();
}

// The channel's registers and the exchange record as the dialogs see them.
class ClbrDialog : public ClbrDialogFixture {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian));
        exchange.Memory = &memory;
        // KHT7WithoutSemaphoreRefuses resets this semaphore to check the refusal; the other tests
        // need it present.
        exchange.Semaphore = platform::createSemaphore("clbr-dialogs-test", 1, 1);
        // Wait is a no-op here, so no call to it delays a test.
        exchange.Wait = [](int) {};
        memory.State = kEntryRead;
        memory.Target = kReadEntryA;
        // 1 | (12 << 2) is 49; once the view's reset moves the block to entry 0, the tests expect
        // the field to read 1.
        memory.Selection.Channel = 1 | (12 << 2);  // as the driver's read loop leaves it
    }
    // The Russian default is what makes the dialogs show and accept "157,5" and "1,25", so it is
    // put back to C for the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The record type comes from the pointer type of TPrm::Data; the caption given here reappears
    // in each dialog's window title.
    template <typename TPrm> TPrm Prm(typename std::remove_pointer_t<decltype(TPrm::Data)>& record)
    {
        return ChannelPrm<TPrm>(record, QStringLiteral("Блок 3, Вход 2"), 3, 100, 200);
    }
    // The 32-bit reading is split into a high word at register 100 and a low word at 101, so 80000
    // becomes 1 and 14464; the three writes happen under one TExchangeLock.
    void SetRegs(uint32_t value32, uint16_t reg6 = 0)
    {
        TExchangeLock lock(exchange);
        memory.Regs[100] = HostToWire(uint16_t(value32 >> 16));
        memory.Regs[101] = HostToWire(uint16_t(value32));
        memory.Regs[106] = HostToWire(reg6);
    }
};

TEST_F(ClbrDialog, KHT7ScansEveryEntryAndWritesTheSlopes)
{
    StandInWorker worker(exchange, Block::Answers);
    TKHT7ChanRecord record;
    for (int e = 0; e < kKHT7Entries; ++e)
        record.SetSingle(e, 1.0f);
    TKHT7Params params = TKHT7Params::Defaults();
    params.MaxScanTime = 0;  // every scan ends with its first reading
    TFormKHT7Clbr form(nullptr, Env(params), worker.Exchange());
    // The direct value is shown as the reading over 100, so 10000 appears as "100".
    SetRegs(10000);  // 100 ohms
    MessageRecorder messages;
    Script(form, [&] {
        EXPECT_EQ(form.windowTitle(), "Калибровка KHT-7: Блок 3, Вход 2");
        ExpectEveryFieldNamed(form);
        // The view's reset switched the block from the read loop's entry 12 to entry 0.
        EXPECT_SOON(form.Rules().CurrentEntry() == 0, kDialogWaitMs);
        EXPECT_EQ(memory.Selection.Channel, 1);
        EXPECT_SOON(form.DirectValEdit->text() == "100", kDialogWaitMs);
        // OK stays disabled until every entry has been scanned, and is enabled only after the
        // loop.
        EXPECT_FALSE(form.OkBtn->isEnabled());
        // Rows map to entries through KHT7EntryOfRow, so the current entry is checked against that
        // mapping, not against the row number.
        for (int row = 0; row < kKHT7Entries; ++row) {
            form.ValGrid->SetRow(row);
            ASSERT_EQ(form.ValGrid->Row(), row);
            EXPECT_EQ(form.Rules().CurrentEntry(), KHT7EntryOfRow(row));
            form.ScanStart->trigger();
            EXPECT_TRUE(form.ScanStop->isEnabled());
            EXPECT_SOON(!form.Rules().Scanning(), kDialogWaitMs);
        }
        EXPECT_TRUE(form.OkBtn->isEnabled());
        EXPECT_EQ(form.ValGrid->Cells(kColErrNew, 4), "0");
        form.OkBtn->trigger();
    });
    EXPECT_TRUE(form.Execute(Prm<_TKHT7prm>(record)));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Each slope is the entry's reference over the reading of 100; the default Ref[7] of 4997
    // gives 49.97.
    for (int e = 0; e < kKHT7Entries; ++e)
        EXPECT_FLOAT_EQ(record.Single(e), float(params.Ref[size_t(e)] / 100.0)) << e;
    // A fresh record keeps word 49 at 0, as the cancelled run below shows, so a nonzero value
    // means OK wrote it.
    EXPECT_NE(record.Word(49), 0u);
    // The Env's Save accepts only the empty name, so this one entry is the settings save made on
    // OK.
    EXPECT_EQ(saves, QStringList{""});
}

TEST_F(ClbrDialog, KHT7ReferenceEditedInPlaceAndExpertKey)
{
    StandInWorker worker(exchange, Block::Answers);
    TKHT7ChanRecord record;
    TFormKHT7Clbr form(nullptr, Env(TKHT7Params::Defaults()), worker.Exchange());
    MessageRecorder messages;
    Script(form, [&] {
        EXPECT_SOON(form.Rules().CurrentEntry() == 0, kDialogWaitMs);
        form.show();
        form.activateWindow();
        form.ValGrid->setFocus();
        form.EditVal->trigger();
        ASSERT_TRUE(form.ValGrid->Editing());
        TGridEdit* edit = form.ValGrid->Edit();
        edit->selectAll();
        // Typed as 158 the reference is drawn red; after the backspace and "7,5" it reads 157,5
        // and is drawn black.
        QTest::keyClicks(edit, "158");
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "7,5");
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form.ValGrid->Cells(kColRef, 0), "157,5");

        // The expert key makes the new conversion writable.
        QLineEdit* b1 = form.CoefEdits[0][0];
        // With the combo on index 1 the coefficient edit stays read-only until Ctrl+Shift+E turns
        // on expert mode.
        form.CofCombo->setCurrentIndex(1);
        EXPECT_TRUE(b1->isReadOnly());
        QTest::keyClick(form.ValGrid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(form.Rules().Expert());
        EXPECT_FALSE(b1->isReadOnly());

        // A parameter file the user chose that cannot be written is named.
        paramFile = "/data/kht7.cfg";
        form.SaveParam->trigger();
        EXPECT_EQ(messages.texts(), QStringList{"Не удается открыть файл /data/kht7.cfg."});
        form.CancelBtn->trigger();
    });
    EXPECT_FALSE(form.Execute(Prm<_TKHT7prm>(record)));
    EXPECT_EQ(record.Word(49), 0u);
    // Even after Cancel the dialog saves once under the empty name, after the failed file save.
    EXPECT_EQ(saves, (QStringList{"/data/kht7.cfg", ""}));
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(ClbrDialog, KHT7WithoutSemaphoreRefuses)
{
    exchange.Semaphore.reset();
    TKHT7ChanRecord record;
    TFormKHT7Clbr form(nullptr, Env(TKHT7Params::Defaults()), exchange);
    MessageRecorder messages;
    // Without a semaphore, Execute refuses and shows the message without any script having to
    // close the dialog.
    EXPECT_FALSE(form.Execute(Prm<_TKHT7prm>(record)));
    EXPECT_EQ(messages.texts(), QStringList{"Can't open shared memory semaphore (KHT-7 thread), terminate"});
}

TEST_F(ClbrDialog, KWT7MainInputAndColdJunction)
{
    TKWT7ChanRecord record;
    record.SetSingle(0, 1.0f);
    record.SetSingle(4, 1.0f);
    TKWT7Params params;
    params.MaxScanTime = 250;  // one reading per scan
    int fits = 0;
    TFormCalibrKWT7 form(nullptr, Env(params), exchange,
                         [&fits](int32_t, const TClbrPoint*, int32_t, double* coef, double, int32_t*) {
                             ++fits;
                             coef[0] = 10;
                             coef[1] = 0.5;
                             return 0;
                         });
    MessageRecorder messages;
    Script(form, [&] {
        EXPECT_EQ(form.windowTitle(), "Калибровка KWT-7: Блок 3, Вход 2");
        ExpectEveryFieldNamed(form);
        // 80000 is shown as 80 and the cold-junction register's 4000 as 40, so the value is
        // divided by 1000 and the temperature by 100.
        SetRegs(80000, 4000);
        EXPECT_SOON(form.DirectValEdit->text() == "80", kDialogWaitMs);
        EXPECT_EQ(form.DirectTempEdit->text(), "40");
        form.ScanStart->trigger();
        EXPECT_SOON(!form.Rules().Scanning(), kDialogWaitMs);
        // The default sample of 100000 over the reading of 80000 gives the new slope of 1.25.
        EXPECT_EQ(form.CoefEdits[kNewB]->text(), "1,25");
        for (int point = 1; point <= 3; ++point) {
            form.ValGrid->SetRow(point);
            ASSERT_EQ(form.ValGrid->Row(), point);
            SetRegs(80000, uint16_t(point * 1000));
            form.ScanStart->trigger();
            EXPECT_SOON(!form.Rules().Scanning(), kDialogWaitMs);
        }
        EXPECT_EQ(fits, 1);
        EXPECT_EQ(form.CoefEdits[kTempNewB]->text(), "0,5");
        EXPECT_EQ(form.ValGrid->Cells(kKwtColSensor, 3), "Холодного спая (точка 3)");
        form.OkBtn->trigger();
    });
    EXPECT_TRUE(form.Execute(Prm<_TKWT7prm>(record)));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Slot 0 takes the main slope, slot 4 the fit's slope and slot 5 its intercept.
    EXPECT_EQ(record.Single(0), 1.25f);
    EXPECT_EQ(record.Single(4), 0.5f);
    EXPECT_EQ(record.Single(5), 10.0f);
}

TEST_F(ClbrDialog, KWT7ReferenceTypedWithAPointAndExpertOk)
{
    TKWT7ChanRecord record;
    TFormCalibrKWT7 form(nullptr, Env(TKWT7Params{}), exchange, {});
    MessageRecorder messages;
    Script(form, [&] {
        EXPECT_SOON(form.ScanTimer->isActive(), kDialogWaitMs);
        form.show();
        form.activateWindow();
        form.ValGrid->setFocus();
        form.EditVal->trigger();
        ASSERT_TRUE(form.ValGrid->Editing());
        TGridEdit* edit = form.ValGrid->Edit();
        EXPECT_EQ(edit->toPlainText(), "100");
        edit->selectAll();
        // A point typed into the reference turns into the locale's comma, and the sample is kept
        // in thousandths, so 100,5 becomes 100500.
        QTest::keyClicks(edit, "100.5");
        EXPECT_EQ(edit->toPlainText(), "100,5");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form.Rules().Params().Sample, 100500);

        EXPECT_FALSE(form.OkBtn->isEnabled());
        // The expert key enables OK without a single scan and makes the four new coefficients
        // writable, while the current slope stays read-only.
        QTest::keyClick(form.ValGrid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(form.OkBtn->isEnabled());
        for (TKWT7Coef coef : {kNewB, kNewC, kTempNewB, kTempNewC}) {
            EXPECT_FALSE(form.CoefEdits[coef]->isReadOnly());
            form.CoefEdits[coef]->selectAll();
            QTest::keyClicks(form.CoefEdits[coef], "2");
        }
        EXPECT_TRUE(form.CoefEdits[kCurB]->isReadOnly());
        form.OkBtn->trigger();
    });
    EXPECT_TRUE(form.Execute(Prm<_TKWT7prm>(record)));
    for (int slot : {0, 1, 4, 5})
        EXPECT_EQ(record.Single(slot), 2.0f) << slot;
}

TEST(ClbrDialogEnv, ProgramParametersGoToTheirSections)
{
    QTemporaryDir dir;
    platform::setSettingsRoot(dir.path());
    const auto kht7 = ProgramClbrDialogEnv(TKHT7Params::Defaults());
    // An empty name means the settings store; before anything is saved, the default Ref[7] of 4997
    // comes back.
    EXPECT_EQ(kht7.Load(QString()).Ref[7], 4997);  // nothing stored yet
    TKHT7Params params = TKHT7Params::Defaults();
    params.Ref[7] = 4000.9;
    params.MaxScanTime = 20000;
    kht7.Save(QString(), params);
    const TKHT7Params read = kht7.Load(QString());
    // The reference is stored as an integer, so 4000.9 reads back as 4000 under key "Value7" of
    // section "KHT-7".
    EXPECT_EQ(read.Ref[7], 4000);
    EXPECT_EQ(read.MaxScanTime, 20000);
    EXPECT_EQ(platform::SettingsStore().readInteger("KHT-7", "Value7", 0), 4000);

    const auto kwt7 = ProgramClbrDialogEnv(TKWT7Params{});
    TKWT7Params samples;
    samples.Samples[1] = 4321.5;
    const QString file = dir.filePath("kwt7.cfg");
    // With a file name the KWT-7 parameters go into that file, under a [KWT-7] section, and keep
    // their fraction.
    kwt7.Save(file, samples);
    EXPECT_EQ(kwt7.Load(file).Samples[1], 4321.5);
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("[KWT-7]"));
    // The root is cleared before the temporary directory is removed at the end of the scope.
    platform::setSettingsRoot(QString());
}

} // namespace
