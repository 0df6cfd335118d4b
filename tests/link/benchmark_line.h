#pragma once
// A simulated line that answers Modbus TCP on a free loopback port, for the link benchmarks.
#include "tests/sim/line.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"

#include <benchmark/benchmark.h>

#include <string>

struct BenchmarkLine {
    // False, with the benchmark skipped, when the line cannot listen.
    bool start(benchmark::State& state)
    {
        std::string error;
        if (server.start("127.0.0.1", 0, &error))
            return true;
        state.SkipWithError(error.c_str());
        return false;
    }

    zelksim::Line line;
    zelksim::Responder responder{line};
    zelksim::TcpServer server{responder};
};
