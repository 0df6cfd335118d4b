// The calibration dialogs over a stand-in exchange record at the moment their line is lost, the
// user's click landing before the dialog's own timers have looked: the worker's count of failed
// exchanges jumps to 60000 (it has ended itself) or reaches the 16 at which the link control
// gives the link up. A click on "Сканирование" then fails with the dialog's read error and
// starts nothing, and a click on OK does not close the dialog as if the coefficients were
// written. Before that the dialog rides out a few failed exchanges (15): a scan on the failing
// line ends with the read error instead of waiting for readings that never come, and once the
// line answers again the dialog goes on as before. So it does after the 16: under a channel
// operation the link control gives no link up, and a line that answers again is the dialog's
// again; a worker that has ended itself stays gone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <array>
#include <vector>

#include "app/grid/ex_grid.h"
#include "app/service/clbr_texts.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "tests/service/clbr_dialog_fixture.h"
#include "tests/service/clbr_fake_fit.h"
#include "tests/service/standin_block.h"

namespace {

using namespace service;

constexpr int32_t kWorkerEnded = 60000;
constexpr int32_t kLinkLost = 16;
constexpr int32_t kFewFailures = 15;
constexpr int kIn = 100, kOut = 200;  // the channel's first input and output register
constexpr int kWaitMs = 30000;        // for what the dialog's 250 ms timers do

enum class Dialog { KHT7, KWT7, KAM3, KAN3 };
// What the user clicks at the loss.
enum class Click { Ok, Scan };

std::string NameOf(Dialog dialog, Click click)
{
    static const char* const names[] = {"KHT7", "KWT7", "KAM3", "KAN3"};
    return std::string(names[int(dialog)]) + (click == Click::Ok ? "_Ok" : "_Scan");
}

// What a case needs of the dialog it runs in.
struct Subject {
    QDialog* form = nullptr;
    std::function<QAbstractButton*()> scan;  // "Сканирование" on the page it is on
    QAbstractButton* ok = nullptr;
    std::function<bool()> scanning;
    std::function<void()> readyForOk;  // OK within reach, on its page
};

QAbstractButton* Child(QDialog* form, const char* name)
{
    auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_TRUE(button) << name;
    return button;
}

// The expert key in the grid of the page shown, unless the dialog is in expert mode already, and
// a number typed into each new-coefficient edit.
template <typename TEdits> void TypeAsExpert(TGridView* grid, bool expert, const TEdits& edits)
{
    if (!expert)
        QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    for (QLineEdit* edit : edits)
        QTest::keyClicks(edit, QStringLiteral("1"));
}

class LineLostAtTheClick : public ClbrDialogFixture, public testing::WithParamInterface<std::tuple<Dialog, Click>> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        exchange.Memory = &memory;
        exchange.Semaphore = platform::createSemaphore("line-lost-dialogs-test", 1, 1);
        exchange.Wait = [](int) {};
        SetRegs(100000);
    }

    void SetRegs(uint32_t raw)
    {
        TExchangeLock lock(exchange);
        memory.Regs[kIn] = HostToWire(uint16_t(raw >> 16));
        memory.Regs[kIn + 1] = HostToWire(uint16_t(raw));
    }
    void SetErrorCount(int32_t count)
    {
        TExchangeLock lock(exchange);
        memory.ErrorCount = count;
    }

    // Builds the dialog, runs body once it is up and closes it; whether it closed with OK.
    bool Run(Dialog dialog, const std::function<void(Subject&)>& body)
    {
        Subject s;
        const auto script = [&](QDialog& form) { Script(form, [&] { body(s); }); };
        const auto scanButton = [&s] { return Child(s.form, "ScanStartButton"); };
        switch (dialog) {
        case Dialog::KHT7: {
            memory.State = kEntryRead;
            memory.Target = kReadEntryA;
            StandInWorker worker(exchange, Block::Answers);
            TKHT7ChanRecord record;
            TFormKHT7Clbr form(nullptr, Env(TKHT7Params::Defaults()), worker.Exchange());
            s = {&form, scanButton, Child(&form, "OkBtnButton"), [&] { return form.Rules().Scanning(); }, [&] {
                     form.CofCombo->setCurrentIndex(1);
                     std::vector<QLineEdit*> edits;
                     for (const auto& pair : form.CoefEdits)
                         edits.insert(edits.end(), pair.begin(), pair.end());
                     TypeAsExpert(form.ValGrid, form.Rules().Expert(), edits);
                 }};
            script(form);
            return form.Execute(Prm<_TKHT7prm>(record));
        }
        case Dialog::KWT7: {
            TKWT7ChanRecord record;
            TFormCalibrKWT7 form(nullptr, Env(TKWT7Params{}), exchange, {});
            // The main input scanned to its new slope.
            s = {&form, scanButton, Child(&form, "OkBtnButton"), [&] { return form.Rules().Scanning(); }, [&] {
                     QTest::mouseClick(Child(&form, "ScanStartButton"), Qt::LeftButton);
                     ASSERT_TRUE(QTest::qWaitFor([&] { return form.Rules().Row(0).State == kRowScanning; }, kWaitMs));
                     QTest::mouseClick(Child(&form, "ScanStopButton"), Qt::LeftButton);
                 }};
            script(form);
            return form.Execute(Prm<_TKWT7prm>(record));
        }
        case Dialog::KAM3: {
            TKAM3_Clbr form(nullptr, Env(TKAM3Params{}), exchange, fit.Function());
            TClbrLogRecord record;
            s = {&form,
                 [&] {
                     form.PageControl1->setCurrentIndex(0);
                     return Child(&form, "ScanStartButton");
                 },
                 form.OKButton, [&] { return form.Rules().Scanning(); }, [&] {
                     form.PageControl1->setCurrentIndex(1);
                     TypeAsExpert(form.CalcGr, form.Rules().Expert(), std::array{form.CalcBEdit, form.CalcCEdit});
                 }};
            script(form);
            return form.Execute(QStringLiteral("Блок 3, Вход 1"), kIn, &record, 3);
        }
        case Dialog::KAN3: {
            TKAN3ChanRecord record;
            TCalibrateKAN3 form(nullptr, Env(TKAN3Params{}), exchange, fit.Function());
            s = {&form,
                 [&] {
                     form.PageControl1->setCurrentIndex(0);
                     return Child(&form, "ScanStartButton");
                 },
                 form.OKButton, [&] { return form.Rules().ScanState() != 0; }, [&] {
                     form.PageControl1->setCurrentIndex(1);
                     TypeAsExpert(
                         form.CalcGr, form.Rules().Expert(),
                         std::array{form.CalcDACBEdit, form.CalcDACCEdit, form.CalcADCBEdit, form.CalcADCCEdit});
                 }};
            script(form);
            return form.Execute(Prm<_TKAN3prm>(record));
        }
        }
        return false;
    }

    template <typename TPrm, typename TRecord> TPrm Prm(TRecord& record)
    {
        return ChannelPrm<TPrm>(record, QStringLiteral("Блок 3, Вход 1"), 3, kIn, kOut);
    }

    FakeFit fit;
};

TEST_P(LineLostAtTheClick, NoScanStartsAndOkDoesNotPassForWrittenUntilTheLineAnswers)
{
    const auto [dialog, click] = GetParam();
    // A question to write is answered No: the dialog closes without writing.
    MessageRecorder boxes(platform::IdNo);
    const auto onlyReadErrors = [&boxes] {
        const QStringList texts = boxes.texts();
        return !texts.isEmpty() && texts.count(ClbrTexts::ReadError) == texts.size();
    };
    const bool confirmed = Run(dialog, [&](Subject& s) {
        const QTimer* timer = s.form->findChild<QTimer*>(QStringLiteral("ScanTimer"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer->isActive(); }, kWaitMs));
        // A few failed exchanges: a read error, and a scan on the failing line, where one can be
        // started, ends with it.
        SetErrorCount(kFewFailures);
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts().contains(ClbrTexts::ReadError); }, kWaitMs));
        const qsizetype reported = boxes.texts().size();
        QTest::mouseClick(s.scan(), Qt::LeftButton);
        const bool started = s.scanning();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.scanning(); }, kWaitMs)) << "the scan waits for readings";
        ASSERT_TRUE(onlyReadErrors()) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts().size(), reported + (started ? 1 : 0));
        // The line answers again and the dialog goes on.
        SetErrorCount(0);
        QAbstractButton* scan = s.scan();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scan->isEnabled(); }, kWaitMs));
        ASSERT_NO_FATAL_FAILURE(s.readyForOk());
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.ok->isEnabled(); }, kWaitMs));

        const qsizetype before = boxes.texts().size();
        if (click == Click::Ok) {
            SetErrorCount(kLinkLost);
            QTest::mouseClick(s.ok, Qt::LeftButton);
            ASSERT_TRUE(s.form->isVisible()) << "OK closed the dialog over a lost line";
        } else {
            scan = s.scan();
            SetErrorCount(kWorkerEnded);
            QTest::mouseClick(scan, Qt::LeftButton);
            EXPECT_EQ(boxes.texts().mid(before), QStringList{ClbrTexts::ReadError});
            EXPECT_FALSE(s.scanning()) << "a scan starts over the dead line";
        }
        // Neither is offered while the line is lost.
        EXPECT_FALSE(s.ok->isEnabled());
        EXPECT_FALSE(s.scan()->isEnabled());
        EXPECT_TRUE(onlyReadErrors()) << boxes.texts().join('|').toStdString();
        if (click == Click::Ok) {
            // The line answers again: both are offered again, and a scan starts.
            SetErrorCount(0);
            scan = s.scan();
            EXPECT_TRUE(QTest::qWaitFor([&] { return scan->isEnabled(); }, kWaitMs))
                << "the dialog stays with the loss";
            ASSERT_NO_FATAL_FAILURE(s.readyForOk());
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.ok->isEnabled(); }, kWaitMs));
            scan = s.scan();
            QTest::mouseClick(scan, Qt::LeftButton);
            EXPECT_TRUE(s.scanning());
        }
        s.form->reject();
    });
    EXPECT_FALSE(confirmed);
}

INSTANTIATE_TEST_SUITE_P(EveryCalibrationDialog, LineLostAtTheClick,
                         testing::Combine(testing::Values(Dialog::KHT7, Dialog::KWT7, Dialog::KAM3, Dialog::KAN3),
                                          testing::Values(Click::Ok, Click::Scan)),
                         [](const auto& info) { return NameOf(std::get<0>(info.param), std::get<1>(info.param)); });

} // namespace
