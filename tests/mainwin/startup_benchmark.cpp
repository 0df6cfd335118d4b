// Start-up of the program's window: from construction to the shown window with every
// plug-in beside the program loaded and the block menus built, against an empty Qt Widgets
// window shown the same way in the same run.
#include "app/main/tform1.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/mainwin/benchmark_app.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QApplication& App()
{
    return BenchmarkApp("mainwin_startup_benchmark");
}

void EmptyWindow(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        QWidget window;
        window.resize(659, 435);
        ShowAndSettle(window);
        benchmark::DoNotOptimize(window.isVisible());
    }
}
BENCHMARK(EmptyWindow)->Unit(benchmark::kMillisecond);

void MainWindowWithPlugins(benchmark::State& state)
{
    App();
    QTemporaryDir settings;
    platform::setSettingsRoot(settings.path());
    bool boxShown = false;
    platform::setMessageBoxHook([&](const QString&, const QString&, platform::MsgIcon, platform::MsgButtons) {
        boxShown = true;
        return int(platform::IdOk);
    });
    const QString folder = QString::fromStdString(platform::programDirectory());
    int loaded = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(folder);
        ShowAndSettle(*form);
        state.PauseTiming();
        loaded = form->FHost.FCardLibCount + form->FHost.FOSLibCount + form->FHost.FUploaders.Count;
        // Closing hands the records back; the window is destroyed outside the measurement.
        form->close();
        form.reset();
        if (boxShown || loaded == 0) {
            state.SkipWithError("the plug-ins beside the program did not load");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["plugins"] = loaded;
    platform::setMessageBoxHook({});
    platform::setSettingsRoot(QString());
}
BENCHMARK(MainWindowWithPlugins)->Unit(benchmark::kMillisecond);

} // namespace
