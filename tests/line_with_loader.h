#pragma once
// The simulated line with its loader, as the program and its uploaders meet it: the leading
// block and the loader on Modbus TCP at an address of the namespace (at every address, after an
// upload the block answers at the addresses written), and both on the pseudo-terminal COM1 stands
// for. A leading block of its own at another address of the namespace is TCP only.
#include "platform/serial_port.h"
#include "tests/sim/line.h"
#include "tests/sim/loader/loader.h"
#include "tests/sim/loader/loader_servers.h"
#include "tests/sim/responder.h"
#include "tests/sim/tcp_server.h"

#include <cstdlib>
#include <string>

struct TcpLineWithLoader {
    explicit TcpLineWithLoader(const zelksim::LineTypes& types) : line(types) {}

    zelksim::Line line;
    zelksim::Responder responder{line, 1};
    zelksim::Loader loader{line};
    zelksim::TcpServer tcp{responder};
    zelksim::LoaderTcpServer loaderTcp{loader};

    bool Start(const std::string& address, std::string* error)
    {
        return tcp.start(address, 502, error) && loaderTcp.start(address, zelksim::kLoaderPort, error);
    }

    void Stop()
    {
        tcp.stop();
        loaderTcp.stop();
    }
};

struct LineWithLoader : TcpLineWithLoader {
    explicit LineWithLoader(const zelksim::LineTypes& types = zelksim::Line::defaultTypes()) : TcpLineWithLoader(types) {}

    zelksim::LoaderPtyServer pty{responder, loader};

    bool Start(std::string* error, const std::string& address = "0.0.0.0")
    {
        if (!TcpLineWithLoader::Start(address, error) || !pty.start(error))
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
        TcpLineWithLoader::Stop();
        pty.stop();
    }
};
