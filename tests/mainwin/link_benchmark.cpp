// CPU time of the program while it is connected: idle in service mode, and polling a block
// with its channel grid shown. The simulator runs as a process of its own on a
// pseudo-terminal standing for COM1, so only the program's own threads are counted.
#include "app/main/tform1.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "common/ex_controls.h"
#include "tests/mainwin/benchmark_app.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kWatchedPosition = 4;

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the message loop, as the program does between user actions, for ms.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) RunFor(20);
    return done();
}

void Connected(benchmark::State& state, bool polling)
{
    BenchmarkApp("mainwin_link_benchmark");
    QTemporaryDir settings;
    platform::setSettingsRoot(settings.path());
    platform::setMessageBoxHook([](const QString&, const QString&, platform::MsgIcon, platform::MsgButtons) {
        return int(platform::IdOk);
    });
    QProcess sim;
    sim.start(QStringLiteral(ZELKSIM_PATH), {QStringLiteral("--rtu")});
    if (!sim.waitForReadyRead(5000)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    platform::setSerialDeviceMapping("COM1", sim.readLine().trimmed().toStdString());

    auto form = std::make_unique<TForm1>(QString::fromStdString(platform::programDirectory()));
    ShowAndSettle(*form);
    form->SetConnectDialog([](TForm1& f) {
        std::strcpy(f.FComName, "COM1");
        f.FBaudCode = 9;
        f.FRtuAddr = 1;
        return 100;
    });
    form->TransStartExecute();
    bool ready = RunUntil([&] { return form->FLink->SessionUp(); }, 10000);
    if (ready && polling) {
        form->TreeCard->setCurrentItem(form->TreeCard->topLevelItem(0)->child(kWatchedPosition));
        ready = RunUntil([&] { return !form->FChanGrid0Val[0].Value.isEmpty(); }, 5000);
    }
    if (!ready) {
        state.SkipWithError("the window did not reach the state to measure");
    } else {
        double cpu = 0, wall = 0;
        for (auto _ : state) {
            const double cpu0 = ProcessCpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            RunFor(2000);
            cpu += ProcessCpuSeconds() - cpu0;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        }
        // Per cent of one core over the time measured.
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
    form->close();
    form.reset();
    sim.terminate();
    sim.waitForFinished(5000);
    platform::setSerialDeviceMapping("COM1", "");
    platform::setMessageBoxHook({});
    platform::setSettingsRoot(QString());
}

void ConnectedIdle(benchmark::State& state)
{
    Connected(state, false);
}
BENCHMARK(ConnectedIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

void ConnectedPolling(benchmark::State& state)
{
    Connected(state, true);
}
BENCHMARK(ConnectedPolling)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
