// The idle cycle of the TCP worker against the simulator on loopback: cycles per second and
// the time each cycle takes beyond its 20 ms pause.
#include "app/link/mbsharedmemory.h"
#include "app/link/thread_tcp.h"
#include "platform/named_objects.h"
#include "tests/link/benchmark_line.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// An iteration lasts until the simulator has seen 50 more requests, so it spans about 50 worker
// cycles.
constexpr int kCyclesPerIteration = 50;
// The pause each cycle is expected to hold; overhead_ms is the mean cycle time minus this.
constexpr double kPauseMs = 20.0;

void IdleCycleOverTcp(benchmark::State& state)
{
    // The same named objects and cleared record as ExchangeObjectsFixture, made before the worker
    // is built.
    char name[kMbObjectNameSize];
    auto semaphore = platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
    auto mutex = platform::createMutex(GetMbMutexName(name), false);
    MbSharedMemory = {};
    BenchmarkLine sim;
    if (!sim.start(state))
        return;
    Tthread_tcp worker("127.0.0.1", 1500, sim.server.port());
    if (!worker.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    worker.Resume();
    // State is read only while the semaphore is held, and the semaphore is released before
    // returning.
    auto idle = [&] {
        semaphore->wait();
        const bool done = MbSharedMemory.State == 16;
        semaphore->release();
        return done;
    };
    while (!idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    using Clock = std::chrono::steady_clock;
    double totalMs = 0;
    long cycles = 0;
    for (auto _ : state) {
        // The count is taken from the current total, so requests sent before this iteration do not
        // count.
        const size_t until = sim.responder.requestCount() + kCyclesPerIteration;
        const auto start = Clock::now();
        while (sim.responder.requestCount() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        cycles += kCyclesPerIteration;
    }
    // For example, 500 cycles in 11,000 ms give about 45.5 cycles per second and 22 ms per cycle,
    // so an overhead of 2 ms.
    state.counters["cycles_per_s"] = cycles * 1000.0 / totalMs;
    state.counters["overhead_ms"] = totalMs / cycles - kPauseMs;
    // The worker is stopped and waited for before disconnecting, so the connection closes after
    // its last cycle.
    worker.Terminate();
    worker.WaitFor();
    worker.Disconnect();
}

BENCHMARK(IdleCycleOverTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
