// One Modbus TCP exchange with a 200 ms reply timeout against a peer that sends without
// pause instead of answering: how long the exchange takes. A transport that waits for the
// peer to pause takes until the flood ends by itself (AnswerProxy::kFloodFor).
#include "app/link/mbfunc.h"
#include "app/link/tcptransport.h"
#include "tests/link/answer_proxy.h"
#include "tests/link/benchmark_line.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kReplyTimeoutMs = 200;

void ExchangeAgainstAFlood(benchmark::State& state)
{
    BenchmarkLine sim;
    if (!sim.start(state))
        return;
    const auto shape = static_cast<linktest::AnswerShape>(state.range(0));
    uint8_t tx[500] = {};
    uint8_t rx[500] = {};
    MbFunc func;
    func.Init(tx, rx, 100, 0, nullptr);
    for (auto _ : state) {
        linktest::AnswerProxy proxy(sim.server.port());
        TcpTransport transport(kReplyTimeoutMs);
        if (!transport.Connect("127.0.0.1", proxy.port())) {
            state.SkipWithError("no connection");
            return;
        }
        proxy.shape({shape});
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(transport.Transact(tx, func.BuildRead(0x0881, 1), rx, sizeof rx));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(ExchangeAgainstAFlood)
    ->ArgName("shape")
    ->Arg(static_cast<int>(linktest::AnswerShape::Flooded))
    ->Arg(static_cast<int>(linktest::AnswerShape::Jammed))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
