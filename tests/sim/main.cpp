// zelksim: a ZELK line as its leading block answers over Modbus TCP or RTU.
#include "tests/sim/options.h"
#include "tests/sim/pty_server.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"
#include "tests/sim/loader/loader_servers.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <pthread.h>

namespace {

// The signals that end the simulator.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// What the block took from a completed upload, on standard output.
void reportUpload(const zelksim::Line& line)
{
    std::printf("configured: rtu address %u", line.rtuAddress());
    for (const zelksim::Interface& i : line.interfaces())
        std::printf(", tcp %u.%u.%u.%u mask %u.%u.%u.%u router %u.%u.%u.%u", i.ip[0], i.ip[1], i.ip[2], i.ip[3],
                    i.mask[0], i.mask[1], i.mask[2], i.mask[3], i.router[0], i.router[1], i.router[2], i.router[3]);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // INT and TERM stay blocked for the main loop to take. Set before any server starts a
    // thread, the mask holds in every thread, so one that comes at any moment of the start
    // waits for the loop. A handler would leave a moment in which TERM meets the default
    // action; and ThreadSanitizer's runtime, which holds a signal back to hand it on later, can
    // lose one that comes just as the handler is set, leaving the simulator running for good.
    const sigset_t stop = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    zelksim::Options options;
    std::string error;
    if (!zelksim::parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zelksim: %s\n%s", error.c_str(), zelksim::usageText());
        return 2;
    }
    if (options.help) {
        std::printf("%s", zelksim::usageText());
        return 0;
    }
    zelksim::Line line(options.types);
    if (!zelksim::applyAnalogSettings(line, options.analog, &error)) {
        std::fprintf(stderr, "zelksim: %s\n", error.c_str());
        return 2;
    }
    zelksim::Responder responder(line, options.rtuAddress);
    if (options.lateMs)
        responder.delayNext(std::numeric_limits<int>::max(), options.lateMs);
    zelksim::Loader loader(line);
    zelksim::LoaderTcpServer loaderTcp(loader);
    if (options.trace) {
        responder.trace().setOutput(stderr);
        loaderTcp.trace().setOutput(stderr);
    }

    // The loader's requests are answered on the pseudo-terminal only with --loader, as on its port.
    zelksim::LoaderPtyServer loaderPty(responder, loader);
    zelksim::PtyServer plainPty(responder);
    zelksim::PtyServer& pty = options.loader ? static_cast<zelksim::PtyServer&>(loaderPty) : plainPty;
    if (options.rtu) {
        if (!pty.start(&error)) {
            std::fprintf(stderr, "zelksim: cannot open a pseudo-terminal: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", pty.devicePath().c_str());
    }
    const auto cannotListen = [&](uint16_t port) {
        std::fprintf(stderr, "zelksim: cannot listen on %s:%u: %s\n", options.tcpAddress.c_str(), port, error.c_str());
        if (port != 0 && port < 1024)
            std::fprintf(stderr, "zelksim: ports below 1024 need root or the capability "
                                 "cap_net_bind_service (see tests/sim/README.md)\n");
        return 1;
    };
    zelksim::TcpServer tcp(responder);
    if (options.tcp) {
        if (!tcp.start(options.tcpAddress, options.tcpPort, &error))
            return cannotListen(options.tcpPort);
        std::printf("tcp %s:%u\n", options.tcpAddress.c_str(), tcp.port());
    }
    if (options.loader) {
        if (!loaderTcp.start(options.tcpAddress, options.loaderPort, &error))
            return cannotListen(options.loaderPort);
        std::printf("loader %s:%u\n", options.tcpAddress.c_str(), loaderTcp.port());
    }
    std::fflush(stdout);

    int uploads = 0;
    const timespec tick{0, 100 * 1000 * 1000};
    for (;;) {
        const int taken = sigtimedwait(&stop, nullptr, &tick);
        if (taken == SIGINT || taken == SIGTERM)
            break;
        if (loader.completed() != uploads) {
            uploads = loader.completed();
            reportUpload(line);
        }
    }
    return 0;
}
