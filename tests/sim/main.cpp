// zelksim: a ZELK line as its leading block answers over Modbus TCP or RTU.
#include "tests/sim/options.h"
#include "tests/sim/pty_server.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"
#include "tests/sim/loader/loader_servers.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
} // namespace

int main(int argc, char** argv)
{
    zelksim::Options options;
    std::string error;
    uint16_t loaderPort = 0;
    const int loaderOption = zelksim::takeLoaderOption(argc, argv, &loaderPort, &error);
    if (loaderOption < 0 || !zelksim::parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zelksim: %s\n%s", error.c_str(), zelksim::usageText());
        return 2;
    }
    zelksim::Line line(options.types);
    zelksim::Responder responder(line, options.rtuAddress);
    if (options.trace)
        responder.setTrace(stderr);

    zelksim::Loader loader(line);
    zelksim::LoaderPtyServer pty(responder, loader, options.rtuAddress);
    if (options.rtu) {
        if (!pty.start(&error)) {
            std::fprintf(stderr, "zelksim: cannot open a pseudo-terminal: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", pty.devicePath().c_str());
    }
    zelksim::TcpServer tcp(responder);
    if (options.tcp) {
        if (!tcp.start(options.tcpAddress, options.tcpPort, &error)) {
            std::fprintf(stderr, "zelksim: cannot listen on %s:%u: %s\n", options.tcpAddress.c_str(),
                         options.tcpPort, error.c_str());
            if (options.tcpPort < 1024)
                std::fprintf(stderr, "zelksim: ports below 1024 need root or the capability "
                                     "cap_net_bind_service (see tests/sim/README.md)\n");
            return 1;
        }
        std::printf("tcp %s:%u\n", options.tcpAddress.c_str(), tcp.port());
    }
    zelksim::LoaderTcpServer loaderTcp(loader);
    if (loaderOption > 0 && !loaderTcp.start(options.tcpAddress, loaderPort, &error)) {
        std::fprintf(stderr, "zelksim: cannot listen on the loader's port %u: %s\n", loaderPort, error.c_str());
        return 1;
    }
    if (loaderOption > 0)
        std::printf("loader %s:%u\n", options.tcpAddress.c_str(), loaderTcp.port());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::usleep(100 * 1000);
    return 0;
}
