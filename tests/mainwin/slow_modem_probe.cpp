// What works on a line whose answers all come late, as through a slow radio modem or serial
// gateway, with the time unit a user set for 38400 baud: the main window offscreen on COM1 (a
// pseudo-terminal) against the simulated line answering every request ZELK_LATE_MS late, as
// `zelksim --late` does, with TmMb9 = ZELK_TMMB9 written to the settings while the program is
// closed. Each of ZELK_TRIES tries connects and shows a block's values in the channel grid,
// writes a KDV-31 output, enters each channel operation up to its dialog and cancels it, and
// disconnects. The figures go to standard output; tests/mainwin/slow_modem.sh runs the probe over
// several delays and time units. Run by hand: it takes minutes.
#include "app/service/setvalform.h"
#include "tests/mainwin/chan_road_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// A channel operation, entered up to its dialog and cancelled there.
struct Entry {
    const char* name;
    int position;
    int row;
    TMainAction action;
    const char* cancel;
};

const Entry kEntries[] = {
    {"KAM-3 calibration", kKam3, kKam3Row, TMainAction::ClbrChan, "CancelButton"},
    {"KAN-3 calibration", kKan3, kKan3OutputRow, TMainAction::ClbrChan, "CancelButton"},
    {"KHT-7 calibration", kKht7, kRow, TMainAction::ClbrChan, "CancelBtnButton"},
    {"KWT-7 calibration", kKwt7, kRow, TMainAction::ClbrChan, "CancelBtnButton"},
    {"KHT-7 parameters", kKht7, kRow, TMainAction::CfgChan, "CancelButton"},
    {"KWT-7 parameters", kKwt7, kRow, TMainAction::CfgChan, "CancelButton"},
};

class SlowModem : public ChanRoadWindow {
protected:
    Link TheLink() const override { return Link::Rtu; }

    SlowModem() { serveTcp = false; }

    void SetUp() override
    {
        // The window's and the worker's pauses as the program makes them.
        RoadWindow::SetUp();
        ASSERT_TRUE(form->close());
        form.reset();
        {
            platform::SettingsStore store;
            store.writeString(QStringLiteral("Connection"), QStringLiteral("TmMb9"), QString::number(timeUnit));
        }
        MbSharedMemory = {};
        StartWindow();
        ASSERT_EQ(form->FTmMb[9], timeUnit);
        responder.delayNext(std::numeric_limits<int>::max(), late);
    }

    // Counts a try of the operation, which worked only without a message, what it showed, and the
    // time it took from the end of the one before.
    void Count(const std::string& operation, bool done)
    {
        Result& r = results[operation];
        const std::vector<QString> texts = takeTexts();
        ++r.tries;
        if (done && texts.empty()) {
            ++r.worked;
            r.ms += clock.restart();
        }
        clock.restart();
        for (const QString& text : texts) r.texts[text.toStdString()] += 1;
        if (!done && texts.empty()) r.texts["(not done, no message)"] += 1;
    }

    // Runs the action; once its dialog is up, script runs on it. False: no dialog came.
    bool RunToDialog(TMainAction action, const std::function<void(QDialog*)>& script)
    {
        form->ActionList1Update();
        if (!form->Action(action)->isEnabled()) return false;
        bool shown = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || shown) return;
            shown = true;
            script(dialog);
        });
        watch.start();
        form->Action(action)->trigger();
        watch.stop();
        return shown;
    }
    bool SelectRow(int position, int row)
    {
        form->TreeCard->setCurrentItem(node(position));
        form->ChanGrid0->SetCursor(GridCell(0, row), true, true);
        return blockPolled() && form->ChanGrid0->Row() == row;
    }
    bool Watching()
    {
        return QTest::qWaitFor([&] { return !form->FChannelBusy && timerRunning(); }, kLinkWaitMs) && blockPolled();
    }

    void Try()
    {
        const uint16_t out = line.layout(kKdv31).outStart;
        const uint16_t own0881 = line.reg(0x0881);
        line.setReg(out, kOutputs);
        clock.start();
        form->TransStartExecute();
        const bool up = QTest::qWaitFor(
            [&] { return (form->FLink->SessionUp() && form->Action(TMainAction::TransStop)->isEnabled()) || linkEnded(); },
            kLinkWaitMs);
        const bool grid = up && form->FLink->SessionUp() && SelectRow(kKdv31, kOutputRow) &&
                          QTest::qWaitFor([&] { return form->FChanGrid0Val[kOutputRow].Value == QStringLiteral("1"); },
                                          kLinkWaitMs);
        Count("grid", grid);
        if (!grid) {
            if (!linkEnded()) form->StopLink();
            return;
        }

        const uint16_t written = kOutputs & ~(1u << kOutputRow);
        const bool shown = RunToDialog(TMainAction::SetValue, [](QDialog* dialog) {
            auto* d = qobject_cast<service::TformSetVal*>(dialog);
            if (!d) return dialog->reject();
            d->Edit2->setText(QStringLiteral("0"));
            d->Button1->click();
        });
        Count("write", shown && QTest::qWaitFor([&] { return line.reg(out) == written; }, kLinkWaitMs) && Watching());

        for (const Entry& e : kEntries) {
            bool entered = false;
            if (SelectRow(e.position, e.row)) {
                entered = RunToDialog(e.action, [&e](QDialog* dialog) {
                    auto* cancel = dialog->findChild<QAbstractButton*>(QString::fromLatin1(e.cancel));
                    if (cancel) cancel->click();
                    else dialog->reject();
                });
            }
            // A cancelled operation leaves the block in working mode.
            Count(e.name, entered && Watching() && !InService(e.position));
            if (!timerRunning()) return;
        }

        form->Action(TMainAction::TransStop)->trigger();
        Count("leave", waitForLinkEnd() && line.reg(0x0880) == 6 && line.reg(0x0881) == own0881);
    }

    struct Result {
        int tries = 0, worked = 0;
        qint64 ms = 0;  // of the tries that worked
        std::map<std::string, int> texts;
    };
    QElapsedTimer clock;
    const int late = EnvInt("ZELK_LATE_MS", 300);
    const int timeUnit = EnvInt("ZELK_TMMB9", kDefaultTmMb.back());
    std::map<std::string, Result> results;
};

TEST_F(SlowModem, WhatWorksOnALineWhoseAnswersComeLate)
{
    const int tries = EnvInt("ZELK_TRIES", 3);
    for (int i = 0; i < tries; ++i) Try();
    for (const auto& [operation, r] : results) {
        std::printf("late %d ms, TmMb9 %d: %-18s %d of %d, %.1f s each\n", late, timeUnit, operation.c_str(), r.worked,
                    r.tries, r.worked ? double(r.ms) / r.worked / 1000 : 0.0);
        for (const auto& [text, n] : r.texts)
            std::printf("late %d ms, TmMb9 %d: %-18s   %dx %s\n", late, timeUnit, operation.c_str(), n, text.c_str());
    }
}

} // namespace
