// The line goes away while a channel dialog is open, through the main window on a link to the
// simulated line, offscreen: over Modbus TCP on the real port inside the private network
// namespace, and over a pseudo-terminal standing for COM1. Each dialog has OK within reach and,
// where it scans, a scan running. First the line fails for as long as the link control would
// give the link up (silent over the pseudo-terminal, answering with exceptions over TCP), which
// it does not do under a channel operation: the window's status and the dialog follow the line,
// "Ошибка" with neither a scan nor OK offered while it fails, "В работе" with both offered again
// once it answers, the scan it cut dropped. Then the transport is killed. The boxes that follow
// (the dialog's read error, the worker's lost connection) are shown for real: each comes up in
// front of the dialog and is answered with the mouse. Then, with the dialog still open, the
// window's status shows the loss, "Сканирование" starts nothing and OK does not close the dialog
// as if the coefficients were written; Cancel closes it and the link ends. Last, a link the
// window gives up: the window answers while the worker ends, and nothing more goes on the line.
#include "app/grid/ex_grid.h"
#include "app/service/chancfgform.h"
#include "app/service/clbr_texts.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "app/service/radiogroup.h"
#include "platform/settings_store.h"
#include "tests/front_box.h"
#include "tests/mainwin/chan_road_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <atomic>

namespace {

constexpr int kLongScanMs = 600000;   // a scan that only the loss ends

const QString kReadError = service::ClbrTexts::ReadError;

// What the dialog of a channel operation is met with.
struct DialogKind {
    int position;
    int row;
    TMainAction action;
    // Before the loss: OK within reach, and a scan started with a real click (none on the
    // parameter dialogs).
    std::function<void(QDialog*)> prepare;
    // A scan runs; empty on the parameter dialogs.
    std::function<bool(QDialog*)> scanning;
    // The page of the dialog's OK, where it has pages.
    std::function<void(QDialog*)> showOkPage;
};

class LineLostUnderDialog : public ChanRoad {
protected:
    // Starts a scan with a real click on "Сканирование" once the dialog offers it.
    static void ClickScan(QDialog* dialog, const std::function<bool(QDialog*)>& scanning)
    {
        QAbstractButton* scan = Button(dialog, "ScanStartButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return scan->isEnabled(); }, kLinkWaitMs));
        clickWithMouse(scan);
        ASSERT_TRUE(scanning(dialog));
    }

    void SetUp() override
    {
        ChanRoad::SetUp();
        platform::SettingsStore settings;
        for (const char* section : {"KHT-7", "KWT-7", "KAM-3"})
            settings.writeInteger(QString::fromLatin1(section), QStringLiteral("MaxScanTime"), kLongScanMs);
        // The thermocouple reads 100 mV on every input, so a scan of the main input gives a slope.
        line.withBlock(kKwt7, [](zelksim::Block& b) {
            for (int channel = 0; channel < 4; ++channel)
                dynamic_cast<zelksim::PairBlock&>(b).inputs().set(channel, {100000, 1, 0, 0});
        });
        platform::setMessageBoxHook({});
        // Each box that comes up in front is noted and answered (OK, or No to a question), from
        // the loop the box runs.
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
            if (clicking || !box || !box->isVisible()) return;
            const QMessageBox::StandardButton button = box->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
            if (!box->button(button)) return;
            answered.push_back(box->text());
            overDialog.push_back(dialog && standsOver(box, dialog));
            // Clicked from the loop rather than from this timer, which could not tick again
            // while the next box is up.
            clicking = true;
            QMetaObject::invokeMethod(box, [this, box, button] {
                clicking = false;
                clickBoxButton(box, button);
            }, Qt::QueuedConnection);
        });
        answerer.start(20);
    }

    void Play(const DialogKind& kind)
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Select(kind.position, kind.row));
        QStringList expected{GetParam() == Link::Tcp
                                 ? QStringLiteral("Ошибка соединения с ведущим блоком %1. "
                                                  "Возможно, режим ведущего блока не является рабочим.")
                                       .arg(QString::fromStdString(address))
                                 : QStringLiteral("COMPORT error, terminate")};
        // A scan is cut by the failing line, and again by the killed transport.
        if (kind.scanning) expected << kReadError << kReadError;
        bool played = false;
        const auto play = [&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog && !qobject_cast<QMessageBox*>(dialog.data()))
                << (dialog ? dialog->property("text").toString().toStdString() : std::string());
            played = true;
            // The dialog has started its live reading.
            if (auto* timer = dialog->findChild<QTimer*>(QStringLiteral("ScanTimer"))) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return timer->isActive(); }, kLinkWaitMs));
            }
            ASSERT_NO_FATAL_FAILURE(kind.prepare(dialog));
            ASSERT_NO_FATAL_FAILURE(RideOutAFailingLine(kind));
            // Offered again: OK within reach and a scan started.
            ASSERT_NO_FATAL_FAILURE(kind.prepare(dialog));
            GetParam() == Link::Tcp ? tcp.stop() : pty.stop();

            // The boxes of the loss answered, the dialog is in front again.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return answered.size() >= expected.size() && QApplication::activeModalWidget() == dialog.data();
            }, kLinkWaitMs)) << answered.join(QStringLiteral(" | ")).toStdString();
            // The loss is shown while the dialog is still open.
            EXPECT_TRUE(QTest::qWaitFor([&] { return linkState() == MainTexts::LinkError; }, kLinkWaitMs))
                << linkState().toStdString();
            if (kind.scanning) {
                EXPECT_FALSE(kind.scanning(dialog)) << "the scan goes on over the dead line";
                clickWithMouse(Button(dialog, "ScanStartButton"));
                EXPECT_FALSE(kind.scanning(dialog)) << "a scan starts over the dead line";
            }
            if (kind.showOkPage) kind.showOkPage(dialog);
            QAbstractButton* ok = Ok();
            EXPECT_FALSE(ok->isEnabled());
            clickWithMouse(ok);
            ASSERT_TRUE(dialog->isVisible()) << "OK closed the dialog as if the coefficients were written";
            QAbstractButton* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("CancelButton"));
            clickWithMouse(cancel ? cancel : Button(dialog, "CancelBtnButton"));
            EXPECT_FALSE(dialog->isVisible());
        };
        // A dialog that a failed step leaves open is closed.
        whenShown([&] {
            play();
            if (dialog && dialog->isVisible()) dialog->reject();
        });
        ASSERT_NO_FATAL_FAILURE(Run(kind.action));
        ASSERT_TRUE(played);
        EXPECT_TRUE(waitForLinkEnd()) << linkState().toStdString();
        EXPECT_TRUE(form->StatPanels[0]->text().isEmpty());
        EXPECT_FALSE(form->FChannelBusy);
        QStringList sorted = answered;
        sorted.sort();
        expected.sort();
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(overDialog, std::vector<bool>(size_t(answered.size()), true));
    }

    QAbstractButton* Ok() const
    {
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("OKButton"));
        return ok ? ok : Button(dialog, "OkBtnButton");
    }
    // The line fails until the dialog has seen it lost, then answers again.
    void RideOutAFailingLine(const DialogKind& kind)
    {
        const auto fail = [this](int requests) {
            GetParam() == Link::Tcp ? responder.exceptionNext(requests) : responder.silenceNext(requests);
        };
        // The scanning dialogs are watched on the page of their scan, the others on their OK.
        QAbstractButton* offered = kind.scanning ? Button(dialog, "ScanStartButton") : Ok();
        fail(1000000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return linkState() == MainTexts::LinkError; }, kLinkWaitMs))
            << linkState().toStdString();
        if (kind.scanning) {
            const auto cut = [&] { return !kind.scanning(dialog) && answered.contains(kReadError); };
            EXPECT_TRUE(QTest::qWaitFor(cut, kLinkWaitMs)) << "the scan goes on over the failing line";
        }
        EXPECT_FALSE(Ok()->isEnabled());
        EXPECT_FALSE(offered->isEnabled());
        fail(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return linkState() == MainTexts::LinkWorking; }, kLinkWaitMs))
            << linkState().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered->isEnabled(); }, kLinkWaitMs))
            << "the dialog stays with the loss";
        if (kind.scanning) {
            EXPECT_FALSE(kind.scanning(dialog)) << "the cut scan goes on";
        }
    }

    QTimer answerer;
    bool clicking = false;
    QPointer<QDialog> dialog;
    QStringList answered;
    std::vector<bool> overDialog;
};

TEST_P(LineLostUnderDialog, Kht7Calibration)
{
    Play({kKht7, kRow, TMainAction::ClbrChan,
          [](QDialog* dialog) {
              auto* d = As<service::TFormKHT7Clbr>(dialog);
              ASSERT_TRUE(d);
              if (!d->Rules().Expert())
                  QTest::keyClick(d->ValGrid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
              d->CofCombo->setCurrentIndex(1);
              for (const auto& pair : d->CoefEdits)
                  for (QLineEdit* edit : pair) QTest::keyClicks(edit, QStringLiteral("1"));
              ASSERT_TRUE(d->OkBtn->isEnabled());
              ClickScan(dialog, [](QDialog* x) { return As<service::TFormKHT7Clbr>(x)->Rules().Scanning(); });
          },
          [](QDialog* dialog) { return As<service::TFormKHT7Clbr>(dialog)->Rules().Scanning(); },
          {}});
}

TEST_P(LineLostUnderDialog, Kwt7Calibration)
{
    const auto scanning = [](QDialog* dialog) { return As<service::TFormCalibrKWT7>(dialog)->Rules().Scanning(); };
    Play({kKwt7, kRow, TMainAction::ClbrChan,
          [scanning](QDialog* dialog) {
              auto* d = As<service::TFormCalibrKWT7>(dialog);
              ASSERT_TRUE(d);
              // The main input scanned to its new slope, then scanned again.
              ASSERT_NO_FATAL_FAILURE(ClickScan(dialog, scanning));
              ASSERT_TRUE(QTest::qWaitFor([&] { return d->Rules().Row(0).State == service::kRowScanning; },
                                          kLinkWaitMs));
              clickWithMouse(Button(dialog, "ScanStopButton"));
              ASSERT_TRUE(d->OkBtn->isEnabled());
              ClickScan(dialog, scanning);
          },
          scanning, {}});
}

TEST_P(LineLostUnderDialog, Kam3Calibration)
{
    const auto scanning = [](QDialog* dialog) { return As<service::TKAM3_Clbr>(dialog)->Rules().Scanning(); };
    Play({kKam3, kKam3Row, TMainAction::ClbrChan,
          [scanning](QDialog* dialog) {
              auto* d = As<service::TKAM3_Clbr>(dialog);
              ASSERT_TRUE(d);
              d->PageControl1->setCurrentIndex(1);
              TypeAsExpert(d->CalcGr, d->Rules().Expert(), {d->CalcBEdit, d->CalcCEdit});
              ASSERT_TRUE(d->OKButton->isEnabled());
              d->PageControl1->setCurrentIndex(0);
              ClickScan(dialog, scanning);
          },
          scanning, [](QDialog* dialog) { As<service::TKAM3_Clbr>(dialog)->PageControl1->setCurrentIndex(1); }});
}

TEST_P(LineLostUnderDialog, Kan3Calibration)
{
    const auto scanning = [](QDialog* dialog) { return As<service::TCalibrateKAN3>(dialog)->Rules().ScanState() != 0; };
    Play({kKan3, kKan3OutputRow, TMainAction::ClbrChan,
          [scanning](QDialog* dialog) {
              auto* d = As<service::TCalibrateKAN3>(dialog);
              ASSERT_TRUE(d);
              d->PageControl1->setCurrentIndex(1);
              TypeAsExpert(d->CalcGr, d->Rules().Expert(),
                           {d->CalcDACBEdit, d->CalcDACCEdit, d->CalcADCBEdit, d->CalcADCCEdit});
              ASSERT_TRUE(d->OKButton->isEnabled());
              d->PageControl1->setCurrentIndex(0);
              ClickScan(dialog, scanning);
          },
          scanning, [](QDialog* dialog) { As<service::TCalibrateKAN3>(dialog)->PageControl1->setCurrentIndex(1); }});
}

TEST_P(LineLostUnderDialog, Kht7Parameters)
{
    Play({kKht7, kRow, TMainAction::CfgChan,
          [](QDialog* dialog) {
              auto* d = As<service::TFormKHT7Cfg>(dialog);
              ASSERT_TRUE(d);
              clickWithMouse(d->FilterGroup->Button(0));
              clickWithMouse(d->TypeGroup->Button(3));
              clickWithMouse(d->OutputValGroup->Button(1));
              clickWithMouse(d->ConnectTypeGroup->Button(0));
          },
          {}, {}});
}

TEST_P(LineLostUnderDialog, Kwt7Parameters)
{
    Play({kKwt7, kRow, TMainAction::CfgChan,
          [](QDialog* dialog) {
              auto* d = As<service::TFormKWT7Cfg>(dialog);
              ASSERT_TRUE(d);
              clickWithMouse(d->FilterGroup->Button(13));
              clickWithMouse(d->TypeGroup->Button(3));
              clickWithMouse(d->OutputValGroup->Button(1));
              clickWithMouse(d->ControlSensorGroup->Button(2));
          },
          {}, {}});
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LineLostUnderDialog, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

// The window gives a link up: from that decision on nothing more goes on the line, and the
// window answers (a timer of its thread runs) while the worker ends, before the box. The block
// refuses the entry's first answers, a failed switch, and then falls silent, so that the worker
// is mostly waiting for an answer when the link is given up.
using LinkGivenUp = ChanRoad;

TEST_P(LinkGivenUp, TheWindowAnswersWhileTheWorkerEndsAndNothingMoreIsSent)
{
    constexpr int kRefused = 4;
    std::atomic<int> seen{0};
    responder.onRequest([this, &seen](const Pdu&) {
        const int n = ++seen;
        if (n == 1) responder.exceptionNext(kRefused);
        return n <= kRefused;
    });
    struct HookEnds {
        zelksim::Responder& responder;
        ~HookEnds() { responder.onRequest({}); }
    } hookEnds{responder};

    // The worker told to end and not yet gone: the link has been given up, and the window's
    // timer runs meanwhile.
    bool answered = false;
    size_t atDecision = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const TLinkThread* worker = TcpThread ? static_cast<const TLinkThread*>(TcpThread) : ComThread;
        if (answered || !worker || !worker->Terminated()) return;
        answered = true;
        atDecision = responder.requestCount();
    });
    watcher.start(5);
    bool answeredAtBox = false, goneAtBox = false;
    size_t atBox = 0;
    onBox = [&](const QString&) {
        answeredAtBox = answered;
        goneAtBox = !ComThread && !TcpThread;
        atBox = responder.requestCount();
    };
    form->TransStartExecute();
    ASSERT_TRUE(waitForLinkEnd());
    onBox = nullptr;
    EXPECT_EQ(takeTexts(), Texts{MainTexts::SwitchFailure});
    EXPECT_TRUE(answeredAtBox) << "the window stood still while the worker ended";
    EXPECT_TRUE(goneAtBox);
    // At most a request on its way to the block when the link was given up; none after the box.
    EXPECT_LE(atBox, atDecision + 1);
    EXPECT_EQ(responder.requestCount(), atBox);
    EXPECT_EQ(line.reg(0x0880), 6);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, LinkGivenUp, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
