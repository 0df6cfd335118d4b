#pragma once
// The simulated line with its loader, as the program and its uploaders meet it: the leading
// block and the loader on Modbus TCP at every address of the namespace (after an upload the
// block answers at the addresses written), and both on the pseudo-terminal COM1 stands for.
#include "platform/serial_port.h"
#include "tests/sim/line.h"
#include "tests/sim/loader/loader.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"

#include <cstdlib>
#include <string>

struct LineWithLoader {
    explicit LineWithLoader(const zelksim::LineTypes& types = zelksim::Line::defaultTypes()) : line(types) {}

    zelksim::Line line;
    zelksim::Responder responder{line, 1};
    zelksim::Loader loader{line};
    zelksim::TcpServer tcp{responder};
    zelksim::LoaderTcpServer loaderTcp{loader};
    zelksim::LoaderPtyServer pty{responder, loader};

    bool Start(std::string* error)
    {
        if (!tcp.start("0.0.0.0", 502, error) || !loaderTcp.start("0.0.0.0", zelksim::kLoaderPort, error) ||
            !pty.start(error))
            return false;
        platform::setSerialDeviceMapping("COM1", pty.devicePath());
        // The RTU uploader opens COM1 through its own copy of the platform library.
        ::setenv("ZELK_COM1", pty.devicePath().c_str(), 1);
        // The simulated block is back at once after the loader restarts it.
        ::setenv("ZELK_UPLOADER_REBOOT_WAIT_MS", "100", 1);
        return true;
    }

    void Stop()
    {
        platform::setSerialDeviceMapping("COM1", "");
        ::unsetenv("ZELK_COM1");
        tcp.stop();
        loaderTcp.stop();
        pty.stop();
    }
};
